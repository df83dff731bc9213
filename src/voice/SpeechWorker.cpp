#include "voice/SpeechWorker.h"

#include "voice/VoiceLog.h"

#include <QTextToSpeech>

bool SpeechWorker::Ready()
{
    if (!engine) {
        if (!QTextToSpeech::availableEngines().contains(engineName)) {
            qCWarning(lcVoice) << "text-to-speech engine" << engineName << "not installed; the voice is silent";
            return false;
        }
        engine = new QTextToSpeech(engineName, this);
        connect(engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) { OnState(int(s)); });
    }
    return engine->state() != QTextToSpeech::Error;
}

void SpeechWorker::Speak(quint64 id, const QString &text, const QLocale &locale)
{
    speakingId = id;
    if (!Ready()) {
        emit finished(id, false);
        return;
    }
    // The voice of the language, where the engine has one; else its default.
    for (const QLocale &l : engine->availableLocales())
        if (l.language() == locale.language()) {
            engine->setLocale(l);
            break;
        }
    speaking = false;
    engine->say(text);
}

void SpeechWorker::OnState(int state)
{
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Speaking:
        speaking = true;
        break;
    case QTextToSpeech::Ready:
        if (speaking) {
            speaking = false;
            emit finished(speakingId, true);
        }
        break;
    case QTextToSpeech::Error:
        qCWarning(lcVoice) << "text-to-speech engine failed:" << engine->errorString();
        speaking = false;
        emit finished(speakingId, false);
        break;
    default:
        break;
    }
}
