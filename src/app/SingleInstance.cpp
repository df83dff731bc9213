/*
 * Decides by a lock file whether this process is the station, and uses a local socket to call the
 * running one to the front. Folder gives both the lock path and the socket name, so two starts
 * meet only when they use the same folder.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), lock(QDir(folder).filePath(QStringLiteral("station.lock")))
{
    // Hashing the absolute path gives a short name without slashes, always 16 hex digits after the
    // prefix.
    const QByteArray key = QDir(folder).absolutePath().toUtf8();
    serverName = QStringLiteral("vortak-kestrino-")
                 + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    // A crashed station leaves its lock behind; the lock file knows its pid.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    // The lock file cannot be created in a folder that does not exist.
    QDir().mkpath(QFileInfo(lock.fileName()).absolutePath());
    if (!lock.tryLock(100)) {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        if (socket.waitForConnected(1000)) {
            socket.write("show\n");
            socket.waitForBytesWritten(1000);
        }
        return false;
    }
    // Only the holder of the lock gets here, so the socket name removed is a leftover and not one
    // that a running station listens on.
    QLocalServer::removeServer(serverName);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->listen(serverName);
    connect(server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop takes them all.
        // Connecting is itself the request; the text sent is not read.
        while (QLocalSocket *s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    return true;
}
