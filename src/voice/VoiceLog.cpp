#include "voice/VoiceLog.h"
Q_LOGGING_CATEGORY(lcVoice, "kestrino.voice")
