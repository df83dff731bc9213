#include "voice/Speaker.h"

#include "voice/SpeechWorker.h"
#include "voice/VoiceLog.h"

#include <QThread>
#include <QTimer>

namespace {
// The engine gets this long to stop speaking when the station ends.
constexpr int StopWaitMs = 2000;

QLocale LocaleOf(VoiceLanguage language)
{
    return language == VoiceLanguage::English ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                              : QLocale(QLocale::Italian, QLocale::Italy);
}
} // namespace

Speaker::Speaker(QString engineName, QObject *parent)
    : QObject(parent), engine(std::move(engineName)), giveUp(new QTimer(this))
{
    clock.start();
    giveUp->setSingleShot(true);
    giveUp->setInterval(GiveUpMs);
    connect(giveUp, &QTimer::timeout, this, [this] {
        qCWarning(lcVoice) << "the text-to-speech engine did not finish in" << GiveUpMs << "ms; going on";
        Finished(currentId, false);
    });
}

Speaker::~Speaker()
{
    if (!thread)
        return;
    thread->quit();
    if (!thread->wait(StopWaitMs))
        qCWarning(lcVoice) << "speech thread did not stop in" << StopWaitMs << "ms";
}

void Speaker::Say(const Announcement &a)
{
    Drop(queue.Add(a, clock.elapsed()));
    if (!current)
        SpeakNext();
}

void Speaker::Drop(const QList<Announcement> &gone)
{
    for (const Announcement &a : gone) {
        qCInfo(lcVoice) << "not said (rate limit):" << a.text;
        emit dropped(a);
    }
}

void Speaker::SpeakNext()
{
    QList<Announcement> stale;
    current = queue.Next(clock.elapsed(), &stale);
    Drop(stale);
    if (!current)
        return;
    if (!thread) {
        thread = new QThread(this);
        thread->setObjectName(QStringLiteral("speech"));
        worker = new SpeechWorker(engine);
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(worker, &SpeechWorker::finished, this, &Speaker::Finished); // queued: another thread
        thread->start();
    }
    giveUp->start();
    QMetaObject::invokeMethod(worker, [w = worker, id = ++currentId, text = current->text,
                                       locale = LocaleOf(current->language)] {
        w->Speak(id, text, locale);
    }, Qt::QueuedConnection);
}

void Speaker::Finished(quint64 id, bool ok)
{
    // An engine given up on may still finish later: that answer is stale.
    if (!current || id != currentId)
        return;
    giveUp->stop();
    const Announcement done = *current;
    current.reset();
    emit spoken(done, ok);
    SpeakNext();
}
