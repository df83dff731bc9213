#include "app/Station.h"

#include "app/Main.h"
#include "app/OperatorPrompts.h"
#include "app/SingleInstance.h"
#include "app/TermSignals.h"
#include "dialogs/StartApp.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/DataBase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace {

constexpr int SplashMinimumMs = 3000;

QString StationDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Dralvine/VortakKestrino"));
}

void NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Dralvine"));
    QCoreApplication::setApplicationName(QStringLiteral("VortakFree"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRINO_VERSION));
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
int RunHeadless(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    NameApplication();
    SingleInstance instance(StationDataFolder());
    if (!instance.acquire())
        return 0;
    const auto log = [](const QString &text) { qCWarning(lcMain).noquote() << text; };
    std::unique_ptr<TDataB> db = OpenStore(StoreFolders::Standard(), log, [](const QString &) { return false; });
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
    TermSignals signals_;
    QObject::connect(&signals_, &TermSignals::terminationRequested, &app, &QCoreApplication::quit);
    app.exec();
    runtime.Stop();
    return 0;
}

int RunWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QElapsedTimer t0;
    t0.start();
    NameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Vortak Kestrino"));

    SingleInstance instance(StationDataFolder());
    if (!instance.acquire())
        return 0;

    auto splash = std::make_unique<TfStartApp>();
    splash->show();
    app.processEvents();

    // The lap store, the feed, the station, the main window: the window
    // starts with the database open and the settings read.
    OperatorPrompts prompts;
    std::unique_ptr<TDataB> db = OpenStore(
        StoreFolders::Standard(), [&](const QString &text) { prompts.error(splash.get(), text); },
        [&](const QString &question) { return prompts.confirm(splash.get(), question); });
    if (!db)
        return 1;
    std::unique_ptr<TDataNet> net = OpenFeed(*db);
    StationRuntime runtime(*db, *net);
    TFormMain main(runtime, prompts);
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

int RunStation(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--headless") == 0)
            return RunHeadless(argc, argv);
    return RunWindow(argc, argv);
}
