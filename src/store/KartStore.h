#pragma once
// Kart numbers and the transponders they carry. A rental track names its
// karts, and a kart's transponder is changed when its battery runs down or
// it falls off: the map keeps every link with the time it began and the
// time it ended, so the laps of one kart stay one kart's across a swap, at
// the next start too. Every write raises StoreError and then changes
// nothing, in the table or here.

#include "store/StoreTable.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <vector>

// Kart kart carried transponder transp from `from` until `until` (empty: it
// still does).
struct KartLink {
    int32_t kart = 0;
    int32_t transp = 0;
    QDateTime from;
    std::optional<QDateTime> until;
    bool Covers(const QDateTime &when) const { return from <= when && (!until || when < *until); }
    bool operator==(const KartLink &) const = default;
};

class KartStore : public StoreTable {
public:
    // The highest kart number the map takes (four digits on the pages).
    static constexpr int32_t MaxKart = 9999;

    // Reads the whole history again.
    void Load();
    // Every link, in the order they began.
    QList<KartLink> History() const;
    // The links in force at when, by kart number.
    QList<KartLink> LinksAt(const QDateTime &when) const;
    // The kart that carried the transponder at when; 0 for none.
    int32_t KartAt(int32_t transp, const QDateTime &when) const;
    std::optional<int32_t> TransponderAt(int32_t kart, const QDateTime &when) const;

    // From when on, the kart carries the transponder: the kart's link in
    // force ends, and so does the transponder's (a transponder is in one
    // kart at a time). Giving a kart the transponder it has changes nothing.
    // A kart number or a transponder out of range raises std::invalid_argument.
    void Assign(int32_t kart, int32_t transp, const QDateTime &when);
    // From when on, the kart carries no transponder.
    void Release(int32_t kart, const QDateTime &when);

private:
    // Ends the link in force of this kart or this transponder at when.
    void EndLinks(const std::vector<size_t> &which, const QDateTime &when);
    std::vector<size_t> InForce(int32_t kart, int32_t transp, const QDateTime &when) const;

    std::vector<KartLink> links_; // in the order they began
    std::multimap<int32_t, size_t> byTransp_; // transponder -> index into links_
};
