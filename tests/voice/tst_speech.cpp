// The speaker on the real engine: speech-dispatcher with espeak-ng, started
// by the test on its own folders and rendering to ALSA's null device, so it
// runs on a machine without a sound card and proves the text became audio
// (the dispatcher's log counts the samples it sent). Skipped where the
// engine is not installed. An engine that is missing answers at once and
// the voice goes on with the next announcement.

#include "voice/Speaker.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>

#include <csignal>

namespace {

QString FileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstSpeech : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(folders.isValid());
        // The dispatcher the engine starts reads its settings and makes its
        // socket in these folders, not the user's.
        QDir(folders.path()).mkpath("config/speech-dispatcher");
        QDir(folders.path()).mkpath("runtime");
        QDir(folders.path()).mkpath("log");
        QFile::setPermissions(folders.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(folders.filePath("config/speech-dispatcher/speechd.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                                  "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                  "DefaultModule espeak-ng\nLogLevel 4\nLogDir \"%1\"\n")
                       .arg(folders.filePath("log"))
                       .toUtf8());
        conf.close();
        qputenv("XDG_CONFIG_HOME", folders.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", folders.filePath("runtime").toUtf8());
    }

    void cleanupTestCase()
    {
        // The dispatcher this test started would linger for its idle time.
        const QString pid = FileText(folders.filePath("runtime/speech-dispatcher/pid/speech-dispatcher.pid"));
        if (const int n = pid.trimmed().toInt(); n > 0)
            ::kill(n, SIGTERM);
    }

    void realEngineRendersAudio_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("Italian") << int(VoiceLanguage::Italian) << QStringLiteral("Vince Rossi Mario!");
        QTest::newRow("English") << int(VoiceLanguage::English)
                                 << QStringLiteral("Best lap of the day: transponder 12, 52.345");
    }
    void realEngineRendersAudio()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty() ||
            !QTextToSpeech::availableEngines().contains(QLatin1String(Speaker::DefaultEngine)))
            QSKIP("speech-dispatcher or the speechd engine of Qt TextToSpeech is not installed");
        const QString log = folders.filePath("log/speech-dispatcher.log");
        const qsizetype before = FileText(log).count(QLatin1String("samples to audio"));

        Speaker speaker;
        std::optional<bool> ok;
        connect(&speaker, &Speaker::spoken, this, [&ok](const Announcement &, bool spoken) { ok = spoken; });
        speaker.Say({Announcement::Kind::Winner, 12, {}, VoiceLanguage(language), text});
        QVERIFY(speaker.Speaking()); // handed over, not waited for
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), Speaker::GiveUpMs);
        QVERIFY(*ok);
        QTRY_VERIFY(FileText(log).count(QLatin1String("samples to audio")) > before);
    }

    void missingEngineGoesOn()
    {
        Speaker speaker(QStringLiteral("no-such-engine"));
        QList<std::pair<QString, bool>> spoken;
        connect(&speaker, &Speaker::spoken, this,
                [&spoken](const Announcement &a, bool ok) { spoken.append({a.text, ok}); });
        speaker.Say({Announcement::Kind::BestLap, 12, {}, VoiceLanguage::English, QStringLiteral("one")});
        speaker.Say({Announcement::Kind::Winner, 12, {}, VoiceLanguage::English, QStringLiteral("two")});
        QTRY_COMPARE(spoken.size(), 2);
        QCOMPARE(spoken, (QList<std::pair<QString, bool>>{{"one", false}, {"two", false}}));
        QVERIFY(!speaker.Speaking());
    }

    // Turned off, the voice says nothing more of what waits.
    void droppedWhenTurnedOff()
    {
        Speaker speaker(QStringLiteral("no-such-engine"));
        QStringList spoken, dropped;
        connect(&speaker, &Speaker::spoken, this, [&spoken](const Announcement &a, bool) { spoken << a.text; });
        connect(&speaker, &Speaker::dropped, this, [&dropped](const Announcement &a) { dropped << a.text; });
        for (const char *text : {"one", "two", "three"})
            speaker.Say({Announcement::Kind::Winner, 12, {}, VoiceLanguage::English, QLatin1String(text)});
        speaker.DropWaiting();
        QCOMPARE(dropped, (QStringList{"two", "three"}));
        QTRY_COMPARE(spoken, QStringList{"one"});
        QTest::qWait(50);
        QCOMPARE(spoken, QStringList{"one"});
    }

private:
    QTemporaryDir folders;
};

QTEST_GUILESS_MAIN(TstSpeech)
#include "tst_speech.moc"
