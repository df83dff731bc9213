#pragma once
// A COM number whose device is not there, checked when the test runs.

#include "decoders/ComPorts.h"

#include <QFileInfo>

// The highest UART number the machine lacks. UART nodes are made at boot,
// not while a test runs (pseudo-terminals come and go with other programs,
// so none of theirs is ever sure to stay absent). 0 when the machine has
// all 99.
inline int AbsentComNumber()
{
    for (int n = 99; n >= 1; --n)
        if (!QFileInfo::exists(ComDevicePath(n)))
            return n;
    return 0;
}
