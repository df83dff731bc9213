/*
 * Installs at most one translator for a run. Each change of language first takes out both, so the
 * texts of two languages never mix.
 */
#include "app/StationLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

StationLanguage::~StationLanguage() { Remove(); }

void StationLanguage::Remove()
{
    QCoreApplication::removeTranslator(&station);
    QCoreApplication::removeTranslator(&qt);
}

bool StationLanguage::Use(int lingua)
{
    Remove();
    if (lingua == Lingua::English) {
        // The locale is set before the load, so a false return still leaves British dates and
        // numbers in force.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        return station.load(QStringLiteral(":/i18n/kestrino_en.qm")) && QCoreApplication::installTranslator(&station);
    }
    // Qt's texts are English at the source: Italian boxes need its Italian.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    return qt.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           QCoreApplication::installTranslator(&qt);
}
