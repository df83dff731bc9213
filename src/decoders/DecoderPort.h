#pragma once
// What a family's reader is created from: the port description of one
// detection point, as the port manager checked it.

#include <QString>

// How a reader reaches its decoder, chosen from the port description.
enum class DecoderTransport { Com, Tcp, Search, Usb, Sdk, None };

// Everything a family's reader is created from.
struct DecoderPort {
    QString portText;
    int comNumber = 0;
    int decoderType = 0;
    int point = 0;
    QString loopName;
    QString userName;
    QString password;
    DecoderTransport transport = DecoderTransport::None;
};
