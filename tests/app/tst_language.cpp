// The station in each of its languages: the translators of the setting
// lingua installed as at start, then the main window, the settings dialog,
// a printed sheet and the messages read in that language, Qt's own button
// texts included.

#include "AppStation.h"
#include "app/Language.h"
#include "app/Main.h"
#include "app/Stampa.h"
#include "dialogs/Imposta.h"
#include "support/PdfText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TstLanguage : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { language.Use(Lingua::Italiano); }

    void textsInTheChosenLanguage_data()
    {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("onlyRegistered");
        QTest::addColumn<QString>("exitQuestion");
        QTest::addColumn<QString>("dialogTitle");
        QTest::addColumn<QString>("decoderHeading");
        QTest::addColumn<QString>("okHint");
        QTest::addColumn<QString>("firstPort");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QLocale::Language>("locale");

        QTest::newRow("Italiano") << 1
                                  << QStringList{"Tutti", "Pilota", "Oggi", "Migliori", "Disabilitati", "Gara"}
                                  << "Configura" << "Solo Iscritti" << "Confermi l'uscita dal programma?"
                                  << "Impostazioni programma" << "Tipo Decoder" << "Conferma" << "Porta 1 Traguardo"
                                  << "Annulla" << QLocale::Italian;
        QTest::newRow("English") << 2 << QStringList{"All", "Driver", "Today", "Best", "Disabled", "Race"} << "Setup"
                                 << "Only in race" << "Confirm program exit?" << "Parameters setup" << "Decoder type"
                                 << "Confirm" << "Port 1 Finish line" << "Cancel" << QLocale::English;
    }
    void textsInTheChosenLanguage()
    {
        QFETCH(int, lingua);
        QFETCH(QStringList, tabs);
        QFETCH(QLocale::Language, locale);
        QVERIFY(language.Use(lingua));
        QCOMPARE(QLocale().language(), locale);

        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        auto *pages = main.findChild<QTabWidget *>("LMDPageControl2");
        QVERIFY(pages);
        QStringList shown;
        for (int i = 0; i < pages->count(); ++i)
            shown << pages->tabText(i);
        QCOMPARE(shown, tabs);
        QTEST(main.findChild<QPushButton *>("BBT_setup")->text(), "setup");
        QTEST(main.findChild<QCheckBox *>("CHB_pagato")->text(), "onlyRegistered");
        QVERIFY(!main.close()); // the operator says no
        QCOMPARE(s.prompts.questions.size(), 1);
        QTEST(s.prompts.questions.first(), "exitQuestion");

        TFormImposta *dialog = main.settingsDialog();
        QTEST(dialog->windowTitle(), "dialogTitle");
        QTEST(dialog->LAB_tipo->text(), "decoderHeading");
        QTEST(dialog->BBT_ok->toolTip(), "okHint");
        QStringList labels;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        QFETCH(QString, firstPort);
        QVERIFY2(labels.contains(firstPort), qPrintable(labels.join(" | ")));

        // Qt's own buttons: Italian from Qt's translation, English at the source.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QTEST(buttons.button(QDialogButtonBox::Cancel)->text(), "cancel");
        main.CloseWithoutAsking();
    }

    // A sheet's fixed words and the print form's messages come in the
    // station's language; the data and the forms the sheets fix do not change.
    void sheetInTheChosenLanguage_data()
    {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("nobodyToday");

        QTest::newRow("Italiano") << 1 << QStringList{"Giri migliori", "Pilota", "Giro migliore", "Stampato il",
                                                      "Tempi del: "}
                                  << "Non ci sono concorrenti da stampare!";
        QTest::newRow("English") << 2 << QStringList{"Best laps", "Driver", "Best lap", "Printed on", "Time of: "}
                                 << "There are no drivers to print!";
    }
    void sheetInTheChosenLanguage()
    {
        QFETCH(int, lingua);
        QFETCH(QStringList, words);
        QVERIFY(language.Use(lingua));
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        ReportJobs &jobs = main.printForm()->jobs();
        QTemporaryDir printed;
        jobs.SetPdfFolder(printed.path());

        QTEST(jobs.PrintToday({}, nullptr).message, "nobodyToday");
        const QDate day(2026, 12, 14);
        QCOMPARE(jobs.PrintBest(day, {}, nullptr).status, JobOutcome::Printed);
        const QString text = PdfText(jobs.LastPdfFile());
        for (const QString &word : words)
            QVERIFY2(text.contains(word), qPrintable(word + " not in:\n" + text));
        QVERIFY2(text.contains(day.toString("dd/MM/yyyy")), qPrintable(text));
        main.CloseWithoutAsking();
    }

private:
    StationLanguage language;
};

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
