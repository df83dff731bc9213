#pragma once
// The AMBrc decoder, on a serial port or on its USB interface. The decoder
// keeps its own clock; passing times count from the time reference that the
// reader asks for at every session start.

#include "codec/AMBrcRecord.h"
#include "decoders/DecoderPort.h"
#include "decoders/LineReader.h"

#include <mutex>

class TThSerAMBrc : public LineReader {
    Q_OBJECT
public:
    // Serial form.
    TThSerAMBrc(int decoderType, int detectionPoint, int comPort);
    // USB form, on the decoder's device node (empty: no decoder was found).
    TThSerAMBrc(int decoderType, int detectionPoint, const QString &usbNode);
    ~TThSerAMBrc() override;

    void InitDecoder() override;
    QString GetPortText() override;
    QString GetDecoderInfo() override;

    std::atomic<bool> UsbMode{false};
    std::atomic<bool> SetupConfirmed{false};
    std::atomic<uint8_t> DecoderId{0};
    std::atomic<int64_t> TimeReference{-1}; // decoder ms at the last "$" 10 answer

protected:
    void HandleLine(const QByteArray &line) override;
    void LinkUp() override;
    std::optional<QByteArray> EncodeCommand(const QByteArray &text) const override;
    void ForgetTimeReference() override { TimeReference = -1; }
    bool AwaitingTimeReference() const override { return TimeReference == -1; }

private:
    void HandleAnswer(const codec::AMBrcRecord &record);
    void HandlePassing(const codec::AMBrcRecord &record);

    mutable std::mutex InfoLock; // DecoderInfo is written here, read by the windows
};

// The device node of the USB decoder number `member` (0: the first present):
// the serial nodes whose stable name under `byIdFolder` names the decoder's
// maker (AMB or MYLAPS), in name order. Empty when there is no such member.
QString FindAMBrcUsbNode(int member, const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));

std::unique_ptr<TThSeriale> CreateAMBrcReader(const DecoderPort &port);
