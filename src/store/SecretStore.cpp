/*
 * Looks up and stores named secrets, trying the desktop keychain first and falling back to a file
 * of percent-encoded name=value lines. Reads and writes fall back separately, so a secret may sit
 * in either place, and a value found in the keychain wins over one in the file. Keychain jobs are
 * asynchronous; RunJob makes them blocking with a local event loop, during which other events of
 * the calling thread are still handled.
 */
#include "store/SecretStore.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const char KeychainService[] = "Dralvine/VortakFree";

// A keychain that does not answer within this time is taken as absent; a
// live one answers in milliseconds.
constexpr int KeychainWaitMs = 3000;

bool KeychainReachable()
{
    // Without a session bus the Linux keychains cannot answer at all.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Runs a keychain job to its end, waiting a bounded time.
bool RunJob(QKeychain::Job &job)
{
    // The callers keep the job on the stack and read its result afterwards, so it must not delete
    // itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a clear-text copy in the settings
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(KeychainWaitMs, &loop, &QEventLoop::quit);
    job.start();
    // A job that finishes inside start() has already called quit, which a loop not yet running
    // ignores; entering it then would wait out the full 3 seconds.
    if (!done)
        loop.exec();
    return done;
}

// Names and values are percent-encoded, so neither can hold a raw '=' or line break: the name a=b
// with the value 50% is the line a%3Db=50%25. Lines without a name, such as the empty one after
// the last break, are skipped.
QMap<QString, QString> ParseSecrets(const QByteArray &text)
{
    QMap<QString, QString> values;
    for (const QByteArray &line : text.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(eq))),
                          QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return values;
}

} // namespace

SecretStore::SecretStore(const QString &configFolder, bool useKeychain)
    : filePath_(QDir(configFolder).filePath("Dralvine/VortakFree.secrets")), useKeychain_(useKeychain)
{
}

std::optional<QString> SecretStore::Read(const QString &name) const
{
    if (useKeychain_ && KeychainReachable()) {
        QKeychain::ReadPasswordJob job(KeychainService);
        job.setKey(name);
        if (RunJob(job)) {
            if (job.error() == QKeychain::NoError)
                return job.textData();
            // The secret may have gone to the file while the keychain was away, so a missing entry
            // is looked for there too.
            if (job.error() == QKeychain::EntryNotFound)
                return ReadFile(name);
        }
        qCWarning(lcStore) << "keychain did not answer, reading the secrets file:" << job.errorString();
    }
    return ReadFile(name);
}

bool SecretStore::Write(const QString &name, const QString &value)
{
    if (useKeychain_ && KeychainReachable()) {
        QKeychain::WritePasswordJob job(KeychainService);
        job.setKey(name);
        job.setTextData(value);
        if (RunJob(job) && job.error() == QKeychain::NoError)
            return true;
        qCWarning(lcStore) << "keychain refused the secret, using the secrets file:" << job.errorString();
    }
    return WriteFile(name, value);
}

std::optional<QString> SecretStore::ReadFile(const QString &name) const
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QMap<QString, QString> values = ParseSecrets(file.readAll());
    const auto it = values.constFind(name);
    if (it == values.cend())
        return std::nullopt;
    return *it;
}

bool SecretStore::WriteFile(const QString &name, const QString &value)
{
    QMap<QString, QString> values;
    {
        // The inner block closes the old file before it is replaced. A file that cannot be opened
        // leaves the map empty.
        QFile old(filePath_);
        if (old.open(QIODevice::ReadOnly))
            values = ParseSecrets(old.readAll());
    }
    values.insert(name, value);

    // QSaveFile does not create folders, so the path must exist before the open.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // The text goes to a temporary file that replaces the old one only at commit, so a failure
    // before that leaves the earlier secrets as they were.
    QSaveFile file(filePath_);
    // Restrict the new file before the first byte goes in.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcStore) << "cannot write the secrets file" << filePath_ << file.errorString();
        return false;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.write(it.key().toUtf8().toPercentEncoding() + '=' + it.value().toUtf8().toPercentEncoding() + '\n');
    // Also reports failed writes from the loop above, since QSaveFile remembers them and refuses
    // to commit.
    if (!file.commit()) {
        qCWarning(lcStore) << "cannot write the secrets file" << filePath_ << file.errorString();
        return false;
    }
    return true;
}
