#pragma once
// Where the station's log lines go. Run as a systemd service, its standard
// error is a stream into the journal: each line goes there with a "<N>"
// priority prefix, which the journal turns into the message's priority, and
// the journal keeps the time. Otherwise the lines go to a log file in the
// data folder, rotated so that the log never grows past a bound.
//
// One sink at a time is installed as Qt's message handler; readers log from
// their own threads, so every line is written whole under one lock, which
// also keeps a sink from going away while a thread writes to it.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>

struct StationOptions;

// Keeps kestrino.* messages of `level` and above, drops the rest before they
// are formatted. QT_LOGGING_RULES still overrides it for one run.
void ApplyLogLevel(QtMsgType level);

class LogSink {
public:
    static constexpr qint64 FileBytes = 2 * 1024 * 1024;
    static constexpr int Files = 5; // the current file and four older ones

    // The journal when standard error is connected to it, else the files in
    // the station's data folder, echoed to standard error when it is a
    // terminal.
    static std::unique_ptr<LogSink> ForStation(const StationOptions &options);
    // Lines with journal priority prefixes, written to fd.
    static std::unique_ptr<LogSink> ToJournal(int fd);
    // folder/kestrino.log, moved to kestrino.log.1 (and .1 to .2 ...) before a
    // line would take it past fileBytes; at most `files` files in all.
    static std::unique_ptr<LogSink> ToFiles(const QString &folder, qint64 fileBytes = FileBytes, int files = Files,
                                            int echoFd = -1);
    ~LogSink(); // puts the previous message handler back
    LogSink(const LogSink &) = delete;
    LogSink &operator=(const LogSink &) = delete;

    // systemd names its journal stream in $JOURNAL_STREAM as "device:inode";
    // fd is connected to the journal when it is that very file.
    static bool IsJournalStream(const QByteArray &journalStream, int fd);
    static QString LogFolder(const StationOptions &options);
    static QString FileName() { return QStringLiteral("kestrino.log"); }
    // Where the lines go, as the operator would look for them.
    QString Place() const;

private:
    LogSink() = default;
    void Install();
    // Qt's message handler: hands the message to the installed sink.
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void Write(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void WriteToFile(const QByteArray &line);
    void Rotate();

    bool journal = false;
    int fd = -1; // the journal's stream, or where file lines are echoed (a terminal, or stderr without a file)
    QString folder;
    qint64 fileBytes = FileBytes;
    int files = Files;
    QFile file;
    QtMessageHandler previous = nullptr;
};
