/*
 * Turns gate, pitch and velocity into sample playback through two layers of process routines.
 * choose_routine sets inner_ to silence or to one of four play variants, judged by playing_,
 * partner_ and the state of the pitch plug. While the gate streams, sub_process_gate runs around
 * inner_ and splits each block at the gate's edges. start_note and stop_note change the note state
 * and then call choose_routine, so a running block can go on with another inner routine. open must
 * run first, since inner_ is null until then.
 */
#include "modules/signal/soundfont/ug_osc_sf.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "modules/signal/soundfont/soundfont_editor_link.h"

namespace {

constexpr int kMaxKey = 127;
constexpr int kMaxVelocity = 127;
constexpr int kMiddleA = 69;
constexpr float kKeysPerUnit = 120.0f;  // 12 keys per volt, 10 V per unit
constexpr float kOctavesPerUnit = 10.0f;

using Routine = ug_base::process_routine;

// The cast turns a member of the derived class into the base's routine type, so the result may
// only be called on a ug_osc_sf object.
template <bool Stereo, bool PitchStreams>
constexpr Routine play_routine() {
    return static_cast<Routine>(&ug_osc_sf::sub_process_play<Stereo, PitchStreams>);
}

}  // namespace

std::unique_ptr<ug_base> ug_osc_sf::create_instance() const {
    return std::make_unique<ug_osc_sf>();
}

// The order of the entries must match the plug constants in the header, because get_plug is called
// with those constants.
void ug_osc_sf::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(
        &file_name_, "Unused", DR_PARAMETER, DT_TEXT, "", "sf2",
        IO_HIDDEN | IO_FILENAME | IO_IGNORE_PROGRAM_CHANGE,
        "A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)");
    pins.emplace_back(&bank_value_, "Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Provides external choice of bank. NOTE: Changing bank via external "
                      "control only works while audio engine is running");
    pins.emplace_back(&patch_value_, "Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Provides external choice of patch. NOTE: Changing patch via external "
                      "control only works while audio engine is running");
    pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK,
                      "Triggers the sample when greater then 0 V ", &gate_);
    pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0", IO_AUDIO_INPUT_MARK,
                      "1 Volt per Octave, 5V = Middle A", &pitch_);
    pins.emplace_back(
        nullptr, "Velocity", DR_IN, DT_AUDIO, "8", "100, 0, 10, 0", IO_AUDIO_INPUT_MARK,
        "Chooses between velocity-split samples in soundfont file (if any)", &velocity_);
    pins.emplace_back(nullptr, "Left (mono)", DR_OUT, DT_AUDIO, "", "", 0u, "", &left_);
    pins.emplace_back(nullptr, "Right", DR_OUT, DT_AUDIO, "", "", 0u, "", &right_);
}

// Gives null when the module does not implement the link interface, so callers test the result
// before use.
soundfont_editor_link* ug_osc_sf::editor() const {
    return dynamic_cast<soundfont_editor_link*>(module());
}

// The ROM flag is kept on the primary unit; when that is absent or of another class, this unit
// keeps its own.
ug_osc_sf* ug_osc_sf::patch_level_unit() {
    auto* unit = dynamic_cast<ug_osc_sf*>(primary_unit());
    return unit ? unit : this;
}

void ug_osc_sf::set_patch_rom_flag(int32_t flag) {
    ug_osc_sf* patch_level = patch_level_unit();
    // The panel is refreshed only when the flag changes, so a run of notes with the same outcome
    // causes no refreshes.
    if (patch_level->rom_flag() != flag) {
        patch_level->set_rom_flag(flag);
        request_gui_refresh();
    }
}

void ug_osc_sf::take_editor_bank() {
    const soundfont_editor_link* link = editor();
    take_bank(link ? link->soundfont_bank() : nullptr);
}

void ug_osc_sf::open() {
    ug_base::open();
    fetch_kernel(*this);
    take_editor_bank();
    // Cleared before choose_routine, which then starts the unit on the silence routine.
    playing_ = false;
    choose_routine();
}

void ug_osc_sf::on_ui_notify(int code, int value) {
    if (code == soundfont_editor_link::kSelectionChanged) {
        const soundfont_editor_link* link = editor();
        if (link && bank_) {
            // A sounding note is not restarted here, unlike a change through the plugs; the new
            // selection counts from the next start_note.
            const soundfont_editor_link::selection chosen = link->soundfont_selection(kChannel);
            bank_->SetChannelBank(kChannel, chosen.bank);
            bank_->SetChannelProgram(kChannel, chosen.program);
        }
        request_gui_refresh();
        ug_base::on_ui_notify(code, value);  // plug values the document set wait on code 1 too
    } else if (code == soundfont_editor_link::kBankReplaced) {
        // The note ends before the exchange, so ST_STOP goes out and the zone is cleared while the
        // bank it came from is still held.
        if (playing_) {
            stop_note(clock());
        }
        take_editor_bank();
        choose_routine();
    } else {
        ug_base::on_ui_notify(code, value);
    }
}

void ug_osc_sf::on_program_change(int channel, int program) {
    // Whether the new program has only ROM samples is unknown until a note looks up its zone, so
    // the flag starts again at 0.
    patch_level_unit()->set_rom_flag(0);
    if (bank_) {
        bank_->SetChannelProgram(channel, program);
    }
    request_gui_refresh();
}

void ug_osc_sf::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    const UPlug* plug = wire ? wire->to : nullptr;
    if (!plug) {
        return;
    }
    if (plug == get_plug(kGatePlug)) {
        if (state == ST_RUN) {
            // The level is not looked at here: sub_process_gate compares each sample with
            // gate_high_ and finds the edges itself.
            set_process_routine(&ug_osc_sf::sub_process_gate);
        } else {
            gate_change(plug->CurrentValue());
            choose_routine();
        }
    } else if (plug == get_plug(kPitchPlug)) {
        // Switches between the fixed and the per-sample step; with a settled pitch it also
        // recalculates the step of a sounding note.
        choose_routine();
    } else if (plug == get_plug(kBankPlug) || plug == get_plug(kPatchPlug)) {
        // A value the document stored for an unwired plug is no external choice: it would
        // override the panel's selection at every start.
        if (!plug->HasRealSource()) {
            return;
        }
        if (plug == get_plug(kBankPlug)) {
            patch_level_unit()->set_rom_flag(0);
            if (bank_) {
                bank_->SetChannelBank(kChannel, bank_value_);
            }
            request_gui_refresh();
        } else {
            on_program_change(kChannel, patch_value_);
        }
        // A sounding note moves to the new zone at once, with the current pitch and velocity;
        // without one this does nothing.
        restart_note();
    } else {
        ug_base::on_plug_state_change(time, wire, state);
    }
}

void ug_osc_sf::restart_note() {
    if (playing_) {
        stop_note(clock());
        start_note(get_plug(kPitchPlug)->CurrentValue(), get_plug(kVelocityPlug)->CurrentValue());
    }
}

// A fall only clears gate_high_, which the play routines pass on while rendering; the note goes on
// until the sample runs out.
void ug_osc_sf::gate_change(float gate) {
    const bool high = gate > 0.0f;
    const bool rising = high && !gate_high_;
    gate_high_ = high;
    // Only a rise starts a note: a gate that stops streaming while high keeps the note.
    if (rising) {
        start_note(get_plug(kPitchPlug)->CurrentValue(), get_plug(kVelocityPlug)->CurrentValue());
    }
}

uint32_t ug_osc_sf::increment_for(float pitch) const {
    if (!sample_) {
        return 0;
    }
    const double rate = sample_rate();
    // Written as a negation so that a NaN rate is rejected along with zero and negative ones.
    if (!(rate > 0.0)) {
        return 0;
    }
    // One volt is 0.1 units and doubles the ratio: a 44100 Hz sample on a 48000 Hz engine gives
    // 0.91875 at the reference pitch and 1.8375 one volt above it.
    const double ratio =
        std::exp2(static_cast<double>((pitch - pitch_reference_) * kOctavesPerUnit)) *
        static_cast<double>(sample_->sample_rate) / rate;
    return increment_of(ratio);
}

void ug_osc_sf::start_note(float pitch, float velocity) {
    if (!bank_) {
        return;
    }
    wake();
    // The half added to 69 makes floor round to the nearest key: pitch 0.525 gives 0.025 * 120 +
    // 69.5 = 72.5, so key 72.
    const float key_value = std::floor((pitch - 0.5f) * kKeysPerUnit + 69.5f);
    const int key = std::isfinite(key_value)
                        ? static_cast<int>(std::clamp(key_value, 0.0f, static_cast<float>(kMaxKey)))
                        : kMiddleA;
    const float velocity_value = velocity * static_cast<float>(kMaxVelocity);
    // Tested before the cast, as converting NaN to int is undefined. Velocity is cut, not rounded:
    // 0.8 gives 101.6 and so 101.
    const int vel = std::isfinite(velocity_value)
                        ? static_cast<int>(std::clamp(std::trunc(velocity_value), 0.0f,
                                                      static_cast<float>(kMaxVelocity)))
                        : 0;
    const ZoneFound found = select_zone(kChannel, key, vel);
    // Only a ROM sample raises the flag; other failed lookups leave it as it was. Either way the
    // unit falls silent.
    if (found != ZoneFound::playable) {
        if (found == ZoneFound::rom_sample) {
            set_patch_rom_flag(1);
        }
        clear_zone();
        playing_ = false;
        choose_routine();
        return;
    }
    set_patch_rom_flag(0);
    const int root_generator = zone_.GetGenerator(Jzone::kOverridingRootKey);
    // A negative generator value means the zone sets no root key, so the sample's own pitch
    // applies.
    const int root = root_generator >= 0 ? root_generator : sample_->original_pitch;
    // In semitones: the fine tune and the pitch correction are cents, hence the factor 0.01.
    const float tuning =
        static_cast<float>(zone_.GetGenerator(Jzone::kFineTune) + sample_->pitch_correction) *
            0.01f +
        static_cast<float>(zone_.GetGenerator(Jzone::kCoarseTune)) + static_cast<float>(key - root);
    // The key cancels out, leaving the pitch of the root less the tuning. For key 72, root 60 and
    // no other tuning: 0.025 + 0.5 - 0.1 = 0.425, so pitch 0.525 plays one octave up, at twice the
    // sample's rate.
    pitch_reference_ =
        static_cast<float>(key - kMiddleA) / kKeysPerUnit + 0.5f - tuning / kKeysPerUnit;
    // Must be set before choose_routine, which would otherwise pick silence.
    playing_ = true;
    choose_routine();
    // choose_routine leaves the step alone while the pitch streams and otherwise takes the plug's
    // current value; this sets it from the pitch the caller passed.
    increment_ = increment_for(pitch);
    start_at_first_sample();
    get_plug(kLeftPlug)->TransmitState(clock(), ST_RUN);
    get_plug(kRightPlug)->TransmitState(clock(), ST_RUN);
}

// Also called from inside a play routine, which must then zero the rest of its span itself, since
// the silence routine takes over only at the next call.
void ug_osc_sf::stop_note(sample_time time) {
    get_plug(kLeftPlug)->TransmitState(time, ST_STOP);
    get_plug(kRightPlug)->TransmitState(time, ST_STOP);
    playing_ = false;
    clear_zone();
    choose_routine();
}

void ug_osc_sf::choose_routine() {
    const bool pitch_streams = get_plug(kPitchPlug)->state() == ST_RUN;
    const bool stereo = partner_ != nullptr;
    if (!playing_) {
        inner_ = static_cast<Routine>(&ug_osc_sf::sub_process_silence);
        reset_sleep_countdown();
    } else if (pitch_streams) {
        inner_ = stereo ? play_routine<true, true>() : play_routine<false, true>();
    } else {
        increment_ = increment_for(get_plug(kPitchPlug)->CurrentValue());
        inner_ = stereo ? play_routine<true, false>() : play_routine<false, false>();
    }
    // With a streaming gate the outer routine stays in place and only inner_ changes, so later
    // edges are still seen.
    if (get_plug(kGatePlug)->state() == ST_RUN) {
        set_process_routine(&ug_osc_sf::sub_process_gate);
    } else {
        set_process_routine(inner_);
    }
}

void ug_osc_sf::sub_process_silence(int start_offset, int sample_count) {
    std::fill_n(left_ + start_offset, sample_count, 0.0f);
    std::fill_n(right_ + start_offset, sample_count, 0.0f);
    // Run by the gate routine it waits for the next rise; on its own it can sleep.
    if (current_process_routine() == static_cast<Routine>(&ug_osc_sf::sub_process_silence)) {
        count_down_static(sample_count);
    }
}

void ug_osc_sf::sub_process_gate(int start_offset, int sample_count) {
    const sample_time block_start = CurrentBlockStart();
    const int end = start_offset + sample_count;
    int i = start_offset;
    while (i < end) {
        int j = i;
        if (gate_high_) {
            while (j < end && gate_[j] > 0.0f) {
                ++j;
            }
        } else {
            // The exact opposite of the test above, so NaN counts as low and, after an edge flips
            // gate_high_, the next pass always moves forward by at least one sample.
            while (j < end && !(gate_[j] > 0.0f)) {
                ++j;
            }
        }
        if (j > i) {
            // The inner routine may have moved the clock when a note ended, so it is set again for
            // each piece and each edge.
            set_clock(block_start + i);
            (this->*inner_)(i, j - i);
        }
        if (j < end) {
            set_clock(block_start + j);
            gate_high_ = !gate_high_;
            if (gate_high_) {
                // For gate samples 0, 0, 1, 1 silence fills the first two, the note starts with
                // the pitch and velocity of the third, and the next pass renders from there
                // through the new inner_.
                start_note(pitch_[j], velocity_[j]);
            }
        }
        i = j;
    }
}

template <bool Stereo, bool PitchStreams>
void ug_osc_sf::sub_process_play(int start_offset, int sample_count) {
    const int end = start_offset + sample_count;
    if constexpr (!PitchStreams) {
        // A fixed step: the kernel runs over the span, several samples at once.
        const int rendered =
            render_kernel(right_ + start_offset, Stereo ? left_ + start_offset : nullptr,
                          sample_count, gate_high_);
        if constexpr (!Stereo) {
            std::copy_n(right_ + start_offset, rendered, left_ + start_offset);
        }
        const int i = start_offset + rendered;
        // Fewer samples than asked for means the sample has ended: with 40 of 64 rendered from
        // offset 0, ST_STOP is sent for sample 40 and 40 to 63 become zero.
        if (i < end) {
            set_clock(CurrentBlockStart() + i);
            stop_note(clock());
            std::fill(left_ + i, left_ + end, 0.0f);
            std::fill(right_ + i, right_ + end, 0.0f);
        }
        return;
    }
    for (int i = start_offset; i < end; ++i) {
        if constexpr (PitchStreams) {
            increment_ = increment_for(pitch_[i]);
        }
        // The position moves before the read, so a note that ends here writes zeros from this very
        // sample on.
        if (!advance(gate_high_)) {
            set_clock(CurrentBlockStart() + i);
            stop_note(clock());
            std::fill(left_ + i, left_ + end, 0.0f);
            std::fill(right_ + i, right_ + end, 0.0f);
            return;
        }
        if constexpr (Stereo) {
            right_[i] = interpolate(position_, fraction_);
            left_[i] = interpolate(partner_position_, fraction_);
        } else {
            const float out = interpolate(position_, fraction_);
            left_[i] = out;
            right_[i] = out;
        }
    }
}

// The header only declares the template; these lines provide all four variants to other source
// files that name them.
template void ug_osc_sf::sub_process_play<false, false>(int, int);
template void ug_osc_sf::sub_process_play<false, true>(int, int);
template void ug_osc_sf::sub_process_play<true, false>(int, int);
template void ug_osc_sf::sub_process_play<true, true>(int, int);
