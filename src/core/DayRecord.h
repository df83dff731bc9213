#pragma once
// The day's best lap of each category.

#include "core/TimingState.h"

// A lap of lapTime ms by driverName in category: the index of the record it
// improved or created, or -1 when no record changed. A lap equal to the
// record does not take it; a category without a record gets one from its
// first lap, unless the driver has no name.
int UpdateDayRecord(DayRecords &dayRecords, const QString &driverName, const QString &category, int32_t lapTime);
