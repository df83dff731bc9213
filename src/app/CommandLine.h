#pragma once
// The station's command line. It is read before any application object
// exists: whether the station gets a window (QApplication) or none
// (--headless) must be known before that object is made, and --help,
// --version and a wrong option must answer without a display.

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the command line asks of the station. The folders are absolute; when
// not given they are the user's standard configuration and data folders (the
// XDG ones), which is where the station always kept its files.
struct StationOptions {
    bool headless = false;           // time, store and feed without a window
    QString configDir;               // stands where $XDG_CONFIG_HOME would
    QString dataDir;                 // stands where $XDG_DATA_HOME would
    QtMsgType logLevel = QtInfoMsg;  // the least severe kestrino.* message kept
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    // A usage error ends the station with this code (the LSB's "invalid
    // argument"), so a service manager tells it from a crash.
    static constexpr int UsageErrorExit = 2;

    Action action = Action::Run;
    StationOptions options;
    QString text; // the help, the version line, or the error for stderr

    // Prints the text where it belongs and gives the exit code; only for an
    // action other than Run.
    int Report() const;
};

// arguments: the whole command line, the program first.
CommandLine ParseCommandLine(const QStringList &arguments);
QStringList ArgumentsOf(int argc, char *argv[]);

// The station itself (app/Station.cpp). logPlace: where the log goes, for
// the operator when the start-up fails (empty: standard error).
int RunStation(int argc, char *argv[], const StationOptions &options, const QString &logPlace = {});
