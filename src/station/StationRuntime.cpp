#include "station/StationRuntime.h"

#include "decoders/ComPorts.h"
#include "decoders/DecoderFamily.h"
#include "feed/DataNetwork.h"
#include "feed/MasterLink.h"
#include "station/BarcodeScanner.h"
#include "station/RaceStandings.h"
#include "station/ScheduleRunner.h"
#include "station/StallWatch.h"
#include "station/StationLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

StationRuntime::StationRuntime(TDataB &db, TDataNet &net, const StationClock &clock, QObject *parent)
    : QObject(parent), db(db), net(net), clock(clock), formState(db.folders.config),
      settings(RaceSettings::Load(formState)), core(db, clock), lapActions(db, core, this),
      lapCorrections(db, core, lapActions), master(new MasterLink(this)),
      automaticClose(new QTimer(this)), answerWatch(new QTimer(this))
{
    new StallWatch(this);
    scheduleRunner = new ScheduleRunner(*this, clock, this);
    scanner = new BarcodeScanner(this);
    connect(scanner, &BarcodeScanner::transponderScanned, this, &StationRuntime::printLapsRequested);
    core.freeLaps.onlyRegistered = settings.onlyRegistered;
    connect(&core.freeLaps, &FreeLaps::lapPublished, &net, &TDataNet::SendLap);
    connect(&core.freeLaps, &FreeLaps::dayRecordChanged, &net, &TDataNet::SendRecords);
    connect(&core.freeLaps, &FreeLaps::passingNotStored, this, &StationRuntime::storeProblem);
    connect(&core.race, &RaceMode::crossingNotStored, this, &StationRuntime::storeProblem);
    db.SetStoreAvailabilityListener([this](bool available) { emit storeAvailabilityChanged(available); });
    WatchSpool();
    WatchAnswers();
    core.LoadDayRecords();
    net.SendRecords(core.DayRecordsNow(), -1); // kept for the first clients

    automaticClose->setInterval(1000);
    connect(automaticClose, &QTimer::timeout, this, &StationRuntime::TIM_chiudiTimer);

    if (clientStation()) {
        // A client shows what its master times with.
        for (int k = FinishLine; k <= DetectionPoints; ++k)
            masterPorts[size_t(k - 1)] =
                db.values.ReadStationValue(QStringLiteral("ser%1").arg(k - 1), QStringLiteral("0")) != QLatin1String("0");
        bool number = false;
        masterDecoderType = db.values.ReadStationValue(QStringLiteral("typeD"), QStringLiteral("0")).toInt(&number);
        if (!number)
            masterDecoderType = int(DefaultDecoderType);
    }
    master->ConnectMaster(clientStation(), db.settings.addrMaster);
}

StationRuntime::~StationRuntime()
{
    // Readers stop before the target they deliver to goes away.
    Stop();
}

void StationRuntime::WatchSpool()
{
    if (!db.journal.HasSpool())
        return;
    connect(&db.journal, &LapJournal::waitingChanged, this, [this](int waiting) {
        if (waiting > 0 && kept == 0)
            qCWarning(lcStation) << "database server away: passings are kept in the spool until it is back";
        else if (waiting == 0 && kept > 0)
            qCInfo(lcStation) << "the database server has every passing the spool kept";
        kept = waiting;
        emit passingsKeptChanged(waiting);
    });
    kept = db.journal.Waiting();
    if (kept > 0)
        qCWarning(lcStation) << kept << "passings kept in the spool go to the database server";
}

void StationRuntime::WatchAnswers()
{
    answerWatch->setInterval(1000);
    connect(answerWatch, &QTimer::timeout, this, [this] {
        const bool now = db.journal.HeldMs() <= StoreQueries::SilentAfterMs && !db.queries.Silent();
        if (now == answering)
            return;
        answering = now;
        if (!now)
            qCWarning(lcStation) << "the database does not answer: timing goes on, the passings wait for it";
        else
            qCInfo(lcStation) << "the database answers again";
        emit storeAnsweringChanged(now);
    });
    answerWatch->start();
}

bool StationRuntime::clientStation() const { return db.settings.client; }

bool StationRuntime::pointPresent(int point) const
{
    return decoder(point) != nullptr || masterPorts[size_t(point - 1)];
}

const DecoderFamily &StationRuntime::decoderFamily() const
{
    return FamilyFor(clientStation() ? masterDecoderType : db.settings.tipoTransp);
}

QStringList StationRuntime::CreateDecoders()
{
    QStringList problems;
    if (clientStation())
        return problems;
    const StationSettings &s = db.settings;
    StopDecoders();
    core.state.rowCreatingPort = FinishLine;
    for (int k = FinishLine; k <= DetectionPoints; ++k) {
        const QString text = s.porta[size_t(k - 1)].trimmed();
        const int com = ComNumberFromSetting(text);
        // "0" is how an unused point is stored.
        if (com == 0 && (text.isEmpty() || text == QLatin1String("0")))
            continue;
        try {
            auto d = std::make_unique<TDecoder>(this, text, com, s.tipoTransp, k, s.dname[size_t(k - 1)], s.x2User,
                                                s.x2Password);
            const QString openError = d->OpenError();
            decoders[size_t(k - 1)] = std::move(d);
            if (k == Split1)
                core.state.rowCreatingPort = Split1;
            if (!openError.isEmpty())
                problems << openError;
        } catch (const std::exception &e) {
            qCWarning(lcStation) << "decoder of point" << k << "not created:" << e.what();
            problems << tr("Porta transponder %1").arg(k) + QLatin1Char('\n') + QString::fromUtf8(e.what());
        }
    }
    for (int k = FinishLine; k <= DetectionPoints; ++k)
        core.freeLaps.pointConfigured[size_t(k - 1)] = decoder(k) != nullptr;
    core.freeLaps.clockOutlivesRestart = FamilyFor(s.tipoTransp).clock != DecoderClock::SessionOnly;
    // Client stations read what this station times with.
    db.values.WriteStationValue(QStringLiteral("typeD"), QString::number(s.tipoTransp));
    for (int k = FinishLine; k <= DetectionPoints; ++k)
        db.values.WriteStationValue(QStringLiteral("ser%1").arg(k - 1), decoder(k) ? QStringLiteral("1") : QStringLiteral("0"));
    if (started)
        StartSessions();
    return problems;
}

QStringList StationRuntime::ReconfigureDecoders()
{
    if (clientStation())
        return {};
    StopDecoders();
    QStringList problems = CreateDecoders();
    // Each transponder as the lap table has it: the lap numbers go on, and
    // on a decoder clock that a session start does not reset, the lap
    // across the reconfiguration is timed.
    core.RefreshLapCounts(-1);
    return problems;
}

void StationRuntime::StopDecoders()
{
    for (auto &d : decoders)
        d.reset(); // stops its reader thread, with a bound
    // A reader stopped while it waited for us has left its last event
    // queued here: a passing the decoder reported. Take it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool StationRuntime::Start()
{
    try {
        db.laps.LapTableCount(); // the lap table answers
    } catch (const StoreError &e) {
        // A station on a server that is away times into its spool.
        if (!e.connectionLost() || !db.journal.HasSpool()) {
            qCWarning(lcStation) << "lap table cannot be read:" << e.what();
            return false;
        }
        qCWarning(lcStation) << "database server away at start, the passings go to the spool:" << e.what();
    }
    core.RefreshLapCounts(-1);
    // A kept race is computed again with the limits it is run to now.
    core.race.controls = EffectiveRaceControls();
    core.race.ResumeAtStart();
    started = true;
    scanner->Open(db.settings.comScanner);
    if (!clientStation()) {
        try {
            core.freeLaps.LoadResumePoints();
        } catch (const std::exception &e) {
            // The decoders then give what they time from now on.
            qCWarning(lcStation) << "resume points cannot be read:" << e.what();
        }
        StartSessions();
        // After the decoders' sessions: the pages it refreshes must not let a
        // first passing in before its session has a zero point.
        scheduleRunner->Load();
        net.SetNotifyWindow(this);
        net.SetListening(true);
    }
    return true;
}

void StationRuntime::StartSessions()
{
    for (int k = FinishLine; k <= DetectionPoints; ++k) {
        if (TDecoder *d = decoder(k)) {
            // Decoders that keep their passings send what the lap table
            // does not hold yet.
            if (d->family().resendAndResume)
                d->SetResumePoints(core.freeLaps.ResumePoints());
            d->StartSession();
        }
    }
}

void StationRuntime::Stop()
{
    automaticClose->stop();
    started = false;
    scanner->Close();
    if (clientStation())
        return;
    net.SetListening(false);
    StopDecoders();
}

void StationRuntime::ApplySettings(const StationSettings &stored)
{
    StationSettings &current = db.settings;
    current.tipoTransp = stored.tipoTransp;
    current.porta = stored.porta;
    current.dname = stored.dname;
    current.x2Password = stored.x2Password;
    current.tMinimo = stored.tMinimo;
    current.tMassimo = stored.tMassimo;
    current.lunghezza = stored.lunghezza;
    current.stampante = stored.stampante;
    current.stampanteT = stored.stampanteT;
    current.stampanteGara = stored.stampanteGara;
    current.pathStampe = stored.pathStampe;
    current.voce = stored.voce;
    current.voceEsclusi = stored.voceEsclusi;
    current.stampaFine = stored.stampaFine;
    if (stored.addrMaster != current.addrMaster) {
        current.addrMaster = stored.addrMaster;
        master->ConnectMaster(clientStation(), current.addrMaster);
    }
    emit settingsApplied();
}

SettingsWrite StationRuntime::SetKartsNamed(bool named)
{
    const SettingsWrite written = SettingsStore(db.folders.config, false).WriteBool(QStringLiteral("numeriKart"), named);
    if (!written.ok())
        return written;
    db.settings.numeriKart = named;
    emit settingsApplied();
    return written;
}

void StationRuntime::SetScannerPort(int comNumber)
{
    db.settings.comScanner = comNumber;
    scanner->Close();
    if (started)
        scanner->Open(comNumber);
}

void StationRuntime::SetRaceSettings(const RaceSettings &s)
{
    const bool registeredChanged = s.onlyRegistered != settings.onlyRegistered;
    settings = s;
    settings.Save(formState);
    core.freeLaps.onlyRegistered = settings.onlyRegistered;
    // "Solo Iscritti" decides who may hold a record too.
    if (registeredChanged)
        lapActions.RebuildDayRecords();
}

bool StationRuntime::StartRace()
{
    TDecoder *finish = decoder(FinishLine);
    if (!finish)
        return false;
    core.race.Start();
    core.race.controls = EffectiveRaceControls();
    // The finish-line reader answers with a start marker on its own session
    // clock; the race time runs from that.
    finish->RequestMarker(-1);
    emit raceStateChanged();
    return true;
}

void StationRuntime::StopRace(bool automatic)
{
    automaticClose->stop();
    // A race that every racer had finished is over already.
    const bool wasRunning = core.race.raceRunning;
    core.race.Stop();
    // Stopped by hand, the race is printed only when asked for.
    if (automatic && settings.printAuto)
        emit printRaceRequested(settings.preview);
    if (wasRunning)
        RaceEnded();
    emit raceStateChanged();
}

void StationRuntime::RaceEnded()
{
    // A kart's sheet is that of the transponder it carries now.
    QList<int32_t> transponders;
    for (int32_t key : StandingsOrder(core.state.raceTable, core.race.Penalties()))
        if (const int32_t transp = RunnerOfKey(db, key, db.Now()).transp; transp > 0)
            transponders << transp;
    SessionEnded(transponders);
}

namespace {
// The store writer takes a lap in a few milliseconds; a server that is away
// is not waited for longer than this, the sheets then print what is there.
constexpr int SheetsWaitMs = 5000;
constexpr int WrittenPollMs = 20;
} // namespace

void StationRuntime::SessionEnded(const QList<int32_t> &transponders)
{
    if (db.settings.stampaFine && !transponders.isEmpty())
        RequestSheetsWhenWritten(transponders, SheetsWaitMs);
}

void StationRuntime::RequestSheetsWhenWritten(const QList<int32_t> &transponders, int leftMs)
{
    // Looked at again shortly, never waited for: this thread times.
    if (db.journal.AllWritten() || leftMs <= 0) {
        emit driverSheetsRequested(transponders);
        return;
    }
    QTimer::singleShot(WrittenPollMs, this,
                       [this, transponders, leftMs] { RequestSheetsWhenWritten(transponders, leftMs - WrittenPollMs); });
}

bool StationRuntime::AutomaticCloseArmed() const { return automaticClose->isActive(); }

RaceControls StationRuntime::EffectiveRaceControls() const
{
    RaceControls controls = settings.controls;
    // A race of the day's schedule runs to its own limits, and while a
    // session of it runs nothing starts a race by itself.
    if (const ScheduledSession *race = scheduleRunner->ActiveRace()) {
        controls.minutes = race->minutes;
        controls.laps = race->laps;
    }
    if (scheduleRunner->schedule().ActiveIndex() >= 0)
        controls.autostart = false;
    // A race is timed on the finish line: without its decoder nothing would
    // ever count, so nothing starts by itself either.
    controls.autostart = controls.autostart && decoder(FinishLine) != nullptr;
    return controls;
}

void StationRuntime::TIM_chiudiTimer()
{
    if (core.race.AutoCloseDue(settings.closeAfterSeconds, settings.closeOnlyWhenEnding))
        StopRace(true);
}

void StationRuntime::RestartUnready(int point)
{
    // A decoder that talks but has lost its initialisation (it was switched
    // off and on) gets a new session. Queued: the reader must be free to
    // take the answer the new session waits for.
    QMetaObject::invokeMethod(this, [this, point] {
        TDecoder *d = point >= FinishLine && point <= DetectionPoints ? decoder(point) : nullptr;
        // One still being initialised has lost nothing: its session starts
        // once the initialisation is over.
        if (!started || !d || !d->IsOnline() || d->IsReady() || d->Busy())
            return;
        qCInfo(lcStation) << "decoder of point" << point << "is not initialised: its session starts again";
        d->StartSession();
    }, Qt::QueuedConnection);
}

// One bad event never stops the station: the reader's hand-over returns
// normally whatever happens here.
void StationRuntime::OnPassing(const Passing &passing)
{
    try {
        const PassingOutcome outcome = core.OnPassing(passing, EffectiveRaceControls());
        AfterPassing(outcome);
        emit passingHandled(passing, outcome);
    } catch (const std::exception &e) {
        qCWarning(lcStation) << "passing of" << passing.transp << "at point" << passing.point << "dropped:" << e.what();
    } catch (...) {
        qCWarning(lcStation) << "passing of" << passing.transp << "at point" << passing.point << "dropped";
    }
}

void StationRuntime::OnStatus(const Status &status)
{
    try {
        emit decoderStatus(status);
        RestartUnready(status.point);
    } catch (const std::exception &e) {
        qCWarning(lcStation) << "status of point" << status.point << "dropped:" << e.what();
    } catch (...) {
        qCWarning(lcStation) << "status of point" << status.point << "dropped";
    }
}

void StationRuntime::AfterPassing(const PassingOutcome &out)
{
    if (out.raceFinished) {
        automaticClose->stop();
        if (settings.printAuto)
            emit printRaceRequested(settings.preview);
        RaceEnded();
    } else if (out.raceActivity) {
        automaticClose->start();
    }
    if (out.raceStarted || out.raceFinished)
        emit raceStateChanged();
}
