/*
 * Turns MIDI notes into the samples of one voice. A note start picks a zone, converts its
 * generators to envelope values and a pitch step, and installs the play routine; that routine
 * renders the sample in spans cut at envelope changes and scales each by the level. When the
 * envelope or the sample ends, the stopping routine writes one silent span and sends the stop
 * state, and the silence routine takes over. Bank and program choices go into the bank's channel
 * table and count from the next note start, while the ROM flag lives on the patch-level unit.
 */
#include "modules/signal/soundfont/ug_sample_player2.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/voice_list.h"
#include "modules/signal/soundfont/soundfont_editor_link.h"

namespace {

// An envelope value is (timecents + 8000) / 1200, and segment_samples undoes it: -1200 timecents
// is stored as 5.667 and comes back as 2^-1, half a second.
constexpr float kTimecentsOffset = 8000.0f;
constexpr float kTimecentsPerValue = 1200.0f;
// Sustain is kept on a scale of 0 to 10 and falls in a straight line with the centibels: 250 cB
// gives 10 - 2.5 = 7.5, which kSustainScale turns into level 0.75.
constexpr float kFullSustain = 10.0f;
constexpr int kMaxAttenuation = 1000;  // centibels: sustain level 0
constexpr float kSustainPerCentibel = 0.01f;
constexpr float kSustainScale = 0.1f;
// Caps a segment so that its conversion to int64_t stays in range however long a time the
// generator asks for.
constexpr double kLongestSegmentSamples = 1.0e15;

using Routine = ug_base::process_routine;

}  // namespace

ug_sample_player2::ug_sample_player2() {
    // The player has no "Channel" plug: it takes every channel and filters by the bank's
    // channel table. The note source's channel filter is reached through its pin variable.
    std::vector<InterfaceObject> base;
    ug_notesource::describe_plugs(base);
    if (base.size() > static_cast<size_t>(kChannelPlug)) {
        if (auto* filter = static_cast<int16_t*>(base[kChannelPlug].ValuePointer())) {
            *filter = -1;
        }
    }
    set_process_routine(&ug_sample_player2::sub_process_silence);
}

std::unique_ptr<ug_base> ug_sample_player2::create_instance() const {
    return std::make_unique<ug_sample_player2>();
}

void ug_sample_player2::describe_plugs(std::vector<InterfaceObject>& pins) {
    // "MIDI In" is the note source's own pin, bound to its reader.
    std::vector<InterfaceObject> base;
    ug_notesource::describe_plugs(base);
    pins.push_back(base[kMidiInPlug]);
    // The order of the pins must match kMidiPlug to kPatchPlug, because get_plug is called with
    // those indices.
    pins.emplace_back(nullptr, "Left Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &left_);
    pins.emplace_back(nullptr, "Right Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &right_);
    pins.emplace_back(&bank_value_, "Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Provides external choice of bank. NOTE: Changing bank via external "
                      "control only works while audio engine is running");
    pins.emplace_back(&patch_value_, "Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0u,
                      "Provides external choice of patch. NOTE: Changing patch via external "
                      "control only works while audio engine is running");
}

// Null when the module is no soundfont_editor_link; callers then go on without a bank or with
// channel 0.
soundfont_editor_link* ug_sample_player2::editor() const {
    return dynamic_cast<soundfont_editor_link*>(module());
}

// The cast is unchecked: it relies on the patch-level unit being of this same class.
ug_sample_player2* ug_sample_player2::patch_level_unit() {
    return static_cast<ug_sample_player2*>(patch_level());
}

void ug_sample_player2::set_patch_rom_flag(int32_t flag) {
    ug_sample_player2* patch_level_player = patch_level_unit();
    // The voices share this one flag, so the panel is refreshed only when a note really changes
    // it.
    if (patch_level_player->rom_flag() != flag) {
        patch_level_player->set_rom_flag(flag);
        request_gui_refresh();
    }
}

void ug_sample_player2::take_editor_bank() {
    const soundfont_editor_link* link = editor();
    take_bank(link ? link->soundfont_bank() : nullptr);
}

void ug_sample_player2::open() {
    ug_notesource::open();
    bend_ = patch_level_unit()->bend_;
    stage_ = kIdle;
    level_ = 0.0f;
    slope_ = 0.0f;
    segment_end_ = kNever;
    // The kernel has to be in place before a note plays, since interpolate reads it without a null
    // test once a bank is held.
    fetch_kernel(*this);
    take_editor_bank();
    go_silent();
}

void ug_sample_player2::go_silent() {
    reset_sleep_countdown();
    set_process_routine(&ug_sample_player2::sub_process_silence);
}

void ug_sample_player2::on_midi_data(sample_time time, uint32_t message) {
    // The low four bits are the channel: a status byte of 0x93 is channel 3. With no bank held,
    // all MIDI is dropped here.
    if (bank_ && bank_->channel_enabled(static_cast<int>(message & 0x0F))) {
        ug_notesource::on_midi_data(time, message);
    }
}

void ug_sample_player2::bank_select(int channel, int bank) {
    // A new choice makes the last ROM report stale. The flag is set directly, not through
    // set_patch_rom_flag, because the refresh below happens in any case.
    patch_level_unit()->set_rom_flag(0);
    if (bank_) {
        bank_->SetChannelBank(channel, bank);
    }
    request_gui_refresh();
}

void ug_sample_player2::on_program_change(int channel, int program) {
    patch_level_unit()->set_rom_flag(0);
    if (bank_) {
        bank_->SetChannelProgram(channel, program);
    }
    request_gui_refresh();
}

void ug_sample_player2::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    // A null wire leaves both tests below false, so the event goes to the base class.
    const UPlug* plug = wire ? wire->to : nullptr;
    const bool bank_plug = plug && plug == get_plug(kBankPlug);
    const bool patch_plug = plug && plug == get_plug(kPatchPlug);
    if (!bank_plug && !patch_plug) {
        ug_notesource::on_plug_state_change(time, wire, state);
        return;
    }
    // A value the document stored for an unwired plug is no external choice: it would override
    // the panel's selection at every start.
    if (!is_patch_level() || !plug->HasRealSource()) {
        return;
    }
    const soundfont_editor_link* link = editor();
    const int channel = link ? link->soundfont_channel() : 0;
    if (bank_plug) {
        bank_select(channel, bank_value_);
    } else {
        on_program_change(channel, patch_value_);
    }
}

void ug_sample_player2::on_ui_notify(int code, int value) {
    if (code == soundfont_editor_link::kSelectionChanged) {
        const soundfont_editor_link* link = editor();
        if (link && bank_) {
            for (int channel = 0; channel < kMidiChannels; ++channel) {
                const soundfont_editor_link::selection chosen = link->soundfont_selection(channel);
                bank_->SetChannelBank(channel, chosen.bank);
                bank_->SetChannelProgram(channel, chosen.program);
            }
        }
        request_gui_refresh();
        ug_base::on_ui_notify(code, value);  // plug values the document set wait on code 1 too
    } else if (code == soundfont_editor_link::kBankReplaced) {
        // Must come before the bank is exchanged: the positions of a sounding note index the old
        // bank's data, and the play routine would go on reading with them in the new one.
        if (has_zone() || stage_ != kIdle) {
            end_voice();
        }
        take_editor_bank();
    } else {
        ug_base::on_ui_notify(code, value);
    }
}

void ug_sample_player2::on_channel_change() {
    request_gui_refresh();
}

int64_t ug_sample_player2::segment_samples(float value) const {
    const double seconds = std::exp2(
        (static_cast<double>(value) * kTimecentsPerValue - kTimecentsOffset) / kTimecentsPerValue);
    double samples = seconds * sample_rate();
    if (!(samples < kLongestSegmentSamples)) {
        samples = kLongestSegmentSamples;  // also not a number
    }
    // At least one sample, so start_segment never divides by zero and the play loop moves forward
    // in each segment.
    return std::max<int64_t>(1, static_cast<int64_t>(samples));
}

// The slope runs from the level reached so far, so a release in mid-attack starts without a jump.
// The end is counted from clock(), which must already stand at the sample where the segment
// begins.
void ug_sample_player2::start_segment(float target, float value) {
    const int64_t samples = segment_samples(value);
    slope_ = (target - level_) / static_cast<float>(samples);
    segment_end_ = clock() + samples;
}

// Moves from the current stage to the next. The play routine calls it when a segment has run out;
// the note methods first set stage_ to the one before the stage they want.
void ug_sample_player2::advance_envelope() {
    switch (stage_) {
        case kIdle:
            stage_ = kAttack;
            level_ = 0.0f;
            start_segment(1.0f, attack_);
            break;
        case kAttack:
            stage_ = kDecay;
            start_segment(sustain_ * kSustainScale, decay_);
            break;
        case kDecay:
            stage_ = kSustain;
            slope_ = 0.0f;
            // Set outright, which drops the rounding error the decay's repeated adds have
            // gathered.
            level_ = sustain_ * kSustainScale;
            segment_end_ = kNever;
            // A sustain of zero would hold a silent voice until its note-off, so the voice is
            // freed now.
            if (level_ <= 0.0f) {
                end_voice();
            }
            break;
        case kSustain:
            stage_ = kRelease;
            start_segment(0.0f, release_);
            break;
        default:  // release ends
            stage_ = kIdle;
            level_ = 0.0f;
            slope_ = 0.0f;
            segment_end_ = kNever;
            end_voice();
            break;
    }
}

void ug_sample_player2::end_voice() {
    // The stopping routine only takes effect at the next process call, so sub_process_play itself
    // must clear the rest of its span after this.
    set_process_routine(&ug_sample_player2::sub_process_stopping);
    if (VoiceList* voices = voice_list()) {
        voices->ClearVoiceNote(this);
    }
    clear_zone();
    stage_ = kIdle;
    segment_end_ = kNever;
}

void ug_sample_player2::compute_increment() {
    if (!sample_) {
        increment_ = 0;
        return;
    }
    const bend_entry* bends = bend_table();
    const float range = bends && note_channel_ >= 0 && note_channel_ < kMidiChannels
                            ? bends[note_channel_].range
                            : kDefaultBendRangeSemitones;
    // A negative generator means no override, and the sample's own pitch is the root.
    const int root_generator = zone_.GetGenerator(Jzone::kOverridingRootKey);
    const int root = root_generator >= 0 ? root_generator : sample_->original_pitch;
    const float semitones =
        range * bend_ + static_cast<float>(key_ - root) +
        static_cast<float>(zone_.GetGenerator(Jzone::kCoarseTune)) +
        static_cast<float>(zone_.GetGenerator(Jzone::kFineTune) + sample_->pitch_correction) *
            0.01f;
    // Key 72 on root 60 without bend or tuning is 12 semitones; at equal rates the ratio is 2 and
    // the increment 0x02000000 in 8.24. An engine rate of zero gives a ratio of 0.
    const double rate = sample_rate();
    const double ratio = rate > 0.0 ? std::exp2(static_cast<double>(semitones) / 12.0) *
                                          static_cast<double>(sample_->sample_rate) / rate
                                    : 0.0;
    increment_ = increment_of(ratio);
}

void ug_sample_player2::note_on(int channel, int note, int velocity) {
    ug_notesource::note_on(channel, note, velocity);
    note_channel_ = channel;
    key_ = note;
    wake();
    const bend_entry* bends = bend_table();
    bend_ = bends && channel >= 0 && channel < kMidiChannels ? bends[channel].bend : 0.0f;

    const ZoneFound found = select_zone(channel, note, velocity);
    if (found != ZoneFound::playable) {
        if (found == ZoneFound::rom_sample) {
            set_patch_rom_flag(1);
        }
        // A ROM sample has left has_zone_ set, so it is cleared here; otherwise pitch_bend would
        // treat the voice as playing.
        clear_zone();
        stage_ = kIdle;
        go_silent();
        return;
    }
    set_patch_rom_flag(0);
    if (partner_) {
        set_process_routine(&ug_sample_player2::sub_process_play<true>);
    } else {
        set_process_routine(&ug_sample_player2::sub_process_play<false>);
    }
    const auto timecents = [this](int g) { return static_cast<float>(zone_.GetGenerator(g)); };
    attack_ = (timecents(Jzone::kAttackVolEnv) + kTimecentsOffset) / kTimecentsPerValue;
    decay_ = (timecents(Jzone::kDecayVolEnv) + kTimecentsOffset) / kTimecentsPerValue;
    // Beyond 1000 cB the level would turn negative: it stays at silence.
    const int attenuation =
        std::clamp<int>(zone_.GetGenerator(Jzone::kSustainVolEnv), 0, kMaxAttenuation);
    sustain_ = kFullSustain - static_cast<float>(attenuation) * kSustainPerCentibel;
    release_ = (timecents(Jzone::kReleaseVolEnv) + kTimecentsOffset) / kTimecentsPerValue;
    get_plug(kLeftPlug)->TransmitState(clock(), ST_RUN);
    get_plug(kRightPlug)->TransmitState(clock(), ST_RUN);
    compute_increment();
    // Needs the new increment: the fraction becomes its negative, so the first advance wraps to 0
    // and the start sample itself is heard.
    start_at_first_sample();
    // From idle, advance_envelope restarts the attack at level 0, even when the voice was still
    // sounding.
    stage_ = kIdle;
    advance_envelope();
}

void ug_sample_player2::note_off(int, int, int) {
    wake();
    if (stage_ == kAttack || stage_ == kDecay || stage_ == kSustain) {
        // Any held stage passes for sustain, so the next step is the release. A voice already
        // releasing or idle is left alone, and a second note-off cannot stretch the release.
        stage_ = kSustain;
        advance_envelope();
    }
}

void ug_sample_player2::hard_stop(int channel, int note, int velocity) {
    wake();
    const float kept = release_;
    release_ = kHardStopRelease;
    // Also true during a release, which starts over from its present level with the short time:
    // 236 samples at 48 kHz.
    if (stage_ < kIdle) {
        stage_ = kSustain;
        advance_envelope();
    }
    // Finds the stage at release or idle and so leaves the envelope as it is. The zone's own
    // release value can then return, since the segment has already been computed.
    note_off(channel, note, velocity);
    release_ = kept;
}

void ug_sample_player2::pitch_bend(float bend) {
    // Without a playing zone the bend is not kept here; note_on reads it from the bend table. Only
    // the step changes, so a sounding sample continues from its position.
    if (has_zone() && sample_) {
        bend_ = bend;
        compute_increment();
    }
}

void ug_sample_player2::sub_process_silence(int start_offset, int sample_count) {
    std::fill_n(left_ + start_offset, sample_count, 0.0f);
    std::fill_n(right_ + start_offset, sample_count, 0.0f);
    count_down_static(sample_count);
}

void ug_sample_player2::sub_process_stopping(int start_offset, int sample_count) {
    std::fill_n(left_ + start_offset, sample_count, 0.0f);
    std::fill_n(right_ + start_offset, sample_count, 0.0f);
    // The stop is stamped at the end of this span, after the zeros just written, and go_silent
    // makes this routine run only once per voice end.
    const sample_time stop_time = clock() + sample_count;
    get_plug(kLeftPlug)->TransmitState(stop_time, ST_STOP);
    get_plug(kRightPlug)->TransmitState(stop_time, ST_STOP);
    go_silent();
}

template <bool Stereo>
void ug_sample_player2::sub_process_play(int start_offset, int sample_count) {
    const sample_time block_start = CurrentBlockStart();
    const int end = start_offset + sample_count;
    int i = start_offset;
    while (i < end) {
        // Offsets count from the block start, segment ends in absolute time. With the block at
        // 1000 and a segment end at 1040, a 64-sample block renders 40 samples, advances the
        // envelope, then renders 24.
        if (block_start + i >= segment_end_) {
            // start_segment counts from clock(), so it has to stand at this sample and not at the
            // start of the span.
            set_clock(block_start + i);
            advance_envelope();
            // A changed routine means advance_envelope ended the voice, so the remaining samples
            // become silence.
            if (current_process_routine() !=
                static_cast<Routine>(&ug_sample_player2::sub_process_play<Stereo>)) {
                std::fill(left_ + i, left_ + end, 0.0f);
                std::fill(right_ + i, right_ + end, 0.0f);
                return;
            }
        }
        // Up to the envelope's next change the kernel runs over the span, then the level.
        const int span_end =
            static_cast<int>(std::min<sample_time>(end, segment_end_ - block_start));
        // The main sample goes to the right and a partner to the left. Loops that last while the
        // key is held see attack, decay and sustain as held.
        const int rendered = render_kernel(right_ + i, Stereo ? left_ + i : nullptr, span_end - i,
                                           stage_ < kRelease);
        apply_level<Stereo>(i, rendered);
        i += rendered;
        // Fewer samples than asked for means a sample without a running loop has ended, whatever
        // the envelope's stage.
        if (i < span_end) {
            set_clock(block_start + i);
            end_voice();
            std::fill(left_ + i, left_ + end, 0.0f);
            std::fill(right_ + i, right_ + end, 0.0f);
            return;
        }
    }
}

template <bool Stereo>
void ug_sample_player2::apply_level(int start_offset, int sample_count) {
    // The kernel's values are in "Right Out" (and the partner's in "Left Out"). The level
    // takes its slope once per sample, one add after another as ever; a level that holds
    // (slope 0) stays what its first add gives.
    float* right = right_ + start_offset;
    float* left = left_ + start_offset;
    float level = level_;
    const float slope = slope_;
    if (sample_count > 0 && slope == 0.0f) {
        level += slope;
        int k = 0;
#if defined(__SSE2__)
        // Unaligned loads, because a span may start at any offset. Of 10 samples, 8 go through
        // here and 2 through the loop below.
        const __m128 gain = _mm_set1_ps(level);
        for (; k + 4 <= sample_count; k += 4) {
            const __m128 out = _mm_mul_ps(_mm_loadu_ps(right + k), gain);
            _mm_storeu_ps(right + k, out);
            _mm_storeu_ps(left + k, Stereo ? _mm_mul_ps(_mm_loadu_ps(left + k), gain) : out);
        }
#endif
        for (; k < sample_count; ++k) {
            const float out = right[k] * level;
            right[k] = out;
            left[k] = Stereo ? left[k] * level : out;
        }
    } else {
        for (int k = 0; k < sample_count; ++k) {
            // The slope is added before the multiply, so the last sample of a segment is the one
            // that reaches the target.
            level += slope;
            const float out = right[k] * level;
            right[k] = out;
            left[k] = Stereo ? left[k] * level : out;
        }
    }
    level_ = level;
}

// The templates are defined in this source file, so both forms are instantiated here for code that
// sees only the header.
template void ug_sample_player2::sub_process_play<false>(int, int);
template void ug_sample_player2::sub_process_play<true>(int, int);
template void ug_sample_player2::apply_level<false>(int, int);
template void ug_sample_player2::apply_level<true>(int, int);
