#pragma once
// TRV_trova: the decoders the network search found, one root line per
// decoder (merged by MAC over every answer of a search) with child lines for
// its serial, versions, name, index and network settings. A decoder answers
// in three forms, in any order and any number of times: what each answer
// tells is kept with the decoder and its lines are drawn again from that,
// so a repeated answer changes nothing and none is lost. A decoder whose
// address no network adapter of this PC reaches is coloured yellow to red
// instead of lime to green. The lines are kept as the small rich text the
// tree shows: a BODY tag for the colours, <B> for bold, TABs to align.

#include "decoders/DecoderEvent.h"

#include <QList>
#include <QTreeWidget>

// An IPv4 address of this PC with its mask, both dotted.
struct NetworkAdapter {
    QString address;
    QString mask;
};

// The adapters of this PC with an IPv4 address other than 0.0.0.0.
QList<NetworkAdapter> LocalAdapters();

// The data kept with each root line: what the decoder's answers told.
struct TDatiTrova {
    QString key; // the MAC text
    QString address;
    QString subnet;
    bool dynamic = false;
    bool unreachable = false;
    // The other items as they came; empty until an answer tells them.
    QString desc, ver, rel, name, index, obtained;
};

class DiscoveryTree : public QTreeWidget {
    Q_OBJECT
public:
    // The line's rich text, on every item.
    static constexpr int LineRole = Qt::UserRole;

    explicit DiscoveryTree(QWidget *parent = nullptr);

    // Merges one search's answers into the tree.
    void AddDiscoveryList(const DiscoveryList &list, const QList<NetworkAdapter> &adapters);
    void Clear();

    // The decoder of a root line; null for any other item.
    const TDatiTrova *Decoder(const QTreeWidgetItem *item) const;
    // The line's text as shown, without its tags.
    static QString PlainLine(const QString &line);

private:
    QTreeWidgetItem *RootFor(const QString &mac) const;
    void AddLine(QTreeWidgetItem *parent, const QString &line);
    void SetLine(QTreeWidgetItem *item, const QString &line);
    static void TakeAnswer(TDatiTrova &d, const QString &answer, const QList<NetworkAdapter> &adapters);
    static void TakeNetworkAnswer(TDatiTrova &d, const QString &text, const QList<NetworkAdapter> &adapters);
    // The root line and its children, from what the decoder told so far.
    void ShowDecoder(QTreeWidgetItem *root, const TDatiTrova &d);

    QList<TDatiTrova> decoders; // by the index kept in each root item
};
