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
#include "app/WebMenu.h"
#include "voice/StationVoice.h"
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
    StationVoice voice(runtime);
    TermSignals signals_;
    QObject::connect(&signals_, &TermSignals::terminationRequested, &app, &QCoreApplication::quit);
    app.exec();
    runtime.Stop();
    return 0;
}

// An error nobody caught ends the start: the operator is told what it was
// and where the log says more, instead of the station vanishing.
int StartupFailed(const QString &what, const QString &logPlace)
{
    qCCritical(lcMain).noquote() << "start-up failed:" << what;
    QString text = QCoreApplication::translate("Station", "Vortak Kestrino non può partire:\n%1")
                       .arg(what.isEmpty() ? QCoreApplication::translate("Station", "errore sconosciuto") : what);
    if (!logPlace.isEmpty())
        text += QLatin1String("\n\n") + QCoreApplication::translate("Station", "I dettagli sono nel registro:\n%1").arg(logPlace);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vortak Kestrino"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartupError"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    return 1;
}

// t0: when the application object was made, for the splash's time.
int RunWindowStation(QApplication &app, const StoreFolders &folders, const QElapsedTimer &t0)
{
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
    AddWebMenu(main.menuBar(), web ? web->Address() : QUrl());
    StationVoice voice(runtime);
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

int RunWindow(int argc, char *argv[], const StationOptions &options, const QString &logPlace)
{
    QApplication app(argc, argv);
    QElapsedTimer t0;
    t0.start();
    NameApplication();
    const StoreFolders folders = Folders(options);
    // The language outlives the station, for the box of a failed start.
    StationLanguage language;
    UseLanguage(language, folders);
    return RunGuarded([&] { return RunWindowStation(app, folders, t0); }, logPlace);
}

} // namespace

int RunGuarded(const std::function<int()> &start, const QString &logPlace)
{
    try {
        return start();
    } catch (const std::exception &e) {
        return StartupFailed(QString::fromLocal8Bit(e.what()), logPlace);
    } catch (...) {
        return StartupFailed({}, logPlace);
    }
}

int RunStation(int argc, char *argv[], const StationOptions &options, const QString &logPlace)
{
    if (!options.headless)
        return RunWindow(argc, argv, options, logPlace);
    try {
        return RunHeadless(argc, argv, options);
    } catch (const std::exception &e) {
        qCCritical(lcMain).noquote() << "start-up failed:" << e.what();
    } catch (...) {
        qCCritical(lcMain) << "start-up failed";
    }
    return 1;
}
