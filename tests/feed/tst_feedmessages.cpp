// The feed's messages byte for byte, as scoreboards parse them.

#include "codec/FeedMessages.h"

#include <QTest>

class TstFeedMessages : public QObject {
    Q_OBJECT
private slots:
    void lapMessage_data()
    {
        QTest::addColumn<int>("lapTime");
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<int>("transp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lapNo");
        QTest::addColumn<float>("speed");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("bytes");
        const QDateTime noon(QDate(2026, 12, 14), QTime(12, 0));
        QTest::newRow("a lap on a 1000 m track")
            << 62345 << noon << 12 << "Rossi Mario" << 4 << 57.743202f << 7
            << QByteArray("<LAP_FREE><Lap = 00:01:02.345,D46370.500000,T12,N\"Rossi Mario\",G4,V57.743202>"
                          "<id = 7><END_LAP_FREE>\x03");
        QTest::newRow("pit passing")
            << 0 << QDateTime(QDate(2026, 12, 14), QTime(18, 0)) << 12 << "12" << 0 << 0.0f << 0
            << QByteArray("<LAP_FREE><Lap = 00:00:00.000,D46370.750000,T12,N\"12\",G0,V0.000000><id = 0>"
                          "<END_LAP_FREE>\x03");
        QTest::newRow("past an hour")
            << 3723456 << noon << 7 << "7" << 1 << 1.0f << 123456
            << QByteArray("<LAP_FREE><Lap = 01:02:03.456,D46370.500000,T7,N\"7\",G1,V1.000000><id = 123456>"
                          "<END_LAP_FREE>\x03");
        QTest::newRow("a day or more is written as zero")
            << 86400000 << noon << 7 << "7" << 1 << 0.0f << 1
            << QByteArray("<LAP_FREE><Lap = 00:00:00.000,D46370.500000,T7,N\"7\",G1,V0.000000><id = 1>"
                          "<END_LAP_FREE>\x03");
        QTest::newRow("names in the Windows code page")
            << 60000 << noon << 3 << QString::fromUtf8("Bähr Niccolò €") << 2 << 60.0f << 2
            << QByteArray("<LAP_FREE><Lap = 00:01:00.000,D46370.500000,T3,N\"B\xe4hr Niccol\xf2 \x80\",G2,V60.000000>"
                          "<id = 2><END_LAP_FREE>\x03");
        QTest::newRow("what the code page lacks, and a line end inside a name")
            << 60000 << noon << 3 << QString::fromUtf8("Łuk\x03") << 2 << 60.0f << 2
            << QByteArray("<LAP_FREE><Lap = 00:01:00.000,D46370.500000,T3,N\"?uk?\",G2,V60.000000>"
                          "<id = 2><END_LAP_FREE>\x03");
        QTest::newRow("a name that would end its field and forge the next ones")
            << 60000 << noon << 3 << QStringLiteral("X\",G99,V999.0><id = 0><END_LAP_FREE>\r\n") << 2 << 60.0f << 2
            << QByteArray("<LAP_FREE><Lap = 00:01:00.000,D46370.500000,T3,N\"X',G99,V999.0)(id = 0)(END_LAP_FREE)??\","
                          "G2,V60.000000><id = 2><END_LAP_FREE>\x03");
    }
    void lapMessage()
    {
        QFETCH(int, lapTime);
        QFETCH(QDateTime, stamp);
        QFETCH(int, transp);
        QFETCH(QString, name);
        QFETCH(int, lapNo);
        QFETCH(float, speed);
        QFETCH(int, id);
        QFETCH(QByteArray, bytes);
        // Numbers keep their decimal point in a comma locale.
        QLocale::setDefault(QLocale(QLocale::Italian));
        QCOMPARE(EncodeLapMessage(FeedLap{transp, lapNo, stamp, lapTime, name, speed}, id), bytes);
        QLocale::setDefault(QLocale::c());
    }

    void recordsMessage_data()
    {
        QTest::addColumn<QList<TDatiRecord>>("records");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no records yet") << QList<TDatiRecord>{} << 0
                                        << QByteArray("<RECORD_FREE><id = 0><END_RECORD_FREE>\x03");
        QTest::newRow("two categories in list order")
            << QList<TDatiRecord>{{62345, "Rossi Mario", "KZ2"}, {43200000, "Neri Eva", ""}} << 9
            << QByteArray("<RECORD_FREE><Record = T0.0007215856,N\"Rossi Mario\",C\"KZ2\">"
                          "<Record = T0.5000000000,N\"Neri Eva\",C\"\"><id = 9><END_RECORD_FREE>\x03");
        QTest::newRow("a name and a category cannot forge a record")
            << QList<TDatiRecord>{{60000, "O\"Neil <Jr>", "KZ\"><Record = T0"}} << 1
            << QByteArray("<RECORD_FREE><Record = T0.0006944444,N\"O'Neil (Jr)\",C\"KZ')(Record = T0\">"
                          "<id = 1><END_RECORD_FREE>\x03");
    }
    void recordsMessage()
    {
        QFETCH(QList<TDatiRecord>, records);
        QFETCH(int, id);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EncodeRecordsMessage(records, id), bytes);
    }

    void banners()
    {
        QCOMPARE(FeedGreeting(), QByteArray("Welcome to VortakKestrino\r\n\x03"));
        QCOMPARE(FeedBusy(), QByteArray("Sorry, too many clients\x03"));
    }
};

QTEST_GUILESS_MAIN(TstFeedMessages)
#include "tst_feedmessages.moc"
