#pragma once
// Drivers and categories: the lookup list of (driver, transponder) pairs read
// from the station's own tables or the sibling program's archive, the names
// the operator gives a transponder, and the disabled transponders.

#include "store/StoreTable.h"

#include <QSet>

#include <optional>

// One (driver, transponder) pair of the drivers lookup list.
struct DriverRow {
    int32_t idx = 0;
    QString nome;
    QString cognome;
    int32_t cat = 0;
    std::optional<int32_t> transp; // empty for a driver without links
    bool pagato = false;
    QString categoria;
};

// What the lap computation takes from the drivers archive; all empty and
// pagato false when the transponder has no driver.
struct DriverInfo {
    QString nome;
    QString cognome;
    QString categoria;
    bool pagato = false;
};

class DriverStore : public StoreTable {
public:
    // Closes and opens the lookup list again (names added elsewhere appear).
    void ReloadNames();
    bool NamesOpen() const;
    // The list read on another connection (the store's queries thread).
    void SetNames(const QList<DriverRow> &names);
    QList<DriverRow> Q_nomeTransp() const; // the list as last loaded
    DriverInfo LookupDriver(int32_t transp) const;
    // A driver with these names exists, ignoring letter case.
    bool DriverExists(const QString &cognome, const QString &nome) const;
    // Q_modNome when the lookup list holds the transponder, else Q_addNome;
    // then the list is reloaded.
    void SaveDriverName(int32_t transp, const QString &cognome, const QString &nome);
    // "Rossi Mario" -> cognome "Rossi", nome "Mario"; one word is the cognome.
    static std::pair<QString, QString> SplitDriverName(const QString &text);

    // Disabled transponders (blackList): their laps are stored, never fed.
    // While the server cannot be reached, the answer last read.
    bool IsBlacklisted(int32_t transp);
    // The list as last read or changed here, without asking the database:
    // what the timing path goes by.
    bool Listed(int32_t transp) const { return blacklist_.contains(transp); }
    const QSet<int32_t> &Blacklist() const { return blacklist_; }
    void SetBlacklist(const QList<int32_t> &rows);
    void AddToBlacklist(int32_t transp);
    void RemoveFromBlacklist(int32_t transp);
    QList<int32_t> BlacklistRows(); // and Listed() goes by them
    void ClearBlacklist();

private:
    QList<DriverRow> names_;
    QSet<int32_t> blacklist_;
    bool namesOpen_ = false;
};
