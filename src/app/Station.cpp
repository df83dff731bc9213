#include "app/Station.h"

#include "app/StationLanguage.h"
#include "app/Main.h"
#include "dialogs/OperatorPrompts.h"
#include "app/SingleInstance.h"
#include "app/TermSignals.h"
#include "dialogs/StartApp.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/DataBase.h"
#include "web/WebServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace {

constexpr int SplashMinimumMs = 3000;
// A second start says so this long at most: a station started again by a
// script or a desktop autostart must end without someone pressing OK.
constexpr int AlreadyRunningBoxMs = 5000;

constexpr auto IconResource = ":/icons/vortak-kestrino.svg";

// The folders of the command line: the data folder also names the instance,
// so stations with folders of their own run side by side.
StoreFolders Folders(const StationOptions &options)
{
    StoreFolders folders = StoreFolders::Standard();
    folders.config = options.configDir;
    folders.data = options.dataDir;
    return folders;
}

QString InstanceFolder(const StoreFolders &folders)
{
    return QDir(folders.data).filePath(QStringLiteral("Dralvine/VortakKestrino"));
}

QString AlreadyRunningText()
{
    return QCoreApplication::translate("Station", "\"%1\" è già in esecuzione.")
        .arg(QStringLiteral("Vortak Kestrino"));
}

// The running station has been asked to come to the front.
void SayAlreadyRunning()
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), AlreadyRunningText(),
                    QMessageBox::Ok);
    QTimer::singleShot(AlreadyRunningBoxMs, &box, &QMessageBox::accept);
    box.exec();
}

void NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Dralvine"));
    QCoreApplication::setApplicationName(QStringLiteral("VortakFree"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRINO_VERSION));
}

// The language of the settings, before any window or message: the settings
// file alone, without the keychain, which the language does not need.
void UseLanguage(StationLanguage &language, const StoreFolders &folders)
{
    const int lingua = SettingsStore(folders.config, false).Load().lingua;
    if (!language.Use(lingua))
        qCWarning(lcMain) << "translations for language" << lingua << "not found; texts stay as written";
}

// The store, or nothing when the station must end (exit code 1). say shows
// each start-up message; ask answers the question whether to give up the
// database server.
std::unique_ptr<TDataB> OpenStore(const StoreFolders &folders, const std::function<void(const QString &)> &say,
                                  const std::function<bool(const QString &)> &ask)
{
    OpenOutcome opened = TDataB::Open(folders);
    for (const StartupMessage &m : opened.messages)
        say(m.text);
    // Only a server that did not answer may be given up; a wrong setting is
    // the operator's to mend.
    const bool serverFailed = !opened.messages.isEmpty() && opened.messages.last().kind == StartupMessage::ServerConnection;
    if (!opened.db && serverFailed && ask(TDataB::GiveUpServerQuestion())) {
        const SettingsWrite written = SettingsStore(folders.config).GiveUpServer(); // the next start is local
        if (!written.ok())
            say(written.problem);
    }
    return std::move(opened.db);
}

std::unique_ptr<TDataNet> OpenFeed(const TDataB &db)
{
    const FeedListenAddress feedAt(db.settings.addrFeed);
    return std::make_unique<TDataNet>(feedAt.address, feedAt.port);
}

// No window: the station times, stores and feeds until SIGTERM or SIGINT.
int RunHeadless(int argc, char *argv[], const StationOptions &options)
{
    QCoreApplication app(argc, argv);
    NameApplication();
    const StoreFolders folders = Folders(options);
    StationLanguage language;
    UseLanguage(language, folders);
    SingleInstance instance(InstanceFolder(folders));
    if (!instance.acquire()) {
        qCWarning(lcMain).noquote() << AlreadyRunningText();
        return 0;
    }
    const auto log = [](const QString &text) { qCWarning(lcMain).noquote() << text; };
    std::unique_ptr<TDataB> db = OpenStore(folders, log, [](const QString &) { return false; });
    if (!db)
        return 1;
    std::unique_ptr<TDataNet> net = OpenFeed(*db);
    StationRuntime runtime(*db, *net);
    for (const QString &problem : runtime.CreateDecoders())
        log(problem);
    if (!runtime.Start()) {
        log(QStringLiteral("The lap table cannot be read; check the database settings."));
        return 1;
    }
    const std::unique_ptr<WebService> web = StartWebServer(runtime);
    TermSignals signals_;
    QObject::connect(&signals_, &TermSignals::terminationRequested, &app, &QCoreApplication::quit);
    app.exec();
    runtime.Stop();
    return 0;
}

int RunWindow(int argc, char *argv[], const StationOptions &options)
{
    QApplication app(argc, argv);
    QElapsedTimer t0;
    t0.start();
    NameApplication();
    const StoreFolders folders = Folders(options);
    StationLanguage language;
    UseLanguage(language, folders);
    QApplication::setApplicationDisplayName(QStringLiteral("Vortak Kestrino"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vortak-kestrino"));
    QApplication::setWindowIcon(QIcon(QLatin1String(IconResource)));

    SingleInstance instance(InstanceFolder(folders));
    if (!instance.acquire()) {
        SayAlreadyRunning();
        return 0;
    }

    auto splash = std::make_unique<TfStartApp>();
    splash->show();
    app.processEvents();

    // The lap store, the feed, the station, the main window: the window
    // starts with the database open and the settings read.
    OperatorPrompts prompts;
    std::unique_ptr<TDataB> db = OpenStore(
        folders, [&](const QString &text) { prompts.error(splash.get(), text); },
        [&](const QString &question) { return prompts.confirm(splash.get(), question); });
    if (!db)
        return 1;
    std::unique_ptr<TDataNet> net = OpenFeed(*db);
    StationRuntime runtime(*db, *net);
    TFormMain main(runtime, prompts);
    const std::unique_ptr<WebService> web = StartWebServer(runtime);
    QObject::connect(&instance, &SingleInstance::activationRequested, &main, [&main] {
        main.showNormal();
        main.raise();
        main.activateWindow();
    });
    TermSignals signals_;
    QObject::connect(&signals_, &TermSignals::terminationRequested, &main, &TFormMain::CloseWithoutAsking);

    // The splash stays at least 3 s; a slower start removes it at once.
    if (const qint64 left = SplashMinimumMs - t0.elapsed(); left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
    splash.reset();
    main.show();
    app.exec();
    return 0;
}

} // namespace

int RunStation(int argc, char *argv[], const StationOptions &options)
{
    return options.headless ? RunHeadless(argc, argv, options) : RunWindow(argc, argv, options);
}
