#pragma once
// The station's voice: the announcer wired to the speaker. Made by the
// composition root beside the web server; it speaks only while the settings
// turn it on, and the speech thread starts with the first announcement.

#include "voice/Announcer.h"
#include "voice/Speaker.h"

#include "station/StationRuntime.h"

class StationVoice {
public:
    explicit StationVoice(StationRuntime &runtime) : announcer(runtime)
    {
        QObject::connect(&announcer, &Announcer::announced, &speaker, &Speaker::Say);
        QObject::connect(&runtime, &StationRuntime::settingsApplied, &speaker, [this, &runtime] {
            if (!runtime.store().settings.voce)
                speaker.DropWaiting();
        });
    }

    Announcer announcer;
    Speaker speaker;
};
