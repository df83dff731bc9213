#pragma once
// The serial barcode scanner: a driver's ticket or transponder label scanned
// at the desk asks for that transponder's lap sheet. 9600 baud, no flow
// control; each code ends with a carriage return (some scanners add a line
// feed). It lives on the user-interface thread: a scan is a few bytes.

#include <QByteArray>
#include <QList>
#include <QObject>

class QSerialPort;

class BarcodeScanner : public QObject {
    Q_OBJECT
public:
    explicit BarcodeScanner(QObject *parent = nullptr);
    ~BarcodeScanner() override;

    // comScanner: 0 = no scanner. A port that cannot be opened leaves the
    // station without a scanner (logged); false then.
    bool Open(int comNumber);
    void Close();
    bool IsOpen() const;

    // The complete codes at the front of buffer, which keeps the unfinished
    // rest. Each code on its own, so two codes read at once stay two; a code
    // that is no transponder number is dropped.
    static QList<int32_t> TakeCodes(QByteArray &buffer);

signals:
    // WM_PRINTLAPS: print this transponder's laps.
    void transponderScanned(int transp);

private:
    void OnReadyRead();

    QSerialPort *port;
    QByteArray pending;
};
