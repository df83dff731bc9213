#include "app/ReceiverPanel.h"

#include "decoders/Decoder.h"
#include "decoders/DecoderTypes.h"
#include "dialogs/OperatorPrompts.h"
#include "station/StationRuntime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

Q_LOGGING_CATEGORY(lcPanel, "kestrino.panel")

namespace {

// "?" stands for a decoder that is not online and ready, "-" for a value that was not reported or
// has not come yet.
const QString unknown = QStringLiteral("?");
const QString none = QStringLiteral("-");

// A small satellite: a body between two solar wings.
QPixmap SatellitePicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle of the 16 by 16 picture before the rotation, so the drawing
    // turns about its own centre.
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 110, 200));
    p.drawRect(QRectF(-7.5, -2.5, 4.5, 5));
    p.drawRect(QRectF(3, -2.5, 4.5, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(-2.5, -3, 5, 6));
    return picture;
}

// Writes value only when the trimmed text is a whole number from low to high, both included. With
// 1 to 5, " 3 " gives 3, while "6", "2.5" and an empty text return false and leave value as it
// was.
bool WholeNumberIn(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    value = n;
    return true;
}

} // namespace

ReceiverPanel::ReceiverPanel(int point, StationRuntime &runtime, OperatorPrompts &prompts, QWidget *parent)
    : QFrame(parent), point(point), runtime(runtime), prompts(prompts)
{
    setObjectName(QStringLiteral("PAN_rx%1").arg(point));
    setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(3, 1, 3, 1);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);

    auto *number = new QLabel(QString::number(point), this);
    QFont big = number->font();
    big.setPointSize(16);
    big.setBold(true);
    number->setFont(big);
    number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The point number takes rows 0 to 2 of the first column, which leaves rows 3 and 4 for the
    // satellite picture.
    grid->addWidget(number, 0, 0, 3, 1);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image%1").arg(point));
    Image->setPixmap(SatellitePicture());
    Image->hide();
    grid->addWidget(Image, 3, 0, 2, 1, Qt::AlignLeft | Qt::AlignBottom);

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    // Adds a caption and its value label in grid row r and returns the value label. The object
    // name is name plus the point: LAB_noise at point 2 becomes LAB_noise2. The captions are only
    // marked for translation where row is called; tr translates them here.
    const auto row = [&](int r, const char *caption, const char *name) {
        auto *title = new QLabel(tr(caption), this);
        title->setFont(small);
        auto *value = new QLabel(none, this);
        value->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(point));
        value->setFont(small);
        grid->addWidget(title, r, 1);
        grid->addWidget(value, r, 2);
        return value;
    };
    LAB_noise = row(0, QT_TR_NOOP("Noise:"), "LAB_noise");
    LAB_input = row(1, QT_TR_NOOP("Input:"), "LAB_input");
    LAB_temp = row(2, QT_TR_NOOP("Temp:"), "LAB_temp");
    LAB_transp = row(3, QT_TR_NOOP("Transp:"), "LAB_transp");
    // The port text is the longest value: it takes the whole row.
    LAB_addr = new QLabel(none, this);
    LAB_addr->setObjectName(QStringLiteral("LAB_addr%1").arg(point));
    LAB_addr->setFont(small);
    LAB_addr->setToolTip(tr("Port:"));
    grid->addWidget(LAB_addr, 4, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    // The noise label shows its colour as a background of its own.
    LAB_noise->setAutoFillBackground(false);
}

void ReceiverPanel::ShowDecoderStatus(const Status &status)
{
    TDecoder *decoder = runtime.decoder(point);
    if (!decoder)
        return;
    show();
    setToolTip(decoder->GetDecoderInfo());
    if (decoder->IsOnline() && decoder->IsReady()) {
        LAB_temp->setText(status.temperature >= 0.0f ? QStringLiteral("%1°").arg(double(status.temperature), 0, 'f', 0)
                                                     : none);
        LAB_input->setText(status.inputVolt >= 0.0f
                               ? QStringLiteral("%1 V").arg(double(status.inputVolt), 4, 'f', 1)
                               : none);
        ShowNoise(status.noise);
        Image->setToolTip(tr("Sat: %1").arg(status.satellites));
        Image->setVisible(status.gpsSync);
    } else {
        LAB_temp->setText(unknown);
        LAB_input->setText(unknown);
        ShowNoise(-1);
        LAB_noise->setText(unknown);
        LAB_transp->clear();
        Image->hide();
    }
}

// A negative noise shows "-" without colour. 29 is plain, 30 to 99 orange, and 100 or more red.
void ReceiverPanel::ShowNoise(int noise)
{
    LAB_noise->setText(noise >= 0 ? QString::number(noise) : none);
    const bool coloured = noise >= RaisedNoise;
    // The palette colour is painted only while the fill is on, so switching the fill off is enough
    // to clear an earlier orange or red.
    LAB_noise->setAutoFillBackground(coloured);
    if (coloured) {
        QPalette palette = LAB_noise->palette();
        palette.setColor(QPalette::Window, noise >= HighNoise ? HighNoiseColour : PAN_orange);
        LAB_noise->setPalette(palette);
    }
}

void ReceiverPanel::ShowTransponder(int transponder)
{
    LAB_transp->setText(QString::number(transponder));
}

void ReceiverPanel::ShowPort(const QString &portText)
{
    LAB_addr->setText(portText);
}

void ReceiverPanel::Reset()
{
    setToolTip(QString());
    for (QLabel *label : {LAB_addr, LAB_temp, LAB_input, LAB_transp})
        label->setText(none);
    // Noise is not in the loop above because its background has to be cleared together with its
    // text.
    ShowNoise(-1);
    Image->hide();
}

void ReceiverPanel::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::RightButton && !locked)
        AskReceiverSettings();
}

void ReceiverPanel::AskReceiverSettings()
{
    TDecoder *decoder = runtime.decoder(point);
    if (!decoder || !decoder->family().receiverTuning)
        return;
    // The receiver takes up to a second to tell its values; the window goes
    // on meanwhile and asks the operator once they are here.
    decoder->AskReceiverParams(this, [this](int sensitivity, int level) { EditReceiverSettings(sensitivity, level); });
}

void ReceiverPanel::EditReceiverSettings(int sensitivity, int level)
{
    const std::optional<QString> sensitivityText =
        prompts.askText(this, tr("Settaggio Sensibilità"), tr("Valore (0-1):"), QString::number(sensitivity));
    if (!sensitivityText)
        return;
    const std::optional<QString> levelText =
        prompts.askText(this, tr("Settaggio Livello"), tr("Valore (1-5):"), QString::number(level));
    if (!levelText)
        return;
    // An answer out of its range keeps the receiver's value; the other one is still sent.
    WholeNumberIn(*sensitivityText, 0, 1, sensitivity);
    WholeNumberIn(*levelText, 1, 5, level);
    // The decoders may have been made again while the operator answered.
    TDecoder *decoder = runtime.decoder(point);
    if (!decoder)
        return;
    qCInfo(lcPanel) << "receiver of point" << point << "set to sensitivity" << sensitivity << "level" << level;
    decoder->SetReceiverParams(sensitivity, level);
}
