#pragma once
// The MyWer MCI 330 decoder, on a serial line (115200 baud, 8N1) or over TCP
// (port 4140; the port text may say "address:port"), with a UDP search for
// decoders on the local network. The decoder dates every passing with its
// own clock; passing times count from a reference date and time that the
// reader asks of the decoder at every session start.

#include "codec/MyWerFrame.h"
#include "codec/MyWerTransport.h"
#include "decoders/DecoderPort.h"
#include "decoders/Seriale.h"
#include "decoders/UdpSearch.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcMyWer)

class TThSerMyWer : public TThSeriale {
    Q_OBJECT
public:
    // Serial form.
    TThSerMyWer(int decoderType, int detectionPoint, int comPort);
    // TCP form; with an empty address the reader only searches.
    TThSerMyWer(int decoderType, int detectionPoint, const QString &address);
    ~TThSerMyWer() override;

    // These run on the caller's (user-interface) thread and wait for the
    // decoder's answers (WaitForDecoder: the caller's other events wait).
    void InitDecoder() override;
    qint64 StartSession() override;
    void SetReceiverParams(int sensitivity, int level) override;
    void GetReceiverParams(int &sensitivity, int &level) override;

    void StopSession() override;
    void SendCommand(const QByteArray &text) override;
    QString GetPortText() override;
    QString GetDecoderInfo() override;
    void StartDiscovery() override;
    // Value A, value B, temperature (degrees C), input voltage in tenths of a
    // volt, value C, from the last status frame.
    void GetReceiverStatus(int &a, int &b, int &c, int &d, int &e) override;

    // Where the search datagram goes and the port its answers come back to.
    // Set before Launch.
    void SetSearchTarget(const SearchTarget &target) { Search = target; }
    // The PC's date and time: the decoder clock check and the century of the
    // decoder's two-digit years. Set before Launch.
    void SetWallClock(std::function<QDateTime()> clock) { WallClock = std::move(clock); }

    const bool ComMode;
    const bool TcpMode;
    const QString Address;
    // The decoder's date and time taken as zero point, in milliseconds since
    // 30 December 1899; 0 while unknown.
    std::atomic<int64_t> ReferenceTime{0};
    // Type of the last frame handled; cleared before each command is sent.
    std::atomic<uint8_t> LastAnswer{0};
    std::atomic<bool> ReconnectPending{false};
    std::atomic<bool> SearchRunning{false};

protected:
    void run() override;
    void LinkReceived(const QByteArray &bytes) override;
    void LinkUp() override;
    void LinkLost() override;
    void ServeTurn() override;

private:
    void HandleCandidate(const codec::MyWerCandidate &candidate);
    void HandlePassing(const codec::MyWerPassing &passing);
    void HandleStatus(const codec::MyWerStatus &status);
    void HandleDateTime(const codec::MyWerStamp &stamp);
    int Century() const { return WallClock().date().year() / 100; }

    // Queues the command's frame for the reader thread, which owns the port
    // and the socket; false when there is nowhere to send it now.
    bool SendFrame(const QByteArray &command);
    bool SendAndWait(const QByteArray &command, int limitMs);
    // The pauses the decoder needs between some commands.
    void Pause(int ms);

    void ServeSearch(UdpSearch &search);

    SearchTarget Search{QHostAddress::Broadcast, 41404, 41404};
    std::function<QDateTime()> WallClock = [] { return QDateTime::currentDateTime(); };

    std::atomic<bool> SearchRequested{false};
    UdpSearch *SearchSocket = nullptr; // lives in run()
    // The reader's thread only: binary frames on the serial line, their
    // text form over TCP.
    codec::MyWerSerialFramer SerialFramer;
    codec::MyWerTextFramer TextFramer;

    // What the decoder last told; written by the reader, read by the callers.
    std::mutex StateLock;
    codec::MyWerStatus ReceiverStatus;
    codec::MyWerParams ReceiverParams;
};

std::unique_ptr<TThSeriale> CreateMyWerReader(const DecoderPort &port);
