#pragma once
// A P3 decoder on a TCP port: answers the time, version, details and resend
// requests, sends a status record every second and the passings of
// simulated karts or of a recorded session, keeps every passing it sent,
// answers the network search on a UDP port, and drops its connections on
// command the way a flaky network would.

#include "CaptureReplay.h"
#include "KartField.h"

#include "codec/P3Frame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <map>
#include <memory>

class QTcpSocket;

struct SimOptions {
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 listenPort = 5403;
    int searchPort = -1; // -1: no search answers
    int karts = 8;
    int lapMs = 15000;
    int passingLimit = 0; // 0: no end
    uint32_t firstPassing = 1;
    uint32_t decoderId = 0x0AC0DE;
    uint32_t seed = 1;
    QString replayFile;
    double speed = 1.0; // 0: as fast as the connection takes it
    bool waitStart = false;
    int statusMs = 1000;
    int dropAfter = 0;
    int outageMs = 2000;
    bool noResend = false;
    bool holdTime = false; // time requests go unanswered until AnswerTime()
    QString logFile;
};

class P3Simulator : public QObject {
    Q_OBJECT
public:
    explicit P3Simulator(SimOptions options);

    // Listens and prepares the replay; an empty text when it runs, else why not.
    QString Start();
    quint16 TcpPort() const { return server.serverPort(); }
    quint16 SearchPort() const { return search.localPort(); }

    // The console commands.
    void Go();
    void Drop(int outageMs);
    void SendStatus();
    void StopKarts() { kartsRunning = false; }
    void AnswerTime() { options.holdTime = false; }

private:
    void Accept();
    void Relisten();
    void Answer(QTcpSocket *client, const codec::P3Frame &request);
    void AnswerSearch();
    void Resend(QTcpSocket *client, const codec::P3Frame &request);
    void Tick();
    void Emit(const QByteArray &wire);
    void SendAll(const QByteArray &wire);
    QByteArray Frame(const codec::P3Payload &payload) const;
    int64_t ClockUs() const;
    uint32_t Id() const;

    SimOptions options;
    QTcpServer server;
    QUdpSocket search;
    QList<QTcpSocket *> clients;
    QTimer ticker;
    QTimer status;
    QElapsedTimer sinceGo;
    bool running = false;
    bool kartsRunning = true;
    bool dropped = false;
    int64_t epochUs = 0; // the decoder clock at sinceGo's start
    std::unique_ptr<KartField> field;
    std::unique_ptr<CaptureReplay> replay;
    std::map<uint32_t, QByteArray> kept; // every passing sent, by number, as on the wire
    uint32_t nextNumber = 1;
    int sentPassings = 0;
    QFile log;
    uint32_t networkAddress;
    uint32_t networkMask = 0xFF000000;
    int networkObtained = 2;
    std::optional<std::pair<uint32_t, uint32_t>> pendingNetwork;
};
