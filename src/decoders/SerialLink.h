#pragma once
// A serial line to a decoder that carries only bytes, with the same signals
// as TcpLink. The port is opened at construction, on the creating thread, so
// that a port that cannot be opened is told to the operator at once; the
// link then moves to the reader's thread. A port that vanishes (an adapter
// pulled out, the far end of a pseudo-terminal closed) is reported Lost and
// looked for again, through the path it was given by, every RetryMs: a link
// such as /dev/serial/by-id/... follows an adapter to whatever node it gets
// when plugged in again.

#include "decoders/DecoderLink.h"

#include <QSerialPort>
#include <QString>
#include <QTimer>

class SerialLink : public DecoderLink {
    Q_OBJECT
public:
    enum : int32_t { ErrOpen = -2, ErrNotComDevice = -3, ErrLineSettings = -8 };
    static constexpr int RetryMs = 500;

    struct LineSettings {
        int baud = 9600;
        char parity = 'N';
        int dataBits = 8;
        int stopBits = 1;
        // Opened as it stands, without line settings: an interface whose
        // line values mean nothing to the device (the AMBrc's USB node).
        bool raw = false;
    };

    SerialLink(QString device, LineSettings line);
    ~SerialLink() override;

    // 0 when the port opened at construction, else the error code.
    int32_t OpenError() const { return openError; }
    // The open port, for a look at its settings; null while it is away.
    QSerialPort *Port() const { return port; }

    // Where the port is looked for once it vanished (the device it was
    // opened from by default): a link such as /dev/serial/by-id/...
    void ReopenFrom(const QString &path) { device = path; }

    // Connected at once when the port is open, else once it is found.
    void Open() override;
    bool IsConnected() const override { return port != nullptr; }
    bool SilentWhileDown() const override { return true; }
    bool Write(const QByteArray &bytes) override;
    QString ErrorText() const override;
    void SetRts(bool raised) override;
    void ClearInput() override;

private:
    // Opens the device with the line settings; 0 or the error code.
    int32_t OpenDevice();
    void Watch();
    void OnError(QSerialPort::SerialPortError error);
    void TryAgain();

    QString device;
    const LineSettings line;
    int32_t openError = 0;
    QSerialPort *port = nullptr; // a child: it moves with the link
    QString lastError;
    QTimer retry;
    bool rtsRaised = false;
};
