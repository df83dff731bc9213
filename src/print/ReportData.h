#pragma once
// The data sets and variables the templates print, read from the lap store:
//
//   variables  descrizione, versione, titolo, stampato, intermedi, pit,
//              conPenalita (the race has penalties in force), numeriKart (the
//              track names its karts)
//   nome       one record: transp, kart, nome, categ, tmeglio, meglio, giri
//   giri       ngiro, data, ora, flmeglio, tgiro, interm1, interm2, interm3
//   giriPIT    pitin, pitout, parz, totale, totsec
//   migliori   pos, transp, kart, data, nome, tMeglio, categ
//   gara       pos and the fields of garafree (times as text), distacco,
//              and giriGara: that racer's laps; penalita, squalificato
//              (pos "DSQ")
//   giriGara   transp, nGiro, tempo, data, nome, cognome, categ
//   penalitaGara  the penalties in force: transp, cognome, nome,
//              penalita, motivo, ora
//   nomiOggi   totale, meglio and the fields of the lap table
//   sessione   variables nomeSessione, tipoSessione, inizio, fine, griglia;
//              rows pos, transp, kart, nome, cognome, categ, giri, best,
//              tTotale, distacco
//
// The rows of gara, giriGara and nomiOggi carry kart too: the kart's
// number, or empty for a transponder no kart carried.
//
// Rows of the lists also carry dispari (every other row, for stripes) and
// gara's primo (the winner). Times are lap-time text; "no" for a disabled transponder, "cut" for a lap
// under the minimum lap time.

#include "print/ReportTemplate.h"
#include "store/DataBase.h"

#include <QDate>

#include <optional>

struct ReportVariables {
    QString descrizione; // "Tempi del: 14/12/2026", empty for every date
    QString versione;    // "2.14.0"
    QString titolo;      // the station's name, heading every sheet
    QDateTime stampato;  // when the sheet was made
    bool numeriKart = false; // the track names its karts: sheets show their numbers
};

// "Tempi del: dd/MM/yyyy" for one day, empty for every date.
QString DescriptionLine(std::optional<QDate> date);

struct LapSheetChoice {
    enum class Order { Best, Oldest, Newest }; // "giro migliore", "dal + vecchio", "dal + recente"
    Order order = Order::Oldest;
    bool onlyUnprinted = true; // "solo Non stampati"
};

// One driver's laps and pit passings as a sheet prints them.
struct LapSheet {
    int32_t transp = 0;
    int32_t kart = 0; // not 0: the kart's sheet, on every transponder it carried
    std::optional<QDate> date; // empty: every date
    QList<LapRow> laps;        // in the chosen order
    QList<LapRow> pits;        // oldest first
    QString cognome, nome;     // of the newest row that carries a name
    QString categ;
    std::optional<int32_t> best; // of every lap of the day(s), printed or not
    bool empty() const { return laps.isEmpty() && pits.isEmpty(); }
    // The days the sheet's rows come from, to mark them printed.
    QList<QDate> Days() const;
};

// Raises StoreError.
// kart not 0: the kart's laps (transp is then the one it carried last).
LapSheet CollectLapSheet(TDataB &db, int32_t transp, int32_t kart, std::optional<QDate> date,
                         const LapSheetChoice &choice);
ReportData LapSheetData(TDataB &db, const LapSheet &sheet, const QString &typedName, const ReportVariables &vars);
ReportData BestLapsData(TDataB &db, const QDate &date, const ReportVariables &vars);
// Every driver with a lap on the day; false in *any when there is none.
ReportData TodayData(TDataB &db, const QDate &day, const ReportVariables &vars, bool *any = nullptr);
ReportData RaceData(TDataB &db, const ReportVariables &vars);
// A session of the day's schedule and its stored results; false in *found
// when the schedule has no such session.
ReportData SessionData(TDataB &db, int32_t session, const ReportVariables &vars, bool *found = nullptr);
// "Prove libere", "Qualifica", "Gara" in the station's language.
QString SessionKindText(SessionKind kind);
