#pragma once
// The process: start-up in its fixed order, the message loop, the shutdown;
// with a window, or headless.

#include "app/CommandLine.h"
