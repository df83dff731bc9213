// The decoder search's answers as the settings dialog shows them: the text
// items, the merge by MAC and the reachability from this PC's adapters.

#include "dialogs/DiscoveryText.h"
#include "dialogs/DiscoveryTree.h"

#include <QTest>

using namespace discovery;

namespace {

// The file-level answers all begin with this MAC item, the key by which the tree merges them into
// one decoder. The "; " at its end matters: MacOf reads a MAC only up to a semicolon.
const QString mac = QStringLiteral("MAC: 00-04-B7-0A-C0-DE; ");
const QString identity = mac + QStringLiteral("Desc: \"P3 simulator\"; Ver: \"1.0\"; Rel: 14/11/2023");
const QString name = mac + QStringLiteral("Name: \"Kestrino sim\"; Index: 1");

// The lines of the simulated decoder once all three answers are in, at 127.0.0.1.
const QString wholeRoot =
    QStringLiteral("<BODY bgcolor=\"clLime\" bgcolorto=\"clGreen\" dir=\"v\"><B>\"P3 simulator\"</B> - IP:127.0.0.1");
const QStringList wholeChildren{"Serial: \t\t<B>00-04-B7-0A-C0-DE</B>", "Ver.: \t\t1.0",
                                "Rel.: \t\t14/11/2023", "Name: \t\t<B>\"Kestrino sim\"</B>",
                                "Index: \t\t1", "Active IP: \t<B>127.0.0.1</B>",
                                "Active Subnet: \t<B>255.0.0.0</B>", "Obtained: \tDHCP"};

// Builds the third form of answer. Its address is found under the key "IP:" and its mask is
// compared with the adapters'; the word after Obtained decides whether the address counts as
// dynamic.
QString Network(const QString &address, const QString &mask, const QString &obtained)
{
    return mac + QStringLiteral("Active IP: %1; Active Subnet: %2; Obtained: %3").arg(address, mask, obtained);
}

// Reads LineRole, which holds the line with its markup, so the expected texts include the <B> tags
// and tabs. Only direct children are listed, in the order the tree shows them.
QStringList Children(const QTreeWidgetItem *root)
{
    QStringList lines;
    for (int i = 0; i < root->childCount(); ++i)
        lines << root->child(i)->data(0, DiscoveryTree::LineRole).toString();
    return lines;
}

// The markup line of one item. On a root it also carries the background colours by which the tests
// tell reachable from unreachable.
QString Line(const QTreeWidgetItem *item)
{
    return item->data(0, DiscoveryTree::LineRole).toString();
}

} // namespace

class TstDiscoveryTree : public QObject {
    Q_OBJECT
private slots:
    void textItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rest");
        QTest::newRow("identity") << identity << "Desc:" << "00-04-B7-0A-C0-DE" << "\"P3 simulator\""
                                  << "Desc: \"P3 simulator\"; Ver: \"1.0\"; Rel: 14/11/2023";
        QTest::newRow("last item runs to the end") << identity << "Rel:" << "00-04-B7-0A-C0-DE" << "14/11/2023"
                                                   << "Desc: \"P3 simulator\"; Ver: \"1.0\"; Rel: 14/11/2023";
        // The key is found anywhere in the text, not just at the start of an item: "IP:" matches
        // inside "Active IP:" and gives 10.0.0.5.
        QTest::newRow("IP: inside Active IP:") << Network("10.0.0.5", "255.0.0.0", "DHCP") << "IP:"
                                               << "00-04-B7-0A-C0-DE" << "10.0.0.5"
                                               << "Active IP: 10.0.0.5; Active Subnet: 255.0.0.0; Obtained: DHCP";
        QTest::newRow("key absent") << name << "Desc:" << "00-04-B7-0A-C0-DE" << "" << "Name: \"Kestrino sim\"; Index: 1";
        // Without a MAC item RestOf gives an empty text, not the whole answer.
        QTest::newRow("no MAC item") << "MCI330 at 10.0.0.9" << "MAC:" << "" << "" << "";
        // MacOf and ValueOf differ here: the missing semicolon leaves MacOf empty, while ValueOf
        // lets the value run to the end of the text.
        QTest::newRow("MAC without ;") << "MAC: 00-04-B7-01-02-03" << "MAC:" << "" << "00-04-B7-01-02-03" << "";
    }
    void textItems()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        // Inside this function the fetched mac hides the file-level constant of the same name.
        QFETCH(QString, mac);
        QFETCH(QString, value);
        QFETCH(QString, rest);
        QCOMPARE(MacOf(text), mac);
        QCOMPARE(ValueOf(text, key), value);
        QCOMPARE(RestOf(text), rest);
    }

    void dequoted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted") << "\"P3 simulator\"" << "P3 simulator";
        // Without the C++ escapes the value is "the ""fast"" one": the outer pair of quotes goes
        // and each doubled quote inside becomes one.
        QTest::newRow("doubled quote inside") << "\"the \"\"fast\"\" one\"" << "the \"fast\" one";
        QTest::newRow("plain") << "1" << "1";
        QTest::newRow("empty") << "" << "";
    }
    void dequoted()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Dequoted(value), expected);
    }

    void threeAnswersMakeOneDecoder()
    {
        DiscoveryTree tree;
        tree.AddDiscoveryList({identity, name, Network("127.0.0.1", "255.0.0.0", "DHCP")},
                              {{"127.0.0.1", "255.0.0.0"}});
        QCOMPARE(tree.topLevelItemCount(), 1);
        const QTreeWidgetItem *root = tree.topLevelItem(0);
        QCOMPARE(Line(root), wholeRoot);
        QCOMPARE(Children(root), wholeChildren);
        QVERIFY(root->isExpanded());
        const TDatiTrova *d = tree.Decoder(root);
        QVERIFY(d);
        QCOMPARE(d->key, QString("00-04-B7-0A-C0-DE"));
        QCOMPARE(d->address, QString("127.0.0.1"));
        QCOMPARE(d->subnet, QString("255.0.0.0"));
        QVERIFY(d->dynamic);
        QVERIFY(!d->unreachable);
        QCOMPARE(tree.Decoder(root->child(0)), nullptr);
        QCOMPARE(root->text(0), QString("\"P3 simulator\" - IP:127.0.0.1"));
    }

    // Whatever the order of a decoder's answers, and however often each
    // comes, the tree shows every item once.
    void answersInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("answers");
        const QString network = Network("127.0.0.1", "255.0.0.0", "DHCP");
        QTest::newRow("name first") << QStringList{name, identity, network};
        QTest::newRow("network first") << QStringList{network, name, identity};
        QTest::newRow("each twice") << QStringList{identity, network, name, network, identity, name};
    }
    void answersInAnyOrder()
    {
        QFETCH(QStringList, answers);
        DiscoveryTree tree;
        tree.AddDiscoveryList(answers, {{"127.0.0.1", "255.0.0.0"}});
        QCOMPARE(tree.topLevelItemCount(), 1);
        const QTreeWidgetItem *root = tree.topLevelItem(0);
        QCOMPARE(Line(root), wholeRoot);
        QCOMPARE(Children(root), wholeChildren);
    }

    void nameAloneWaitsForTheIdentity()
    {
        DiscoveryTree tree;
        tree.AddDiscoveryList({name}, {});
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(Line(tree.topLevelItem(0)),
                 QString("<BODY bgcolor=\"clLime\" bgcolorto=\"clGreen\" dir=\"v\"><B></B> - IP:"));
        QCOMPARE(Children(tree.topLevelItem(0)),
                 QStringList({"Serial: \t\t<B>00-04-B7-0A-C0-DE</B>", "Ver.: \t\t", "Rel.: \t\t",
                              "Name: \t\t<B>\"Kestrino sim\"</B>", "Index: \t\t1"}));
        // The identity of a later search completes the same line.
        tree.AddDiscoveryList({identity}, {});
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("\"P3 simulator\" - IP:"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 5);
    }

    void reachability_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("adapterMask");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("same network") << "192.168.1.50" << "255.255.255.0" << "192.168.1.10" << "255.255.255.0"
                                      << false;
        QTest::newRow("masks must be equal") << "192.168.1.50" << "255.255.255.0" << "192.168.1.10"
                                             << "255.255.0.0" << true;
        QTest::newRow("other network") << "192.168.2.50" << "255.255.255.0" << "192.168.1.10" << "255.255.255.0"
                                       << true;
        QTest::newRow("no adapter") << "192.168.1.50" << "255.255.255.0" << "" << "" << true;
    }
    void reachability()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, adapter);
        QFETCH(QString, adapterMask);
        QFETCH(bool, unreachable);
        QList<NetworkAdapter> adapters;
        // An empty adapter column means an empty list, not an adapter with empty texts.
        if (!adapter.isEmpty())
            adapters.append({adapter, adapterMask});
        DiscoveryTree tree;
        tree.AddDiscoveryList({identity, Network(address, mask, "Static")}, adapters);
        const QTreeWidgetItem *root = tree.topLevelItem(0);
        QCOMPARE(tree.Decoder(root)->unreachable, unreachable);
        QVERIFY(!tree.Decoder(root)->dynamic);
        const QString colours = unreachable ? "bgcolor=\"clYellow\" bgcolorto=\"clRed\""
                                            : "bgcolor=\"clLime\" bgcolorto=\"clGreen\"";
        QVERIFY2(Line(root).contains(colours), qPrintable(Line(root)));
    }

    void obtained_data()
    {
        QTest::addColumn<QString>("obtained");
        QTest::addColumn<bool>("dynamic");
        QTest::newRow("Static") << "Static" << false;
        QTest::newRow("DHCP") << "DHCP" << true;
        // An address the device gave itself counts as dynamic just as a DHCP one does; of these
        // three words only Static gives false.
        QTest::newRow("APIPA") << "APIPA" << true;
    }
    void obtained()
    {
        QFETCH(QString, obtained);
        QFETCH(bool, dynamic);
        DiscoveryTree tree;
        tree.AddDiscoveryList({identity, Network("10.0.0.5", "255.0.0.0", obtained)}, {});
        QCOMPARE(tree.Decoder(tree.topLevelItem(0))->dynamic, dynamic);
    }

    void laterListsMergeByMac()
    {
        DiscoveryTree tree;
        const QString other = "MAC: 00-04-B7-00-00-01; Desc: \"Second\"; Ver: \"2.0\"; Rel: x";
        tree.AddDiscoveryList({identity, Network("10.0.0.5", "255.0.0.0", "DHCP")}, {});
        tree.AddDiscoveryList({other, Network("10.0.0.5", "255.0.0.0", "DHCP")}, {});
        QCOMPARE(tree.topLevelItemCount(), 2);
        // The second list's network answer for the first decoder changes none of its lines.
        QVERIFY2(Line(tree.topLevelItem(0)).endsWith(" - IP:10.0.0.5"), qPrintable(Line(tree.topLevelItem(0))));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 6);
        QCOMPARE(tree.topLevelItem(1)->childCount(), 3);
        tree.Clear();
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    void answersWithoutMacStandAlone()
    {
        DiscoveryTree tree;
        // Both answers have an empty MAC, yet they must not be merged under it: each gets a root
        // that shows its whole text and has no decoder record.
        tree.AddDiscoveryList({"MCI330 one", "MCI330 two"}, {});
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(tree.topLevelItem(1)->text(0), QString("MCI330 two"));
        QCOMPARE(tree.Decoder(tree.topLevelItem(1)), nullptr);
    }
};

// A tree is a widget and needs the application object that QTEST_MAIN creates. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstDiscoveryTree)
#include "tst_discoverytree.moc"
