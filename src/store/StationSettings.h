#pragma once
// The station settings: one flat group of text values per user, each read
// once at start into StationSettings and held by TDataB for the whole run.
// Every value is stored as text; integers as decimal text, booleans as "0"
// and "1" and read back as an integer (any non-zero number is true), so a
// hand-edited file keeps working.

#include "store/SecretStore.h"

#include <QString>

#include <array>
#include <memory>

class QSettings;

struct StationSettings {
    std::array<QString, 5> porta{"0", "0", "0", "0", "0"}; // porta1..porta5
    std::array<QString, 5> dname{"SF", "I1", "I2", "PI", "PO"}; // dname1..dname5
    int tipoTransp = 3;
    int tMinimo = 0; // seconds, already clamped to 0..59
    // The longest lap that still counts as a timed lap, seconds 0..3600;
    // 0: none. A longer one (a kart that stopped in the pits) is marked and
    // left out of the race's best laps.
    int tMassimo = 0;
    int lunghezza = 0;
    QString pathDB;
    bool ArchRemoto = false;
    QString addrServer = "127.0.0.1";
    int istanza = 0;
    bool client = false;
    QString addrMaster;
    // "address[:port]" the lap feed listens on; empty: every interface, 6648.
    // Lets a second station or a test run its feed on loopback.
    QString addrFeed;
    // "address[:port]" the web pages are served on (port 8648 when none is
    // given); empty: no web server. webViewers: live viewers at most.
    QString addrWeb;
    int webViewers = 500;
    bool manpit = false;
    // The track names its karts: laps are a kart's, across the transponders
    // it carried, and pages, sheets and web pages show its number.
    bool numeriKart = false;
    QString pathStampe;
    QString stampante;
    QString stampanteT;
    QString stampanteGara;
    int lingua = 1; // 1 Italiano, 2 English
    int comScanner = 0;
    int pubblic = 0;
    // The voice announcer speaks (off until the operator turns it on), and
    // the karts it leaves out: kart numbers where the track names karts,
    // transponders elsewhere, as "12, 15".
    bool voce = false;
    QString voceEsclusi;
    // At the end of a session every driver's lap sheet goes to the thermal
    // printer.
    bool stampaFine = false;
    // The X2 server account handed to every decoder manager, and the
    // password of the database server user; the passwords live in the
    // secret store, never in the settings file.
    QString x2User = "vortak";
    QString x2Password = "vortak";
    QString dbPassword = "v";
};

// The outcome of writing settings or passwords: when it failed, `problem`
// says, for the user, what was not kept.
struct SettingsWrite {
    QString problem; // empty: everything was written
    bool ok() const { return problem.isEmpty(); }
};

// The settings file of one station: <configFolder>/Dralvine/VortakFree.ini,
// the place QSettings itself picks for organisation "Dralvine", application
// "VortakFree" on Linux. The folder is passed in so several stations (and
// tests) can live side by side.
class SettingsStore {
public:
    // useKeychain: see SecretStore.
    explicit SettingsStore(const QString &configFolder, bool useKeychain = true);
    ~SettingsStore();

    // Everything at once, defaults where a value is missing or unreadable.
    StationSettings Load() const;

    QString ReadText(const QString &name, const QString &defaultValue) const;
    int ReadInt(const QString &name, int defaultValue) const;
    bool ReadBool(const QString &name, bool defaultValue) const;
    SettingsWrite WriteText(const QString &name, const QString &value);
    SettingsWrite WriteInt(const QString &name, int value);
    SettingsWrite WriteBool(const QString &name, bool value);

    // The settings dialog's save: every value of the struct, the passwords
    // to the secret store.
    SettingsWrite Save(const StationSettings &s);

    // The user gave up a database server that does not answer: the next
    // start uses the local database.
    SettingsWrite GiveUpServer() { return WriteBool("ArchRemoto", false); }

    QString FilePath() const;
    QString ConfigFolder() const { return configFolder_; }

private:
    // Writes what setValue left pending; the problem when the file refused.
    SettingsWrite Sync();

    QString configFolder_;
    std::unique_ptr<QSettings> settings_;
    SecretStore secrets_;
};

// <configFolder>/Dralvine/VortakFree.ini: settings and form states share it.
QString SettingsFilePath(const QString &configFolder);

// Used clamp of the minimum lap time: values of 60 or more are 59, negative 0.
int ClampMinimumLap(int seconds);
// tMassimo: 0..3600 seconds (0: none).
int ClampMaximumLap(int seconds);
