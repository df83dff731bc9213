#pragma once
// SIGTERM and SIGINT close the station the orderly way, as the window's close
// does but without the question.

#include <QObject>

class QSocketNotifier;

class TermSignals : public QObject {
    Q_OBJECT
public:
    explicit TermSignals(QObject *parent = nullptr);
    ~TermSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *notifier = nullptr;
};
