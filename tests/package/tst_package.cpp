// The Debian package as a user gets it: built with cpack from this build,
// unpacked with dpkg -x. Its declared dependencies exist and cover every
// library and plug-in the programs load, its files are where a Debian system
// looks for them, and the unpacked station times laps headless from the
// unpacked simulator, with its folders given on the command line.

#include "support/P3SimulatorProcess.h"
#include "support/PassingCounts.h"
#include "support/StationProcess.h"

#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
};

Outcome Run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return {-1, program + QLatin1String(" did not finish: ") + QString::fromLocal8Bit(p.readAll())};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

// Laps (not the opening passings) in the station's lap table.
int LapsIn(const QString &file)
{
    return CountIn(file, QStringLiteral("SELECT COUNT(*) FROM girifree WHERE tipo = 0 AND nGiro >= 1"));
}

} // namespace

class TstPackage : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;
    QString deb;
    QString root; // the package unpacked
    QStringList depends;

    QString Installed(const QString &path) const { return root + path; }

    // The package that owns an installed file. Debian 12 still lists many
    // libraries under /lib, which is /usr/lib on a merged system.
    static QString OwnerOf(const QString &path)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        QStringList candidates{path, canonical};
        if (canonical.startsWith(QLatin1String("/usr/")))
            candidates << canonical.mid(4);
        for (const QString &candidate : candidates)
            if (const Outcome owner = Run("dpkg", {"-S", candidate}); owner.exitCode == 0)
                return owner.out.section(':', 0, 0).trimmed();
        return {};
    }

    // The settings folder of a station of its own under the scratch folder.
    // Its lap feed address is a name, which is no address: the station opens
    // no feed, which keeps it off the fixed port other stations of this
    // machine may hold.
    QString StationConfig(const QString &name, const QVariantHash &settings)
    {
        const QString folder = scratch.filePath(name + "/config");
        QSettings ini(folder + "/Dralvine/VortakFree.ini", QSettings::IniFormat);
        ini.setValue("addrFeed", "no-feed.invalid");
        for (auto it = settings.begin(); it != settings.end(); ++it)
            ini.setValue(it.key(), it.value());
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        const QString out = scratch.filePath("out");
        const Outcome packed = Run(KESTRINO_CPACK, {"--config", KESTRINO_BUILD_DIR "/CPackConfig.cmake", "-B", out}, 300000);
        QVERIFY2(packed.exitCode == 0, qPrintable(packed.out));
        const QStringList debs = QDir(out).entryList({"vortak-kestrino_*.deb"}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb = QDir(out).filePath(debs.first());

        const Outcome fields = Run("dpkg-deb", {"-f", deb, "Depends"});
        QVERIFY2(fields.exitCode == 0, qPrintable(fields.out));
        for (const QString &entry : fields.out.split(',', Qt::SkipEmptyParts))
            depends << entry.section('(', 0, 0).trimmed();
        QVERIFY(!depends.isEmpty());

        root = scratch.filePath("root");
        const Outcome unpacked = Run("dpkg", {"-x", deb, root});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.out));
    }

    void filesInPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("station") << "/usr/bin/vortak-kestrino" << true;
        QTest::newRow("simulator") << "/usr/bin/kestrino-p3sim" << true;
        QTest::newRow("server set-up") << "/usr/bin/kestrino-prepare-pg-server" << true;
        QTest::newRow("menu entry") << "/usr/share/applications/vortak-kestrino.desktop" << false;
        QTest::newRow("icon") << "/usr/share/icons/hicolor/scalable/apps/vortak-kestrino.svg" << false;
        QTest::newRow("service") << "/usr/lib/systemd/system/vortak-kestrino.service" << false;
        QTest::newRow("read-me") << "/usr/share/doc/vortak-kestrino/README.md" << false;
        QTest::newRow("copyright") << "/usr/share/doc/vortak-kestrino/copyright" << false;
    }
    void filesInPlace()
    {
        QFETCH(QString, path);
        const QFileInfo file(Installed(path));
        QVERIFY2(file.isFile(), qPrintable(path));
        QTEST(file.isExecutable(), "executable");
    }

    void installedProgramsRun_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("station") << "/usr/bin/vortak-kestrino" << QStringList{"--version"} << "vortak-kestrino ";
        QTest::newRow("simulator") << "/usr/bin/kestrino-p3sim" << QStringList{"--help"} << "--listen";
    }
    void installedProgramsRun()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const Outcome ran = Run(Installed(program), arguments);
        QVERIFY2(ran.exitCode == 0, qPrintable(ran.out));
        QFETCH(QString, says);
        QVERIFY2(ran.out.contains(says), qPrintable(ran.out));
    }

    void dependencyExists_data()
    {
        QTest::addColumn<QString>("package");
        for (const QString &name : depends)
            QTest::newRow(qPrintable(name)) << name;
    }
    void dependencyExists()
    {
        QFETCH(QString, package);
        const Outcome shown = Run("apt-cache", {"show", "--no-all-versions", package});
        QVERIFY2(shown.exitCode == 0 && shown.out.contains("Package: " + package + '\n'), qPrintable(shown.out));
    }

    // Every library the programs link and every plug-in the station loads
    // comes from a declared dependency.
    void runtimeFilesCovered_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *program : {"vortak-kestrino", "kestrino-p3sim"}) {
            const QString path = Installed("/usr/bin/") + QLatin1String(program);
            const Outcome dynamic = Run("readelf", {"-d", path});
            const Outcome resolved = Run("ldd", {path});
            QVERIFY2(dynamic.exitCode == 0 && resolved.exitCode == 0, qPrintable(dynamic.out + resolved.out));
            static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[(.*)\\]"));
            for (auto it = needed.globalMatch(dynamic.out); it.hasNext();) {
                const QString library = it.next().captured(1);
                // "name => path", or the loader's own line: "path (address)".
                const QString name = QRegularExpression::escape(library);
                const QRegularExpression where(QStringLiteral("^\\s*(?:%1 => (\\S+)|(\\S+/%1) )").arg(name),
                                               QRegularExpression::MultilineOption);
                const QRegularExpressionMatch m = where.match(resolved.out);
                const QString file = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                QVERIFY2(!file.isEmpty(), qPrintable(library + " not found:\n" + resolved.out));
                QTest::addRow("%s: %s", program, qPrintable(library)) << file;
            }
        }
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        for (const char *plugin : {"sqldrivers/libqsqlite.so", "sqldrivers/libqsqlpsql.so", "platforms/libqxcb.so",
                                   "platforms/libqoffscreen.so", "iconengines/libqsvgicon.so",
                                   "texttospeech/libqtexttospeech_speechd.so"})
            QTest::addRow("plug-in %s", plugin) << plugins + '/' + QLatin1String(plugin);
    }
    void runtimeFilesCovered()
    {
        QFETCH(QString, file);
        const QString owner = OwnerOf(file);
        QVERIFY2(!owner.isEmpty(), qPrintable(file + " belongs to no package"));
        QVERIFY2(depends.contains(owner), qPrintable(file + " comes from " + owner + ", not among " + depends.join(", ")));
    }

    void desktopEntry()
    {
        const QString entry = Installed("/usr/share/applications/vortak-kestrino.desktop");
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup("Desktop Entry");
        QVERIFY(QFileInfo(Installed("/usr/bin/") + desktop.value("Exec").toString()).isExecutable());
        QCOMPARE(desktop.value("Icon").toString() + ".svg",
                 QFileInfo(Installed("/usr/share/icons/hicolor/scalable/apps/vortak-kestrino.svg")).fileName());
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/install-deps.sh installs it)");
        const Outcome valid = Run(validator, {entry});
        QVERIFY2(valid.exitCode == 0 && valid.out.isEmpty(), qPrintable(valid.out));
    }

    // The station's own icon, for its window and splash, is the menu's icon
    // and draws (the SVG plug-in is a dependency).
    void stationIcon()
    {
        QFile resource(":/icons/vortak-kestrino.svg");
        QFile installed(Installed("/usr/share/icons/hicolor/scalable/apps/vortak-kestrino.svg"));
        QVERIFY(resource.open(QIODevice::ReadOnly) && installed.open(QIODevice::ReadOnly));
        QCOMPARE(resource.readAll(), installed.readAll());
        QImageReader reader(resource.fileName());
        reader.setScaledSize(QSize(64, 64));
        const QImage icon = reader.read();
        QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(qAlpha(icon.pixel(32, 36)), 255); // the face of the stopwatch
        QCOMPARE(qAlpha(icon.pixel(1, 1)), 0);     // a clear corner
    }

    void serviceUnit()
    {
        const QString unit = Installed("/usr/lib/systemd/system/vortak-kestrino.service");
        QFile file(unit);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The program where the package puts it, whatever prefix the build had.
        const QRegularExpressionMatch exec =
            QRegularExpression(QStringLiteral("^ExecStart=(\\S+) (.*)$"), QRegularExpression::MultilineOption).match(text);
        QVERIFY(exec.hasMatch());
        QCOMPARE(exec.captured(1), QString("/usr/bin/vortak-kestrino"));
        QVERIFY(exec.captured(2).startsWith("--headless "));
        const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        // Without a running systemd it cannot load the targets or find the
        // program, but it still reads every line of the unit.
        const Outcome verified = Run(analyze, {"verify", unit});
        for (const QString &line : verified.out.split('\n'))
            QVERIFY2(!line.contains("Unknown") && !line.contains("Failed to parse") && !line.contains("Invalid") &&
                         !line.contains("Ignoring"),
                     qPrintable(verified.out));
    }

    // Under systemd the station's stderr is the journal's stream, named by
    // $JOURNAL_STREAM: its lines go there with priorities, and no log file
    // is written. The warning of a station without a lap feed is the line
    // looked for.
    void serviceLogsToJournal()
    {
        const QString configDir = StationConfig("service", {});
        const QString dataDir = scratch.filePath("service/data");
        const QString journal = scratch.filePath("service/journal");
        QFile stream(journal);
        QVERIFY(stream.open(QIODevice::WriteOnly));
        struct stat info {};
        QVERIFY(::fstat(stream.handle(), &info) == 0);

        QProcess station;
        QProcessEnvironment env = StationProcessEnvironment();
        env.insert("JOURNAL_STREAM", QStringLiteral("%1:%2").arg(qulonglong(info.st_dev)).arg(qulonglong(info.st_ino)));
        station.setProcessEnvironment(env);
        station.setStandardErrorFile(journal);
        station.start(Installed("/usr/bin/vortak-kestrino"), {"--config-dir", configDir, "--data-dir", dataDir});
        QVERIFY(station.waitForStarted());
        const auto logged = [&] {
            QFile f(journal);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QRegularExpression feedWarning(QStringLiteral("^<4>kestrino\\.feed: "), QRegularExpression::MultilineOption);
        QTRY_VERIFY_WITH_TIMEOUT(feedWarning.match(logged()).hasMatch(), 30000);
        station.terminate();
        QVERIFY(station.waitForFinished(30000));
        for (const QString &line : logged().split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression(QStringLiteral("^<[0-7]>[\\w.]+: ")).match(line).hasMatch(), qPrintable(line));
        QVERIFY(!QFileInfo::exists(dataDir + "/Dralvine/VortakKestrino/log/kestrino.log"));
    }

    // The unpacked station without a window, fed by the unpacked simulator:
    // laps reach the database in the folder given by --data-dir, and SIGTERM
    // ends it cleanly.
    void headlessLaps()
    {
        P3SimulatorProcess decoder({"--karts", "2", "--lap-ms", "1000"}, Installed("/usr/bin/kestrino-p3sim"));
        QVERIFY(decoder.tcpPort);
        const QString configDir = StationConfig("station", {{"tipoTransp", "4"}, {"porta1", decoder.Address()}});
        const QString dataDir = scratch.filePath("station/data");
        const QString xdg = scratch.filePath("station/xdg");
        QProcess station;
        QProcessEnvironment env = StationProcessEnvironment();
        env.insert("XDG_CONFIG_HOME", xdg + "/config");
        env.insert("XDG_DATA_HOME", xdg + "/data");
        station.setProcessEnvironment(env);
        station.start(Installed("/usr/bin/vortak-kestrino"),
                      {"--headless", "--config-dir", configDir, "--data-dir", dataDir, "--log-level", "debug"});
        QVERIFY(station.waitForStarted());

        const QString database = dataDir + "/Dralvine/VortakKestrino/Vortak.db";
        QDeadlineTimer deadline(60000);
        while (LapsIn(database) < 4 && station.state() == QProcess::Running && !deadline.hasExpired())
            QTest::qWait(250);
        if (station.state() != QProcess::Running)
            QFAIL(qPrintable("the station ended: " + QString::fromLocal8Bit(station.readAllStandardError())));
        QVERIFY2(LapsIn(database) >= 4, qPrintable(QString::fromLocal8Bit(station.readAllStandardError())));

        station.terminate();
        QVERIFY(station.waitForFinished(30000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
        // Not a service: the log went to the file in the data folder.
        QVERIFY(QFileInfo::exists(dataDir + "/Dralvine/VortakKestrino/log/kestrino.log"));
        // The folders on the command line were the only ones used.
        QVERIFY(!QFileInfo::exists(xdg));
    }
};

QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
