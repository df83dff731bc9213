#include "P3Simulator.h"

#include "codec/P3Records.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTextStream>

#include <limits>

namespace Record = codec::P3Type;

namespace {

// What the simulated decoder says about itself.
const QByteArray TypeText = "P3 simulator";
const QByteArray VersionText = "1.0";
const QByteArray DetailsName = "Kestrino sim";
constexpr uint32_t DetailsValue = 0x2A;
constexpr uint32_t DetailsIndex = 1;
constexpr uint64_t BuildSeconds = 1700000000; // 14 November 2023

int64_t WallClockUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

} // namespace

P3Simulator::P3Simulator(SimOptions o) : options(std::move(o)), nextNumber(options.firstPassing)
{
    networkAddress = options.listenAddress.toIPv4Address();
    connect(&server, &QTcpServer::newConnection, this, &P3Simulator::Accept);
    connect(&search, &QUdpSocket::readyRead, this, &P3Simulator::AnswerSearch);
    connect(&ticker, &QTimer::timeout, this, &P3Simulator::Tick);
    connect(&status, &QTimer::timeout, this, &P3Simulator::SendStatus);
}

QString P3Simulator::Start()
{
    if (!options.replayFile.isEmpty()) {
        replay = std::make_unique<CaptureReplay>();
        if (QString why = replay->Load(options.replayFile); !why.isEmpty())
            return why;
    } else {
        field = std::make_unique<KartField>(options.karts, options.lapMs, options.seed);
    }
    if (!options.logFile.isEmpty()) {
        log.setFileName(options.logFile);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return QStringLiteral("cannot write %1: %2").arg(options.logFile, log.errorString());
        log.write("passingNo,transponder,decoderTimeUs,hits,strength,flags\n");
        log.flush();
    }
    if (!server.listen(options.listenAddress, options.listenPort))
        return QStringLiteral("cannot listen on %1:%2: %3")
            .arg(options.listenAddress.toString())
            .arg(options.listenPort)
            .arg(server.errorString());
    options.listenPort = server.serverPort(); // a drop listens again on the same port
    if (options.searchPort >= 0 && !search.bind(options.listenAddress, quint16(options.searchPort)))
        return QStringLiteral("cannot answer searches on UDP %1: %2").arg(options.searchPort).arg(search.errorString());
    // A recorded session has its own status records.
    if (options.statusMs > 0 && !replay)
        status.start(options.statusMs);
    if (!options.waitStart && !replay)
        Go();
    return {};
}

void P3Simulator::Go()
{
    if (running)
        return;
    running = true;
    epochUs = WallClockUs();
    sinceGo.start();
    ticker.start(5);
}

int64_t P3Simulator::ClockUs() const
{
    if (replay) {
        if (!running)
            return replay->ReferenceUs();
        if (options.speed <= 0)
            return std::numeric_limits<int64_t>::max();
        return replay->ReferenceUs() + int64_t(double(sinceGo.nsecsElapsed()) / 1000.0 * options.speed);
    }
    return running ? epochUs + sinceGo.nsecsElapsed() / 1000 : WallClockUs();
}

uint32_t P3Simulator::Id() const { return replay ? replay->DecoderId() : options.decoderId; }

QByteArray P3Simulator::Frame(const codec::P3Payload &payload) const
{
    return codec::EncodeP3Frame(payload, true);
}

void P3Simulator::Accept()
{
    while (QTcpSocket *client = server.nextPendingConnection()) {
        clients.append(client);
        QTextStream(stdout) << "client " << client->peerAddress().toString() << ':' << client->peerPort() << Qt::endl;
        auto frame = std::make_shared<codec::LineAssembler>(codec::P3FrameAssembler());
        connect(client, &QTcpSocket::readyRead, this, [this, client, frame] {
            for (char byte : client->readAll()) {
                if (frame->push(byte) != codec::LineAssembler::Complete)
                    continue;
                const codec::P3Decoded request = codec::DecodeP3Frame(frame->take());
                if (request.ok())
                    Answer(client, request.frame);
            }
        });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            clients.removeAll(client);
            client->deleteLater();
        });
        // A replay begins with its first listener.
        if (replay && !options.waitStart)
            Go();
    }
}

void P3Simulator::Answer(QTcpSocket *client, const codec::P3Frame &request)
{
    switch (request.recordType) {
    case Record::Time:
        if (options.holdTime)
            break;
        // A replayed session keeps the clock of its recording: every time
        // request gets the same reference, so replays compare exactly.
        client->write(Frame(codec::P3Payload(Record::Time)
                                .add(0x01, uint64_t(replay ? replay->ReferenceUs() : ClockUs()), 8)
                                .add(codec::P3DecoderIdField, Id(), 4)));
        break;
    case Record::Version:
        client->write(Frame(codec::P3Payload(Record::Version)
                                .add(0x01, Id(), 4)
                                .add(0x02, TypeText)
                                .add(0x03, VersionText)
                                .add(0x04, BuildSeconds, 4)
                                .add(codec::P3DecoderIdField, Id(), 4)));
        break;
    case Record::Details:
        client->write(Frame(codec::P3Payload(Record::Details)
                                .add(0x01, DetailsName)
                                .add(0x02, DetailsValue, 4)
                                .add(0x04, DetailsIndex, 4)
                                .add(codec::P3DecoderIdField, Id(), 4)));
        break;
    case Record::Resend:
        Resend(client, request);
        break;
    default:
        break;
    }
}

void P3Simulator::Resend(QTcpSocket *client, const codec::P3Frame &request)
{
    if (options.noResend) {
        client->write(Frame(codec::P3Payload(Record::Error)
                                .add(0x01, 1, 2)
                                .add(0x02, QByteArray("resend not available"))
                                .add(codec::P3DecoderIdField, Id(), 4)));
        return;
    }
    const uint32_t from = uint32_t(request.number(0x01));
    const uint32_t to = uint32_t(request.number(0x02, std::numeric_limits<uint32_t>::max()));
    uint32_t count = 0;
    for (auto it = kept.lower_bound(from); it != kept.end() && it->first <= to; ++it, ++count)
        client->write(it->second);
    client->write(Frame(codec::P3Payload(Record::Resend).add(0x02, count, 4).add(codec::P3DecoderIdField, Id(), 4)));
}

void P3Simulator::AnswerSearch()
{
    while (search.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = search.receiveDatagram();
        codec::LineAssembler frame = codec::P3FrameAssembler();
        for (char byte : datagram.data()) {
            if (frame.push(byte) != codec::LineAssembler::Complete)
                continue;
            const codec::P3Decoded decoded = codec::DecodeP3Frame(frame.take());
            if (!decoded.ok())
                continue;
            const codec::P3Frame &r = decoded.frame;
            std::optional<codec::P3Payload> answer;
            if (r.recordType == Record::Version) {
                answer.emplace(Record::Version);
                answer->add(0x02, TypeText).add(0x03, VersionText).add(0x04, BuildSeconds, 4);
            } else if (r.recordType == Record::Details) {
                answer.emplace(Record::Details);
                answer->add(0x01, DetailsName).add(0x02, DetailsIndex, 1);
            } else if (r.recordType == Record::NetworkSettings && r.find(0x02) && !r.find(0x02)->value.isEmpty()) {
                pendingNetwork = std::make_pair(uint32_t(r.number(0x02)), uint32_t(r.number(0x03)));
            } else if (r.recordType == Record::NetworkSettings) {
                answer.emplace(Record::NetworkSettings);
                answer->add(0x07, uint64_t(networkObtained), 1).add(0x08, networkAddress, 4).add(0x09, networkMask, 4);
            } else if (r.recordType == Record::NetworkApply && pendingNetwork &&
                       (r.number(codec::P3DecoderIdField) & 0xFFFFFF) == (Id() & 0xFFFFFF)) {
                networkAddress = pendingNetwork->first;
                networkMask = pendingNetwork->second;
                networkObtained = 1;
                pendingNetwork.reset();
                QTextStream(stdout) << "network " << QHostAddress(networkAddress).toString() << '/'
                                    << QHostAddress(networkMask).toString() << Qt::endl;
            }
            if (answer) {
                answer->add(codec::P3DecoderIdField, Id(), 4);
                search.writeDatagram(Frame(*answer), datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        }
    }
}

void P3Simulator::Tick()
{
    if (replay) {
        for (const QByteArray &wire : replay->Due(ClockUs()))
            Emit(wire);
        if (replay->Done())
            ticker.stop();
        return;
    }
    const std::vector<KartPassing> due = field->Due(sinceGo.elapsed());
    for (const KartPassing &p : due) {
        if (!kartsRunning || (options.passingLimit && sentPassings >= options.passingLimit))
            return;
        codec::P3Passing passing;
        passing.passingNo = nextNumber++;
        passing.transp = p.transponder;
        passing.timeUs = uint64_t(epochUs + p.atMs * 1000);
        passing.strength = p.strength;
        passing.hits = p.hits;
        passing.flags = p.batteryLow ? 1 : 0;
        Emit(Frame(codec::P3PassingRecord(passing, Id())));
    }
}

void P3Simulator::Emit(const QByteArray &wire)
{
    const codec::P3Decoded decoded = codec::DecodeP3Frame(wire);
    if (decoded.ok() && decoded.frame.recordType == Record::Passing) {
        const codec::P3Frame &f = decoded.frame;
        kept[uint32_t(f.number(0x01))] = wire;
        ++sentPassings;
        if (log.isOpen()) {
            log.write(QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                          .arg(f.number(0x01))
                          .arg(f.number(0x03))
                          .arg(f.number(0x04))
                          .arg(f.number(0x06))
                          .arg(f.number(0x05))
                          .arg(f.number(0x08))
                          .toLatin1());
            log.flush();
        }
    }
    SendAll(wire);
    if (options.dropAfter && sentPassings == options.dropAfter && !dropped) {
        dropped = true;
        Drop(options.outageMs);
    }
}

void P3Simulator::SendAll(const QByteArray &wire)
{
    for (QTcpSocket *client : std::as_const(clients))
        client->write(wire);
}

void P3Simulator::SendStatus()
{
    SendAll(Frame(codec::P3Payload(Record::Status)
                      .add(0x01, 30 + sentPassings % 7, 2)
                      .add(0x06, 1, 1)
                      .add(0x07, 23, 2)
                      .add(0x0A, 9, 1)
                      .add(0x0C, 121, 1)
                      .add(codec::P3DecoderIdField, Id(), 4)));
}

void P3Simulator::Drop(int outageMs)
{
    for (QTcpSocket *client : std::as_const(clients)) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    clients.clear();
    if (outageMs <= 0)
        return;
    // Nobody gets in for a while: the station's reconnection attempts fail.
    server.close();
    QTimer::singleShot(outageMs, this, &P3Simulator::Relisten);
}

void P3Simulator::Relisten()
{
    if (!server.listen(options.listenAddress, options.listenPort))
        QTextStream(stderr) << "cannot listen again: " << server.errorString() << Qt::endl;
}
