/*
 * Keeps control values and window geometry in one INI file through QSettings, and calls sync()
 * after each write so that a value does not wait in memory.
 */
#include "store/FormState.h"
#include "store/StationSettings.h"

#include <QSettings>

FormStateStore::FormStateStore(const QString &configFolder)
    : settings_(std::make_unique<QSettings>(SettingsFilePath(configFolder), QSettings::IniFormat))
{
}

// Defined here because the unique_ptr needs the complete QSettings type, which the header only
// declares.
FormStateStore::~FormStateStore() = default;

QVariant FormStateStore::Value(const QString &name, const QVariant &defaultValue) const
{
    return settings_->value(QStringLiteral("Imposta/") + name, defaultValue);
}

void FormStateStore::SetValue(const QString &name, const QVariant &value)
{
    settings_->setValue(QStringLiteral("Imposta/") + name, value);
    settings_->sync();
}

QByteArray FormStateStore::Geometry(const QString &key) const
{
    return settings_->value(key + QStringLiteral("/geometry")).toByteArray();
}

void FormStateStore::SetGeometry(const QByteArray &geometry, const QString &key)
{
    settings_->setValue(key + QStringLiteral("/geometry"), geometry);
    settings_->sync();
}
