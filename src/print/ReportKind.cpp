#include "print/ReportKind.h"

#include "print/PrintLog.h"

#include <QFile>

QString TemplateFileName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Giri:
        return QStringLiteral("Rgiri.html");
    case ReportKind::Termica:
        return QStringLiteral("Rgiricont.html");
    case ReportKind::Migliori:
        return QStringLiteral("Rmigliori.html");
    case ReportKind::Gara:
        return QStringLiteral("Rgara.html");
    case ReportKind::Oggi:
        return QStringLiteral("Roggi.html");
    case ReportKind::Sessione:
        return QStringLiteral("Rsessione.html");
    }
    return {};
}

QString BuiltinTemplate(ReportKind kind)
{
    QFile file(QStringLiteral(":/templates/") + TemplateFileName(kind));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPrint) << "built-in template missing:" << file.fileName();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString ReportPrinterName(ReportKind kind, const StationSettings &settings)
{
    switch (kind) {
    case ReportKind::Termica:
        return settings.stampanteT;
    case ReportKind::Gara:
    case ReportKind::Sessione:
        return settings.stampanteGara;
    default:
        return settings.stampante;
    }
}

bool ContinuousForm(ReportKind kind) { return kind == ReportKind::Termica; }
