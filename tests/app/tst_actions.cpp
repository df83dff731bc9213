// What the operator does with a row, through the real window offscreen with
// the answers scripted: disabling, enabling, deleting laps, names, search,
// manual pits and the lap deletion dialog, checked in the real store.

#include "AppStation.h"
#include "app/LapMenus.h"
#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/Main.h"

#include "dialogs/CorrectionsDialog.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace {

// Writes a lap straight into the store, past decoder and runtime. The tests call it before they
// build the window, so the rows are there when its tables first fill.
void AddLap(TDataB &db, int transp, int nGiro, const QString &cognome, const QString &nome, const QDateTime &at)
{
    LapRow row;
    row.transp = transp;
    row.nGiro = nGiro;
    // Lap 1 takes 60001 ms and lap 2 takes 60002 ms, so a driver's laps differ in time.
    row.tempo = 60000 + nGiro;
    row.data = at;
    row.cognome = cognome;
    row.nome = nome;
    db.laps.AppendLap(row);
}

// Selects the newest row of the transponder on "Tutti".
bool SelectTransponder(TFormMain &main, int transp)
{
    LapPages *pages = main.lapPages();
    LapTableModel *all = pages->model(LapPages::PageTutti);
    for (int r = 0; r < all->rowCount(); ++r) {
        if (all->RowAt(r).transp == transp) {
            pages->grid(LapPages::PageTutti)->setCurrentIndex(all->index(r, 0));
            // True only if the pages report the same transponder as selected; a row that was found
            // but did not become the selection fails the caller's check.
            return pages->selectedTransponder() == transp;
        }
    }
    return false;
}

// One entry for each lap row, repeats kept, so two laps of 12 and one of 34 give 12, 12, 34 and a
// single lost lap shows. The sort is by text, which makes the result independent of the store's
// row order.
QStringList Transponders(TDataB &db)
{
    QStringList out;
    for (const LapRow &r : db.laps.LapTableRows())
        out << QString::number(r.transp);
    out.sort();
    return out;
}

// The transponder's laps as the pages show them: "n=ms ...".
QString LapsOf(TDataB &db, int transp)
{
    db.journal.WaitWritten();
    QList<LapRow> laps = db.laps.Q_selGiri(transp, std::nullopt);
    std::sort(laps.begin(), laps.end(), [](const LapRow &a, const LapRow &b) { return a.nGiro < b.nGiro; });
    QStringList out;
    for (const LapRow &r : laps)
        out << QStringLiteral("%1=%2").arg(r.nGiro).arg(r.tempo.value_or(0));
    return out.join(' ');
}

} // namespace

class TstActions : public QObject {
    Q_OBJECT
private slots:
    void rowActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("blacklist"); // after, transponders joined by ','
        QTest::addColumn<QString>("laps");      // transponders of the lap rows after
        QTest::newRow("disable") << "Disabilita1" << true << "Confermi la disabilitazione del n.: 12 (Rossi Mario)?"
                                 << "12" << "12,12,34";
        QTest::newRow("disable, cancelled") << "Disabilita1" << false
                                            << "Confermi la disabilitazione del n.: 12 (Rossi Mario)?" << ""
                                            << "12,12,34";
        QTest::newRow("enable") << "Abilita1" << true << "Confermi la riabilitazione del n.: 12 (Rossi Mario)?" << ""
                                << "12,12,34";
        QTest::newRow("delete its laps") << "CancellaGiri1" << true << "Cancellare tutti i giri del n.: 12 (Rossi Mario)?"
                                         << "" << "34";
        QTest::newRow("delete its laps, cancelled") << "CancellaGiri1" << false
                                                    << "Cancellare tutti i giri del n.: 12 (Rossi Mario)?" << ""
                                                    << "12,12,34";
    }
    void rowActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(QString, blacklist);
        QFETCH(QString, laps);
        Station s;
        QVERIFY(s.db);
        const QDateTime now = QDateTime::currentDateTime();
        AddLap(*s.db, 12, 1, "Rossi", "Mario", now.addSecs(-60));
        AddLap(*s.db, 12, 2, "Rossi", "Mario", now.addSecs(-30));
        AddLap(*s.db, 34, 1, "Bianchi", "Ugo", now.addSecs(-20));
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario"); // the questions name the driver of the drivers table
        if (action == "Abilita1")
            s.db->drivers.AddToBlacklist(12);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(SelectTransponder(main, 12));
        s.prompts.answer = answer;
        main.lapMenus()->LMDPopupMenu1->findChild<QAction *>(action)->trigger();
        QVERIFY(s.db->queries.WaitAnswered());
        QCOMPARE(s.prompts.questions, QStringList{question});
        QStringList black;
        for (int32_t t : s.db->drivers.BlacklistRows())
            black << QString::number(t);
        QCOMPARE(black.join(','), blacklist);
        QCOMPARE(Transponders(*s.db).join(','), laps);
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::newRow("two words, blanks around") << "  Verdi   Luca  " << "Verdi" << "Luca";
        QTest::newRow("one word is the surname") << "Verdi" << "Verdi" << "";
        QTest::newRow("three words") << "De Rossi Ada" << "De Rossi" << "Ada";
        QTest::newRow("quotes and SQL verbatim") << "O'Hara');DROP x" << "O'Hara');DROP" << "x";
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        Station s;
        QVERIFY(s.db);
        AddLap(*s.db, 12, 1, "", "", QDateTime::currentDateTime());
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(SelectTransponder(main, 12));
        s.prompts.texts = {typed};
        main.lapMenus()->ACT_nome->trigger();
        QVERIFY(s.db->queries.WaitAnswered());
        const DriverInfo d = s.db->drivers.LookupDriver(12);
        QCOMPARE(d.cognome, cognome);
        QCOMPARE(d.nome, nome);
    }

    void existingDriverAsksFirst()
    {
        Station s;
        QVERIFY(s.db);
        AddLap(*s.db, 12, 1, "", "", QDateTime::currentDateTime());
        s.runtime->actions().SaveDriverName(34, "Rossi", "Mario");
        QVERIFY(s.db->queries.WaitAnswered());
        TFormMain main(*s.runtime, s.prompts);
        s.prompts.texts = {"rossi MARIO"};
        s.prompts.answer = false;
        QVERIFY(!main.lapMenus()->EditDriverName(12));
        QCOMPARE(s.prompts.questions.last(), QString("Concorrente già inserito! Continuare?"));
        QVERIFY(s.db->drivers.LookupDriver(12).cognome.isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("selected"); // 0: not found
        QTest::addColumn<QString>("message");
        QTest::newRow("transponder") << "34" << 34 << "";
        QTest::newRow("surname, any case") << "rOSSI" << 12 << "";
        QTest::newRow("unknown transponder") << "999" << 0 << "Transponder non trovato";
        // 0 is not taken as a transponder number, so the message expected is the one for a
        // surname.
        QTest::newRow("0 is a surname search") << "0" << 0 << "Cognome non trovato";
        QTest::newRow("letters") << "abc" << 0 << "Cognome non trovato";
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(int, selected);
        QFETCH(QString, message);
        Station s;
        QVERIFY(s.db);
        const QDateTime now = QDateTime::currentDateTime();
        AddLap(*s.db, 12, 1, "Rossi", "Mario", now.addSecs(-60));
        AddLap(*s.db, 34, 1, "Bianchi", "Ugo", now.addSecs(-20));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        s.prompts.texts = {typed};
        main.lapMenus()->BBT_cercaClick();
        // A successful search says nothing: an empty message in the data row stands for an empty
        // list, not for a list holding one empty text.
        QCOMPARE(s.prompts.infos, message.isEmpty() ? QStringList() : QStringList{message});
        // The selection is checked only for searches that find something; the failed ones are
        // judged by their message alone.
        if (selected)
            QCOMPARE(main.lapPages()->selectedTransponder(), selected);
    }

    void manualPitInAndItsDeletion()
    {
        Station s({}, [](SettingsStore &settings) { settings.WriteBool("manpit", true); });
        QVERIFY(s.db);
        AddLap(*s.db, 12, 1, "Rossi", "Mario", QDateTime::currentDateTime().addSecs(-60));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(SelectTransponder(main, 12));
        const QDateTime at = QDateTime::currentDateTime().addSecs(-10);
        s.prompts.pitAt = at;
        s.prompts.answer = true;
        main.lapMenus()->ACT_pitInExecute(1);
        QVERIFY(s.db->queries.WaitAnswered());
        QVERIFY(s.prompts.questions.last().startsWith("12\nConfermi l'inserimento di un Pit IN alle ore: "));
        const std::optional<LapRow> pit = s.db->laps.Q_findTransp(12);
        QVERIFY(pit && pit->tipo == 1);
        QCOMPARE(pit->data.toSecsSinceEpoch(), at.toSecsSinceEpoch());
        QCOMPARE(pit->hits, -1);
    }

    // The operator splits a double lap from the grid's menu, then undoes
    // it in the list of corrections; a menu entry that does not fit the
    // row is disabled.
    void correctionThroughTheMenuAndItsUndo()
    {
        Station s;
        QVERIFY(s.db);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
        for (const auto &[nGiro, tempo, at] : {std::tuple{0, 0, 0}, {1, 60000, 60000}, {2, 120000, 180000}}) {
            LapRow row;
            row.transp = 12;
            row.nGiro = nGiro;
            row.tempo = tempo;
            row.data = start.addMSecs(at);
            row.cognome = "Rossi";
            s.db->laps.AppendLap(row);
        }
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        LapPages *pages = main.lapPages();
        LapTableModel *all = pages->model(LapPages::PageTutti);
        for (int r = 0; r < all->rowCount(); ++r)
            if (all->RowAt(r).nGiro == 2)
                pages->grid(LapPages::PageTutti)->setCurrentIndex(all->index(r, 0));
        LapMenus *menus = main.lapMenus();
        emit pages->grid(LapPages::PageTutti)->customContextMenuRequested({5, 5});
        QVERIFY(menus->ACT_dividi->isEnabled() && menus->ACT_unisci->isEnabled());
        s.prompts.texts = {"55.5"};
        menus->ACT_dividi->trigger();
        QCOMPARE(LapsOf(*s.db, 12), QString("1=60000 2=55500 3=64500"));
        menus->LMDPopupMenu1->hide();

        bool undone = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CorrectionsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->list->rowCount(), 1);
            QCOMPARE(dialog->list->item(0, 2)->text(), QString("Giro 2 del n. 12 (2:00.000) diviso a 55.500"));
            dialog->list->selectRow(0);
            s.prompts.answer = true;
            dialog->BUT_annulla->click();
            s.db->journal.WaitWritten();
            QVERIFY(!dialog->BUT_annulla->isEnabled()); // undone once
            QVERIFY(!dialog->list->item(0, 3)->text().isEmpty());
            undone = true;
            dialog->reject();
        });
        menus->ACT_correzioni->trigger();
        QVERIFY(undone);
        QCOMPARE(LapsOf(*s.db, 12), QString("1=60000 2=120000"));

        // The run's first crossing has no lap to split or merge.
        for (int r = 0; r < all->rowCount(); ++r)
            if (all->RowAt(r).nGiro == 0)
                pages->grid(LapPages::PageTutti)->setCurrentIndex(all->index(r, 0));
        emit pages->grid(LapPages::PageTutti)->customContextMenuRequested({5, 5});
        QVERIFY(!menus->ACT_dividi->isEnabled() && !menus->ACT_unisci->isEnabled());
        QVERIFY(menus->ACT_sposta->isEnabled());
    }
};

QTEST_MAIN(TstActions)
#include "tst_actions.moc"
