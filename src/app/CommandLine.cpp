/*
 * Turns the program's arguments into one value that says what to do next: run with the gathered
 * options, show the help or the version, or report a usage error. Parsing prints nothing and never
 * ends the process; the text travels in the result until Report writes it and gives the exit code.
 * Checks run in a fixed order, and the first that settles the outcome returns: syntax, stray
 * arguments, help, version, folders, log level.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The one list of accepted levels: the lookup, the help and the error message all read it, so a
// new entry shows up in all three.
constexpr std::array<std::pair<const char *, QtMsgType>, 4> LogLevels{{
    {"debug", QtDebugMsg},
    {"info", QtInfoMsg},
    {"warning", QtWarningMsg},
    {"critical", QtCriticalMsg},
}};

QString LogLevelNames()
{
    QStringList names;
    for (const auto &[name, type] : LogLevels)
        names << QLatin1String(name);
    return names.join(QLatin1Char('|'));
}

// A folder option's value, made absolute against the folder the station was
// started in; empty when the value is empty.
QString AbsoluteFolder(const QString &value)
{
    // The empty case needs its own branch, because QDir takes an empty path as the current folder.
    // Started in /srv/run, "../laps" gives /srv/laps.
    return value.isEmpty() ? QString() : QDir::cleanPath(QDir(value).absolutePath());
}

// Both values go into a single arg() call, so a "%1" typed by the user and quoted in the reason is
// left as it is.
CommandLine Failure(const QString &program, const QString &reason)
{
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.text = QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program, reason);
    return line;
}

} // namespace

QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("vortak-kestrino")
                                                : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // "-platform" is then one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Vortak Kestrino, a lap-timing station: reads transponder decoders, stores every lap and pushes it to "
        "scoreboards on the lap feed (TCP port 6648)."));
    // Our own help and version options: the parser's would also offer Qt's
    // window options, which are not accepted here.
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Shows these options and ends."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Shows the version and ends."));
    const QCommandLineOption headless(
        "headless", QStringLiteral("Runs without a window: times, stores and feeds the laps until stopped "
                                   "(SIGTERM or SIGINT). For a service."));
    // The default is only told in the description, not set on the option: value() must stay empty
    // when the option is absent, which the fallback further down relies on.
    const QCommandLineOption configDir(
        "config-dir", QStringLiteral("Folder of the settings, in place of $XDG_CONFIG_HOME (default: %1).")
                          .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
        QStringLiteral("folder"));
    const QCommandLineOption dataDir(
        "data-dir", QStringLiteral("Folder of the lap database and the log, in place of $XDG_DATA_HOME (default: %1).")
                        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
        QStringLiteral("folder"));
    const QCommandLineOption logLevel(
        "log-level", QStringLiteral("Least severe message logged: %1 (default: info).").arg(LogLevelNames()),
        QStringLiteral("level"), QStringLiteral("info"));
    parser.addOptions({help, version, headless, configDir, dataDir, logLevel});

    // parse() only reports an error, where process() would print it and exit by itself. As this
    // comes first, "--help --bogus" fails instead of showing the help.
    if (!parser.parse(arguments))
        return Failure(program, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Failure(program, QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        // Without an application object the parser cannot name the program.
        line.text = parser.helpText().replace(QLatin1String("<executable_name>"), program);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        line.text = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(KESTRINO_VERSION));
        return line;
    }

    StationOptions &options = line.options;
    options.headless = parser.isSet(headless);
    for (const auto &[option, folder] : {std::pair{&configDir, &options.configDir}, std::pair{&dataDir, &options.dataDir}}) {
        // "--data-dir=" is refused, so that an empty value, say from an unset shell variable, does
        // not quietly select the standard folder.
        if (parser.isSet(*option) && parser.value(*option).isEmpty())
            return Failure(program, QStringLiteral("--%1 needs a folder.").arg(option->names().first()));
        *folder = AbsoluteFolder(parser.value(*option));
    }
    if (options.configDir.isEmpty())
        options.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (options.dataDir.isEmpty())
        options.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);

    // Gives "info" when the option is absent, so the lookup succeeds then too. The match is exact:
    // "Info" is refused.
    const QString level = parser.value(logLevel);
    const auto known = std::find_if(LogLevels.begin(), LogLevels.end(),
                                    [&](const auto &entry) { return level == QLatin1String(entry.first); });
    if (known == LogLevels.end())
        return Failure(program, QStringLiteral("Unknown log level '%1': use %2.").arg(level, LogLevelNames()));
    options.logLevel = known->second;
    return line;
}

int CommandLine::Report() const
{
    if (action == Action::Fail) {
        QTextStream(stderr) << text;
        return UsageErrorExit;
    }
    // The temporary stream flushes when it is destroyed at the end of the statement, before the
    // exit code is returned.
    QTextStream(stdout) << text;
    return 0;
}
