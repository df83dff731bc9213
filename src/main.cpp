#include "app/Station.h"

int main(int argc, char *argv[])
{
    return RunStation(argc, argv);
}
