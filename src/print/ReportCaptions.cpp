#include "print/ReportCaptions.h"

#include <QCoreApplication>

namespace {

// Both pointers refer to string literals, so the table can be constexpr and nothing has to be
// freed. The text is the Italian source string, which also serves as the lookup key for its
// translation.
struct Caption {
    const char *key;
    const char *text;
};

// Keys that are also field names (giro, tempo, pitin ...) are spelt as the
// field, so the template's name check knows one spelling only.
constexpr Caption Table[] = {
    {"stampatoIl", QT_TRANSLATE_NOOP("ReportCaptions", "Stampato il")},
    {"foglioTempi", QT_TRANSLATE_NOOP("ReportCaptions", "Foglio tempi")},
    {"giriMigliori", QT_TRANSLATE_NOOP("ReportCaptions", "Giri migliori")},
    {"concorrentiOggi", QT_TRANSLATE_NOOP("ReportCaptions", "Concorrenti di oggi")},
    {"classificaGara", QT_TRANSLATE_NOOP("ReportCaptions", "Classifica gara")},
    {"risultatiSessione", QT_TRANSLATE_NOOP("ReportCaptions", "Risultati della sessione")},
    {"inizio", QT_TRANSLATE_NOOP("ReportCaptions", "Inizio")},
    {"fine", QT_TRANSLATE_NOOP("ReportCaptions", "Fine")},
    {"pilota", QT_TRANSLATE_NOOP("ReportCaptions", "Pilota")},
    {"transponder", QT_TRANSLATE_NOOP("ReportCaptions", "Transponder")},
    {"transp", QT_TRANSLATE_NOOP("ReportCaptions", "Transp.")},
    {"kart", QT_TRANSLATE_NOOP("ReportCaptions", "Kart")},
    {"cognome", QT_TRANSLATE_NOOP("ReportCaptions", "Cognome")},
    {"nome", QT_TRANSLATE_NOOP("ReportCaptions", "Nome")},
    {"categoria", QT_TRANSLATE_NOOP("ReportCaptions", "Categoria")},
    {"pos", QT_TRANSLATE_NOOP("ReportCaptions", "Pos.")},
    {"giri", QT_TRANSLATE_NOOP("ReportCaptions", "Giri")},
    {"giro", QT_TRANSLATE_NOOP("ReportCaptions", "Giro")},
    {"giroMigliore", QT_TRANSLATE_NOOP("ReportCaptions", "Giro migliore")},
    {"ora", QT_TRANSLATE_NOOP("ReportCaptions", "Ora")},
    {"tempo", QT_TRANSLATE_NOOP("ReportCaptions", "Tempo")},
    {"tempoTotale", QT_TRANSLATE_NOOP("ReportCaptions", "Tempo totale")},
    {"distacco", QT_TRANSLATE_NOOP("ReportCaptions", "Distacco")},
    {"penalita", QT_TRANSLATE_NOOP("ReportCaptions", "Penalita'")},
    {"motivo", QT_TRANSLATE_NOOP("ReportCaptions", "Motivo")},
    {"squalificato", QT_TRANSLATE_NOOP("ReportCaptions", "Squalificato")},
    {"interm1", QT_TRANSLATE_NOOP("ReportCaptions", "Interm. 1")},
    {"interm2", QT_TRANSLATE_NOOP("ReportCaptions", "Interm. 2")},
    {"interm3", QT_TRANSLATE_NOOP("ReportCaptions", "Interm. 3")},
    {"inPista", QT_TRANSLATE_NOOP("ReportCaptions", "In pista dalle")},
    {"sosteBox", QT_TRANSLATE_NOOP("ReportCaptions", "Soste ai box")},
    {"pitout", QT_TRANSLATE_NOOP("ReportCaptions", "Pit out")},
    {"pitin", QT_TRANSLATE_NOOP("ReportCaptions", "Pit in")},
    {"sosta", QT_TRANSLATE_NOOP("ReportCaptions", "Sosta")},
    {"totale", QT_TRANSLATE_NOOP("ReportCaptions", "Totale")},
    {"sec", QT_TRANSLATE_NOOP("ReportCaptions", "Sec.")},
    {"legenda", QT_TRANSLATE_NOOP("ReportCaptions",
                                  "giro migliore · «cut» sotto il tempo minimo · «no» transponder disabilitato")},
};

} // namespace

const QStringList &CaptionKeys()
{
    // Built on the first call and kept, in table order. Caching is possible because keys are never
    // translated; the reference stays valid until the program ends.
    static const QStringList keys = [] {
        QStringList k;
        for (const Caption &c : Table)
            k << QString::fromLatin1(c.key);
        return k;
    }();
    return keys;
}

ReportData Captions()
{
    ReportData d;
    // The context must match the one in the table's QT_TRANSLATE_NOOP marks, or the lookup finds
    // nothing and the Italian source text is printed. toStdString yields UTF-8, which keeps
    // characters such as « and · intact.
    for (const Caption &c : Table)
        d.set(c.key, QCoreApplication::translate("ReportCaptions", c.text).toStdString());
    return d;
}
