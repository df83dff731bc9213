#include "dialogs/CorrectionsDialog.h"

#include "core/LapTimeText.h"
#include "dialogs/OperatorPrompts.h"
#include "station/LapCorrections.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcDialogs)

namespace {

QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// "n. 12", or "kart 5" where the laps are a kart's.
QString Runner(int32_t runner)
{
    return runner < 0 ? CorrectionsDialog::tr("kart %1").arg(-runner) : CorrectionsDialog::tr("n. %1").arg(runner);
}

} // namespace

CorrectionsDialog::CorrectionsDialog(LapCorrections &corrections, OperatorPrompts &prompts, QWidget *parent)
    : QDialog(parent), corrections(corrections), prompts(prompts)
{
    setObjectName(QStringLiteral("CorrectionsDialog"));
    setWindowTitle(tr("Correzioni dei giri"));
    auto *column = new QVBoxLayout(this);
    list = new QTableWidget(0, 4, this);
    list->setObjectName(QStringLiteral("correctionsList"));
    list->setHorizontalHeaderLabels({tr("Quando"), tr("Stazione"), tr("Correzione"), tr("Annullata")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->setWordWrap(false);
    list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    column->addWidget(list);
    auto *buttons = new QDialogButtonBox(this);
    BUT_annulla = buttons->addButton(tr("Annulla correzione"), QDialogButtonBox::ActionRole);
    BUT_annulla->setObjectName(QStringLiteral("BUT_annulla"));
    buttons->addButton(tr("Chiudi"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BUT_annulla, &QPushButton::clicked, this, &CorrectionsDialog::UndoSelected);
    connect(list, &QTableWidget::itemSelectionChanged, this, &CorrectionsDialog::SelectionChanged);
    // Each correction stored (here or from the grids' menu) shows at once.
    connect(&corrections, &LapCorrections::lapsCorrected, this, &CorrectionsDialog::Reload);
    resize(980, 420);
    Reload();
}

QString CorrectionsDialog::Describe(const LapCorrection &c)
{
    const QString lapTime = FormatLapTime(false, false, c.lapTime.value_or(0));
    switch (c.kind) {
    case LapCorrection::SplitLap:
        return c.splitAt ? tr("Giro %1 del %2 (%3) diviso a %4")
                               .arg(c.lapNo)
                               .arg(Runner(c.transp), lapTime, FormatLapTime(false, false, *c.splitAt))
                         : tr("Giro %1 del %2 (%3) diviso a metà").arg(c.lapNo).arg(Runner(c.transp), lapTime);
    case LapCorrection::MergeLaps:
        return tr("Giri %1 e %2 del %3 uniti (passaggio falso tolto)").arg(c.lapNo).arg(c.lapNo + 1).arg(Runner(c.transp));
    case LapCorrection::MoveCrossing:
        return tr("Passaggio del giro %1 del %2 (%3) dato al %4")
            .arg(c.lapNo)
            .arg(Runner(c.transp), lapTime, Runner(c.toTransp));
    }
    return {};
}

void CorrectionsDialog::Reload()
{
    QList<LapCorrection> shown;
    try {
        shown = corrections.List();
    } catch (const std::exception &e) {
        qCWarning(lcDialogs) << "corrections not read:" << e.what();
        prompts.error(this, tr("Errore nella lettura delle correzioni!") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
    list->setRowCount(int(shown.size()));
    keys.clear();
    inForce.clear();
    for (int row = 0; row < shown.size(); ++row) {
        const LapCorrection &c = shown[row];
        keys.append(c.key);
        inForce.append(c.InForce());
        const QString undone = c.InForce() ? QString() : Stamp(c.undone) + QStringLiteral("  ") + c.undoneBy;
        const QStringList cells{Stamp(c.made), c.station, Describe(c), undone};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            if (!c.InForce())
                item->setForeground(Qt::gray);
            list->setItem(row, col, item);
        }
    }
    for (const int col : {0, 1, 3})
        list->resizeColumnToContents(col);
    SelectionChanged();
}

void CorrectionsDialog::SelectionChanged()
{
    const int row = list->currentRow();
    BUT_annulla->setEnabled(row >= 0 && row < inForce.size() && inForce[row] && !list->selectedItems().isEmpty());
}

void CorrectionsDialog::UndoSelected()
{
    const int row = list->currentRow();
    if (row < 0 || row >= keys.size() || !inForce[row])
        return;
    if (!prompts.confirmOk(this, tr("Annullare la correzione?") + QLatin1Char('\n') + list->item(row, 2)->text()))
        return;
    try {
        corrections.Undo(keys[row]);
    } catch (const std::exception &e) {
        prompts.error(this, tr("Errore nell'annullamento della correzione!") + QLatin1Char('\n') +
                                QString::fromUtf8(e.what()));
    }
}
