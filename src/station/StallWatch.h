#pragma once
// Watches the thread it lives on (the one that times passings and paints
// the window) with a short timer: when a tick comes late, something held
// the thread, and one log line says for how long. A database, a decoder or
// a socket waited for on this thread shows up here first.

#include <QElapsedTimer>
#include <QObject>

class QTimer;

class StallWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 50;
    // Later than this is logged: a lap message or a repaint was held up.
    static constexpr int LogAfterMs = 100;

    explicit StallWatch(QObject *parent = nullptr);

private:
    void Tick();

    QTimer *timer;
    QElapsedTimer sinceTick;
};
