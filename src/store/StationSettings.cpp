#include "store/StationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <algorithm>

namespace {

// Numbered names count from 1 while the arrays count from 0: Key("porta", 1) gives "porta1", held
// in porta[0].
QString Key(const char *stem, int k)
{
    return QString::fromLatin1(stem) + QString::number(k);
}

} // namespace

QString SettingsFilePath(const QString &configFolder)
{
    return QDir(configFolder).filePath(QStringLiteral("Dralvine/VortakFree.ini"));
}

int ClampMinimumLap(int seconds)
{
    return std::clamp(seconds, 0, 59);
}

int ClampMaximumLap(int seconds)
{
    return std::clamp(seconds, 0, 3600);
}

SettingsStore::SettingsStore(const QString &configFolder, bool useKeychain)
    : configFolder_(configFolder),
      settings_(std::make_unique<QSettings>(SettingsFilePath(configFolder), QSettings::IniFormat)),
      secrets_(configFolder, useKeychain)
{
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::FilePath() const
{
    return settings_->fileName();
}

// The default stands in for a missing key only; a key present with an empty value returns empty
// text.
QString SettingsStore::ReadText(const QString &name, const QString &defaultValue) const
{
    const QVariant v = settings_->value(name);
    if (!v.isValid())
        return defaultValue;
    // A hand-edited ini line with a bare comma reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

int SettingsStore::ReadInt(const QString &name, int defaultValue) const
{
    bool ok = false;
    // The empty fallback makes toInt fail, so a missing key and unreadable text both end in
    // defaultValue: " 12 " gives 12, "12x" gives the default.
    const int v = ReadText(name, QString()).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

bool SettingsStore::ReadBool(const QString &name, bool defaultValue) const
{
    // The default travels as 1 or 0, so a word such as "true" is not a number and yields the
    // default.
    return ReadInt(name, defaultValue ? 1 : 0) != 0;
}

SettingsWrite SettingsStore::Sync()
{
    // setValue only changes memory; sync forces the write now, so that status can report a file
    // that refused it.
    settings_->sync();
    if (settings_->status() == QSettings::NoError)
        return {};
    return {QCoreApplication::translate("SettingsStore", "Impostazioni non salvate: impossibile scrivere %1")
                .arg(settings_->fileName())};
}

SettingsWrite SettingsStore::WriteText(const QString &name, const QString &value)
{
    settings_->setValue(name, value);
    return Sync();
}

SettingsWrite SettingsStore::WriteInt(const QString &name, int value)
{
    return WriteText(name, QString::number(value));
}

SettingsWrite SettingsStore::WriteBool(const QString &name, bool value)
{
    return WriteText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

StationSettings SettingsStore::Load() const
{
    StationSettings s;
    for (int k = 1; k <= 5; ++k) {
        s.porta[k - 1] = ReadText(Key("porta", k), s.porta[k - 1]);
        s.dname[k - 1] = ReadText(Key("dname", k), s.dname[k - 1]);
    }
    s.tipoTransp = ReadInt("tipoTransp", s.tipoTransp);
    s.tMinimo = ClampMinimumLap(ReadInt("tMinimo", s.tMinimo));
    s.tMassimo = ClampMaximumLap(ReadInt("tMassimo", s.tMassimo));
    s.lunghezza = ReadInt("lunghezza", s.lunghezza);
    s.pathDB = ReadText("pathDB", s.pathDB);
    s.ArchRemoto = ReadBool("ArchRemoto", s.ArchRemoto);
    s.addrServer = ReadText("addrServer", s.addrServer);
    s.istanza = ReadInt("istanza", s.istanza);
    s.client = ReadBool("client", s.client);
    s.addrMaster = ReadText("addrMaster", s.addrMaster);
    s.addrFeed = ReadText("addrFeed", s.addrFeed);
    s.addrWeb = ReadText("addrWeb", s.addrWeb);
    s.webViewers = ReadInt("webViewers", s.webViewers);
    s.manpit = ReadBool("manpit", s.manpit);
    s.numeriKart = ReadBool("numeriKart", s.numeriKart);
    s.pathStampe = ReadText("pathStampe", s.pathStampe);
    s.stampante = ReadText("stampante", s.stampante);
    s.stampanteT = ReadText("stampanteT", s.stampanteT);
    s.stampanteGara = ReadText("stampanteGara", s.stampanteGara);
    const int lingua = ReadInt("lingua", s.lingua);
    if (lingua >= 1 && lingua <= 2)
        s.lingua = lingua;
    s.comScanner = ReadInt("comScanner", s.comScanner);
    s.pubblic = ReadInt("pubblic", s.pubblic);
    s.voce = ReadBool("voce", s.voce);
    s.voceEsclusi = ReadText("voceEsclusi", s.voceEsclusi);
    s.stampaFine = ReadBool("stampaFine", s.stampaFine);
    s.x2User = ReadText("x2User", s.x2User);
    s.x2Password = secrets_.Read("x2Password").value_or(s.x2Password);
    s.dbPassword = secrets_.Read("dbPassword").value_or(s.dbPassword);
    return s;
}

SettingsWrite SettingsStore::Save(const StationSettings &s)
{
    for (int k = 1; k <= 5; ++k) {
        settings_->setValue(Key("porta", k), s.porta[k - 1]);
        settings_->setValue(Key("dname", k), s.dname[k - 1]);
    }
    const auto number = [](int v) { return QString::number(v); };
    const auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    settings_->setValue("tipoTransp", number(s.tipoTransp));
    settings_->setValue("tMinimo", number(ClampMinimumLap(s.tMinimo)));
    settings_->setValue("tMassimo", number(ClampMaximumLap(s.tMassimo)));
    settings_->setValue("lunghezza", number(s.lunghezza));
    settings_->setValue("pathDB", s.pathDB);
    settings_->setValue("ArchRemoto", flag(s.ArchRemoto));
    settings_->setValue("addrServer", s.addrServer);
    settings_->setValue("istanza", number(s.istanza));
    settings_->setValue("addrMaster", s.addrMaster);
    settings_->setValue("numeriKart", flag(s.numeriKart));
    settings_->setValue("pathStampe", s.pathStampe);
    settings_->setValue("stampante", s.stampante);
    settings_->setValue("stampanteT", s.stampanteT);
    settings_->setValue("stampanteGara", s.stampanteGara);
    settings_->setValue("lingua", number(s.lingua));
    settings_->setValue("comScanner", number(s.comScanner));
    settings_->setValue("voce", flag(s.voce));
    settings_->setValue("voceEsclusi", s.voceEsclusi);
    settings_->setValue("stampaFine", flag(s.stampaFine));
    settings_->setValue("x2User", s.x2User);
    QStringList problems;
    if (const SettingsWrite written = Sync(); !written.ok())
        problems << written.problem;
    for (const auto &[name, value] : {std::pair{"x2Password", s.x2Password}, std::pair{"dbPassword", s.dbPassword}}) {
        if (!secrets_.Write(name, value))
            problems << QCoreApplication::translate("SettingsStore", "Password %1 non salvata in %2")
                            .arg(QLatin1String(name), secrets_.FilePath());
    }
    return {problems.join(QLatin1Char('\n'))};
}
