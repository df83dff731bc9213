// The settings file, the secrets beside it, the form states, and the small
// text rules of the store (server address, driver name, day fractions).
#include "store/DataBase.h"
#include "store/FormState.h"
#include "store/SecretStore.h"
#include "codec/ServerAddress.h"
#include "store/StationSettings.h"
#include "codec/TimeValues.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// These tests read settings, secrets and form states back from real files, and call the parsing
// and time conversions directly. Each test that touches files makes its own QTemporaryDir, so
// nothing carries over between tests or data rows and the user's own settings stay out of reach.
// Qt Test pairs a slot with its _data slot by name and runs it once per row. Storage tests write
// through one store object and read through a fresh one or through plain QSettings, so a value has
// to reach the disk to pass.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void storedText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // empty: no value at all
        QTest::addColumn<QString>("used");
        QTest::newRow("tMinimo missing") << "tMinimo" << "" << "0";
        QTest::newRow("tMinimo not a number") << "tMinimo" << "abc" << "0";
        // Out-of-range numbers are treated differently by key. tMinimo is pulled to the nearest
        // bound, so 75 gives 59 and -3 gives 0, while text that is no number gives the default 0.
        QTest::newRow("tMinimo above a minute") << "tMinimo" << "75" << "59";
        QTest::newRow("tMinimo negative") << "tMinimo" << "-3" << "0";
        QTest::newRow("tMinimo in range") << "tMinimo" << "45" << "45";
        QTest::newRow("ArchRemoto 2 is true") << "ArchRemoto" << "2" << "1";
        QTest::newRow("ArchRemoto 0") << "ArchRemoto" << "0" << "0";
        QTest::newRow("ArchRemoto letters") << "ArchRemoto" << "yes" << "0";
        // lingua is not pulled to a bound: 3 gives the default 1, not the nearest valid 2.
        QTest::newRow("lingua out of range") << "lingua" << "3" << "1";
        QTest::newRow("lingua English") << "lingua" << "2" << "2";
        QTest::newRow("tipoTransp missing") << "tipoTransp" << "" << "3";
        // tipoTransp is passed on as stored, so code that uses it has to expect values such as 12.
        QTest::newRow("tipoTransp out of range kept") << "tipoTransp" << "12" << "12";
        QTest::newRow("addrServer missing") << "addrServer" << "" << "127.0.0.1";
        QTest::newRow("dname3 missing") << "dname3" << "" << "I2";
        QTest::newRow("porta2 missing") << "porta2" << "" << "0";
        // QSettings reads an unquoted comma in an INI value as a list separator, so this row
        // proves that the text comes back whole and not as an empty string or a first part.
        QTest::newRow("porta2 address with comma") << "porta2" << "10,1" << "10,1";
        // Every documented default, written out.
        const QList<std::pair<const char *, const char *>> defaults = {
            {"porta1", "0"}, {"porta3", "0"}, {"porta4", "0"}, {"porta5", "0"},
            {"dname1", "SF"}, {"dname2", "I1"}, {"dname4", "PI"}, {"dname5", "PO"},
            {"lunghezza", "0"}, {"pathDB", ""}, {"ArchRemoto", "0"}, {"istanza", "0"},
            {"client", "0"}, {"addrMaster", ""}, {"manpit", "0"}, {"pathStampe", ""},
            {"stampante", ""}, {"stampanteT", ""}, {"stampanteGara", ""}, {"lingua", "1"},
            {"comScanner", "0"}, {"pubblic", "0"}, {"x2User", "vortak"}};
        // The empty stored text makes storedText write no file, so these rows see the defaults of
        // a first start.
        for (const auto &[key, value] : defaults)
            QTest::addRow("%s missing", key) << key << "" << value;
    }

    void storedText()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QTemporaryDir dir;
        if (!stored.isEmpty()) {
            // As a user or an installer would write it by hand.
            QVERIFY(QDir().mkpath(dir.filePath("Dralvine")));
            // The file object has to go out of scope before Load below, since closing it is what
            // flushes the buffered text to disk.
            QFile ini(dir.filePath("Dralvine/VortakFree.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // QSettings presents the keys of the [General] section without a group prefix, which
            // is why the key can be looked up by its bare name.
            ini.write("[General]\n" + key.toUtf8() + "=" + stored.toUtf8() + "\n");
        }
        const StationSettings s = SettingsStore(dir.path(), false).Load();
        // Every setting is turned into text so that one string column can check them all; a true
        // flag becomes "1".
        QMap<QString, QString> values = {
            {"tMinimo", QString::number(s.tMinimo)},       {"ArchRemoto", QString::number(s.ArchRemoto)},
            {"lingua", QString::number(s.lingua)},         {"tipoTransp", QString::number(s.tipoTransp)},
            {"addrServer", s.addrServer},                  {"lunghezza", QString::number(s.lunghezza)},
            {"pathDB", s.pathDB},                          {"istanza", QString::number(s.istanza)},
            {"client", QString::number(s.client)},         {"addrMaster", s.addrMaster},
            {"manpit", QString::number(s.manpit)},         {"pathStampe", s.pathStampe},
            {"stampante", s.stampante},                    {"stampanteT", s.stampanteT},
            {"stampanteGara", s.stampanteGara},            {"comScanner", QString::number(s.comScanner)},
            {"pubblic", QString::number(s.pubblic)},       {"x2User", s.x2User}};
        // Keys count from 1 and the arrays from 0, so porta2 is checked against porta[1].
        for (int k = 1; k <= 5; ++k) {
            values.insert(QStringLiteral("porta%1").arg(k), s.porta[k - 1]);
            values.insert(QStringLiteral("dname%1").arg(k), s.dname[k - 1]);
        }
        // A key missing from the map would give an empty string below and wrongly pass the rows
        // that expect one, such as pathDB.
        QVERIFY2(values.contains(key), qPrintable(key));
        QCOMPARE(values.value(key), used);
    }

    void saveKeepsTextForms()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.path(), false);
        StationSettings s = store.Load();
        s.porta[0] = "/dev/ttyUSB0";
        s.ArchRemoto = true;
        // Above the limit on purpose: the range is applied on saving too, so the file must hold
        // 59.
        s.tMinimo = 75;
        s.addrServer = "dbhost:5433";
        s.dbPassword = "p'w;1";
        s.x2Password = "x2-secret";
        store.Save(s);

        // Read with plain QSettings, because the store's own Load would hide a wrong text form by
        // converting it.
        QSettings raw(dir.filePath("Dralvine/VortakFree.ini"), QSettings::IniFormat);
        QCOMPARE(raw.value("porta1").toString(), QString("/dev/ttyUSB0"));
        QCOMPARE(raw.value("ArchRemoto").toString(), QString("1"));
        QCOMPARE(raw.value("tMinimo").toString(), QString("59"));
        QCOMPARE(raw.value("addrServer").toString(), QString("dbhost:5433"));
        QVERIFY(!raw.contains("client")); // set by the installer only

        // The passwords are nowhere in the settings file.
        QFile ini(dir.filePath("Dralvine/VortakFree.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // The raw bytes are searched, so a password under any key or in a comment would be found.
        // QSettings puts quotes around a value with a semicolon but leaves these characters as
        // they are.
        QVERIFY(!text.contains("p'w;1"));
        QVERIFY(!text.contains("x2-secret"));

        // A second store object shows that the passwords come from disk and not from the memory of
        // the first.
        const StationSettings back = SettingsStore(dir.path(), false).Load();
        QCOMPARE(back.dbPassword, QString("p'w;1"));
        QCOMPARE(back.x2Password, QString("x2-secret"));
        QCOMPARE(back.porta[0], QString("/dev/ttyUSB0"));
    }

    // A file that cannot be written is reported, never passed over: a
    // directory stands where the file should be, which stops even root.
    void refusedWritesReported_data()
    {
        QTest::addColumn<QString>("blocked"); // below <config>/Dralvine
        QTest::addColumn<QString>("problem");
        QTest::newRow("settings file") << "VortakFree.ini" << "Impostazioni non salvate: impossibile scrivere %1/Dralvine/VortakFree.ini";
        // Both passwords are reported although the test changes only dbPassword: Save writes the
        // two each time, and one failure does not stop the other. The order of the lines is part
        // of the comparison.
        QTest::newRow("secrets file") << "VortakFree.secrets"
                                      << "Password x2Password non salvata in %1/Dralvine/VortakFree.secrets\n"
                                         "Password dbPassword non salvata in %1/Dralvine/VortakFree.secrets";
    }

    void refusedWritesReported()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        // mkpath creates a directory under the file's own name, along with the Dralvine folder
        // above it.
        QVERIFY(QDir().mkpath(dir.filePath("Dralvine/" + blocked)));
        SettingsStore store(dir.path(), false);
        StationSettings s = store.Load();
        s.addrServer = "dbhost";
        s.dbPassword = "changed";
        const SettingsWrite saved = store.Save(s);
        QVERIFY(!saved.ok());
        QCOMPARE(saved.problem, problem.arg(dir.path()));
        const SettingsWrite one = store.WriteBool("ArchRemoto", true);
        // WriteBool touches only the settings file, so it still succeeds when the secrets file is
        // the blocked one.
        QCOMPARE(one.ok(), blocked != "VortakFree.ini");

        // The same settings saved to an unblocked folder must succeed, which shows that the
        // failure above came from the blocked file and not from the values.
        QTemporaryDir fine;
        SettingsStore writable(fine.path(), false);
        QVERIFY(writable.Save(s).ok());
        QVERIFY(writable.GiveUpServer().ok());
    }

    void secretsFileOnlyForTheUser()
    {
        QTemporaryDir dir;
        SecretStore secrets(dir.path(), false);
        // A secret never written reads as no value, which callers can tell apart from an empty
        // password.
        QCOMPARE(secrets.Read("dbPassword"), std::optional<QString>());
        // The equals sign, line break and percent sign would each upset a plain key=value line or
        // a simple escape scheme, so they must survive the round trip.
        QVERIFY(secrets.Write("dbPassword", "a=b\nc%d"));
        // Writing a second secret must leave the first one in place.
        QVERIFY(secrets.Write("x2Password", "second"));
        QCOMPARE(secrets.Read("dbPassword"), std::optional<QString>("a=b\nc%d"));
        QCOMPARE(secrets.Read("x2Password"), std::optional<QString>("second"));
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(secrets.FilePath()).constData(), &st), 0);
        // The mask drops the file type bits from st_mode, leaving only the permissions: read and
        // write for the owner, nothing for others.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void builtInPasswordsAreDefaults()
    {
        QTemporaryDir dir;
        const StationSettings s = SettingsStore(dir.path(), false).Load();
        // The preparation script sets this same "v" when it is given no password, so the two
        // defaults have to change together.
        QCOMPARE(s.dbPassword, QString("v"));
        QCOMPARE(s.x2Password, QString("vortak"));
    }

    void formStates()
    {
        QTemporaryDir dir;
        {
            // The inner block destroys this store before the next one opens, so the values below
            // are read from what was saved.
            FormStateStore states(dir.path());
            QCOMPARE(states.Value("EDI_tDurata", 5).toInt(), 5);
            states.SetValue("EDI_tDurata", 12);
            states.SetValue("CHB_autostart", true);
            // The length is given because geometry is binary data: two control bytes and eight
            // letters make 10. The g ends the \x02 escape, as it is no hex digit.
            states.SetGeometry(QByteArray("\x01\x02geometry", 10));
        }
        FormStateStore states(dir.path());
        QCOMPARE(states.Value("EDI_tDurata", 5).toInt(), 12);
        QCOMPARE(states.Value("CHB_autostart", false).toBool(), true);
        QCOMPARE(states.Geometry(), QByteArray("\x01\x02geometry", 10));
        // Control states live beside the settings without touching them.
        QCOMPARE(SettingsStore(dir.path(), false).Load().tipoTransp, 3);
        QSettings raw(dir.filePath("Dralvine/VortakFree.ini"), QSettings::IniFormat);
        // Form states share the settings file but sit in its Imposta group, which keeps their
        // names apart from the settings' keys.
        QCOMPARE(raw.value("Imposta/EDI_tDurata").toInt(), 12);
    }

    // A text ends up as either a host or an address, with the other left empty, and port 0 means
    // that none was given. An address is four dot-separated groups whose first three are numbers;
    // everything else is a host name.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("address and port") << "192.168.1.20:12010" << "" << "192.168.1.20" << 12010;
        QTest::newRow("address") << "192.168.0.7" << "" << "192.168.0.7" << 0;
        QTest::newRow("host") << "server-pc" << "server-pc" << "" << 0;
        QTest::newRow("host and port") << "dbhost:12010" << "dbhost" << "" << 12010;
        // An unreadable port is dropped without spoiling the address before it.
        QTest::newRow("port not a number") << "192.168.0.7:abc" << "" << "192.168.0.7" << 0;
        QTest::newRow("four groups before the last") << "10.0.0.1.5" << "10.0.0.1.5" << "" << 0;
        QTest::newRow("empty group") << "10..0.1" << "10..0.1" << "" << 0;
        QTest::newRow("negative group") << "10.-1.0.1" << "10.-1.0.1" << "" << 0;
        // The fourth group is not checked, so 10.0.0.x counts as an address, while 10..0.1 fails
        // on its second group and becomes a host.
        QTest::newRow("last group unexamined") << "10.0.0.x" << "" << "10.0.0.x" << 0;
        QTest::newRow("empty") << "" << "" << "" << 0;
    }

    void serverAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(int, port);
        const ServerAddress a = ParseServerAddress(text);
        QCOMPARE(a.host, host);
        QCOMPARE(a.address, address);
        QCOMPARE(a.port, port);
    }

    void driverName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::newRow("two words") << "Rossi Mario" << "Rossi" << "Mario";
        // The last word is the nome and all words before it the cognome, so surnames of several
        // words stay whole. A single word is all cognome.
        QTest::newRow("three words") << "De Angelis Marco" << "De Angelis" << "Marco";
        QTest::newRow("one word") << "Rossi" << "Rossi" << "";
        QTest::newRow("blanks around") << "  Rossi Mario  " << "Rossi" << "Mario";
    }

    void driverName()
    {
        QFETCH(QString, text);
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        const auto [c, n] = DriverStore::SplitDriverName(text);
        QCOMPARE(c, cognome);
        QCOMPARE(n, nome);
    }

    void dayFractions_data()
    {
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<double>("days");
        QTest::newRow("noon") << QDateTime(QDate(2026, 12, 14), QTime(12, 0)) << 46370.5;
        QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("one millisecond") << QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 1)) << 1.0 / 86400000.0;
        // Days before day zero count straight backwards: 06:00 on the day before is -1 + 0.25 =
        // -0.75.
        QTest::newRow("before day zero") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -0.75;
    }

    void dayFractions()
    {
        QFETCH(QDateTime, stamp);
        QFETCH(double, days);
        QCOMPARE(DayFractionFromDateTime(stamp), days);
        // The dates are compared exactly, so the way back has to round to the millisecond; a
        // fraction such as 1/86400000 has no exact double.
        QCOMPARE(DateTimeFromDayFraction(days), stamp);
    }

    void lapTimes()
    {
        // 62345 ms is about 0.00072 of a day, and cutting off instead of rounding could return
        // 62344.
        QCOMPARE(MsFromDayFraction(DayFractionFromMs(62345)), int64_t(62345));
        QCOMPARE(TimeFromMs(86399999), QTime(23, 59, 59, 999));
        // A full day of 86400000 ms has no QTime, so the result is invalid instead of wrapping to
        // midnight.
        QVERIFY(!TimeFromMs(86400000).isValid());
        // An invalid time gives -1, which keeps it distinct from midnight at 0.
        QCOMPARE(MsFromTime(QTime()), -1);
    }
};

// The guiless main sets up only a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
