// "VoiceMonitor": the engine puts one into each voice whose audio leaves the voice, wired to
// the outputs that leave it. Once none of them has streamed for more than one engine block and
// the voice was released more than 30 samples ago, it asks the voice's note source to suspend
// the voice (UET_SUSPEND), so that a finished voice stops costing processing time. A note-on
// resumes the voice. It runs after every unit that feeds it and never writes its "Out".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/ug_voice_watcher.h"
#include "modules/signal/ug_adder.h"

class Voice;

class ug_voice_monitor : public ug_adder, public ug_voice_watcher {
public:
    // A release must lie more than this many samples behind the clock.
    static constexpr sample_time kReleaseMarginSamples = 30;
    // The first check after open, while the voice's outputs announce their states.
    static constexpr int kFirstCheckSamples = 4;

    ug_voice_monitor();
    ~ug_voice_monitor() override;

    // UET_STAT_CHANGE: the source's state as it is now goes into the input's entry, then the
    // check runs; the input takes no value and the routine stays as it is.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // The copy watches the voice being built (the container's newest voice).
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    void run_block(int sample_count) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_voice_monitor"; }

    // Build time: the voice this monitor watches.
    void watch_voice(Voice* voice) override { voice_ = voice; }
    // Build time, right after the engine inserted the monitor: copied per voice.
    void mark_polyphonic() { set_polyphonic(true); }
    // The check: reloads the countdown and sees whether any input streams.
    void update_streaming_state();

    // The debug option that keeps every voice from being suspended. GUI thread writes it, the
    // audio thread reads it; it holds for every engine of the process.
    static void set_suspension_disabled(bool disabled);
    static bool suspension_disabled();

    Voice* watched_voice() const { return voice_; }
    int countdown() const { return countdown_; }
    int streaming() const { return streaming_; }

private:
    void sub_process_nothing(int start_offset, int sample_count);

    int32_t countdown_ = 0;  // samples
    Voice* voice_ = nullptr;
    int32_t streaming_ = 0;  // ST_RUN while an input streams, else ST_STOP

    static std::atomic<bool> suspension_disabled_;
};
