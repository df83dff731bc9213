#include "dialogs/DiscoveryTree.h"

#include "dialogs/DiscoveryText.h"

#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextDocument>

Q_LOGGING_CATEGORY(lcDiscovery, "kestrino.discovery")

using namespace discovery;

namespace {

// One above LineRole, which is Qt::UserRole itself, so that the index and the rich text do not
// overwrite each other.
constexpr int DecoderIndexRole = Qt::UserRole + 1;
const QString reachableBody = QStringLiteral("<BODY bgcolor=\"clLime\" bgcolorto=\"clGreen\" dir=\"v\">");
// Has to fit the form of reachableBody; the two captures are the top and bottom colour names. It
// still matches after TakeNetworkAnswer has swapped the names.
const QRegularExpression bodyTag(QStringLiteral("^<BODY bgcolor=\"(\\w+)\" bgcolorto=\"(\\w+)\" dir=\"v\">"));

// A name not listed here gives an invalid QColor.
QColor NamedColour(const QString &name)
{
    if (name == QLatin1String("clLime"))
        return QColor(0, 255, 0);
    if (name == QLatin1String("clGreen"))
        return QColor(0, 128, 0);
    if (name == QLatin1String("clYellow"))
        return QColor(255, 255, 0);
    if (name == QLatin1String("clRed"))
        return QColor(255, 0, 0);
    return {};
}

// Bold and aligned text, over the line's gradient when it has one.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole line without the base class, so the background and the selection are handled
    // here too. A line with a gradient keeps it when selected and shows no highlight.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QString line = index.data(DiscoveryTree::LineRole).toString();
        painter->save();
        if (const QRegularExpressionMatch body = bodyTag.match(line); body.hasMatch()) {
            QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
            gradient.setColorAt(0, NamedColour(body.captured(1)));
            gradient.setColorAt(1, NamedColour(body.captured(2)));
            painter->fillRect(option.rect, gradient);
            // The tag has to go before Html runs, which would escape it and show it as text.
            line.remove(0, body.capturedLength());
        } else if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, option.palette.highlight());
        }
        QTextDocument doc;
        // Qt's default document margin would shift the text and add to the height used for
        // centring below.
        doc.setDocumentMargin(0);
        doc.setDefaultFont(option.font);
        QTextOption text = doc.defaultTextOption();
        // Two tab stops hold the longest caption of each kind: the values
        // of every child line start in one column.
        const QFontMetrics &m = option.fontMetrics;
        // With "Serial: " 40 pixels wide and "Active Subnet: " 90, the stops lie max(40, 45) + 4 =
        // 49 pixels apart. Two tabs after the short caption and one tab after the long one both
        // end at 98.
        text.setTabStopDistance(std::max(m.horizontalAdvance(QStringLiteral("Serial: ")),
                                         m.horizontalAdvance(QStringLiteral("Active Subnet: ")) / 2) + 4);
        doc.setDefaultTextOption(text);
        doc.setHtml(Html(line));
        // Half of the spare height centres the text: a 14-pixel document in a 20-pixel row moves
        // down by 3.
        painter->translate(option.rect.left() + 2,
                           option.rect.top() + (option.rect.height() - doc.size().height()) / 2);
        doc.drawContents(painter, QRectF(0, 0, option.rect.width(), option.rect.height()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The text is measured in the item's ordinary font, which leaves out the bold face and the
        // tab stops set in paint; the 80 extra pixels make room for them.
        size.setWidth(option.fontMetrics.horizontalAdvance(DiscoveryTree::PlainLine(
                          index.data(DiscoveryTree::LineRole).toString())) + 80);
        return size;
    }

private:
    static QString Html(const QString &line)
    {
        // Everything is escaped first and only the bold tags are turned back, so other markup in
        // an answer shows as plain characters: "<B>a<b</B>" becomes "<b>a&lt;b</b>". The "pre"
        // span keeps the tabs, which HTML would otherwise fold into one blank.
        QString html = line.toHtmlEscaped();
        html.replace(QLatin1String("&lt;B&gt;"), QLatin1String("<b>"));
        html.replace(QLatin1String("&lt;/B&gt;"), QLatin1String("</b>"));
        return QStringLiteral("<span style=\"white-space: pre\">%1</span>").arg(html);
    }
};

// Returns at least four numbers, so callers may index 0 to 3 without a check. Missing parts and
// parts that are no number count as 0: "10.7" gives 10, 7, 0, 0.
QList<int> Octets(const QString &dotted)
{
    QList<int> out;
    for (const QString &part : dotted.split(QLatin1Char('.')))
        out.append(part.trimmed().toInt());
    while (out.size() < 4)
        out.append(0);
    return out;
}

} // namespace

QList<NetworkAdapter> LocalAdapters()
{
    QList<NetworkAdapter> adapters;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        // One interface can hold several addresses, and each IPv4 one becomes an entry of its own.
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.ip().toIPv4Address() == 0)
                continue;
            adapters.append({entry.ip().toString(), entry.netmask().toString()});
        }
    }
    return adapters;
}

DiscoveryTree::DiscoveryTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TRV_trova"));
    setHeaderHidden(true);
    setColumnCount(1);
    // A view does not take ownership of its delegate; the parent given here deletes it.
    setItemDelegate(new LineDelegate(this));
    // The column follows the widths from the delegate's sizeHint.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

QString DiscoveryTree::PlainLine(const QString &line)
{
    QString plain = line;
    plain.remove(bodyTag);
    plain.remove(QLatin1String("<B>"));
    plain.remove(QLatin1String("</B>"));
    return plain;
}

// The inherited clear() drops only the items. Without emptying `decoders` too, records of an
// earlier search would stay behind with no item pointing to them.
void DiscoveryTree::Clear()
{
    clear();
    decoders.clear();
}

// The pointer leads into `decoders`, so it holds only until the next AddDiscoveryList or Clear.
// Child lines and roots without a MAC carry no index and give null.
const TDatiTrova *DiscoveryTree::Decoder(const QTreeWidgetItem *item) const
{
    const QVariant kept = item ? item->data(0, DecoderIndexRole) : QVariant();
    if (!kept.isValid())
        return nullptr;
    const int index = kept.toInt();
    return index >= 0 && index < decoders.size() ? &decoders[index] : nullptr;
}

// Compares the MAC text exactly. Roots without a MAC are passed over, because Decoder gives null
// for them.
QTreeWidgetItem *DiscoveryTree::RootFor(const QString &mac) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (const TDatiTrova *d = Decoder(topLevelItem(i)); d && d->key == mac)
            return topLevelItem(i);
    return nullptr;
}

// Sets both forms of a line together so that they stay in step. Code that changes a line later
// must start from LineRole, as the plain text has lost its tags.
void DiscoveryTree::SetLine(QTreeWidgetItem *item, const QString &line)
{
    item->setData(0, LineRole, line);
    item->setText(0, PlainLine(line)); // what the accessibility and the tests read
}

void DiscoveryTree::AddLine(QTreeWidgetItem *parent, const QString &line)
{
    SetLine(new QTreeWidgetItem(parent), line);
}

void DiscoveryTree::AddDiscoveryList(const DiscoveryList &list, const QList<NetworkAdapter> &adapters)
{
    setUpdatesEnabled(false);
    try {
        for (const QString &answer : list) {
            const QString mac = MacOf(answer);
            if (mac.isEmpty()) {
                // A MyWer decoder answers with a text of its own and no MAC
                // to merge by: one line per answer, as it came.
                SetLine(new QTreeWidgetItem(this), QStringLiteral("<B>%1</B>").arg(answer.trimmed()));
                continue;
            }
            QTreeWidgetItem *root = RootFor(mac);
            if (!root) {
                root = new QTreeWidgetItem(this);
                root->setData(0, DecoderIndexRole, int(decoders.size()));
                decoders.append({mac});
            }
            TDatiTrova &d = decoders[root->data(0, DecoderIndexRole).toInt()];
            TakeAnswer(d, answer, adapters);
            ShowDecoder(root, d);
        }
    } catch (const std::exception &e) {
        qCWarning(lcDiscovery) << "search answers only partly shown:" << e.what();
    }
    setUpdatesEnabled(true);
    expandAll();
}

void DiscoveryTree::TakeAnswer(TDatiTrova &d, const QString &answer, const QList<NetworkAdapter> &adapters)
{
    if (answer.contains(QLatin1String("Subnet:")))
        TakeNetworkAnswer(d, answer, adapters);
    const QString text = RestOf(answer);
    // An item an answer does not hold keeps what an earlier answer told.
    const auto take = [&text](QString &field, const char *key, bool quoted) {
        const QString raw = ValueOf(text, QLatin1String(key));
        if (!raw.isEmpty())
            field = quoted ? Dequoted(raw) : raw;
    };
    // Description and name as sent, quotes kept: they are the decoder's own texts.
    take(d.desc, "Desc:", false);
    take(d.ver, "Ver:", true);
    take(d.rel, "Rel:", true);
    take(d.name, "Name:", false);
    take(d.index, "Index:", true);
    take(d.obtained, "Obtained:", true);
}

void DiscoveryTree::ShowDecoder(QTreeWidgetItem *root, const TDatiTrova &d)
{
    QString body = reachableBody;
    if (d.unreachable)
        body.replace(QLatin1String("clLime"), QLatin1String("clYellow")).replace(QLatin1String("clGreen"), QLatin1String("clRed"));
    SetLine(root, body + QLatin1String("<B>") + d.desc + QLatin1String("</B> - IP:") + d.address);
    qDeleteAll(root->takeChildren());
    // Serial and versions always; the rest once the decoder has told it.
    AddLine(root, QStringLiteral("Serial: \t\t<B>%1</B>").arg(Dequoted(d.key)));
    AddLine(root, QLatin1String("Ver.: \t\t") + d.ver);
    AddLine(root, QLatin1String("Rel.: \t\t") + d.rel);
    const struct {
        const char *prefix;
        const QString &value;
        bool bold;
    } told[] = {{"Name: \t\t", d.name, true},
                {"Index: \t\t", d.index, false},
                {"Active IP: \t", d.address, true},
                {"Active Subnet: \t", d.subnet, true},
                {"Obtained: \t", d.obtained, false}};
    for (const auto &line : told)
        if (!line.value.isEmpty())
            AddLine(root, QLatin1String(line.prefix) + (line.bold ? QStringLiteral("<B>%1</B>").arg(line.value) : line.value));
}

void DiscoveryTree::TakeNetworkAnswer(TDatiTrova &d, const QString &text, const QList<NetworkAdapter> &adapters)
{
    d.subnet = ValueOf(text, QStringLiteral("Subnet:"));
    d.address = ValueOf(text, QStringLiteral("IP:"));
    d.dynamic = !ValueOf(text, QStringLiteral("Obtained:")).toLower().contains(QLatin1String("static"));
    const QList<int> address = Octets(d.address);
    const QList<int> mask = Octets(d.subnet);
    d.unreachable = true;
    for (const NetworkAdapter &adapter : adapters) {
        // Only an adapter with the very same mask counts as the decoder's network.
        if (adapter.mask != d.subnet)
            continue;
        const QList<int> own = Octets(adapter.address);
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && (address[i] & mask[i]) == (own[i] & mask[i]);
        if (same) {
            d.unreachable = false;
            break;
        }
    }
}
