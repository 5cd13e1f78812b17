// What a container needs of the unit that watches one voice and asks for its suspension once
// the voice is released and silent ("VoiceMonitor"). The container tells the unit its voice
// when it inserts it into voice 0 or a drum voice, and again for every copy it makes of it
// for a new voice.
#pragma once

class Voice;

class ug_voice_watcher {
public:
    virtual ~ug_voice_watcher() = default;
    // Build time: the voice this unit watches from now on.
    virtual void watch_voice(Voice* voice) = 0;
};
