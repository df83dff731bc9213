#include "store/KartStore.h"

#include "store/SqlEngine.h"
#include "store/StoreTransaction.h"

#include <algorithm>
#include <stdexcept>

void KartStore::Load()
{
    QSqlQuery q = Engine().Run(Sql("SELECT kart, transp, dal, al FROM kartTransp ORDER BY dal, kart"));
    std::vector<KartLink> links;
    while (q.next()) {
        KartLink link{q.value(0).toInt(), q.value(1).toInt(), StoreEngine::ReadStamp(q.value(2)), std::nullopt};
        if (!q.value(3).isNull())
            link.until = StoreEngine::ReadStamp(q.value(3));
        links.push_back(link);
    }
    links_ = std::move(links);
    byTransp_.clear();
    for (size_t i = 0; i < links_.size(); ++i)
        byTransp_.emplace(links_[i].transp, i);
}

QList<KartLink> KartStore::History() const
{
    return QList<KartLink>(links_.begin(), links_.end());
}

QList<KartLink> KartStore::LinksAt(const QDateTime &when) const
{
    QList<KartLink> now;
    for (const KartLink &l : links_)
        if (l.Covers(when))
            now.append(l);
    std::sort(now.begin(), now.end(), [](const KartLink &a, const KartLink &b) { return a.kart < b.kart; });
    return now;
}

int32_t KartStore::KartAt(int32_t transp, const QDateTime &when) const
{
    const auto [first, last] = byTransp_.equal_range(transp);
    for (auto it = first; it != last; ++it)
        if (links_[it->second].Covers(when))
            return links_[it->second].kart;
    return 0;
}

std::optional<int32_t> KartStore::TransponderAt(int32_t kart, const QDateTime &when) const
{
    for (const KartLink &l : links_)
        if (l.kart == kart && l.Covers(when))
            return l.transp;
    return std::nullopt;
}

std::vector<size_t> KartStore::InForce(int32_t kart, int32_t transp, const QDateTime &when) const
{
    std::vector<size_t> which;
    for (size_t i = 0; i < links_.size(); ++i)
        if ((links_[i].kart == kart || links_[i].transp == transp) && links_[i].Covers(when))
            which.push_back(i);
    return which;
}

void KartStore::EndLinks(const std::vector<size_t> &which, const QDateTime &when)
{
    for (size_t i : which)
        Engine().Run(Sql("UPDATE kartTransp SET al = :Pal WHERE kart = :Pkart AND transp = :Ptransp AND dal = :Pdal"),
                     {{":Pal", StoreEngine::StampValue(when)},
                      {":Pkart", links_[i].kart},
                      {":Ptransp", links_[i].transp},
                      {":Pdal", StoreEngine::StampValue(links_[i].from)}});
}

void KartStore::Assign(int32_t kart, int32_t transp, const QDateTime &when)
{
    if (kart <= 0 || kart > MaxKart)
        throw std::invalid_argument("kart number out of range");
    if (transp <= 0)
        throw std::invalid_argument("transponder number out of range");
    if (TransponderAt(kart, when) == transp)
        return;
    const std::vector<size_t> ending = InForce(kart, transp, when);
    StoreTransaction transaction(&Engine());
    EndLinks(ending, when);
    Engine().Run(Sql("INSERT INTO kartTransp (kart, transp, dal) VALUES (:Pkart, :Ptransp, :Pdal)"),
                 {{":Pkart", kart}, {":Ptransp", transp}, {":Pdal", StoreEngine::StampValue(when)}});
    transaction.Commit();
    for (size_t i : ending)
        links_[i].until = when;
    links_.push_back({kart, transp, when, std::nullopt});
    byTransp_.emplace(transp, links_.size() - 1);
}

void KartStore::Release(int32_t kart, const QDateTime &when)
{
    const std::vector<size_t> ending = InForce(kart, 0, when);
    if (ending.empty())
        return;
    StoreTransaction transaction(&Engine());
    EndLinks(ending, when);
    transaction.Commit();
    for (size_t i : ending)
        links_[i].until = when;
}
