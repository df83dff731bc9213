#pragma once
// Lives on the speaker's thread and owns the text-to-speech engine, made
// there at the first text (connecting to speech-dispatcher may take a while).

#include <QLocale>
#include <QObject>

class QTextToSpeech;

class SpeechWorker : public QObject {
    Q_OBJECT
public:
    explicit SpeechWorker(QString engine) : engineName(std::move(engine)) {}

    // id comes back with finished.
    void Speak(quint64 id, const QString &text, const QLocale &locale);

signals:
    // The text has been spoken (ok), or could not be.
    void finished(quint64 id, bool ok);

private:
    bool Ready();
    void OnState(int state);

    QString engineName;
    QTextToSpeech *engine = nullptr;
    bool speaking = false;
    quint64 speakingId = 0;
};
