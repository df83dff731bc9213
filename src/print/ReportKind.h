#pragma once
// The six sheets the station prints, their template files and the printer
// setting each one goes to.

#include "store/StationSettings.h"

#include <QString>

#include <array>

enum class ReportKind {
    Giri,     // lap sheet, sheet printer
    Termica,  // lap sheet, continuous-form thermal printer
    Migliori, // best lap of every driver of a day
    Gara,     // race results
    Oggi,     // today's drivers
    Sessione, // the results of one session of the day's schedule
};

constexpr std::array<ReportKind, 6> AllReports = {ReportKind::Giri, ReportKind::Termica, ReportKind::Migliori,
                                                  ReportKind::Gara, ReportKind::Oggi, ReportKind::Sessione};

// "Rgiri.html" ...: the name of the report's template in the template folder.
QString TemplateFileName(ReportKind kind);
// The template shipped with the station, used where the folder has none.
QString BuiltinTemplate(ReportKind kind);
// The printer setting (stampante, stampanteT, stampanteGara) of the report.
QString ReportPrinterName(ReportKind kind, const StationSettings &settings);
// The thermal roll is 80 mm wide and as long as the sheet's text.
bool ContinuousForm(ReportKind kind);
