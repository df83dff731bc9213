// kestrino-p3sim: a P3 decoder for the station to read, on loopback by default.
//
//   kestrino-p3sim --listen 127.0.0.1:15403 --karts 8
//   kestrino-p3sim --listen 127.0.0.1:15403 --replay capture.hex --speed 10
//
// Commands on standard input, one per line: "start" (begin when started with
// --wait-start), "drop [ms]" (close every connection and refuse new ones for
// ms), "status" (one status record now), "stop" (the karts stop), "time"
// (answer time requests from now on, after --hold-time), "quit".

#include "P3Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace {

bool ParseListen(const QString &text, SimOptions &options)
{
    const qsizetype colon = text.lastIndexOf(':');
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    QString host = text.left(colon);
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    options.listenAddress = QHostAddress(host);
    options.listenPort = quint16(port);
    return colon > 0 && ok && port <= 65535 && !options.listenAddress.isNull();
}

void RunCommand(const QByteArray &line, P3Simulator &sim)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray &command = words.first();
    if (command == "start")
        sim.Go();
    else if (command == "drop")
        sim.Drop(words.size() > 1 ? words.at(1).toInt() : 0);
    else if (command == "status")
        sim.SendStatus();
    else if (command == "stop")
        sim.StopKarts();
    else if (command == "time")
        sim.AnswerTime();
    else if (command == "quit")
        QCoreApplication::quit();
    else if (!command.isEmpty())
        QTextStream(stderr) << "unknown command: " << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kestrino-p3sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A P3 decoder on TCP: answers the time, version, details and resend requests, sends status records and "
        "the passings of simulated karts or of a recorded session, and answers the network search.");
    parser.addHelpOption();
    const QCommandLineOption listen("listen", "Address and TCP port to serve (port 0: any free port).",
                                    "address:port", "127.0.0.1:5403");
    const QCommandLineOption searchPort("search-port", "Answer the network search on this UDP port (0: any free).",
                                        "port");
    const QCommandLineOption karts("karts", "Number of karts on track.", "n", "8");
    const QCommandLineOption lapMs("lap-ms", "Mean lap time in milliseconds (a small indoor track).", "ms", "15000");
    const QCommandLineOption passings("passings", "Stop after this many passings (0: never).", "n", "0");
    const QCommandLineOption first("first-passing", "Number of the first passing.", "n", "1");
    const QCommandLineOption decoderId("decoder-id", "The decoder's id, in hexadecimal (another id: another decoder).",
                                       "hex");
    const QCommandLineOption seed("seed", "Seed of the karts' pace and lap variation.", "n", "1");
    const QCommandLineOption replay("replay", "Replay a capture: one frame per line in hex, as on the wire.", "file");
    const QCommandLineOption speed("speed", "Replay speed factor (0: all at once).", "factor", "1");
    const QCommandLineOption waitStart("wait-start",
                                       "Send no passing before the command \"start\" (otherwise karts run at once "
                                       "and a replay begins with its first connection).");
    const QCommandLineOption statusMs("status-ms", "Status record interval (0: none).", "ms", "1000");
    const QCommandLineOption dropAfter("drop-after", "Drop the connections once, after this many passings.", "n",
                                       "0");
    const QCommandLineOption outageMs("outage-ms", "How long a drop refuses new connections.", "ms", "2000");
    const QCommandLineOption noResend("no-resend", "Refuse resend requests, like a decoder whose memory is gone.");
    const QCommandLineOption holdTime("hold-time", "Leave time requests unanswered until the command \"time\", like "
                                                   "a decoder that is slow to answer.");
    const QCommandLineOption logFile("log", "Write every passing sent to this CSV file.", "file");
    parser.addOptions({listen, searchPort, karts, lapMs, passings, first, decoderId, seed, replay, speed, waitStart, statusMs,
                       dropAfter, outageMs, noResend, holdTime, logFile});
    parser.process(app);

    SimOptions options;
    if (!ParseListen(parser.value(listen), options)) {
        QTextStream(stderr) << "bad --listen " << parser.value(listen) << ": expected address:port" << Qt::endl;
        return 2;
    }
    options.searchPort = parser.isSet(searchPort) ? parser.value(searchPort).toInt() : -1;
    options.karts = std::max(1, parser.value(karts).toInt());
    options.lapMs = std::max(1, parser.value(lapMs).toInt());
    options.passingLimit = parser.value(passings).toInt();
    options.firstPassing = parser.value(first).toUInt();
    if (parser.isSet(decoderId))
        options.decoderId = parser.value(decoderId).toUInt(nullptr, 16);
    options.seed = parser.value(seed).toUInt();
    options.replayFile = parser.value(replay);
    options.speed = parser.value(speed).toDouble();
    options.waitStart = parser.isSet(waitStart);
    options.statusMs = parser.value(statusMs).toInt();
    options.dropAfter = parser.value(dropAfter).toInt();
    options.outageMs = parser.value(outageMs).toInt();
    options.noResend = parser.isSet(noResend);
    options.holdTime = parser.isSet(holdTime);
    options.logFile = parser.value(logFile);

    P3Simulator sim(options);
    if (const QString why = sim.Start(); !why.isEmpty()) {
        QTextStream(stderr) << why << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "listening " << options.listenAddress.toString() << ':' << sim.TcpPort() << Qt::endl;
    if (options.searchPort >= 0)
        out << "search " << options.listenAddress.toString() << ':' << sim.SearchPort() << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // No console (a background job): the simulator runs on.
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            RunCommand(pending.left(end), sim);
    });
    return app.exec();
}
