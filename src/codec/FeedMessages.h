#pragma once
// The text messages of the lap feed, byte for byte as scoreboards and client
// stations read them. Every message ends with ETX; texts go out in the
// Windows-1252 code page the scoreboards were written for.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// One lap or pit passing, as the feed tells it.
struct FeedLap {
    int32_t transponder = 0;
    int32_t lapNumber = 0; // 0 for a pit passing
    QDateTime stamp;       // PC time the row was stored; the wire carries it as a day fraction
    int32_t lapTime = 0;   // milliseconds; 0 for a pit passing
    QString driverName;    // "cognome nome", or the transponder number when neither is known
    float speed = 0.0f;    // km/h
};

// Best lap of the day of one category.
struct TDatiRecord {
    int32_t bestTime = 0; // milliseconds
    QString driverName;   // "cognome nome"
    QString category;
};

constexpr char FeedLineEnd = '\x03';

// "<LAP_FREE><Lap = 00:01:02.345,D46370.500000,T12,N\"Rossi Mario\",G4,V57.743202><id = 7><END_LAP_FREE>" ETX
QByteArray EncodeLapMessage(const FeedLap &lap, int32_t id);
// "<RECORD_FREE><Record = T0.0007216782,N\"Rossi Mario\",C\"KZ2\">...<id = 8><END_RECORD_FREE>" ETX
QByteArray EncodeRecordsMessage(const QList<TDatiRecord> &records, int32_t id);

QByteArray FeedGreeting(); // "Welcome to VortakKestrino\r\n" ETX
QByteArray FeedBusy();     // "Sorry, too many clients" ETX

// A name or category as a field of a message, in Windows-1252: what the code
// page lacks becomes '?', and so does a control character (ETX, a line
// break). A quote becomes an apostrophe and angle brackets become round
// ones, so that no name can end its field and forge the fields after it:
// a scoreboard shows O"Neil <Jr> as O'Neil (Jr).
QByteArray FeedText(const QString &text);
