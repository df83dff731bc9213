#include "app/LogSink.h"

#include "app/CommandLine.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The installed sink and the lock every line is written under. A message
// raised while a line is written (by the file calls) does not come back
// here: Qt hands a thread's messages from inside its handler to stderr.
QMutex sinkLock;
LogSink *installed = nullptr;

// Qt's own values cannot be compared directly, as QtInfoMsg is numbered above QtFatalMsg. The
// result also indexes the name and priority tables, which must keep this order.
int Severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return 3;
    case QtFatalMsg: return 4;
    }
    return 4;
}

const char *LevelName(QtMsgType type)
{
    static constexpr const char *names[] = {"debug", "info", "warning", "critical", "fatal"};
    return names[Severity(type)];
}

// syslog priorities: debug, info, warning, err, crit.
char JournalPriority(QtMsgType type)
{
    static constexpr char priorities[] = {'7', '6', '4', '3', '2'};
    return priorities[Severity(type)];
}

void WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return; // nowhere left to report it
        done += n;
    }
}

} // namespace

void LogSink::Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker locker(&sinkLock);
    if (installed)
        installed->Write(type, context, message);
}

void ApplyLogLevel(QtMsgType level)
{
    QStringList rules;
    // With level warning, debug and info become false, warning and critical true. Fatal is left
    // out because Qt's filter rules have no such type.
    for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
        const QLatin1String on = Severity(type) >= Severity(level) ? QLatin1String("true") : QLatin1String("false");
        rules << QStringLiteral("kestrino.*.%1=%2").arg(QLatin1String(LevelName(type)), on)
              << QStringLiteral("default.%1=%2").arg(QLatin1String(LevelName(type)), on);
    }
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));
}

std::unique_ptr<LogSink> LogSink::ForStation(const StationOptions &options)
{
    if (IsJournalStream(qgetenv("JOURNAL_STREAM"), STDERR_FILENO))
        return ToJournal(STDERR_FILENO);
    return ToFiles(LogFolder(options), FileBytes, Files, ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1);
}

std::unique_ptr<LogSink> LogSink::ToJournal(int fd)
{
    std::unique_ptr<LogSink> sink(new LogSink);
    sink->journal = true;
    sink->fd = fd;
    // Comes last, because a message from another thread can reach Write as soon as the handler is
    // set.
    sink->Install();
    return sink;
}

std::unique_ptr<LogSink> LogSink::ToFiles(const QString &folder, qint64 fileBytes, int files, int echoFd)
{
    std::unique_ptr<LogSink> sink(new LogSink);
    sink->folder = folder;
    sink->fileBytes = fileBytes;
    sink->files = std::max(files, 1);
    sink->fd = echoFd;
    sink->file.setFileName(QDir(folder).filePath(FileName()));
    QDir().mkpath(folder);
    // Unbuffered: each line is one write, on disk before a crash can lose it.
    if (!sink->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        // The station still runs; its lines go to stderr instead.
        sink->fd = STDERR_FILENO;
        // Written directly, as the sink is not installed yet.
        WriteAll(STDERR_FILENO, QStringLiteral("log file %1 cannot be written: %2\n")
                                    .arg(sink->file.fileName(), sink->file.errorString())
                                    .toLocal8Bit());
    }
    sink->Install();
    return sink;
}

void LogSink::Install()
{
    const QMutexLocker locker(&sinkLock);
    Q_ASSERT(!installed);
    installed = this;
    previous = qInstallMessageHandler(Handle);
}

LogSink::~LogSink()
{
    // Waits for a line being written; a message already waiting for the lock then finds no sink
    // and is dropped.
    const QMutexLocker locker(&sinkLock);
    qInstallMessageHandler(previous);
    installed = nullptr;
}

// The variable holds device:inode of the journal's stream and is inherited by child processes, so
// it is compared with what fd really is: a redirected stderr fails the test.
bool LogSink::IsJournalStream(const QByteArray &journalStream, int fd)
{
    const QList<QByteArray> parts = journalStream.split(':');
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = parts.value(0).toULongLong(&deviceOk);
    const qulonglong inode = parts.value(1).toULongLong(&inodeOk);
    struct stat info {};
    return parts.size() == 2 && deviceOk && inodeOk && ::fstat(fd, &info) == 0 && qulonglong(info.st_dev) == device &&
           qulonglong(info.st_ino) == inode;
}

QString LogSink::Place() const
{
    return journal ? QStringLiteral("journalctl --user -t vortak-kestrino") : QDir::toNativeSeparators(file.fileName());
}

QString LogSink::LogFolder(const StationOptions &options)
{
    return QDir(options.dataDir).filePath(QStringLiteral("Dralvine/VortakKestrino/log"));
}

void LogSink::Write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArrayLiteral("default");
    const QByteArray text = message.toUtf8();
    if (journal) {
        // Every line of a message needs its own prefix, or the journal files
        // the continuation lines as info.
        const QByteArray prefix = QByteArrayLiteral("<") + JournalPriority(type) + QByteArrayLiteral(">");
        QByteArray out;
        for (const QByteArray &line : text.split('\n'))
            out += prefix + category + QByteArrayLiteral(": ") + line + '\n';
        WriteAll(fd, out);
        return;
    }
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() +
                            ' ' + LevelName(type) + ' ' + category + QByteArrayLiteral(": ") + text + '\n';
    WriteToFile(line);
    if (fd >= 0)
        WriteAll(fd, line);
}

void LogSink::WriteToFile(const QByteArray &line)
{
    if (!file.isOpen())
        return;
    // With a limit of 1000, a file of 950 bytes takes 50 more but is rotated before 60. An empty
    // file is not rotated, so an oversized line still goes in.
    if (file.size() > 0 && file.size() + line.size() > fileBytes)
        Rotate();
    file.write(line);
}

void LogSink::Rotate()
{
    file.close();
    const QDir dir(folder);
    const auto numbered = [&](int k) { return dir.filePath(QStringLiteral("%1.%2").arg(FileName()).arg(k)); };
    // The count includes the current file. With 3, number 2 is deleted, 1 becomes 2 and the
    // current file becomes 1; with 1, the current file itself is deleted.
    QFile::remove(files > 1 ? numbered(files - 1) : file.fileName());
    // Starts at the oldest, because QFile::rename refuses a name that exists.
    for (int k = files - 2; k >= 1; --k)
        QFile::rename(numbered(k), numbered(k + 1));
    if (files > 1)
        QFile::rename(file.fileName(), numbered(1));
    // The static rename leaves the name held in file unchanged, so this starts a new file. If it
    // fails, WriteToFile skips its lines.
    file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}
