#include "store/CorrectedLaps.h"

#include "codec/TimeValues.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

struct Item {
    enum What { Passing, PutIn, Pit } what = Passing;
    int64_t atMs = 0;
    int64_t order = 0;                  // among items at the same time
    const TimedLapRow *row = nullptr;   // none for a crossing not put in yet
    const LapCorrection *by = nullptr;  // of a crossing put in
    bool removed = false;
    int32_t tempo = 0;
    int32_t nGiro = 0;
};

int64_t PcMs(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

} // namespace

const CorrectedCrossing *CorrectedLaps::Find(int32_t idx) const
{
    for (const CorrectedCrossing &c : crossings)
        if (c.idx == idx && idx != 0)
            return &c;
    return nullptr;
}

std::optional<int64_t> CorrectedLaps::LastCrossingMs() const
{
    for (auto c = crossings.crbegin(); c != crossings.crend(); ++c)
        if (!c->removed)
            return c->atMs;
    return std::nullopt;
}

int32_t CorrectedLaps::LapCount() const
{
    int32_t count = 0;
    for (const CorrectedCrossing &c : crossings)
        if (!c.removed)
            count = std::max(count, c.nGiro);
    return count;
}

CorrectedLaps CorrectLaps(int32_t runner, const QList<TimedLapRow> &rows, const QList<LapCorrection> &corrections)
{
    QSet<QString> correctionKeys;
    QSet<int32_t> removedIdx;
    QList<const LapCorrection *> putIn;
    for (const LapCorrection &c : corrections) {
        correctionKeys.insert(c.key);
        if (!c.InForce())
            continue;
        if (c.kind == LapCorrection::MergeLaps || c.kind == LapCorrection::MoveCrossing)
            removedIdx.insert(c.lapIdx);
        const bool putsInHere = (c.kind == LapCorrection::SplitLap && c.transp == runner) ||
                                (c.kind == LapCorrection::MoveCrossing && c.toTransp == runner);
        if (putsInHere && c.crossingMs)
            putIn.append(&c);
    }

    QList<const TimedLapRow *> passings;
    QHash<QString, const TimedLapRow *> putInRows;
    CorrectedLaps out;
    for (const TimedLapRow &r : rows) {
        if (!r.row.key.isEmpty() && correctionKeys.contains(r.row.key))
            putInRows.insert(r.row.key, &r);
        else
            passings.append(&r);
    }
    std::sort(passings.begin(), passings.end(), [](auto *a, auto *b) { return a->row.idx < b->row.idx; });

    // The passings' time line: a lap row lies its first lap time after the
    // crossing before it; a row that started a run lies at its PC time.
    std::vector<Item> items;
    std::optional<int64_t> previous;
    for (const TimedLapRow *r : passings) {
        Item item;
        item.row = r;
        item.order = r->row.idx;
        if (r->row.tipo != 0) {
            item.what = Item::Pit;
            item.atMs = PcMs(r->row.data);
        } else {
            item.atMs = r->FirstTempo() > 0 && previous ? *previous + r->FirstTempo() : PcMs(r->row.data);
            previous = item.atMs;
            item.removed = removedIdx.contains(r->row.idx);
        }
        items.push_back(item);
    }
    int64_t order = std::numeric_limits<int32_t>::max();
    for (const LapCorrection *c : putIn) {
        Item item;
        item.what = Item::PutIn;
        item.by = c;
        item.atMs = *c->crossingMs;
        item.order = ++order;
        item.row = putInRows.value(c->key);
        item.removed = item.row && removedIdx.contains(item.row->row.idx);
        items.push_back(item);
        putInRows.remove(c->key);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
    });

    // Lap numbers move by the crossings put in and taken out before them;
    // a transponder's numbering keeps its gaps (laps deleted long ago).
    std::optional<int32_t> last;
    for (const Item &i : items)
        if (i.what == Item::Passing && i.row->FirstLapNo() > 0) {
            last = i.row->FirstLapNo() - 1;
            break;
        }
    int32_t shift = 0;
    std::optional<int64_t> chain; // the crossing the next lap is timed from
    for (Item &i : items) {
        if (i.what == Item::Pit) {
            chain.reset();
            continue;
        }
        const bool passing = i.what == Item::Passing;
        const int32_t firstTempo = passing ? i.row->FirstTempo() : 0;
        const int32_t firstLapNo = passing ? i.row->FirstLapNo() : 0;
        const bool counted = passing && firstLapNo > 0;
        if (i.removed) {
            if (counted)
                --shift;
            i.tempo = 0;
            i.nGiro = 0;
            continue;
        }
        if (passing && firstTempo == 0) {
            // A run started here (or the session clock did): it stays so.
            i.tempo = 0;
            i.nGiro = counted ? firstLapNo + shift : 0;
        } else if (!chain || (!passing && i.atMs - *chain > RunRestartGapMs)) {
            i.tempo = 0;
            i.nGiro = 0;
            if (counted)
                --shift;
        } else {
            i.tempo = int32_t(i.atMs - *chain);
            if (counted) {
                i.nGiro = firstLapNo + shift;
            } else {
                i.nGiro = last.value_or(0) + 1;
                ++shift;
            }
        }
        chain = i.atMs;
        if (i.nGiro > 0)
            last = i.nGiro;
    }

    for (const Item &i : items) {
        if (i.what == Item::Pit)
            continue;
        CorrectedCrossing c;
        c.idx = i.row ? i.row->row.idx : 0;
        c.key = i.by ? i.by->key : QString();
        c.atMs = i.atMs;
        c.tempo = i.tempo;
        c.nGiro = i.nGiro;
        c.removed = i.removed;
        out.crossings.append(c);
        if (i.row) {
            if (i.row->row.tempo.value_or(0) != i.tempo || i.row->row.nGiro != i.nGiro) {
                LapRow changed = i.row->row;
                changed.tempo = i.tempo;
                changed.nGiro = i.nGiro;
                (i.what == Item::Passing ? out.changed : out.changedPutIn).append(changed);
            }
            continue;
        }
        // A crossing put in carries the driver of the passing nearest to it.
        const TimedLapRow *nearest = nullptr;
        int64_t distance = std::numeric_limits<int64_t>::max();
        for (const Item &p : items)
            if (p.what == Item::Passing && std::abs(p.atMs - i.atMs) < distance) {
                distance = std::abs(p.atMs - i.atMs);
                nearest = p.row;
            }
        LapRow row;
        row.key = i.by->key;
        // A kart's crossing goes to the transponder it carried then.
        row.transp = runner > 0 ? runner : nearest ? nearest->row.transp : 0;
        row.kart = runner < 0 ? -runner : 0;
        row.tempo = i.tempo;
        row.nGiro = i.nGiro;
        row.data = QDateTime::fromMSecsSinceEpoch(i.atMs);
        row.hits = -1; // no loop read it
        row.strength = -1;
        if (nearest) {
            row.nome = nearest->row.nome;
            row.cognome = nearest->row.cognome;
            row.categ = nearest->row.categ;
            row.pagato = nearest->row.pagato;
        }
        out.added.append(row);
    }
    // Rows of corrections undone, or no longer in force here.
    for (const TimedLapRow *r : std::as_const(putInRows))
        out.dropped.append(r->row.idx);
    return out;
}
