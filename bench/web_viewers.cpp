// The phones of bench_web, in a process of their own so that their work
// does not weigh on the station being measured: count WebSocket viewers of
// the station's live page on loopback, each noting when every lap (by
// transponder and lap number) reached it, on the steady clock that the
// bench's process reads too.
//
//   kestrino-web-viewers <port> <count> <arrivals file>
// Says "connected <count>" once every viewer is in; at "quit" on its input
// it writes one "<lap key> <steady ns>" line per lap and viewer to the file,
// says "written" and ends.

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebSocket>

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 LapKey(int transp, int lapNo) { return qint64(transp) << 32 | quint32(lapNo); }

// Read by hand, not parsed: compact JSON keeps its keys sorted, so the lap
// object's own "lap" comes after the message's and its transponder last.
qint64 LapOf(const QString &text)
{
    if (!text.endsWith(QLatin1String("\"type\":\"lap\"}")))
        return -1;
    const auto number = [&text](QLatin1String key) {
        const qsizetype at = text.lastIndexOf(key);
        if (at < 0)
            return -1;
        qsizetype to = at + key.size();
        while (to < text.size() && text[to].isDigit())
            ++to;
        return QStringView(text).mid(at + key.size(), to - at - key.size()).toInt();
    };
    return LapKey(number(QLatin1String("\"transponder\":")), number(QLatin1String(",\"lap\":")));
}

void Say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: kestrino-web-viewers <port> <count> <arrivals file>\n", stderr);
        return 2;
    }
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/live").arg(args[1]));
    const int count = args[2].toInt();
    const QString file = args[3];

    std::vector<std::pair<qint64, qint64>> arrivals; // lap key, steady ns
    arrivals.reserve(size_t(count) * 2000);
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        auto *s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &app);
        auto *in = new bool(false);
        QObject::connect(s, &QObject::destroyed, [in] { delete in; });
        QObject::connect(s, &QWebSocket::connected, s, [s, in, &connected, count] {
            *in = true;
            s->sendTextMessage(QStringLiteral("{\"since\":0}"));
            if (++connected == count)
                Say("connected " + QByteArray::number(count));
        });
        // Phones arrive over some seconds; one whose handshake failed on the
        // busy machine tries again.
        QObject::connect(s, &QWebSocket::disconnected, s, [s, in, url] {
            if (!*in)
                QTimer::singleShot(200, s, [s, url] { s->open(url); });
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [&arrivals](const QString &text) {
            const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
            if (const qint64 key = LapOf(text); key >= 0)
                arrivals.emplace_back(key, now);
        });
        QTimer::singleShot(i * 10, s, [s, url] { s->open(url); });
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line);
        if (n > 0 && QByteArray(line, int(n)).trimmed() != "quit")
            return;
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray text;
            text.reserve(qsizetype(arrivals.size()) * 32);
            for (const auto &[key, ns] : arrivals)
                text += QByteArray::number(key) + ' ' + QByteArray::number(ns) + '\n';
            out.write(text);
        }
        Say("written");
        app.quit();
    });
    return app.exec();
}
