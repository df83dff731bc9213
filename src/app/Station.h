#pragma once
// The process: start-up in its fixed order, the message loop, the shutdown;
// with a window, or headless.

#include "app/CommandLine.h"

#include <functional>

class QString;

// Runs start (the window station) and gives its exit code; an error that
// escapes it is logged and shown in a box with the error and logPlace, the
// log's place, and gives 1.
int RunGuarded(const std::function<int()> &start, const QString &logPlace);
