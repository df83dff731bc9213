#pragma once
// The settings dialog's rules, apart from its widgets: which port a box
// names, whether a value can be used, and whether the decoders must be
// created again.

#include "decoders/DecoderTypes.h"

#include <QString>
#include <QStringList>

#include <array>

// What a port box holds when OK is pressed: a listed serial port (its
// number) or a typed text.
struct PortChoice {
    int comNumber = 0; // 0: no listed port chosen
    QString text;      // the box's text
    // The value stored under portaK.
    QString Setting() const { return comNumber != 0 ? QString::number(comNumber) : text; }
};

using PortChoices = std::array<PortChoice, DetectionPoints>;

// The number of a "%d;%s" entry of the serial port list (0 when it is none),
// and the name it is shown by: its friendly name, or its device when the
// system gives no name.
int EntryNumber(const QString &entry);
QString EntryName(const QString &entry);

// The decoders must be created again: another family, a listed port other
// than the stored one, or another typed text. storedPorts are the texts of
// porta1..porta5 as stored (empty when missing).
bool DecodersMustRestart(int storedType, const std::array<QString, DetectionPoints> &storedPorts, int decoderType,
                         const PortChoices &ports);

// Why a port box's value cannot be used, for the message beside it; empty
// when it can. A value left as stored is always accepted: a decoder that is
// unplugged just now keeps its port.
QString PortProblem(const PortChoice &port, const QString &stored);
// The same for "host[:port]" of the database server and of the master
// station; an empty text is refused only where required.
QString AddressProblem(const QString &text, bool required);
