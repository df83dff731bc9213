/*
 * Reads transponder numbers from a serial scanner and emits one signal for each. Bytes arrive in
 * pieces of any size, so OnReadyRead gathers them in pending and TakeCodes cuts off the finished
 * codes, leaving the rest for the next read.
 */
#include "station/BarcodeScanner.h"

#include "decoders/ComPorts.h"
#include "station/StationLog.h"

#include <QSerialPort>

#include <algorithm>

namespace {
// A scanner sends a code of a few digits; anything this long without an end
// is noise on the line.
constexpr qsizetype MaxCodeLength = 64;
} // namespace

BarcodeScanner::BarcodeScanner(QObject *parent) : QObject(parent), port(new QSerialPort(this))
{
    connect(port, &QSerialPort::readyRead, this, &BarcodeScanner::OnReadyRead);
}

BarcodeScanner::~BarcodeScanner() { Close(); }

bool BarcodeScanner::Open(int comNumber)
{
    // Closing first also drops half a code left from the old port. Open(0) therefore switches the
    // scanner off.
    Close();
    if (comNumber < 1)
        return false;
    port->setPortName(ComDevicePath(comNumber));
    if (!port->open(QIODevice::ReadOnly)) {
        qCWarning(lcStation) << "scanner port" << port->portName() << "not opened:" << port->errorString();
        return false;
    }
    port->setBaudRate(QSerialPort::Baud9600);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // The control lines can only be set on an open port, and RTS only without hardware flow
    // control, hence this order.
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    return true;
}

void BarcodeScanner::Close()
{
    if (port->isOpen())
        port->close();
    pending.clear();
}

bool BarcodeScanner::IsOpen() const { return port->isOpen(); }

QList<int32_t> BarcodeScanner::TakeCodes(QByteArray &buffer)
{
    QList<int32_t> codes;
    for (;;) {
        const qsizetype cr = buffer.indexOf('\r');
        const qsizetype lf = buffer.indexOf('\n');
        if (cr < 0 && lf < 0)
            break;
        // The nearer terminator ends the code. "123\r\n45" gives 123, then an empty code that is
        // skipped, and leaves "45" waiting.
        const qsizetype end = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
        const QByteArray code = buffer.left(end).trimmed();
        buffer.remove(0, end + 1);
        if (code.isEmpty())
            continue; // the LF after a CR
        bool number = false;
        const int32_t transp = code.toInt(&number);
        if (number && transp > 0)
            codes.append(transp);
        else
            qCWarning(lcStation) << "scanned code" << code << "is no transponder number";
    }
    // Only the unfinished rest is measured, so many complete codes in one read are all kept.
    if (buffer.size() > MaxCodeLength)
        buffer.clear();
    return codes;
}

void BarcodeScanner::OnReadyRead()
{
    pending += port->readAll();
    for (int32_t transp : TakeCodes(pending))
        emit transponderScanned(transp);
}
