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

namespace {
int32_t Subject(const Runner &r) { return r.kart > 0 ? r.kart : r.transp; }
} // namespace

bool Announcer::Silent(int32_t subject) const
{
    return subject != 0 && MutedKarts(runtime.store().settings.voceEsclusi).count(subject) > 0;
}

QString Announcer::Driver(const Runner &r) const
{
    const TDataB &db = runtime.store();
    const DriverInfo d = db.drivers.NamesOpen() && r.transp > 0 ? db.drivers.LookupDriver(r.transp) : DriverInfo{};
    return SpokenDriver(r.kart, r.transp, FeedDriverName(d, r.transp));
}

void Announcer::Announce(Announcement a)
{
    if (!runtime.store().settings.voce || Silent(a.subject))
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
    const Runner runner = RunnerOf(runtime.store(), lap.transponder, lap.stamp);
    const QString driver = SpokenDriver(runner.kart, lap.transponder, lap.driverName);
    Announce({Announcement::Kind::BestLap, Subject(runner), newRecord->category, language,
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
    // The disqualified stand last and never on the podium.
    const QList<RacePenalty> &penalties = race.Penalties();
    QStringList places;
    const QDateTime now = runtime.store().Now();
    for (int32_t key : StandingsOrder(runtime.timing().state.raceTable, penalties))
        if (places.size() < 3 && !Disqualified(key, penalties))
            places << Driver(RunnerOfKey(runtime.store(), key, now));
    if (places.isEmpty())
        return;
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
    if (p.point != FinishLine || table.empty())
        return;
    const Runner runner = RunnerOf(runtime.store(), p.transp, runtime.store().Now());
    const auto slot = table.find(runner.Key());
    if (slot == table.end())
        return;
    const RaceSlot &now = slot->second;
    const auto seen = racers.find(runner.Key());
    const RacerSeen was = seen == racers.end() ? RacerSeen{} : seen->second;
    const int64_t lap = seen == racers.end() ? 0 : now.lastCrossing - was.lastCrossing;
    racers[runner.Key()] = {now.lapCount, now.lastCrossing, now.finished};
    if (seen != racers.end() && now.lapCount == was.laps)
        return; // a cut lap, or nothing new

    const bool leader = StandingsLeader(table, runtime.timing().race.Penalties()) == runner.Key();
    const VoiceLanguage language = Language();
    if (now.finished && !was.finished) {
        if (leader && !winnerCalled) {
            winnerCalled = true;
            Announce({Announcement::Kind::Winner, Subject(runner), {}, language, WinnerText(language, Driver(runner))});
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
        Announce({Announcement::Kind::LastLap, Subject(runner), {}, language, LastLapText(language, Driver(runner))});
    }
}
