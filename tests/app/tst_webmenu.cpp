// The window's Web menu: the board's address as the operator reads it, and
// what its entries open answers with the board from the station's own web
// server on loopback; without pages the menu says so and opens nothing.

#include "AppStation.h"
#include "app/Main.h"
#include "app/WebMenu.h"
#include "web/WebServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// Takes the URL a menu entry would give the desktop's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TstWebMenu : public QObject {
    Q_OBJECT

    static QByteArray Get(const QUrl &url)
    {
        QNetworkAccessManager http;
        QNetworkReply *reply = http.get(QNetworkRequest(url));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return {};
        reply->deleteLater();
        return reply->readAll();
    }

private slots:
    void boardAddress()
    {
        Station s;
        QVERIFY(s.runtime);
        TFormMain main(*s.runtime, s.prompts);
        WebService web(*s.runtime, 10);
        const quint16 port = web.Listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        AddWebMenu(main.menuBar(), web.Address());

        const QString board = QStringLiteral("http://127.0.0.1:%1/board").arg(port);
        QAction *openBoard = main.menuBar()->findChild<QAction *>("ACT_tabellone");
        QVERIFY(openBoard);
        QVERIFY2(openBoard->text().endsWith(board), qPrintable(openBoard->text()));
        Browser browser;
        QDesktopServices::setUrlHandler("http", &browser, "open");
        openBoard->trigger();
        main.menuBar()->findChild<QAction *>("ACT_pagineWeb")->trigger();
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl(board), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))}));
        QVERIFY(Get(browser.opened[0]).contains("data-page=\"board\""));
        QVERIFY(Get(browser.opened[1]).contains("href=\"/board\""));

        main.menuBar()->findChild<QAction *>("ACT_copiaTabellone")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), board);
    }

    void withoutPages()
    {
        Station s;
        QVERIFY(s.runtime);
        TFormMain main(*s.runtime, s.prompts);
        AddWebMenu(main.menuBar(), QUrl());
        QAction *off = main.menuBar()->findChild<QAction *>("ACT_webSpento");
        QVERIFY(off);
        QVERIFY(!off->isEnabled());
        QVERIFY(!main.menuBar()->findChild<QAction *>("ACT_tabellone"));
    }
};

QTEST_MAIN(TstWebMenu)
#include "tst_webmenu.moc"
