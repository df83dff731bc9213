#pragma once
// A pseudo-terminal pair standing in for a serial cable: the station opens
// the slave side as its serial port, the test plays the decoder on the master.

#include <QByteArray>
#include <QString>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return master >= 0; }
    QString slavePath() const { return path; }
    // The station's COM number for the slave side.
    int comNumber() const;

    void write(const QByteArray &bytes);
    // Reads what the station wrote, waiting up to timeoutMs for the first byte.
    QByteArray read(int timeoutMs = 1000);

private:
    int master = -1;
    int slaveKeeper = -1; // keeps the slave side alive between opens
    QString path;
};
