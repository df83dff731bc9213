#include "print/ReportTemplate.h"
#include "print/ReportCaptions.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The texts of this file, under one translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(ReportTemplate)
};

// What the data sets and variables offer (see ReportData.h). Some names
// exist in two spellings (tmeglio of "nome", tMeglio of "migliori"); the
// rows carry both, so any letter case finds them.
constexpr const char *KnownNames[] = {
    // variables
    "descrizione", "versione", "titolo", "stampato", "intermedi", "pit", "testo", "conPenalita", "numeriKart",
    // data sets
    "nome", "giri", "migliori", "giriPIT", "gara", "giriGara", "nomiOggi", "penalitaGara", "sessione",
    // variables of a session's results
    "nomeSessione", "tipoSessione", "inizio", "fine", "griglia",
    // fields
    "transp", "tmeglio", "tMeglio", "meglio", "ngiro", "nGiro", "data", "ora", "flmeglio", "tgiro", "interm1",
    "interm2", "interm3", "pos", "categ", "pitin", "pitout", "parz", "totale", "totsec", "idx", "tempo", "tTotale",
    "best", "tTransp", "battlow", "hits", "strength", "trVolt", "trTemp", "cognome", "pagato", "distacco",
    "penalita", "squalificato", "motivo", "kart",
    // row flags for the layout: every other row, the race winner
    "dispari", "primo"};

// The names above and the keys of the captions (testo.giro ...).
const QStringList &AllNames()
{
    static const QStringList names = [] {
        QStringList all = CaptionKeys();
        for (const char *n : KnownNames)
            all << QString::fromLatin1(n);
        return all;
    }();
    return names;
}

const QSet<QString> &ExactNames()
{
    static const QSet<QString> names(AllNames().cbegin(), AllNames().cend());
    return names;
}

const QHash<QString, QString> &NamesByLowerCase()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const QString &n : AllNames())
            h.insert(n.toLower(), n);
        return h;
    }();
    return names;
}

int LineOf(const QString &text, qsizetype at) { return int(text.left(at).count(QLatin1Char('\n'))) + 1; }

// The template with every tag's name in the spelling the data carries, or
// the first problem found.
RenderedReport CanonicalTemplate(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral(R"(\{\{(\{?)\s*([#^/&!>=]?)\s*([^}]*?)\s*\}\}(\}?))"));
    QString out;
    qsizetype last = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(2);
        const QString where = Text::tr("riga %1").arg(LineOf(text, m.capturedStart()));
        if (kind == QLatin1String("!"))
            continue;
        if (!m.captured(1).isEmpty() || kind == QLatin1String("&"))
            return {{}, Text::tr("Il modello stampa un campo senza protezione HTML (%1): usare {{%2}}")
                            .arg(where, m.captured(3))};
        if (kind == QLatin1String(">") || kind == QLatin1String("="))
            return {{}, Text::tr("Tag non ammesso nel modello (%1): %2").arg(where, m.captured(0))};
        const QString name = m.captured(3);
        QStringList parts = name.split(QLatin1Char('.'));
        if (name != QLatin1String(".")) {
            for (QString &part : parts) {
                const auto known = NamesByLowerCase().constFind(part.toLower());
                if (known == NamesByLowerCase().cend())
                    return {{}, Text::tr("Campo sconosciuto nel modello (%1): %2").arg(where, name)};
                // The exact spelling when the data has it, else the one known.
                if (!ExactNames().contains(part))
                    part = *known;
            }
        }
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QStringLiteral("{{") + kind + parts.join(QLatin1Char('.')) + QStringLiteral("}}");
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return {out, {}};
}

} // namespace

ReportData Text(const QString &text)
{
    // Empty text is false, so {{#x}}...{{/x}} shows only what is there.
    return text.isEmpty() ? ReportData(false) : ReportData(text.toStdString());
}

RenderedReport RenderReport(const QString &templateText, const ReportData &data)
{
    RenderedReport canonical = CanonicalTemplate(templateText);
    if (!canonical.ok())
        return canonical;
    kainjow::mustache::mustache tmpl(canonical.html.toStdString());
    if (!tmpl.is_valid())
        return {{}, Text::tr("Errore nel modello: %1").arg(QString::fromStdString(tmpl.error_message()))};
    const std::string html = tmpl.render(data);
    if (!tmpl.is_valid())
        return {{}, Text::tr("Errore nel modello: %1").arg(QString::fromStdString(tmpl.error_message()))};
    return {QString::fromStdString(html), {}};
}
