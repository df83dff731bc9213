#include "dialogs/KartMap.h"

#include "dialogs/OperatorPrompts.h"
#include "station/StationRuntime.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcDialogs)

namespace {

const QString StampFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QTableWidget *NewGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(titles);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {60, 110, 150};
    for (int c = 0; c < int(titles.size()) - 1 && c < 3; ++c)
        grid->setColumnWidth(c, widths[c]);
    return grid;
}

void SetRow(QTableWidget *grid, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (c < 2)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, c, item);
    }
}

} // namespace

KartMapDialog::KartMapDialog(StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent)
    : QDialog(parent), runtime(runtime), prompts(prompts)
{
    setObjectName(QStringLiteral("FormKart"));
    setWindowTitle(tr("Kart e transponder"));
    auto *column = new QVBoxLayout(this);

    kartsNamed = new QCheckBox(tr("La pista numera i kart (giri, pagine e stampe per kart)"), this);
    kartsNamed->setObjectName(QStringLiteral("CHB_numeriKart"));
    column->addWidget(kartsNamed);

    auto *form = new QFormLayout;
    kartNumber = new QSpinBox(this);
    kartNumber->setObjectName(QStringLiteral("EDI_kart"));
    kartNumber->setRange(1, KartStore::MaxKart);
    form->addRow(tr("Kart"), kartNumber);
    transponder = new QLineEdit(this);
    transponder->setObjectName(QStringLiteral("EDI_transp"));
    transponder->setValidator(new QIntValidator(1, std::numeric_limits<int32_t>::max(), transponder));
    form->addRow(tr("Transponder"), transponder);
    column->addLayout(form);

    auto *buttons = new QHBoxLayout;
    assignButton = new QPushButton(tr("Assegna / cambia"), this);
    assignButton->setObjectName(QStringLiteral("BUT_assegna"));
    assignButton->setToolTip(tr("Il kart porta questo transponder da adesso; i suoi giri restano insieme"));
    releaseButton = new QPushButton(tr("Libera kart"), this);
    releaseButton->setObjectName(QStringLiteral("BUT_libera"));
    releaseButton->setToolTip(tr("Il kart non porta più nessun transponder da adesso"));
    buttons->addWidget(assignButton);
    buttons->addWidget(releaseButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(new QLabel(tr("Adesso"), this));
    mapGrid = NewGrid(this, "XDBGridKart", {tr("Kart"), tr("Transponder"), tr("Dal")});
    column->addWidget(mapGrid, 1);
    column->addWidget(new QLabel(tr("Storico"), this));
    historyGrid = NewGrid(this, "XDBGridStorico", {tr("Kart"), tr("Transponder"), tr("Dal"), tr("Al")});
    column->addWidget(historyGrid, 2);

    auto *close = new QPushButton(tr("Chiudi"), this);
    close->setObjectName(QStringLiteral("BBT_chiudi"));
    column->addWidget(close, 0, Qt::AlignRight);
    resize(520, 560);

    connect(kartsNamed, &QCheckBox::toggled, this, [this](bool on) {
        if (on == this->runtime.store().settings.numeriKart)
            return;
        if (const SettingsWrite written = this->runtime.SetKartsNamed(on); !written.ok())
            this->prompts.error(this, written.problem);
    });
    connect(assignButton, &QPushButton::clicked, this, &KartMapDialog::Assign);
    connect(releaseButton, &QPushButton::clicked, this, &KartMapDialog::Release);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Picking a kart of the map fills the fields, ready for its change.
    connect(mapGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row < 0 || !mapGrid->item(row, 1))
            return;
        kartNumber->setValue(mapGrid->item(row, 0)->text().toInt());
        transponder->setText(mapGrid->item(row, 1)->text());
    });
}

void KartMapDialog::showEvent(QShowEvent *event)
{
    kartsNamed->setChecked(runtime.store().settings.numeriKart);
    Refresh();
    QDialog::showEvent(event);
}

void KartMapDialog::Refresh()
{
    KartStore &karts = runtime.store().karts;
    const QList<KartLink> now = karts.LinksAt(runtime.Now());
    mapGrid->setRowCount(int(now.size()));
    for (int i = 0; i < now.size(); ++i)
        SetRow(mapGrid, i,
               {QString::number(now[i].kart), QString::number(now[i].transp), now[i].from.toString(StampFormat)});
    const QList<KartLink> history = karts.History();
    historyGrid->setRowCount(int(history.size()));
    for (int i = 0; i < history.size(); ++i) {
        const KartLink &l = history[history.size() - 1 - i];
        SetRow(historyGrid, i,
               {QString::number(l.kart), QString::number(l.transp), l.from.toString(StampFormat),
                l.until ? l.until->toString(StampFormat) : QString()});
    }
}

void KartMapDialog::Assign()
{
    bool number = false;
    const int32_t transp = transponder->text().trimmed().toInt(&number);
    if (!number || transp <= 0) {
        prompts.warning(this, tr("Numero di transponder non valido!"));
        return;
    }
    const int kart = kartNumber->value();
    KartStore &karts = runtime.store().karts;
    const QDateTime now = runtime.Now();
    // The transponder is in another kart: it leaves that one.
    if (const int32_t other = karts.KartAt(transp, now); other != 0 && other != kart &&
        !prompts.confirm(this, tr("Il transponder %1 è sul kart %2. Spostarlo sul kart %3?").arg(transp).arg(other).arg(kart)))
        return;
    try {
        karts.Assign(kart, transp, now);
    } catch (const std::exception &e) {
        qCWarning(lcDialogs) << "kart" << kart << "not given transponder" << transp << e.what();
        prompts.error(this, tr("Kart non salvato: %1").arg(QString::fromUtf8(e.what())));
    }
    Refresh();
}

void KartMapDialog::Release()
{
    const int kart = kartNumber->value();
    try {
        runtime.store().karts.Release(kart, runtime.Now());
    } catch (const std::exception &e) {
        qCWarning(lcDialogs) << "kart" << kart << "not released:" << e.what();
        prompts.error(this, tr("Kart non salvato: %1").arg(QString::fromUtf8(e.what())));
    }
    Refresh();
}
