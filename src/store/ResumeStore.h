#pragma once
// The resume points (table resumeFree): by decoder and detection point, the
// last passing number taken into the lap table. A point is written in the
// transaction of the rows of its passing, so that after a crash the two
// agree. Every query raises StoreError on failure.

#include "codec/ResumePoint.h"
#include "store/StoreTable.h"

class ResumeStore : public StoreTable {
public:
    QList<codec::ResumePoint> Q_resumePoints();
    void SetResumePoint(const codec::ResumePoint &resume);
};
