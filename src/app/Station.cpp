#include "app/Station.h"

#include "app/Main.h"
#include "app/OperatorPrompts.h"
#include "app/SingleInstance.h"
#include "app/TermSignals.h"
#include "dialogs/StartApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTranslator>

namespace {

constexpr int SplashMinimumMs = 3000;

QString StationDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Dralvine/VortakKestrino"));
}

MainSettings ReadMainSettings()
{
    QSettings s;
    MainSettings m;
    for (int k = 0; k < 5; ++k) {
        m.porta[size_t(k)] = s.value(QStringLiteral("porta%1").arg(k + 1), m.porta[size_t(k)]).toString();
        m.dname[size_t(k)] = s.value(QStringLiteral("dname%1").arg(k + 1), m.dname[size_t(k)]).toString();
    }
    auto number = [&](const char *key, int fallback) {
        bool ok = false;
        const int v = s.value(QLatin1String(key)).toString().toInt(&ok);
        return ok ? v : fallback;
    };
    m.tipoTransp = number("tipoTransp", 3);
    m.pubblic = number("pubblic", 0);
    m.comScanner = number("comScanner", 0);
    m.client = number("client", 0) != 0;
    return m;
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

    OperatorPrompts prompts;
    TFormMain main(ReadMainSettings, prompts);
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
