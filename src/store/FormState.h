#pragma once
// Control states kept across runs (check boxes, spin values, a file name)
// and window geometry, in the station's settings file: the controls under
// the section "Imposta", the main window's geometry under "FORM_nomi".
// A value never saved reads as the default the window passes in.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

class FormStateStore {
public:
    explicit FormStateStore(const QString &configFolder);
    ~FormStateStore();

    // name: the control's name, e.g. "CHB_autostart", "EDI_tDurata".
    QVariant Value(const QString &name, const QVariant &defaultValue) const;
    void SetValue(const QString &name, const QVariant &value);

    // saveGeometry()/restoreGeometry() bytes of a window.
    QByteArray Geometry(const QString &key = QStringLiteral("FORM_nomi")) const;
    void SetGeometry(const QByteArray &geometry, const QString &key = QStringLiteral("FORM_nomi"));

private:
    std::unique_ptr<QSettings> settings_;
};
