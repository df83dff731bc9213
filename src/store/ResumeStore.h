#pragma once
// The resume points (table resumeFree): by decoder and detection point, the
// last passing number taken into the lap table and its decoder time. A point is written in the
// transaction of the rows of its passing, so that after a crash the two
// agree. Every query raises StoreError on failure.

#include "codec/ResumePoint.h"
#include "store/StoreTable.h"

class ResumeStore : public StoreTable {
public:
    QList<codec::ResumePoint> Q_resumePoints();
    void SetResumePoint(const codec::ResumePoint &resume);
};

class QSqlQuery;

// The columns idDecoder, porta, nPassaggio, tPassaggio from `first` on, as
// the table and the spool keep them; and their values to bind (NULLs for
// no resume point).
codec::ResumePoint ReadResumePoint(const QSqlQuery &q, int first);
StoreBinds ResumeValues(const std::optional<codec::ResumePoint> &resume);
