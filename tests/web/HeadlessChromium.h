#pragma once
// Debian's Chromium without a window, driven over its DevTools protocol on
// loopback: open a page at phone or TV size, run an expression in it, take a
// screenshot. Header only.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWebSocket>

class HeadlessChromium {
public:
    // Empty when chromium is not on the PATH.
    static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    explicit HeadlessChromium(const QString &profileFolder)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Debugging port 0 lets the system choose a free port, so browsers running side by side do
        // not clash; the number has to be read from the output below.
        process.start(Program(), {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                  "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                                  "--user-data-dir=" + profileFolder, "--window-size=390,844", "about:blank"});
        const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray err;
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            // Waiting in steps of 200 ms lets the loop notice both the deadline and a browser that
            // has exited.
            process.waitForReadyRead(200);
            // The output comes in pieces, so the pattern is tried on all of it so far; the address
            // may be split over two reads.
            err += process.readAllStandardError();
            if (const QRegularExpressionMatch m = listening.match(QString::fromUtf8(err)); m.hasMatch()) {
                debugPort = quint16(m.captured(1).toUInt());
                break;
            }
        }
        if (!debugPort)
            qWarning() << "chromium did not start:" << err.right(2000);
        else
            Attach();
    }
    ~HeadlessChromium()
    {
        page.close();
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }

    bool Ready() const { return page.state() == QAbstractSocket::ConnectedState; }

    // A command of the protocol; its result, or an empty object after 20 s.
    QJsonObject Call(const QString &method, const QJsonObject &params = {})
    {
        const int id = ++lastId;
        page.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([&] { return answers.contains(id); }, 20000))
            qWarning() << "chromium did not answer" << method;
        // Taking the answer out keeps the table from growing. After a timeout take gives an empty
        // object, and its missing result reads as an empty object too.
        return answers.take(id).value("result").toObject();
    }

    // A phone's screen: 390 x 844 CSS pixels, touch, the mobile layout.
    void PhoneScreen()
    {
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", 390}, {"height", 844}, {"deviceScaleFactor", 2}, {"mobile", true}});
    }

    // A TV's screen: width x height CSS pixels, one device pixel each.
    void TvScreen(int width, int height)
    {
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    }

    // False when the page did not finish loading.
    bool Open(const QUrl &url)
    {
        Call("Page.enable");
        Call("Page.navigate", {{"url", url.toString()}});
        return QTest::qWaitFor([&] { return Evaluate("document.readyState").toString() == "complete"; }, 20000);
    }

    QJsonValue Evaluate(const QString &expression)
    {
        // returnByValue asks for the value itself instead of a handle to it, and awaitPromise lets
        // the expression be a promise, whose outcome is then returned.
        const QJsonObject r = Call("Runtime.evaluate",
                                   {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
        // Call has stripped the outer result; the value sits in a second one inside. An expression
        // that yields undefined has no value there, which toBool reads as false and toString as
        // empty.
        return r.value("result").toObject().value("value");
    }

    // True once the expression is true in the page, within timeoutMs.
    bool AwaitTrue(const QString &expression, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return Evaluate(expression).toBool(); }, timeoutMs);
    }

    QByteArray Screenshot()
    {
        // The protocol sends the image as base64 text; without an answer the decoded picture is
        // empty.
        return QByteArray::fromBase64(Call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", false}})
                                          .value("data")
                                          .toString()
                                          .toLatin1());
    }

    // With KESTRINO_WEB_SCREENSHOTS=<folder>, the screen as it is now is
    // kept there as name.png, for a person to look at.
    void KeepScreenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("KESTRINO_WEB_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(name + ".png"));
        if (f.open(QIODevice::WriteOnly))
            f.write(Screenshot());
    }

private:
    void Attach()
    {
        QNetworkAccessManager http;
        QNetworkReply *reply = http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(debugPort))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Runs until the reply has finished, which makes the asynchronous request a plain call.
        loop.exec();
        QString target;
        for (const QJsonValue &t : QJsonDocument::fromJson(reply->readAll()).array())
            if (t["type"] == "page")
                target = t["webSocketDebuggerUrl"].toString();
        reply->deleteLater();
        if (target.isEmpty())
            return;
        QObject::connect(&page, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            // The browser also sends events over this socket. They have no id and are dropped;
            // answers are filed under theirs, whatever order they come in.
            if (m.contains("id"))
                answers.insert(m["id"].toInt(), m);
        });
        page.open(QUrl(target));
        if (!QTest::qWaitFor([this] { return Ready(); }, 10000))
            qWarning() << "no DevTools connection to" << target;
    }

    QProcess process;
    quint16 debugPort = 0;
    QWebSocket page;
    int lastId = 0;
    QHash<int, QJsonObject> answers;
};
