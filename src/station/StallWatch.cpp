#include "station/StallWatch.h"

#include "station/StationLog.h"

#include <QTimer>

StallWatch::StallWatch(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(TickMs);
    connect(timer, &QTimer::timeout, this, &StallWatch::Tick);
    timer->start();
    sinceTick.start();
}

void StallWatch::Tick()
{
    const qint64 late = sinceTick.restart() - TickMs;
    if (late <= LogAfterMs)
        return;
    qCWarning(lcStation).noquote() << QStringLiteral("window thread held %1 ms").arg(late);
}
