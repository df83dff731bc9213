#pragma once
// What a reader reaches its decoder through: a link that carries only bytes
// (a TCP connection, a serial line, a recorded session played back). It
// opens, opens again when the way to the decoder comes back, and says what
// happens by signals. It lives in the reader's thread and works on that
// thread's events; the reader's one loop serves whichever link it has.

#include <QObject>

class DecoderLink : public QObject {
    Q_OBJECT
public:
    // Starts the first attempt; from then on the link keeps itself up.
    virtual void Open() = 0;
    virtual bool IsConnected() const = 0;
    // False when the link is down or refused the bytes.
    virtual bool Write(const QByteArray &bytes) = 0;
    virtual QString ErrorText() const = 0;
    // Nothing can come until the link is back, which takes a while: a port
    // pulled out, not a connection opened again at once. The reader then
    // says its decoder is silent as soon as the link is lost.
    virtual bool SilentWhileDown() const { return false; }
    // The wire's own controls, where it has them (a serial line): the RTS
    // line some decoders send only while it is raised, and the bytes
    // received but not yet read (thrown away after line noise).
    virtual void SetRts(bool /*raised*/) {}
    virtual void ClearInput() {}

signals:
    // The link is usable: at the first open and each time it is back.
    void Connected();
    void Lost(const QString &why); // a link that was up went down
    void Received(const QByteArray &bytes);
};
