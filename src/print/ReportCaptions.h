#pragma once
// The fixed words of the built-in sheets (column heads, titles, the legend),
// offered to every template as {{testo.<key>}} in the language of the
// station, so one template prints in either language.

#include "print/ReportTemplate.h"

#include <QStringList>

// The keys a template may name after "testo.".
const QStringList &CaptionKeys();

// Every caption, translated now.
ReportData Captions();
