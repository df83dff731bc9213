#pragma once
// The voice itself: Qt TextToSpeech on a thread of its own, so that an
// engine that is slow to start or to answer never holds up the station's
// thread, which only hands texts over (queued) and hears back when each is
// spoken. Announcements wait in the rate limit (AnnouncementQueue) while
// one speaks.
//
// The engine is speech-dispatcher ("speechd") with the espeak-ng voices:
// it speaks Italian and English. (The flite engine has English voices only.)

#include "voice/AnnouncementQueue.h"

#include <QElapsedTimer>
#include <QObject>

class QThread;
class QTimer;
class SpeechWorker;

class Speaker : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultEngine = "speechd";
    // An engine that never says it is done is given up after this long, so
    // the voice goes on with the next announcement.
    static constexpr int GiveUpMs = 20000;

    explicit Speaker(QString engine = QLatin1String(DefaultEngine), QObject *parent = nullptr);
    ~Speaker() override; // stops the speech thread, with a bound

    // Queued behind the one speaking, under the rate limit.
    void Say(const Announcement &a);
    bool Speaking() const { return current.has_value(); }
    // The voice was turned off: what waits is dropped; the one speaking
    // ends its sentence.
    void DropWaiting() { Drop(queue.TakeAll()); }

signals:
    // a was spoken (ok), or the engine failed or is missing (not ok).
    void spoken(const Announcement &a, bool ok);
    // a was merged away or dropped by the rate limit.
    void dropped(const Announcement &a);

private:
    void SpeakNext();
    void Finished(quint64 id, bool ok);
    void Drop(const QList<Announcement> &gone);

    QString engine;
    QThread *thread = nullptr; // started with the first announcement
    SpeechWorker *worker = nullptr;
    QTimer *giveUp;
    QElapsedTimer clock;
    AnnouncementQueue queue;
    std::optional<Announcement> current;
    quint64 currentId = 0; // of the text the worker speaks now
};
