/*
 * Turns ticks into MIDI: each tick sends a timing clock, plays the events due on two cursors,
 * updates the beat light and counts towards the bar's length, where next_bar picks what follows.
 * In internal sync tick requeues itself; in MIDI sync received clocks call it while playing. Two
 * bars and two cursors let the events of an ended bar run on while the next one starts. open has
 * to prepare the first bar before a tick runs, and tempo and edit notices reach the ticks through
 * atomics.
 */
#include "modules/control/panel/ug_step_sequencer.h"

#include <algorithm>
#include <cmath>

#include "engine/uplug.h"
#include "modules/control/panel/step_sequencer_document.h"
#include "modules/control/ug_midi_device.h"

namespace {

constexpr uint32_t kTimingClock = 0xF8;
constexpr uint32_t kStart = 0xFA;
constexpr uint32_t kContinue = 0xFB;
constexpr uint32_t kStop = 0xFC;
constexpr int kEmptyBarLength = 6;
constexpr int kNoSongPattern = -1;
// The tempo factor, held in single precision: 120 BPM gives 48 ticks a second.
constexpr float kTicksPerSecondPerBpm = 0.4f;

bool is_system(uint32_t status) {
    return status >= 0xF0;
}

// Transposing can leave the MIDI range: 120 up by 12 gives 132, sent as 127. Note-ons and
// note-offs are limited alike, so they still match.
int clamp_note(int note) {
    return std::clamp(note, 0, 127);
}

}  // namespace

ug_step_sequencer::ug_step_sequencer() {
    // The array is zeroed by its initializer, and zero would mean sounding with no shift, so each
    // entry has to be marked silent.
    sounding_.fill(kNotSounding);
}

ug_step_sequencer::~ug_step_sequencer() = default;

std::unique_ptr<ug_base> ug_step_sequencer::create_instance() const {
    return std::make_unique<ug_step_sequencer>();
}

void ug_step_sequencer::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", ug_midi_device::kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&in_, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u,
                      "Used to Sync tempo to an external MIDI clock source.");
    pins.emplace_back(&ignore_program_change_, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0",
                      "", 0u,
                      "Prevents this responding to patch changes from 'Patch Select' module");
    pins.emplace_back(&out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u,
                      "Connect this to a Synth.  Also outputs MIDI time sync info.");
    pins.emplace_back(&sync_, "Sync", DR_PARAMETER, DT_ENUM, "0", "Internal,MIDI In", 0u,
                      "Synchronise Timing to MIDI Input, or Self-Generate Timing");
}

void ug_step_sequencer::on_patch_change(int, bool) {}

step_sequencer_document* ug_step_sequencer::document() const {
    return dynamic_cast<step_sequencer_document*>(module());
}

void ug_step_sequencer::apply_tempo() {
    // At 44100 Hz and 120 BPM this gives 44100 / 48 = 918.75 samples; tick deals with the
    // fraction. The limits in set_tempo keep the divisor above zero.
    const float rate = static_cast<float>(sample_rate());
    samples_per_tick_.store(rate / (bpm_.load(std::memory_order_relaxed) * kTicksPerSecondPerBpm),
                            std::memory_order_relaxed);
}

void ug_step_sequencer::set_tempo(float bpm) {
    // The negated comparison also catches a NaN, which ends up at the lowest tempo.
    if (!(bpm > kLowestBpm)) {
        bpm = kLowestBpm;
    } else if (bpm >= kHighestBpm) {
        bpm = kHighestBpm;
    }
    bpm_.store(bpm, std::memory_order_relaxed);
    apply_tempo();
}

int ug_step_sequencer::channel_nibble() const {
    // The channel list uses -1 for all channels, but a sent message needs one, so -1 becomes 0,
    // the first MIDI channel.
    return std::clamp<int>(channel_, 0, 15);
}

void ug_step_sequencer::send(uint32_t message) {
    out_.push(clock(), message);
    get_plug(kMidiOutPlug)->WakeDownstream();
}

void ug_step_sequencer::all_notes_off() {
    const uint32_t status = 0x80u + static_cast<uint32_t>(channel_nibble());
    for (int note = 0; note < 128; ++note) {
        const int32_t shift = sounding_[static_cast<size_t>(note)];
        // Each entry holds the shift its note was sent with, so the release reaches the key that
        // was struck even if transpose_ has changed since.
        if (shift < kNotSounding) {
            out_.push(clock(), pack_midi(static_cast<uint8_t>(status),
                                         static_cast<uint8_t>(clamp_note(note + shift)), 0));
            sounding_[static_cast<size_t>(note)] = kNotSounding;
        }
    }
    get_plug(kMidiOutPlug)->WakeDownstream();
}

void ug_step_sequencer::open() {
    for (MidiBar& bar : bars_) {
        bar.reserve();
    }
    ug_control::open();
    apply_tempo();
    current_bar_ = &bars_[0];
    bar_position_.store(0, std::memory_order_relaxed);
    playing_ = false;
    next_bar();
    if (sync_ == kInternal) {
        // The tick is only queued here, so the start message below is pushed ahead of the first
        // timing clock.
        queue_function_call(0, &ug_step_sequencer::tick);
        send(kStart);
    }
    set_process_routine(&ug_step_sequencer::process_nothing);
}

void ug_step_sequencer::next_bar() {
    tick_in_bar_ = 0;
    step_sequencer_document* doc = document();
    int pattern = doc ? doc->current_pattern() : kNoSongPattern;
    if (doc && doc->song_mode() && !song_ended_) {
        const int position = bar_position_.load(std::memory_order_relaxed) + 1;
        bar_position_.store(position, std::memory_order_relaxed);
        const int entry =
            position < step_sequencer_document::kSongLength ? doc->song_entry(position) : -1;
        if (entry < 0) {
            song_ended_ = true;
            pattern_changed_.store(false, std::memory_order_relaxed);
            pattern = kNoSongPattern;
        } else {
            pattern = entry;
        }
    }

    // A cursor still playing the tail of the bar before keeps going on the other cursor.
    active_cursor_ = cursors_[0].has_next() ? &cursors_[1] : &cursors_[0];

    const bool changed = pattern_changed_.load(std::memory_order_relaxed);
    // A different or edited pattern goes into the buffer that is not current, as the trailing
    // cursor may still be reading the current one. If that buffer already holds the wanted pattern
    // and nothing was edited, it is reused: two patterns that alternate are built once each.
    if (pattern != current_bar_->pattern || changed) {
        MidiBar* other = current_bar_ == &bars_[0] ? &bars_[1] : &bars_[0];
        current_bar_ = other;
        if (other->pattern != pattern || changed) {
            // The other cursor may still be in this bar's old events: they are gone now.
            for (cursor& c : cursors_) {
                if (&c != active_cursor_ && c.bar == other) {
                    c.next = other->size();
                }
            }
            other->clear();
            if (doc) {
                doc->BuildMidiBar(pattern, *other);
            } else {
                other->length = kEmptyBarLength;
            }
            other->pattern = pattern;
            pattern_changed_.store(false, std::memory_order_relaxed);
        }
    }
    active_cursor_->bar = current_bar_;
    active_cursor_->next = 0;
    active_cursor_->ticks = 0;
    tick_in_bar_ = 0;
    request_gui_refresh();
}

// An event's delta counts ticks from the event before it. After an event plays at tick T, a
// following one with delta 3 raises the count to 1 in the same call, to 2 and 3 at T+1 and T+2,
// and plays at T+3. Delta 0 plays in the same call.
void ug_step_sequencer::play_cursor(cursor& c) {
    while (c.has_next()) {
        const MidiEvent& event = c.bar->at(c.next);
        if (c.ticks != event.delta) {
            ++c.ticks;
            return;
        }
        ++c.next;
        c.ticks = 0;
        uint32_t message = event.message;
        // A zero message sends nothing and ends the work of this tick. The count stays 0, so the
        // next event's delta is measured from the following tick.
        if (message == 0) {
            return;
        }
        const uint32_t status = message & 0xFFu;
        if (is_system(status)) {
            send(message);
            continue;
        }
        message |= static_cast<uint32_t>(channel_nibble());
        const int note = static_cast<int>((message >> 8) & 0x7Fu);
        const uint32_t kept = message & ~0x7F00u;
        switch (status & 0xF0u) {
            case 0x90:
                // Indexed by the untransposed note. Pattern note 40 at +12 goes out as 52; if a
                // received note then changes the shift to +7, the note-off still goes to 52.
                sounding_[static_cast<size_t>(note)] = transpose_;
                send(kept | (static_cast<uint32_t>(clamp_note(note + transpose_)) << 8));
                break;
            case 0x80: {
                int32_t shift = sounding_[static_cast<size_t>(note)];
                // A note that is not sounding goes off as it stands.
                if (shift >= kNotSounding) {
                    shift = 0;
                }
                send(kept | (static_cast<uint32_t>(clamp_note(note + shift)) << 8));
                sounding_[static_cast<size_t>(note)] = kNotSounding;
                break;
            }
            default:
                send(message);
                break;
        }
    }
}

void ug_step_sequencer::tick() {
    send(kTimingClock);
    play_cursor(cursors_[1]);
    play_cursor(cursors_[0]);

    const int phase = tick_in_bar_ % kBeatCycleTicks;
    int beat = beat_indicator();
    if (phase == 0) {
        beat = kBeatLit;
    } else if (phase == kBeatLightTicks) {
        beat = 0;
    }
    if (beat != beat_indicator()) {
        beat_indicator_.store(beat, std::memory_order_relaxed);
        request_gui_refresh();
    }

    ++tick_in_bar_;
    if (tick_in_bar_ == current_bar_->length) {
        next_bar();
    }

    if (sync_ == kInternal) {
        // The fraction cut from one wait is added to the next. At 918.75 samples a tick the waits
        // are 918, 919, 919 and 919, together exactly four ticks (3675), so the clock does not
        // drift.
        const float t = samples_per_tick() + carry_;
        const float whole = std::floor(t);
        carry_ = t - whole;
        // However fast the tempo, the next tick comes at a later sample.
        const sample_time wait = std::max<sample_time>(1, static_cast<sample_time>(whole));
        queue_function_call(clock() + wait, &ug_step_sequencer::tick);
    }
    get_plug(kMidiOutPlug)->WakeDownstream();
}

void ug_step_sequencer::run_block(int sample_count) {
    queue_midi(in_, channel_, 0);
    ug_base::run_block(sample_count);
}

void ug_step_sequencer::handle_event(ug_event* event) {
    if (event->event_type == UET_MIDI) {
        on_midi_input(static_cast<uint32_t>(event->parm1));
        return;
    }
    ug_control::handle_event(event);
}

void ug_step_sequencer::on_midi_input(uint32_t message) {
    const uint32_t status = message & 0xFFu;
    if (is_system(status)) {
        // In internal sync, outside clock and transport are dropped, since open and tick send
        // their own.
        if (sync_ != kMidiIn) {
            return;
        }
        switch (status) {
            case kTimingClock:
                if (playing_) {
                    tick();
                }
                break;
            case kStart:
                playing_ = true;
                // Sounding notes are released before the rewind, which moves the cursor away from
                // their note-offs. The next clock then plays tick 0 of the current bar.
                all_notes_off();
                active_cursor_->next = 0;
                active_cursor_->ticks = 0;
                tick_in_bar_ = 0;
                send(kStart);
                break;
            case kContinue:
                // Cursor and tick count are left alone, so play resumes where it stopped.
                playing_ = true;
                send(kContinue);
                break;
            case kStop:
                playing_ = false;
                send(kStop);
                all_notes_off();
                break;
            default:
                break;
        }
        return;
    }
    if ((status & 0xF0u) == 0x90u) {
        // Note 60 means no shift, 72 gives +12 and 48 gives -12. Notes already sounding keep the
        // shift they started with.
        transpose_ = static_cast<int32_t>((message >> 8) & 0x7Fu) - 60;
    }
}
