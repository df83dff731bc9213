/*
 * Looks for the category's record and lets a faster lap replace it, or appends a first record for
 * a named driver.
 */
#include "core/DayRecord.h"

int UpdateDayRecord(DayRecords &dayRecords, const QString &driverName, const QString &category, int32_t lapTime)
{
    // A lap whose time is unknown arrives as 0 and would otherwise beat every positive record.
    if (lapTime == 0)
        return -1;
    auto records = dayRecords.Lock();
    bool categoryKnown = false;
    for (qsizetype i = 0; i < records->size(); ++i) {
        TDatiRecord &r = (*records)[i];
        if (r.category != category)
            continue;
        categoryKnown = true;
        if (lapTime < r.bestTime) {
            r.bestTime = lapTime;
            r.driverName = driverName;
            return int(i);
        }
    }
    if (categoryKnown || driverName.isEmpty())
        return -1;
    records->append(TDatiRecord{lapTime, driverName, category});
    return int(records->size() - 1);
}
