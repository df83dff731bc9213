#pragma once
// The P3 decoder simulator (tools/p3sim) as a process of its own, listening
// on free loopback ports and taking its console commands from the test.
// Header only: the path of the built simulator comes from the test's build.

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

class P3SimulatorProcess {
public:
    static QString Path() { return QStringLiteral(KESTRINO_BUILD_DIR "/tools/p3sim/kestrino-p3sim"); }

    // program: another build of the simulator, e.g. an installed one.
    explicit P3SimulatorProcess(const QStringList &arguments, const QString &program = Path())
    {
        process.start(program, QStringList{"--listen", "127.0.0.1:0"} + arguments);
        while (process.waitForReadyRead(5000) || process.canReadLine()) {
            while (process.canReadLine()) {
                const QString line = QString::fromLatin1(process.readLine()).trimmed();
                if (line.startsWith("listening "))
                    tcpPort = quint16(line.section(':', -1).toUInt());
                else if (line.startsWith("search "))
                    searchPort = quint16(line.section(':', -1).toUInt());
            }
            if (tcpPort && (searchPort || !arguments.contains("--search-port")))
                break;
        }
        if (!tcpPort)
            qWarning() << "simulator did not start:" << process.readAllStandardError();
    }
    ~P3SimulatorProcess()
    {
        Command("quit");
        if (!process.waitForFinished(5000))
            process.kill();
    }
    P3SimulatorProcess(const P3SimulatorProcess &) = delete;
    P3SimulatorProcess &operator=(const P3SimulatorProcess &) = delete;

    void Command(const QByteArray &line) { process.write(line + '\n'); }
    // Waits for a line of the simulator that starts with `prefix`.
    QString AwaitLine(const QString &prefix)
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            while (process.canReadLine())
                if (const QString line = QString::fromLatin1(process.readLine()).trimmed(); line.startsWith(prefix))
                    return line;
            QTest::qWait(10);
        }
        return {};
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(tcpPort); }

    QProcess process;
    quint16 tcpPort = 0;
    quint16 searchPort = 0;
};
