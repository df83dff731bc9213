#include "app/ReceiverPanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const char *const pointNames[] = {"", "Traguardo", "Interm. 1", "Interm. 2", "Pit In", "Pit Out"};
}

ReceiverPanel::ReceiverPanel(int point, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PAN_rx%1").arg(point));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(0);
    LAB_point = new QLabel(tr(pointNames[point]), this);
    QFont bold = LAB_point->font();
    bold.setBold(true);
    LAB_point->setFont(bold);
    LAB_addr = new QLabel(this);
    LAB_addr->setObjectName(QStringLiteral("LAB_addr%1").arg(point));
    LAB_status = new QLabel(QStringLiteral("-"), this);
    LAB_status->setWordWrap(true); // noise, temperature and volts share a 100-pixel panel
    LAB_transp = new QLabel(this);
    for (QLabel *l : {LAB_point, LAB_addr, LAB_status, LAB_transp})
        layout->addWidget(l);
}

void ReceiverPanel::ShowStatus(const DecoderEvent &status)
{
    QStringList parts;
    if (status.noise >= 0)
        parts << tr("N:%1").arg(status.noise);
    if (status.temperature > -1.0f)
        parts << QStringLiteral("%1°").arg(double(status.temperature), 0, 'f', 0);
    if (status.inputVolt > -1.0f)
        parts << QStringLiteral("%1V").arg(double(status.inputVolt), 0, 'f', 1);
    LAB_status->setText(status.online ? (parts.isEmpty() ? tr("Attivo") : parts.join(QLatin1Char(' ')))
                                      : tr("Silenzio"));
    LAB_status->setStyleSheet(status.online ? QString() : QStringLiteral("color: rgb(253,82,57)"));
}

void ReceiverPanel::ShowTransponder(int transponder)
{
    LAB_transp->setText(QStringLiteral("T: %1").arg(transponder));
}
