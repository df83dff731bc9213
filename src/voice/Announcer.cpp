#include "voice/Announcer.h"

#include "station/RaceStandings.h"
#include "station/StationRuntime.h"
#include "voice/AnnouncementText.h"

#include <QRegularExpression>

Announcer::Announcer(StationRuntime &runtime, QObject *parent) : QObject(parent), runtime(runtime)
{
    FreeLaps &laps = runtime.timing().freeLaps;
    connect(&laps, &FreeLaps::dayRecordChanged, this, &Announcer::OnDayRecord);
    connect(&laps, &FreeLaps::lapPublished, this, &Announcer::OnLap);
    connect(&runtime.timing().race, &RaceMode::phaseChanged, this, &Announcer::OnRacePhase);
    connect(&runtime, &StationRuntime::passingHandled, this, [this](const Passing &p, const PassingOutcome &) {
        OnPassing(p);
    });
}

std::set<int32_t> Announcer::MutedKarts(const QString &voceEsclusi)
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    std::set<int32_t> karts;
    for (const QRegularExpressionMatch &m : number.globalMatch(voceEsclusi))
        karts.insert(m.captured().toInt());
    return karts;
}

VoiceLanguage Announcer::Language() const { return VoiceLanguageOf(runtime.store().settings.lingua); }

bool Announcer::Silent(int32_t transp) const
{
    return transp != 0 && MutedKarts(runtime.store().settings.voceEsclusi).count(transp) > 0;
}

QString Announcer::Driver(int32_t transp) const
{
    const TDataB &db = runtime.store();
    const DriverInfo d = db.drivers.NamesOpen() ? db.drivers.LookupDriver(transp) : DriverInfo{};
    return SpokenDriver(transp, FeedDriverName(d, transp));
}

void Announcer::Announce(Announcement a)
{
    if (!runtime.store().settings.voce || Silent(a.transp))
        return;
    emit announced(a);
}

void Announcer::OnDayRecord(const QList<TDatiRecord> &records, int index)
{
    if (index >= 0 && index < records.size())
        newRecord = records[index];
}

void Announcer::OnLap(const FeedLap &lap)
{
    // The record comes just before the lap that made it.
    if (!newRecord || lap.lapTime != newRecord->bestTime) {
        newRecord.reset();
        return;
    }
    const VoiceLanguage language = Language();
    const QString driver = SpokenDriver(lap.transponder, lap.driverName);
    Announce({Announcement::Kind::BestLap, lap.transponder, newRecord->category, language,
              BestLapText(language, driver, newRecord->category, lap.lapTime)});
    newRecord.reset();
}

void Announcer::OnRacePhase()
{
    const RaceMode &race = runtime.timing().race;
    if (race.raceRunning && !raceOn) {
        raceOn = true;
        racers.clear();
        lastLapCalled = winnerCalled = false;
        return;
    }
    if (race.raceRunning || !raceOn)
        return;
    raceOn = false;
    const QList<int32_t> order = StandingsOrder(runtime.timing().state.raceTable);
    if (order.isEmpty())
        return;
    QStringList places;
    for (qsizetype i = 0; i < order.size() && i < 3; ++i)
        places << Driver(order[i]);
    const VoiceLanguage language = Language();
    const Announcement podium{Announcement::Kind::Podium, 0, {}, language, PodiumText(language, places)};
    // The race ends inside its last crossing, whose winner comes first.
    QMetaObject::invokeMethod(this, [this, podium] { Announce(podium); }, Qt::QueuedConnection);
}

void Announcer::OnPassing(const Passing &p)
{
    // Not gated on the race running: the last crossing ends the race before
    // it comes here, and its winner is still to be called.
    const RaceTable &table = runtime.timing().state.raceTable;
    const auto slot = table.find(p.transp);
    if (p.point != FinishLine || slot == table.end())
        return;
    const RaceSlot &now = slot->second;
    const auto seen = racers.find(p.transp);
    const RacerSeen was = seen == racers.end() ? RacerSeen{} : seen->second;
    const int64_t lap = seen == racers.end() ? 0 : now.lastCrossing - was.lastCrossing;
    racers[p.transp] = {now.lapCount, now.lastCrossing, now.finished};
    if (seen != racers.end() && now.lapCount == was.laps)
        return; // a cut lap, or nothing new

    const QList<int32_t> order = StandingsOrder(table);
    const bool leader = !order.isEmpty() && order.first() == p.transp;
    const VoiceLanguage language = Language();
    if (now.finished && !was.finished) {
        if (leader && !winnerCalled) {
            winnerCalled = true;
            Announce({Announcement::Kind::Winner, p.transp, {}, language, WinnerText(language, Driver(p.transp))});
        }
        return;
    }
    if (!leader || lastLapCalled || now.finished)
        return;
    const RaceControls controls = runtime.EffectiveRaceControls();
    const int64_t limitMs = int64_t(controls.minutes) * 60000;
    const bool byLaps = controls.laps > 0 && now.lapCount == controls.laps - 1;
    const bool byTime =
        controls.minutes > 0 && lap > 0 && now.lastCrossing < limitMs && now.lastCrossing + lap >= limitMs;
    if (byLaps || byTime) {
        lastLapCalled = true;
        Announce({Announcement::Kind::LastLap, p.transp, {}, language, LastLapText(language, Driver(p.transp))});
    }
}
