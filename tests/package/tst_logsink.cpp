// The station's log: the level set from the command line, the lines in the
// log file and their rotation, many threads at once, the journal's priority
// prefixes and how a journal stream is recognised.

#include "app/LogSink.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <latch>

#include <sys/stat.h>
#include <unistd.h>

// Runs the real LogSink and reads back what it wrote. A sink is held in a local variable and takes
// the messages of Qt's logging macros for as long as it lives, so the scopes in these tests decide
// which messages it gets. The file tests match each line against FileLine and, where files rotate,
// join them oldest first through Messages. The journal tests use ordinary files in place of the
// stream. Two categories exist so that the level test can tell the station's own from a foreign
// one.
Q_LOGGING_CATEGORY(lcTest, "kestrino.test")
Q_LOGGING_CATEGORY(lcOther, "elsewhere.test")
Q_DECLARE_METATYPE(QtMsgType)

namespace {

// Capture 1 is the level and capture 2 the text. The category is part of the pattern, so a line
// from any other category counts as not whole.
const QRegularExpression FileLine(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (debug|info|warning|critical) kestrino\\.test: (.*)$"));

// A file that is missing or cannot be opened reads as empty, the same as a file without content.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The messages of the log files, oldest first; fails the test on a line that
// is not whole.
QStringList Messages(const QString &folder, int files)
{
    // The higher the suffix, the older the file: with three files the order is kestrino.log.2,
    // kestrino.log.1, kestrino.log. A file that does not exist simply adds no lines.
    QStringList out;
    for (int k = files - 1; k >= 0; --k) {
        const QString name = QDir(folder).filePath(k ? QStringLiteral("kestrino.log.%1").arg(k) : QStringLiteral("kestrino.log"));
        for (const QString &line : QString::fromUtf8(Read(name)).split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = FileLine.match(line);
            if (!m.hasMatch()) {
                qWarning("torn line in %s: %s", qPrintable(name), qPrintable(line));
                // An empty list is the failure signal, so a caller has to check that it got
                // something before it looks at the lines.
                return {};
            }
            out << m.captured(2);
        }
    }
    return out;
}

} // namespace

class TstLogSink : public QObject {
    Q_OBJECT
    // Stands for the journal's stream: only its device and inode matter.
    QTemporaryFile streamFile;

private slots:
    // The file stays open for the whole run, because both the rows and the test of journalStream
    // use its handle.
    void initTestCase() { QVERIFY(streamFile.open()); }
    // Runs after each row. Filter rules hold for the whole process, and a leftover "critical only"
    // would silence messages that later tests expect to find.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void level_data()
    {
        QTest::addColumn<QtMsgType>("level");
        QTest::addColumn<QList<bool>>("enabled"); // debug, info, warning, critical
        QTest::newRow("debug") << QtDebugMsg << QList<bool>{true, true, true, true};
        QTest::newRow("info") << QtInfoMsg << QList<bool>{false, true, true, true};
        QTest::newRow("warning") << QtWarningMsg << QList<bool>{false, false, true, true};
        QTest::newRow("critical") << QtCriticalMsg << QList<bool>{false, false, false, true};
    }
    void level()
    {
        QFETCH(QtMsgType, level);
        QFETCH(QList<bool>, enabled);
        ApplyLogLevel(level);
        const QList<bool> station{lcTest().isDebugEnabled(), lcTest().isInfoEnabled(), lcTest().isWarningEnabled(),
                                  lcTest().isCriticalEnabled()};
        QCOMPARE(station, enabled);
        // Other programs' categories keep Qt's own defaults.
        QVERIFY(lcOther().isDebugEnabled());
        // Holds in the critical row too, where the station's own warnings are off.
        QVERIFY(lcOther().isWarningEnabled());
    }

    void fileLines()
    {
        QTemporaryDir dir;
        // Neither data nor data/log exists yet, so the sink has to create both levels.
        const QString folder = dir.filePath("data/log");
        {
            const auto sink = LogSink::ToFiles(folder);
            qCWarning(lcTest) << "P3 decoder silent";
            qCInfo(lcTest) << "ready";
        }
        // A restart goes on in the same file.
        const auto sink = LogSink::ToFiles(folder);
        qCCritical(lcTest) << "database lost";
        // Read while the second sink is still alive, so a line must have reached the file by the
        // time the logging call returns.
        const QStringList lines = QString::fromUtf8(Read(QDir(folder).filePath("kestrino.log"))).split('\n');
        // Three lines that each end in a line feed split into four pieces, the last one empty; a
        // missing final line feed would give three.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QString());
        const QStringList levels{"warning", "info", "critical"};
        const QStringList texts{"P3 decoder silent", "ready", "database lost"};
        for (int i = 0; i < 3; ++i) {
            const QRegularExpressionMatch m = FileLine.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1), levels[i]);
            QCOMPARE(m.captured(2), texts[i]);
        }
    }

    void handlerGivenBack()
    {
        QTemporaryDir dir;
        { const auto sink = LogSink::ToFiles(dir.path()); }
        // The sink is already gone, so this message must go to the handler that was in place
        // before it.
        qCWarning(lcTest) << "after the sink";
        QCOMPARE(Read(dir.filePath("kestrino.log")), QByteArray());
    }

    // Files bounded in size and number; what is dropped is the oldest, and
    // nothing in between goes missing.
    void rotation()
    {
        QTemporaryDir dir;
        // A line here takes 71 bytes with its line feed, so at most 14 fit into 1000 bytes and at
        // most 42 into three files. Of 300 laps the first ones must therefore be gone.
        constexpr qint64 bytes = 1000;
        constexpr int files = 3;
        const auto sink = LogSink::ToFiles(dir.path(), bytes, files);
        for (int i = 0; i < 300; ++i)
            qCWarning(lcTest, "lap %04d of the session", i);
        const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, (QStringList{"kestrino.log", "kestrino.log.1", "kestrino.log.2"}));
        for (const QString &name : names)
            QVERIFY2(QFileInfo(dir.filePath(name)).size() <= bytes, qPrintable(name));
        const QStringList kept = Messages(dir.path(), files);
        QVERIFY(kept.size() > 20);
        QCOMPARE(kept.last(), QString("lap 0299 of the session"));
        // The four digits after "lap " give the oldest number kept; from there each line must be
        // exactly one higher, so a line lost at a file change shows as a jump.
        const int first = kept.first().mid(4, 4).toInt();
        QVERIFY(first > 0);
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(kept[i], QString::asprintf("lap %04d of the session", first + i));
    }

    // Readers log from their threads: every line whole, none lost, also while
    // the files rotate.
    void threads_data()
    {
        QTest::addColumn<qint64>("fileBytes");
        // 64 MiB, far more than the 12000 lines need, so this row never rotates. In the other row
        // 512 bytes hold seven lines at most, so the files change all the time.
        QTest::newRow("one file") << qint64(64 << 20);
        QTest::newRow("rotating") << qint64(512);
    }
    void threads()
    {
        QFETCH(qint64, fileBytes);
        constexpr int writers = 6;
        constexpr int lines = 2000;
        constexpr int files = 4;
        QTemporaryDir dir;
        const auto sink = LogSink::ToFiles(dir.path(), fileBytes, files);
        QList<QThread *> threads;
        std::latch ready(writers); // all write at once, not one after the other
        // The thread number is captured by value because the loop goes on changing it; the latch
        // is shared by reference and outlives the threads, which are waited for below.
        for (int t = 0; t < writers; ++t)
            threads << QThread::create([t, &ready] {
                ready.arrive_and_wait();
                for (int i = 0; i < lines; ++i)
                    qCWarning(lcTest, "reader %d passing %d", t, i);
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // A QThread must not be deleted while it still runs, so the wait comes first.
            QVERIFY(t->wait(30000));
            delete t;
        }
        const QStringList kept = Messages(dir.path(), files);
        QVERIFY(!kept.isEmpty());
        // What is kept is the newest part of the log, so each reader's kept
        // lines are its last ones, in order, without a gap. A reader done
        // early may have none left once the files rotated.
        const bool rotated = QFileInfo::exists(dir.filePath("kestrino.log.1"));
        for (int t = 0; t < writers; ++t) {
            const QStringList own = kept.filter(QRegularExpression(QStringLiteral("^reader %1 ").arg(t)));
            // Only without rotation is the number known, 2000 for each reader. After rotation the
            // count is left open, and the checks below look at the end and the order instead.
            QCOMPARE(own.size(), rotated ? own.size() : lines);
            if (own.isEmpty())
                continue;
            QCOMPARE(own.last(), QStringLiteral("reader %1 passing %2").arg(t).arg(lines - 1));
            // The last word of a message is its passing number, which must rise by exactly one
            // from line to line.
            for (int i = 1; i < own.size(); ++i)
                QCOMPARE(own[i].section(' ', -1).toInt(), own[i - 1].section(' ', -1).toInt() + 1);
        }
        // 6 * 2000 * 100 = 1200000 bytes is an upper estimate, as a line stays under 100 bytes. It
        // makes sure that each row really tested the case it is named after.
        QCOMPARE(rotated, fileBytes < writers * lines * 100);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(QFileInfo(dir.filePath(name)).size() <= fileBytes, qPrintable(name));
    }

    // A folder that cannot be written: the lines still go somewhere (stderr).
    void unwritableFolder()
    {
        QTemporaryDir dir;
        // A plain file where a folder is needed stops the sink even when the tests run as root,
        // which permission bits would not.
        QFile blocker(dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile captured(dir.filePath("stderr"));
        QVERIFY(captured.open(QIODevice::ReadWrite));
        // Keeps a copy of the real stderr, which the next call replaces with the capture file for
        // the whole process. It is put back before the checks, so that later output does not end
        // up in the file.
        const int savedStderr = ::dup(STDERR_FILENO);
        ::dup2(captured.handle(), STDERR_FILENO);
        {
            const auto sink = LogSink::ToFiles(dir.filePath("not-a-folder/log"));
            qCWarning(lcTest) << "still heard";
        }
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        // Opened anew by name, so the reading starts at the first byte whatever the position of
        // the shared handle.
        const QByteArray err = Read(captured.fileName());
        QVERIFY2(err.contains("cannot be written"), err.constData());
        QVERIFY2(err.contains("warning kestrino.test: still heard\n"), err.constData());
    }

    void journal_data()
    {
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QByteArray>("expected");
        // The number in angle brackets is the syslog priority, from 7 for debug to 3 for critical.
        // There is no time stamp and no level word, unlike in the files.
        QTest::newRow("debug") << QtDebugMsg << QByteArray("<7>kestrino.test: frame\n");
        QTest::newRow("info") << QtInfoMsg << QByteArray("<6>kestrino.test: frame\n");
        QTest::newRow("warning") << QtWarningMsg << QByteArray("<4>kestrino.test: frame\n");
        QTest::newRow("critical") << QtCriticalMsg << QByteArray("<3>kestrino.test: frame\n");
        // The journal takes every line as an entry of its own, so a second line without a prefix
        // would lose its priority.
        QTest::newRow("every line its priority")
            << QtWarningMsg << QByteArray("<4>kestrino.test: frame\n<4>kestrino.test: second line\n");
    }
    void journal()
    {
        QFETCH(QtMsgType, type);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        QFile stream(dir.filePath("journal"));
        QVERIFY(stream.open(QIODevice::ReadWrite));
        {
            const auto sink = LogSink::ToJournal(stream.handle());
            const QString text = expected.count('\n') > 1 ? QStringLiteral("frame\nsecond line") : QStringLiteral("frame");
            switch (type) {
            // Without noquote a QString is written in quotes with its line feed escaped, and the
            // two-line case would never reach the sink as two lines.
            case QtDebugMsg: qCDebug(lcTest).noquote() << text; break;
            case QtInfoMsg: qCInfo(lcTest).noquote() << text; break;
            case QtWarningMsg: qCWarning(lcTest).noquote() << text; break;
            default: qCCritical(lcTest).noquote() << text; break;
            }
        }
        QCOMPARE(Read(stream.fileName()), expected);
    }

    void journalStream_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("isJournal");
        struct stat info {};
        QVERIFY(::fstat(streamFile.handle(), &info) == 0);
        // The expected form is device, colon, inode, both decimal: device 66 and inode 1234 would
        // give "66:1234".
        const QByteArray device = QByteArray::number(qulonglong(info.st_dev));
        const QByteArray inode = QByteArray::number(qulonglong(info.st_ino));
        QTest::newRow("this very file") << device + ':' + inode << true;
        // Each of these two rows changes one number by one, so a check that compared only the
        // device or only the inode would fail.
        QTest::newRow("another inode") << device + ':' + QByteArray::number(qulonglong(info.st_ino) + 1) << false;
        QTest::newRow("another device") << QByteArray::number(qulonglong(info.st_dev) + 1) + ':' + inode << false;
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("not numbers") << QByteArray("journal:stream") << false;
        // The first two parts are right, yet the value must be refused: more text after the inode
        // is no match.
        QTest::newRow("three parts") << device + ':' + inode + ":0" << false;
    }
    void journalStream()
    {
        QFETCH(QByteArray, value);
        QTEST(LogSink::IsJournalStream(value, streamFile.handle()), "isJournal");
    }
};

QTEST_GUILESS_MAIN(TstLogSink)
#include "tst_logsink.moc"
