// kestrino-x2demo: the station with an X2 timing system simulated in its own
// process in place of the vendor SDK, and eight karts lapping it. The
// simulated server answers at the address "x2.demo" to the station's default
// X2 account (vortak, vortak); demo-x2-station.sh beside this file sets up a
// station folder whose five points read its loops SF, I1, I2, PI and PO.

#include "app/Station.h"
#include "x2sim/X2DemoTrack.h"

int main(int argc, char *argv[])
{
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    if (line.action != CommandLine::Action::Run)
        return line.Report();
    const std::shared_ptr<SimulatedX2Sdk> sdk = InstallSimulatedX2();
    X2DemoTrack track(sdk->AddSystem("x2.demo", "vortak", "vortak"), 8);
    return RunStation(argc, argv, line.options);
}
