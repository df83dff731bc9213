#pragma once
// The station as a process a test starts: its environment (the tester's
// own, without the session bus, so the station keeps its secrets in the
// files of the folders the test gives it and never reads or writes the
// keychain of whoever runs the tests), its log, and a start on a decoder
// with the lap feed on a loopback port of its own.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

inline QProcessEnvironment StationProcessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

inline QString StationLogFile(const QString &dataDir) { return dataDir + "/Dralvine/VortakKestrino/log/kestrino.log"; }

inline QString StationLog(const QString &dataDir)
{
    QFile log(StationLogFile(dataDir));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Starts the station (arguments: {"--headless"}, or none for the window on
// the offscreen platform) on the P3 decoder at `decoder`, its feed on a
// loopback port of its own; a port somebody else holds is told in the log,
// and the next try takes another. The feed's port, or 0.
inline quint16 StartStationOnP3(QProcess &station, const QString &configDir, const QString &dataDir,
                                const QString &decoder, const QStringList &arguments = {QStringLiteral("--headless")})
{
    QProcessEnvironment env = StationProcessEnvironment(); // never the tester's keychain
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(env);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 60000));
        {
            QSettings ini(configDir + "/Dralvine/VortakFree.ini", QSettings::IniFormat);
            ini.setValue("tipoTransp", "4");
            ini.setValue("porta1", decoder);
            ini.setValue("addrFeed", QStringLiteral("127.0.0.1:%1").arg(port));
        }
        QFile::remove(StationLogFile(dataDir));
        station.start(QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"),
                      arguments + QStringList{"--config-dir", configDir, "--data-dir", dataDir});
        if (!station.waitForStarted())
            return 0;
        const QString listening = QStringLiteral("lap feed listening on 127.0.0.1 %1").arg(port);
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !StationLog(dataDir).contains(listening) &&
               !StationLog(dataDir).contains("cannot listen") && station.state() == QProcess::Running)
            QTest::qWait(50);
        if (StationLog(dataDir).contains(listening))
            return port;
        station.terminate();
        station.waitForFinished(10000);
    }
    qWarning().noquote() << StationLog(dataDir);
    return 0;
}
