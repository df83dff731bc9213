// The station in each of its languages: the translators of the setting
// lingua installed as at start, then the main window, the settings dialog,
// a printed sheet and the messages read in that language, Qt's own button
// texts included.

#include "AppStation.h"
#include "app/StationLanguage.h"
#include "app/Main.h"
#include "app/Stampa.h"
#include "dialogs/Imposta.h"
#include "support/PdfText.h"
#include "support/StationProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TstLanguage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, failed ones included, so no row starts in the
    // language the one before it left behind.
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
        QTest::addColumn<QString>("firstDecoder");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QLocale::Language>("locale");

        QTest::newRow("Italiano") << 1
                                  << QStringList{"Tutti", "Pilota", "Oggi", "Migliori", "Disabilitati", "Gara", "Programma"}
                                  << "Configura" << "Solo Iscritti" << "Confermi l'uscita dal programma?"
                                  << "Impostazioni programma" << "Tipo Decoder" << "Conferma" << "Porta 1 Traguardo"
                                  << "Compatibile no timer" << "Annulla" << QLocale::Italian;
        QTest::newRow("English") << 2 << QStringList{"All", "Driver", "Today", "Best", "Disabled", "Race", "Schedule"} << "Setup"
                                 << "Only in race" << "Confirm program exit?" << "Parameters setup" << "Decoder type"
                                 << "Confirm" << "Port 1 Finish line" << "Compatible no timer" << "Cancel"
                                 << QLocale::English;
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
        QTEST(dialog->CBX_transponder->itemText(0), "firstDecoder");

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

        // These words are looked for in the text taken back out of the PDF, so they must match
        // what is printed, down to the colon.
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
        // Sends the sheets to a temporary folder that goes away with the test.
        jobs.SetPdfFolder(printed.path());

        // The station has no laps, so there is nobody to print for today and the job returns its
        // message instead of a sheet.
        QTEST(jobs.PrintToday({}, nullptr).message, "nobodyToday");
        // A fixed day whose number is above 12, so day and month cannot be taken for each other in
        // the check below.
        const QDate day(2026, 12, 14);
        // Unlike the sheet of today, this one is printed even without laps, which is enough for
        // its headings and date.
        QCOMPARE(jobs.PrintBest(day, {}, nullptr).status, JobOutcome::Printed);
        const QString text = PdfText(jobs.LastPdfFile());
        for (const QString &word : words)
            QVERIFY2(text.contains(word), qPrintable(word + " not in:\n" + text));
        // The day comes first in both languages: the date belongs to the fixed form of the sheet
        // and does not follow the locale.
        QVERIFY2(text.contains(day.toString("dd/MM/yyyy")), qPrintable(text));
        main.CloseWithoutAsking();
    }

    // The station itself installs the language of its settings before it
    // says anything: its first message, about a drivers archive that is not
    // there, is logged in that language.
    void startsInTheLanguageOfItsSettings_data()
    {
        QTest::addColumn<QString>("lingua");
        QTest::addColumn<QString>("said");

        QTest::newRow("Italiano") << "1" << "Percorso archivio piloti non valido!";
        QTest::newRow("English") << "2" << "Drivers archive path not valid!";
        // 7 is no known language, and the station is expected to fall back to Italian rather than
        // refuse to start.
        QTest::newRow("out of range: Italiano") << "7" << "Percorso archivio piloti non valido!";
    }
    void startsInTheLanguageOfItsSettings()
    {
        QFETCH(QString, lingua);
        QFETCH(QString, said);
        QTemporaryDir scratch;
        const QString configDir = scratch.filePath("config");
        const QString dataDir = scratch.filePath("data");
        {
            // The inner block matters: QSettings writes its file at the latest when it is
            // destroyed, so the settings are on disk before the process starts and reads them.
            QSettings ini(configDir + "/Dralvine/VortakFree.ini", QSettings::IniFormat);
            ini.setValue("lingua", lingua);
            ini.setValue("tipoTransp", "0"); // no decoder
            // A folder that does not exist, which is what makes the station log the message this
            // test waits for.
            ini.setValue("pathDB", scratch.filePath("no-such-archive"));
            // The feed on a loopback port of its own; whether it gets it
            // does not matter here.
            ini.setValue("addrFeed", QStringLiteral("127.0.0.1:%1").arg(QRandomGenerator::global()->bounded(20000, 60000)));
        }
        QProcess station;
        station.setProcessEnvironment(StationProcessEnvironment());
        station.start(QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"),
                      {"--headless", "--config-dir", configDir, "--data-dir", dataDir});
        QVERIFY(station.waitForStarted());
        // Reads the whole log afresh at each call, since another process is writing it. A log not
        // there yet gives an empty text, so the wait below simply goes on.
        const auto log = [&] {
            QFile file(dataDir + "/Dralvine/VortakKestrino/log/kestrino.log");
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Waits for the message in either language. A station speaking the wrong one then fails at
        // once on the last check, with its log shown, instead of running into the 15 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains("archivio piloti") || log().contains("archive path"), qPrintable(log()),
                                  15000);
        station.terminate();
        // The process has to be gone before the log is read for the last time and before the
        // temporary folder is removed.
        QVERIFY(station.waitForFinished(30000));
        QVERIFY2(log().contains(said), qPrintable(log()));
    }

private:
    StationLanguage language;
};

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
