// The command line is read first, without an application object; the log
// goes where it belongs before the station says anything.

#include "app/CommandLine.h"
#include "app/LogSink.h"

int main(int argc, char *argv[])
{
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    if (line.action != CommandLine::Action::Run)
        return line.Report();
    ApplyLogLevel(line.options.logLevel);
    const auto log = LogSink::ForStation(line.options);
    return RunStation(argc, argv, line.options, log->Place());
}
