// The station's command line: the options it takes into StationOptions, and
// the real program's answers to --help, --version and wrong options, which
// come before any window, folder or file exists.

#include "app/CommandLine.h"
#include "support/StationProcess.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Checks the command line at two levels. The options test calls ParseCommandLine in this process
// and compares the resulting StationOptions, with the XDG variables pointed into a temporary home
// so that the default folders are known. The program test starts the built station as a child
// process and checks its exit code, both output streams and that its folders stay empty. Both are
// driven by tables of rows, and QtMsgType is declared as a metatype so that a column can hold it.
Q_DECLARE_METATYPE(QtMsgType)

class TstCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir home;

    // Gives a path inside the temporary home and creates nothing there.
    QString Standard(const char *name) const { return home.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Set here because initTestCase runs before any row is built or parsed; the rows without
        // folder options expect exactly these two paths.
        qputenv("XDG_CONFIG_HOME", Standard("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", Standard("data").toLocal8Bit());
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<QString>("configDir");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QtMsgType>("logLevel");

        const QString config = Standard("config");
        const QString data = Standard("data");
        const QString here = QDir::currentPath();
        QTest::newRow("nothing: the XDG folders, info") << QStringList{} << false << config << data << QtInfoMsg;
        QTest::newRow("headless") << QStringList{"--headless"} << true << config << data << QtInfoMsg;
        QTest::newRow("folders as given")
            << QStringList{"--config-dir", "/srv/k/etc", "--data-dir=/srv/k/var"} << false << "/srv/k/etc"
            << "/srv/k/var" << QtInfoMsg;
        // Both folders come back absolute and cleaned: "./laps/../db" becomes the start folder
        // plus "/db", with no dots left in it.
        QTest::newRow("relative folders against the start folder")
            << QStringList{"--config-dir", "conf", "--data-dir", "./laps/../db"} << false << here + "/conf"
            << here + "/db" << QtInfoMsg;
        QTest::newRow("debug") << QStringList{"--log-level", "debug"} << false << config << data << QtDebugMsg;
        QTest::newRow("warning") << QStringList{"--log-level=warning"} << false << config << data << QtWarningMsg;
        QTest::newRow("critical, as a service would")
            << QStringList{"--headless", "--log-level", "critical", "--data-dir", "/var/lib/k"} << true << config
            << "/var/lib/k" << QtCriticalMsg;
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        // The first element takes the place of argv[0], the program's own path, and must not be
        // read as an argument.
        const CommandLine line = ParseCommandLine(QStringList{"/usr/bin/vortak-kestrino"} + arguments);
        QCOMPARE(line.action, CommandLine::Action::Run);
        QFETCH(bool, headless);
        QCOMPARE(line.options.headless, headless);
        QTEST(line.options.configDir, "configDir");
        QTEST(line.options.dataDir, "dataDir");
        QTEST(line.options.logLevel, "logLevel");
    }

    // The real program. Its platform is one that does not exist: an answer
    // that made an application object would abort instead of answering.
    void program_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutPattern"); // whole output, as a regular expression
        QTest::addColumn<QString>("stderrPattern");

        // The patterns must match the whole output, and a dot does not match a line end by
        // default, so (.|\n)* spans the lines between the options. This also fixes the order in
        // which the help lists them. Brackets and bars that are meant literally are escaped.
        const QString usage = "Usage: vortak-kestrino \\[options\\]\n(.|\n)*--headless(.|\n)*--config-dir <folder>(.|\n)*"
                              "--data-dir <folder>(.|\n)*--log-level <level>(.|\n)*debug\\|info\\|warning\\|critical(.|\n)*";
        const QString tryHelp = "\nTry 'vortak-kestrino --help' for the options.\n";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
        QTest::newRow("-h, with other options") << QStringList{"--headless", "-h"} << 0 << usage << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "vortak-kestrino \\d+\\.\\d+\\.\\d+\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "vortak-kestrino \\d+\\.\\d+\\.\\d+\n" << "";
        QTest::newRow("unknown option") << QStringList{"--laps"} << 2 << ""
                                        << "vortak-kestrino: Unknown option 'laps'." + tryHelp;
        // The wrong option comes after --help here, so the program has to look at the whole line
        // before it answers.
        QTest::newRow("a wrong option wins over --help")
            << QStringList{"--help", "--bogus"} << 2 << "" << "vortak-kestrino: Unknown option 'bogus'." + tryHelp;
        // After a single dash the word is still taken as one long name: the message says
        // 'platform', not 'p'.
        QTest::newRow("Qt's window options are not ours")
            << QStringList{"-platform", "xcb"} << 2 << "" << "vortak-kestrino: Unknown option 'platform'." + tryHelp;
        QTest::newRow("unknown log level")
            << QStringList{"--log-level", "loud"} << 2 << ""
            << "vortak-kestrino: Unknown log level 'loud': use debug\\|info\\|warning\\|critical." + tryHelp;
        QTest::newRow("log level without its value")
            << QStringList{"--log-level"} << 2 << "" << "vortak-kestrino: Missing value after '--log-level'." + tryHelp;
        // An empty value can come after the equals sign, as here, or as an empty argument of its
        // own, as in the next row; both are refused with exit code 2.
        QTest::newRow("empty data folder") << QStringList{"--data-dir="} << 2 << ""
                                           << "vortak-kestrino: --data-dir needs a folder." + tryHelp;
        QTest::newRow("empty config folder") << QStringList{"--config-dir", ""} << 2 << ""
                                             << "vortak-kestrino: --config-dir needs a folder." + tryHelp;
        QTest::newRow("a stray argument") << QStringList{"--headless", "laps.db"} << 2 << ""
                                          << "vortak-kestrino: Unexpected argument 'laps.db'." + tryHelp;
    }
    void program()
    {
        QFETCH(QStringList, arguments);
        // A fresh folder for each row, so that the check for leftovers at the end sees only what
        // this run of the station made.
        QTemporaryDir folders;
        QProcess station;
        QProcessEnvironment env = StationProcessEnvironment();
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        env.insert("XDG_CONFIG_HOME", folders.filePath("config"));
        env.insert("XDG_DATA_HOME", folders.filePath("data"));
        station.setProcessEnvironment(env);
        // KESTRINO_BUILD_DIR has to be a string literal, because it is joined to the program name
        // at compile time.
        station.start(QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"), arguments);
        QVERIFY(station.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(station.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(station.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash; an abort over the
        // missing platform would show up here.
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QFETCH(int, exitCode);
        QVERIFY2(station.exitCode() == exitCode, qPrintable(err));
        QFETCH(QString, stdoutPattern);
        QFETCH(QString, stderrPattern);
        // Anchoring makes the pattern cover all of the output. An empty pattern therefore demands
        // an empty stream: help must leave stderr empty, and an error must leave stdout empty.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(stdoutPattern)).match(out).hasMatch(), qPrintable(out));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(stderrPattern)).match(err).hasMatch(), qPrintable(err));
        // Nothing was created: no settings, no database, no log.
        QCOMPARE(QDir(folders.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
