#pragma once
// The station at work, with or without a window: it owns the decoder
// managers of the five detection points, the timing core and the lap feed's
// wiring, receives every decoder event and applies it. A window shows its
// state and sends it commands; a station run headless is just this.
//
// Start-up order: construct (day records loaded, race settings read),
// CreateDecoders (not on a client station), Start (lap counters, resume
// points, race reset unless its results wait for their print, sessions
// started in point order, the day's schedule, feed listening).
// Stop undoes it and takes in the passings a stopping reader handed over.

#include "core/TimingCore.h"
#include "decoders/Decoder.h"
#include "decoders/DecoderTypes.h"
#include "station/LapActions.h"
#include "station/LapCorrections.h"
#include "station/RaceSettings.h"
#include "store/FormState.h"

#include <QObject>

#include <array>
#include <memory>

class BarcodeScanner;
class MasterLink;
class ScheduleRunner;
class QTimer;
class TDataNet;

class StationRuntime : public QObject, public DecoderEventTarget {
    Q_OBJECT
public:
    // db and net live longer than the runtime; the settings come from db.
    StationRuntime(TDataB &db, TDataNet &net, const StationClock &clock = {}, QObject *parent = nullptr);
    ~StationRuntime() override;

    // Creates the managers of the configured points (the old ones stopped
    // first) and publishes what this station times with for its clients.
    // Returns the text of each point that failed, in point order, for the
    // operator; the station runs without those points.
    QStringList CreateDecoders();
    // Lap counters, race reset, sessions, feed. False when the lap views
    // could not be opened (the database is unusable).
    bool Start();
    void Stop();

    // --- commands ---
    // F9: starts a race; false when there is no finish-line decoder to time it.
    bool StartRace();
    // Ends the race; an automatic close prints when the settings ask.
    void StopRace(bool automaticClose);
    // A session is over (a race ended, or a session of the day closed): when
    // the settings ask (stampaFine), every driver of it gets his lap sheet.
    // transponders: its drivers, in the order their sheets are to come out.
    void SessionEnded(const QList<int32_t> &transponders);
    // The race results went to the printer: autostart may wipe them now.
    void RaceResultsPrinted() { core.race.ResultsPrinted(); }
    const RaceSettings &raceSettings() const { return settings; }
    void SetRaceSettings(const RaceSettings &s);
    // The race values a passing is handled with now.
    RaceControls EffectiveRaceControls() const;
    // Every second while a race runs: closes it once nobody crossed the line
    // for the time the settings give.
    void TIM_chiudiTimer();
    bool AutomaticCloseArmed() const;

    // The day's schedule of sessions.
    ScheduleRunner &schedule() { return *scheduleRunner; }

    // The operator's actions on transponders and laps.
    LapActions &actions() { return lapActions; }
    // The operator's corrections of the laps, each undoable.
    LapCorrections &corrections() { return lapCorrections; }
    // After the settings changed: the decoders are stopped and made again in
    // point order, every lap counter starts over (the next laps are numbered
    // from 1), and the sessions start again. Returns CreateDecoders' texts.
    QStringList ReconfigureDecoders();

    // The settings the operator confirmed, already stored: what the running
    // station can use at once it uses from now on (the minimum lap time, the
    // track length, the printers, the report folder, the voice, the sheets
    // at a session's end, the decoders' settings
    // for ReconfigureDecoders, the master's address); what it opened at
    // start (database, drivers archive, language) stays until the next one.
    void ApplySettings(const StationSettings &stored);
    // The track names its karts (or no longer does): stored, and in force
    // from the next passing on; the pages follow (settingsApplied).
    SettingsWrite SetKartsNamed(bool named);
    // The scanner's port was chosen or given up (0), already stored.
    void SetScannerPort(int comNumber);

    // --- state ---
    bool clientStation() const;
    // False while the database holds a write or a question unanswered.
    bool storeAnswering() const { return answering; }
    // Passings kept in the spool until the database server takes them.
    int passingsKept() const { return db.journal.Waiting(); }
    TDecoder *decoder(int point) const { return decoders[size_t(point - 1)].get(); }
    bool pointPresent(int point) const; // a decoder here, or on the master of a client station
    const DecoderFamily &decoderFamily() const; // this station's, or its master's
    TimingCore &timing() { return core; }
    // The PC time the passings are stamped with (a kart's transponder
    // changes at a moment of this clock).
    QDateTime Now() const { return clock.now(); }
    TDataB &store() { return db; }
    TDataNet &feed() { return net; }
    MasterLink *masterLink() const { return master; }

    void OnPassing(const Passing &passing) override;
    void OnStatus(const Status &status) override;
    QObject *DecoderContext() override { return this; }

signals:
    // Every passing, after the core has handled it.
    void passingHandled(const Passing &passing, const PassingOutcome &outcome);
    void decoderStatus(const Status &status);
    // The race started, ended or changed phase.
    void raceStateChanged();
    // The race is to be printed, with a preview first when asked.
    void printRaceRequested(bool preview);
    // A passing or crossing the store refused; the station goes on.
    void storeProblem(const QString &why);
    // The database server was lost or is back.
    void storeAvailabilityChanged(bool available);
    // The database has held a write or a question for a while without an
    // answer (a server that went silent), or answers again.
    void storeAnsweringChanged(bool answering);
    // Passings the spool keeps for the database server, each time the
    // number changes; 0 once the server has them all.
    void passingsKeptChanged(int waiting);
    // ApplySettings changed what the station works with.
    void settingsApplied();
    // WM_PRINTLAPS: the barcode scanner asks for a transponder's lap sheet.
    void printLapsRequested(int transp);
    // A session ended: these transponders' lap sheets go to the thermal
    // printer, in this order.
    void driverSheetsRequested(const QList<int32_t> &transponders);

private:
    void StartSessions();
    void AfterPassing(const PassingOutcome &outcome);
    void StopDecoders();
    // The race is over (finished, or stopped while it ran).
    void RaceEnded();
    // Asks for the sheets once the session's last laps are in the lap
    // table, which they are read from; leftMs bounds the wait.
    void RequestSheetsWhenWritten(const QList<int32_t> &transponders, int leftMs);
    void RestartUnready(int point);
    // Tells how many passings the spool keeps (the writer replays them).
    void WatchSpool();
    void WatchAnswers();

    TDataB &db;
    TDataNet &net;
    StationClock clock;
    FormStateStore formState;
    RaceSettings settings;
    TimingCore core;
    LapActions lapActions;
    LapCorrections lapCorrections;
    MasterLink *master;
    QTimer *automaticClose;
    ScheduleRunner *scheduleRunner;
    int kept = 0; // passings the spool keeps, as last told
    QTimer *answerWatch;
    bool answering = true; // as last told
    // Opened by Start when comScanner is set.
    BarcodeScanner *scanner = nullptr;
    std::array<std::unique_ptr<TDecoder>, DetectionPoints> decoders;
    // Client station: the master's points and decoder family.
    std::array<bool, DetectionPoints> masterPorts{};
    int masterDecoderType = 0;
    bool started = false;
};
