// The server preparation script, run against a psql that only records what
// it was given: the stations' password never appears on a command line
// (ps shows those to every user), and the built-in default password is
// called out for a server other machines reach. Nothing leaves the machine:
// the recording psql connects nowhere.
#include "store/StationFixture.h"

class TestPrepareScript : public QObject {
    Q_OBJECT

private slots:
    void passwordAndWarning_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password"); // empty: KESTRINO_DB_PASSWORD unset
        QTest::addColumn<bool>("warned");
        QTest::newRow("loopback address, default") << "127.0.0.1" << "" << false;
        QTest::newRow("other loopback address, default") << "127.0.0.5" << "" << false;
        QTest::newRow("localhost, default") << "localhost" << "" << false;
        QTest::newRow("IPv6 loopback, default") << "::1" << "" << false;
        QTest::newRow("socket folder, default") << "/var/run/postgresql" << "" << false;
        QTest::newRow("private address, default") << "192.168.1.20" << "" << true;
        QTest::newRow("host name, default") << "dbhost" << "" << true;
        QTest::newRow("host name, own password") << "dbhost" << "pw'with\\quote" << false;
    }

    void passwordAndWarning()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString fake = dir.filePath("bin/psql");
        QVERIFY(QDir().mkpath(dir.filePath("bin")));
        {
            QFile script(fake);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/usr/bin/env bash\n"
                         "printf '%s\\n' \"$*\" >> \"$RECORD/args\"\n"
                         "cat >> \"$RECORD/input\"\n");
        }
        QVERIFY(QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", dir.filePath("bin") + ":" + env.value("PATH"));
        env.insert("RECORD", dir.path());
        env.remove("KESTRINO_DB_PASSWORD");
        if (!password.isEmpty())
            env.insert("KESTRINO_DB_PASSWORD", password);
        p.setProcessEnvironment(env);
        p.start("bash", {ScriptPath("prepare-pg-server.sh"), "--host", host, "--no-server-name"});
        QVERIFY(p.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(errors.contains("Warning: the stations' database password is the built-in default \"v\""), warned);

        QFile args(dir.filePath("args")), input(dir.filePath("input"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QString argText = QString::fromUtf8(args.readAll());
        const QString inputText = QString::fromUtf8(input.readAll());
        QVERIFY2(!argText.contains("pw="), qPrintable(argText));
        // The password reaches psql on its input, quoted for \set.
        const QString expected = password.isEmpty() ? "v" : "pw''with\\\\quote";
        QVERIFY2(inputText.startsWith("\\set pw '" + expected + "'\n"), qPrintable(inputText));
        if (!password.isEmpty())
            QVERIFY(!argText.contains("with"));
    }
};

QTEST_GUILESS_MAIN(TestPrepareScript)
#include "tst_preparescript.moc"
