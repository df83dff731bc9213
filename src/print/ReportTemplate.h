#pragma once
// A report template is HTML with Mustache tags. The names a template may ask
// for are the data sets, their fields and the report variables; a name is
// matched without regard to letter case, and a name the station does not
// offer is an error rather than an empty cell, so a typo shows up at the
// first print instead of on a sheet handed to a driver.

#include <kainjow/mustache.hpp>

#include <QString>

using ReportData = kainjow::mustache::data;

struct RenderedReport {
    QString html;
    QString error; // for the operator; empty when the template rendered
    bool ok() const { return error.isEmpty(); }
};

// Every value is HTML-escaped: a driver called "<b>" prints as written.
// Tags that would print unescaped ({{{ }}}, {{& }}), partials and delimiter
// changes are refused.
RenderedReport RenderReport(const QString &templateText, const ReportData &data);

// Text for the data sets as a mustache value; empty text counts as false,
// so a template can leave out a line with nothing to say.
ReportData Text(const QString &text);
