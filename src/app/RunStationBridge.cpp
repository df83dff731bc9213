// Temporary, until the station takes its options itself: the folders reach
// it through the XDG variables, and there is no headless mode yet.

#include "app/CommandLine.h"
#include "app/Station.h"

#include <cstdio>

int RunStation(int argc, char *argv[], const StationOptions &options)
{
    if (options.headless) {
        std::fputs("--headless is not available in this build\n", stderr);
        return 3;
    }
    qputenv("XDG_CONFIG_HOME", options.configDir.toLocal8Bit());
    qputenv("XDG_DATA_HOME", options.dataDir.toLocal8Bit());
    return RunStation(argc, argv);
}
