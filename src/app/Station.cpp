#include "app/Station.h"

#include <QApplication>

int RunStation(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}
