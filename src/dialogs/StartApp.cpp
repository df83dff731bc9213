/*
 * A frameless splash window paints its whole content itself: a dark vertical gradient, a chequered
 * strip, a title and a subtitle. It has no child widgets, and its fixed size lets the painting use
 * fixed coordinates.
 */
#include "dialogs/StartApp.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfStartApp::TfStartApp(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fStartApp"));
    // The size must be set before the move below, which centres the window by its own rectangle.
    setFixedSize(380, 280);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfStartApp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(20, 40, 80));
    sky.setColorAt(1, QColor(5, 10, 25));
    p.fillRect(rect(), sky);
    // A chequered strip: the finish line.
    const int cell = 10;
    // Column plus row decides the colour: at column 0 the upper cell is black and the lower white,
    // and column 1 is the reverse.
    for (int x = 0; x < width(); x += cell)
        for (int row = 0; row < 2; ++row)
            p.fillRect(x, 200 + row * cell, cell, cell, ((x / cell + row) % 2) ? Qt::white : Qt::black);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 60, width(), 60), Qt::AlignCenter, QStringLiteral("Vortak Kestrino"));
    // Starts again from the widget's font, so the title's bold does not carry over.
    QFont small = font();
    small.setPointSize(10);
    p.setFont(small);
    p.drawText(QRect(0, 120, width(), 30), Qt::AlignCenter, tr("Cronometraggio giri liberi"));
}
