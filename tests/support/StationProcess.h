#pragma once
// The environment of a station process a test starts: the tester's own,
// without the session bus, so the station keeps its secrets in the files of
// the folders the test gives it and never reads or writes the keychain of
// whoever runs the tests.

#include <QProcessEnvironment>

inline QProcessEnvironment StationProcessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}
