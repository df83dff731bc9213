#include "app/Station.h"

#include "app/Main.h"
#include "app/OperatorPrompts.h"
#include "app/SingleInstance.h"
#include "app/TermSignals.h"
#include "dialogs/StartApp.h"
#include "feed/DataNetwork.h"
#include "store/DataBase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr int SplashMinimumMs = 3000;

QString StationDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Dralvine/VortakKestrino"));
}

} // namespace

int RunStation(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QElapsedTimer t0;
    t0.start();
    QApplication::setOrganizationName(QStringLiteral("Dralvine"));
    QApplication::setApplicationName(QStringLiteral("VortakFree"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vortak Kestrino"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRINO_VERSION));

    SingleInstance instance(StationDataFolder());
    if (!instance.acquire())
        return 0;

    auto splash = std::make_unique<TfStartApp>();
    splash->show();
    app.processEvents();

    // The lap store, the feed, the main window: the window starts with the
    // database open and the settings read.
    OperatorPrompts prompts;
    const StoreFolders folders = StoreFolders::Standard();
    OpenOutcome opened = TDataB::Open(folders);
    for (const StartupMessage &m : opened.messages)
        prompts.error(splash.get(), m.text);
    if (!opened.db) {
        // The database server did not answer: the user may fall back to the
        // local database for the next start.
        if (prompts.confirm(splash.get(), TDataB::GiveUpServerQuestion()))
            SettingsStore(folders.config).GiveUpServer();
        return 1;
    }
    const FeedListenAddress feedAt(opened.db->settings.addrFeed);
    TDataNet net(*opened.db, feedAt.address, feedAt.port);
    TFormMain main(*opened.db, net, prompts);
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
