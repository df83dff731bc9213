#include "decoders/SerialLink.h"

#include "decoders/Seriale.h"

#include <memory>
#include <sys/stat.h>

SerialLink::SerialLink(QString device, LineSettings line) : device(std::move(device)), line(line), retry(this)
{
    retry.setInterval(RetryMs);
    connect(&retry, &QTimer::timeout, this, &SerialLink::TryAgain);
    openError = OpenDevice();
}

SerialLink::~SerialLink()
{
    if (port) {
        port->disconnect(this);
        port->close();
    }
}

int32_t SerialLink::OpenDevice()
{
    struct stat st {};
    if (device.isEmpty() || ::stat(device.toLocal8Bit().constData(), &st) != 0)
        return ErrOpen;
    if (!S_ISCHR(st.st_mode))
        return ErrNotComDevice;
    auto opened = std::make_unique<QSerialPort>(device);
    if (!opened->open(QIODevice::ReadWrite)) {
        lastError = opened->errorString();
        return ErrOpen;
    }
    if (!line.raw) {
        static const int rates[] = {110,   300,   600,   1200,   2400,   4800,  9600,
                                    19200, 38400, 57600, 115200, 128000, 256000};
        const bool known = std::find(std::begin(rates), std::end(rates), line.baud) != std::end(rates);
        const auto parity = (line.parity == 'E' || line.parity == 'e')   ? QSerialPort::EvenParity
                            : (line.parity == 'O' || line.parity == 'o') ? QSerialPort::OddParity
                                                                         : QSerialPort::NoParity;
        // Linux has no one and a half stop bits; two is the nearest, and a
        // UART receiving checks only the first stop bit anyway.
        const auto stops = (line.stopBits == 2 || line.stopBits == 15) ? QSerialPort::TwoStop : QSerialPort::OneStop;
        const int bits = (line.dataBits >= 5 && line.dataBits <= 8) ? line.dataBits : 8;
        bool ok = opened->setBaudRate(known ? line.baud : 9600);
        ok = opened->setDataBits(static_cast<QSerialPort::DataBits>(bits)) && ok;
        ok = opened->setParity(parity) && ok;
        ok = opened->setStopBits(stops) && ok;
        ok = opened->setFlowControl(QSerialPort::NoFlowControl) && ok;
        opened->setDataTerminalReady(false);
        // One short RTS pulse at every open, as the decoders have always seen it.
        opened->setRequestToSend(true);
        opened->setRequestToSend(false);
        if (!ok) {
            lastError = opened->errorString();
            return ErrLineSettings;
        }
    }
    port = opened.release();
    port->setParent(this);
    return 0;
}

void SerialLink::Open()
{
    if (!port) {
        retry.start();
        return;
    }
    Watch();
    emit Connected();
}

void SerialLink::Watch()
{
    // The port may come from the creating thread: it now follows the link's.
    connect(port, &QSerialPort::readyRead, this, [this] { emit Received(port->readAll()); });
    connect(port, &QSerialPort::errorOccurred, this, &SerialLink::OnError);
    if (rtsRaised)
        port->setRequestToSend(true);
    // What came before the link was watched is not lost.
    if (port->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] {
            if (port && port->bytesAvailable() > 0)
                emit Received(port->readAll());
        }, Qt::QueuedConnection);
}

void SerialLink::OnError(QSerialPort::SerialPortError error)
{
    // A vanished device shows as a resource or a read error, depending on
    // how the driver reports the hang-up; every later read fails at once.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    lastError = port->errorString();
    port->disconnect(this);
    port->deleteLater();
    port = nullptr;
    retry.start();
    emit Lost(lastError);
}

void SerialLink::TryAgain()
{
    if (OpenDevice() != 0)
        return;
    retry.stop();
    qCInfo(lcDecoder).noquote() << "serial port" << device << "is back";
    Watch();
    emit Connected();
}

bool SerialLink::Write(const QByteArray &bytes)
{
    if (!port || port->write(bytes) != bytes.size())
        return false;
    // Out now as far as the line takes it; the rest as the reader's loop
    // turns (a farewell command, written as the loop ends, is that small).
    port->flush();
    return true;
}

QString SerialLink::ErrorText() const { return port ? port->errorString() : lastError; }

void SerialLink::SetRts(bool raised)
{
    // A port opened again starts with RTS down: it is raised again then.
    rtsRaised = raised;
    if (port)
        port->setRequestToSend(raised);
}

void SerialLink::ClearInput()
{
    if (port)
        port->clear(QSerialPort::Input);
}
