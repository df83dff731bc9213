// Printing from the window: the print dialog, the race results kept for the
// printer while autostart waits, the barcode scanner on a pseudo-terminal
// printing a driver's lap sheet, every driver's sheet at a race's end, and
// the template editor.

#include "AppStation.h"
#include "app/LapTableModel.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/Stampa.h"
#include "app/TemplateDesigner.h"
#include "station/BarcodeScanner.h"
#include "support/PdfText.h"
#include "support/PseudoTerminal.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Sorted by name and limited to plain files, so comparing the whole list shows both that the
// expected job was written and that no extra one was. Subfolders such as "own" in printDialog stay
// out of it.
QStringList PdfFiles(const QTemporaryDir &dir) { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

} // namespace

class TstPrinting : public QObject {
    Q_OBJECT
private slots:
    void scannerCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int32_t>>("codes");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("digits then CR LF") << QByteArray("123\r\n") << QList<int32_t>{123} << QByteArray();
        QTest::newRow("no number") << QByteArray("abc\r") << QList<int32_t>{} << QByteArray();
        QTest::newRow("zero") << QByteArray("0\r") << QList<int32_t>{} << QByteArray();
        // Two codes read at once stay two drivers.
        QTest::newRow("two codes in one read") << QByteArray("12\r34\r") << QList<int32_t>{12, 34} << QByteArray();
        // The 3 has no end mark yet, so it is left in the buffer, where the bytes of a later read
        // can complete it.
        QTest::newRow("unfinished code waits") << QByteArray("12\r3") << QList<int32_t>{12} << QByteArray("3");
        // Either CR or LF ends a code, and an end mark with no digits before it gives nothing: the
        // leading LF and CR are dropped and only 5 comes out.
        QTest::newRow("line feed only") << QByteArray("\n\r5\n") << QList<int32_t>{5} << QByteArray();
        // A long run without an end mark is thrown away rather than kept as an unfinished code, so
        // noise on the line can't pile up in the buffer.
        QTest::newRow("noise without an end") << QByteArray(100, 'x') << QList<int32_t>{} << QByteArray();
    }
    void scannerCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int32_t>, codes);
        QFETCH(QByteArray, rest);
        // TakeCodes changes the buffer it is given, removing what it has used. The comparison with
        // rest must therefore come after this call.
        QCOMPARE(BarcodeScanner::TakeCodes(bytes), codes);
        QCOMPARE(bytes, rest);
    }

    // A ticket scanned at the desk: that driver's laps on the thermal roll,
    // marked printed; a second scan has nothing new and prints nothing.
    void scannedTransponderPrintsLapSheet()
    {
        PseudoTerminal finish;
        PseudoTerminal scanner;
        Station s({{1, finish.slavePath()}},
                  [&scanner](SettingsStore &st) { st.WriteInt("comScanner", scanner.comNumber()); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(20); // laps of 0 ms are no laps
            finish.write("@12\r\n@13\r\n");
            QTRY_COMPARE(main.lapModel()->rowCount(), 2 * (i + 1));
            QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        }
        scanner.write("12\r\n");
        QTRY_COMPARE(PdfFiles(printed), QStringList{"Rgiricont-1.pdf"});
        const QString text = PdfText(main.printForm()->jobs().LastPdfFile());
        QVERIFY2(text.contains("Transponder 12 · Giri: 2"), qPrintable(text));
        QVERIFY(text.contains("Tempi del: " + QDate::currentDate().toString("dd/MM/yyyy")));
        for (const LapRow &r : s.db->laps.Q_selGiri(12, std::nullopt))
            QVERIFY(r.flStampa);
        for (const LapRow &r : s.db->laps.Q_selGiri(13, std::nullopt))
            QVERIFY(!r.flStampa);

        scanner.write("12\r\n13\r\n");
        QTRY_COMPARE(PdfFiles(printed), (QStringList{"Rgiricont-1.pdf", "Rgiricont-2.pdf"}));
        QVERIFY(PdfText(main.printForm()->jobs().LastPdfFile()).contains("Transponder 13"));
        QVERIFY(s.prompts.warnings.isEmpty());
        QVERIFY(s.prompts.errors.isEmpty());
    }

    // A finished race nobody printed keeps its results: autostart waits. A
    // print that fails says so and keeps them; a print that works lets the
    // next passing start the next race.
    void autostartKeepsResultsUntilPrinted()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}},
                  [](SettingsStore &st) { st.WriteText("stampanteGara", "No Such Printer"); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        RacePage *race = main.racePage();
        race->EDI_tDurata->setValue(0);
        race->EDI_gDurata->setValue(1);
        race->CHB_autostart->setChecked(true);
        race->CHB_stampaAuto->setChecked(true);
        race->CHB_anteprima->setChecked(false);
        RaceMode &mode = main.station().timing().race;

        finish.write("@12\r\n");
        QTRY_VERIFY(mode.raceRunning);
        finish.write("@12\r\n");
        QTRY_VERIFY(!mode.raceRunning);
        // The automatic print went to a printer that is not there.
        QTRY_COMPARE(s.prompts.errors.size(), 1);
        QCOMPARE(s.prompts.errors[0],
                 QString("Errore nella stampa della gara!\nStampante non trovata: No Such Printer"));
        QVERIFY(mode.resultsKept);

        finish.write("@14\r\n");
        QTRY_COMPARE(main.lapModel()->rowCount(), 3);
        QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        QVERIFY(!mode.raceRunning);
        QCOMPARE(s.db->races.RaceRows(RaceOrder::ByLaps).size(), 1);

        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        race->BUT_stampaGara->click();
        QTRY_COMPARE(PdfFiles(printed), QStringList{"Rgara-1.pdf"});
        QVERIFY(LinesWith(PdfText(main.printForm()->jobs().LastPdfFile()), " 12 ").value(0).startsWith("1 12 "));
        QVERIFY(!mode.resultsKept);

        finish.write("@14\r\n");
        QTRY_VERIFY(mode.raceRunning);
        const QList<RaceRow> next = s.db->races.RaceRows(RaceOrder::ByLaps);
        QCOMPARE(next.size(), 1);
        QCOMPARE(next[0].transp, 14);
    }

    // A race's end: with the option on, every racer's sheet comes off the
    // thermal roll, in the order they stand (13 crossed first); off, which
    // it is unless the operator turns it on, none does.
    void sheetsAtSessionEnd_data()
    {
        QTest::addColumn<bool>("stampaFine");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("option on") << true << QStringList{"Transponder 13", "Transponder 12"};
        QTest::newRow("off by default") << false << QStringList{};
    }
    void sheetsAtSessionEnd()
    {
        QFETCH(bool, stampaFine);
        QFETCH(QStringList, sheets);
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}}, [stampaFine](SettingsStore &st) {
            if (stampaFine)
                st.WriteBool("stampaFine", true);
        });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        RacePage *race = main.racePage();
        race->EDI_tDurata->setValue(0);
        race->EDI_gDurata->setValue(2);
        race->CHB_autostart->setChecked(true);
        race->CHB_stampaAuto->setChecked(false);
        RaceMode &mode = main.station().timing().race;

        finish.write("@12\r\n@13\r\n");
        QTRY_COMPARE(main.lapModel()->rowCount(), 2);
        QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        QVERIFY(mode.raceRunning);
        for (int lap = 0; lap < 2; ++lap) {
            for (const char *crossing : {"@13\r\n", "@12\r\n"}) {
                QTest::qWait(20); // laps of 0 ms are no laps, and 13 is ahead
                finish.write(crossing);
            }
            QTRY_COMPARE(main.lapModel()->rowCount(), 2 * (lap + 2));
            QVERIFY(s.db->journal.WaitWritten()); // the window shows a row before the table has it
        }
        QTRY_VERIFY(!mode.raceRunning);
        QStringList names;
        for (int i = 1; i <= sheets.size(); ++i)
            names << QStringLiteral("Rgiricont-%1.pdf").arg(i);
        QTRY_COMPARE(PdfFiles(printed), names);
        for (int i = 0; i < sheets.size(); ++i) {
            const QString text = PdfText(QDir(printed.path()).filePath(names[i]));
            QVERIFY2(text.contains(sheets[i] + " · Giri: 2"), qPrintable(text));
        }
        QTest::qWait(200); // nothing more comes
        QCOMPARE(PdfFiles(printed), names);
        QVERIFY(s.prompts.errors.isEmpty());
    }

    // ShowDialog returns only when the dialog is done, so the clicks are queued with a zero timer
    // before each call and run inside the dialog's own event loop.
    void printDialog()
    {
        Station s;
        QVERIFY(s.db);
        LapRow lap;
        lap.transp = 5;
        lap.cognome = "Neri";
        lap.nome = "Ugo";
        lap.data = s.fixture.now;
        // Three laps of 61000, 62000 and 63000 ms, printed as 1:01.000, 1:02.000 and 1:03.000.
        // After the loop lap.idx holds the index of the last one, which later picks the driver.
        for (int n = 1; n <= 3; ++n) {
            lap.nGiro = n;
            lap.tempo = 60000 + n * 1000;
            lap.data = lap.data.addSecs(62);
            lap.idx = s.db->laps.AppendLap(lap);
        }
        TFormStampa form(*s.runtime, s.prompts);
        QTemporaryDir printed;
        form.jobs().SetPdfFolder(printed.path());

        // Best laps: no lap choices.
        QTimer::singleShot(0, &form, [&form] {
            QVERIFY(!form.RAB_tutti->isEnabled());
            QVERIFY(!form.Ordinamento->isEnabled());
            QVERIFY(!form.CHB_termica->isEnabled());
            form.BBT_stampa->click();
        });
        form.ShowDialog(TFormStampa::BestLaps, 0, s.fixture.now.date());
        QCOMPARE(PdfFiles(printed), QStringList{"Rmigliori-1.pdf"});
        QVERIFY(LinesWith(PdfText(form.jobs().LastPdfFile()), "Neri Ugo").value(0).contains("1:01.000"));

        // A driver's laps, newest first.
        QTimer::singleShot(0, &form, [&form] {
            QVERIFY(form.RAB_tutti->isEnabled());
            form.RAB_recente->setChecked(true);
            form.BBT_stampa->click();
        });
        form.ShowDialog(TFormStampa::DriverLaps, lap.idx);
        const QString text = PdfText(form.jobs().LastPdfFile());
        QVERIFY(form.jobs().LastPdfFile().endsWith("Rgiri-2.pdf"));
        // Newest first puts 1:03.000 ahead of 1:02.000. The search for the latter starts at the
        // word "Tempo", so a time printed above it isn't taken for a row.
        QVERIFY2(text.indexOf("1:03.000") < text.indexOf("1:02.000", text.indexOf("Tempo")), qPrintable(text));

        // Nothing selected.
        QTimer::singleShot(0, &form, [&form] { form.BBT_stampa->click(); });
        // Index 0 selects no lap and so no driver: the click ends in a warning.
        form.ShowDialog(TFormStampa::DriverLaps, 0);
        QCOMPARE(s.prompts.warnings, QStringList{"Nessun concorrente selezionato!"});

        // Save as PDF, into the file the operator names; all laps again.
        const QString named = printed.filePath("own/neri.pdf");
        QDir().mkpath(printed.filePath("own"));
        // Replacing this hook answers the question for a file name without opening a file dialog.
        // The name is captured by value, so the hook doesn't depend on the local variable.
        form.askPdfFile = [named] { return named; };
        QTimer::singleShot(0, &form, [&form] {
            form.RAB_tutti->setChecked(true);
            form.BUT_pdf->click();
        });
        form.ShowDialog(TFormStampa::DriverLaps, lap.idx);
        QVERIFY(PdfText(named).contains("Neri Ugo"));
    }

    void templateDesigner()
    {
        Station s;
        QVERIFY(s.db);
        LapRow lap;
        lap.transp = 5;
        lap.cognome = "Neri";
        lap.tempo = 61234;
        lap.nGiro = 1;
        lap.data = s.fixture.now;
        s.db->laps.AppendLap(lap);
        TFormStampa form(*s.runtime, s.prompts);
        QTemporaryDir folder;
        // The template folder is set before the designer is made. It is still empty, so the editor
        // opens with the built-in text, and Save later writes Rgiri.html into it.
        form.jobs().SetTemplateFolder(folder.path());
        TemplateDesigner designer(form.jobs(), ReportKind::Giri, s.prompts);
        QVERIFY(designer.EDI_modello->toPlainText().contains("{{#giri}}"));
        QVERIFY(designer.LAB_errore->text().isEmpty());

        designer.EDI_modello->setPlainText("<p>{{#giri}}{{tgiro}}{{/giri}} {{nomee}}</p>");
        // Redraw returns the complaint as text, with the template line and the unknown field, and
        // shows it in the label too. An empty return means the template could be drawn.
        QVERIFY(designer.Redraw().contains("Campo sconosciuto nel modello (riga 1): nomee"));
        QVERIFY(designer.LAB_errore->text().contains("nomee"));
        designer.EDI_modello->setPlainText("<p>MIO {{#giri}}{{tgiro}}{{/giri}}</p>");
        QVERIFY(designer.Redraw().isEmpty());
        QVERIFY(designer.Save());
        QFile saved(folder.filePath("Rgiri.html"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("<p>MIO {{#giri}}{{tgiro}}{{/giri}}</p>"));

        // The saved template is the one printed now.
        form.jobs().SetPdfFolder(folder.filePath("pdf"));
        form.RAB_tutti->setChecked(true);
        form.PrintLapSheet(1, false);
        // The whole page is compared: one lap of 61234 ms gives 1:01.234, and the word MIO can
        // only come from the saved template.
        QCOMPARE(PdfText(form.jobs().LastPdfFile()).simplified(), QString("MIO 1:01.234"));

        // Save has already stored the other text, so this shows that the editor goes back to the
        // built-in template even when a saved one exists.
        designer.RevertToBuiltin();
        QCOMPARE(designer.EDI_modello->toPlainText(), BuiltinTemplate(ReportKind::Giri));
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it for the slots to be found and linked.
QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"
