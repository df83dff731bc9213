// The day's schedule as the operator runs it from the window: sessions
// typed in and added, a race's grid chosen, the next session started, the
// passings a reader hands over, the session stopped after a question, its
// results shown and printed to PDF.

#include "AppStation.h"
#include "WindowClicks.h"
#include "app/SchedulePage.h"
#include "app/Stampa.h"
#include "support/Passings.h"
#include "support/PdfText.h"
#include "support/PseudoTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

constexpr int PageProgramma = LapPages::PageGara + 1;

QStringList Column(QTableWidget *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return out;
}

void Type(SchedulePage *page, const QString &name, SessionKind kind, int minutes, const QString &entrants)
{
    page->EDI_nome->setText(name);
    page->CBX_tipo->setCurrentIndex(page->CBX_tipo->findData(int(kind)));
    page->EDI_minuti->setValue(minutes);
    page->EDI_partecipanti->setText(entrants);
}

} // namespace

class TstSchedulePage : public QObject {
    Q_OBJECT
private slots:
    void theOperatorRunsAQualifying()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}}, [](SettingsStore &settings) { settings.WriteInt("tMinimo", 20); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        ClickTab(main, PageProgramma);
        SchedulePage *page = main.schedulePage();
        QCOMPARE(page->LAB_sessione->text(), QString("Nessuna sessione in programma"));

        Type(page, "Qualifica", SessionKind::Qualifying, 8, "12, 34 56");
        QTest::mouseClick(page->BUT_aggiungi, Qt::LeftButton);
        QVERIFY(s.db->queries.WaitAnswered()); // the list is the day's once stored
        Type(page, "Finale", SessionKind::Race, 0, "");
        page->EDI_giri->setValue(10);
        page->CBX_griglia->setCurrentIndex(page->CBX_griglia->findText("Qualifica"));
        page->EDI_inverti->setValue(-1);
        QTest::mouseClick(page->BUT_aggiungi, Qt::LeftButton);
        QVERIFY(s.db->queries.WaitAnswered());
        // A word that is no transponder is refused, and nothing changes.
        Type(page, "Prove", SessionKind::Practice, 10, "12, dodici");
        QTest::mouseClick(page->BUT_aggiungi, Qt::LeftButton);
        QCOMPARE(s.prompts.warnings.size(), 1);
        QCOMPARE(Column(page->GRD_programma, 0), (QStringList{"Qualifica", "Finale"}));
        QCOMPARE(Column(page->GRD_programma, 3), (QStringList{"12, 34, 56", "tutti"}));
        QCOMPARE(Column(page->GRD_programma, 5), (QStringList{"", "Qualifica, inversa"}));
        const QList<ScheduledSession> stored = s.db->schedule.Sessions();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[1].gridFrom, stored[0].idx);
        QCOMPARE(stored[1].laps, 10);

        QTest::mouseClick(page->BUT_avviaProssima, Qt::LeftButton);
        QVERIFY2(page->LAB_sessione->text().startsWith("Qualifica · Qualifica · in corso · mancano 00:0"),
                 qPrintable(page->LAB_sessione->text()));
        // The karts as their reader hands them over; 99 is not in it.
        for (auto [kart, first, lap] : {std::tuple{12, 1000, 62000}, {34, 2000, 61000}, {99, 3000, 50000}}) {
            main.station().OnPassing(PassingAt(FinishLine, kart, first));
            main.station().OnPassing(PassingAt(FinishLine, kart, first + lap));
        }
        page->Select(0);
        QCOMPARE(Column(page->GRD_risultati, 1), (QStringList{"34", "12"}));

        s.prompts.answer = true;
        QTest::mouseClick(page->BUT_ferma, Qt::LeftButton);
        QCOMPARE(s.prompts.questions.value(0), QString("Confermi la fine della sessione Qualifica?"));
        QCOMPARE(Column(page->GRD_programma, 6).value(0).left(6), QString("finita"));
        QCOMPARE(Column(page->GRD_risultati, 4), (QStringList{"1:01.000", "1:02.000"}));
        // The race's grid, all reversed: 12 ahead of 34 (56 never came out).
        page->Select(1);
        QCOMPARE(Column(page->GRD_risultati, 1), (QStringList{"12", "34"}));

        page->Select(0);
        QVERIFY(s.db->queries.WaitAnswered()); // the results stored, for the sheet
        QTest::mouseClick(page->BUT_stampa, Qt::LeftButton);
        const QString text = PdfText(printed.filePath("Rsessione-1.pdf"));
        QVERIFY2(LinesWith(text, " 34 ").value(0).contains("1:01.000"), qPrintable(text));
        QVERIFY2(LinesWith(text, " 12 ").value(0).contains("+01.000"), qPrintable(text));
    }
};

QTEST_MAIN(TstSchedulePage)
#include "tst_schedulepage.moc"
