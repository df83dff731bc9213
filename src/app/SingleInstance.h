#pragma once
// One station per user and data folder: a second start hands over to the
// running one (which comes to the front) and ends.

#include <QLockFile>
#include <QObject>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the hand-over socket name are derived from
    // (the station's data folder, so stations with their own folders coexist).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the station; false when another runs (it has
    // been asked to come to the front).
    bool acquire();

signals:
    void activationRequested();

private:
    QLockFile lock;
    QString serverName;
    QLocalServer *server = nullptr;
};
