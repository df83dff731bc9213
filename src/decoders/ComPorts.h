#pragma once
// Serial ports by number. Linux names its serial devices; the station keeps
// numbering them so that "%d;%s" lists and numeric port settings go on
// working. The rule, stable across restarts and plugging order of a device
// node's name:
//
//   1 .. 99     /dev/ttyS0 .. /dev/ttyS98       (COM1 is the first UART)
//   101 .. 199  /dev/ttyUSB0 .. /dev/ttyUSB98   (USB serial adapters)
//   201 .. 299  /dev/ttyACM0 .. /dev/ttyACM98   (USB modems, decoders with CDC)
//   301 .. 999  /dev/pts/0 .. /dev/pts/698      (pseudo-terminals)
//
// A port setting may also hold a device path (links such as
// /dev/serial/by-id/... are followed); it stands for the number of the device
// it resolves to.

#include <QString>
#include <QStringList>

QString ComDevicePath(int comNumber);
int ComNumberForDevice(const QString &path);
// A port setting as a COM number: decimal text as it stands, a device path
// by the rule above, anything else 0.
int ComNumberFromSetting(const QString &text);
// Appends "%d;%s" (number; display name) for every serial port present.
void ListComPorts(QStringList &list);
