#pragma once
// What the main window reads from the station's settings.

#include <QString>
#include <array>

struct MainSettings {
    std::array<QString, 5> porta{"0", "0", "0", "0", "0"};
    std::array<QString, 5> dname{"SF", "I1", "I2", "PI", "PO"};
    int tipoTransp = 3;
    int pubblic = 0;
    int comScanner = 0;
    bool client = false;
    QString x2User;
    QString x2Password;
};
