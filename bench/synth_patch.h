// The first synth, wired unit by unit at engine level, and the dense note sequence that plays it:
//
//   root: MIDI In ──> [synth, 16 voices:
//           Midi to CV ──Pitch──> Oscillator (saw) ──> Moog Filter ──> VCA ──]──> output
//                      ──Gate───> ADSR ──> filter "Pitch" and VCA "Volume"
//
// The voices' VCAs leave the container and meet in the Float Adder the container inserts in
// front of the shared output. The ADSR drives the cutoff as well as the level, so the ladder is
// per voice (its "Signal" alone would not make it polyphonic). Every unwired input takes its
// pin's default through the container's IO module, as a loaded project's values would.
//
// Built here with the engine's own building steps, not from a project document: the
// document-built path arrives with the project loader, and the benchmark then moves over to it.
// The benchmark and the test that proves the patch sounds share this builder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/interface_object.h"
#include "engine/lookup_table.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/ug_notesource.h"
#include "engine/ug_unit_factory.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "engine/voice_lanes.h"
#include "modules/control/ug_adder_midi.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_voice_monitor.h"
#include "modules/signal/filters/ug_filter_biquad.h"
#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/generators/ug_oscillator2.h"
#include "modules/signal/math/ug_vca.h"
#include "modules/signal/ug_adder.h"

namespace synth_bench {

inline constexpr double kSampleRate = 44100.0;
inline constexpr int kVoices = 16;
inline constexpr int kLargestHostBlock = 4096;

// Sequence timing, in samples at 44.1 kHz.
inline constexpr sample_time kSecond = 44100;
inline constexpr sample_time kPeriod = 8 * kSecond;            // the sequence repeats after this
inline constexpr sample_time kChordStart = kSecond / 4;        // the first note plays alone until
inline constexpr sample_time kChordSpacing = kSecond / 2;      // a new chord every half second
inline constexpr sample_time kChordLength = kSecond * 9 / 20;  // held 0.45 s
inline constexpr sample_time kMelodySpacing = kSecond / 8;
inline constexpr sample_time kMelodyLength = kSecond / 10;
inline constexpr int kChordsPerPeriod = 15;
inline constexpr int kFirstNote = 72;  // the melody's first note, alone from sample 0
inline constexpr int kVelocity = 100;

// Settings of the patch (volts as a document holds them; these are the pins' defaults).
inline constexpr float kSustainVolts = 7.0f;
inline constexpr float kResonanceVolts = 5.0f;

struct note_event {
    sample_time time;
    uint8_t status;  // 0x90 note-on or 0x80 note-off, channel 1
    uint8_t note;
};

// One period of the sequence: the melody's first note alone for a quarter second, then chords
// of 4 to 8 notes changing every half second under a melody of eighth-second notes. In time
// order; on equal times note-offs come first, so a re-struck note is a new note.
inline std::vector<note_event> dense_sequence_period() {
    static constexpr std::array<int, 8> kRoots = {48, 53, 55, 50, 57, 52, 53, 55};
    static constexpr std::array<int, 8> kChordSteps = {0, 7, 12, 16, 19, 24, 28, 31};
    static constexpr std::array<int, 16> kMelody = {72, 74, 76, 79, 81, 79, 76, 74,
                                                    72, 76, 79, 84, 83, 79, 77, 74};
    std::vector<note_event> events;
    auto note = [&](sample_time on, sample_time length, int number) {
        events.push_back({on, 0x90, static_cast<uint8_t>(number)});
        events.push_back({on + length, 0x80, static_cast<uint8_t>(number)});
    };
    note(0, kChordStart - kSecond / 100, kFirstNote);
    for (int k = 0; k < kChordsPerPeriod; ++k) {
        const sample_time on = kChordStart + k * kChordSpacing;
        const int size = 4 + k % 5;
        for (int i = 0; i < size; ++i) {
            note(on, kChordLength,
                 kRoots[static_cast<size_t>(k) % kRoots.size()] +
                     kChordSteps[static_cast<size_t>(i)]);
        }
    }
    int step = 1;
    for (sample_time on = kChordStart; on + kMelodyLength < kPeriod - kSecond / 4;
         on += kMelodySpacing) {
        note(on, kMelodyLength, kMelody[static_cast<size_t>(step++) % kMelody.size()]);
    }
    std::stable_sort(events.begin(), events.end(), [](const note_event& a, const note_event& b) {
        return a.time != b.time ? a.time < b.time : a.status < b.status;
    });
    return events;
}

// Walks the repeating sequence. From `stop_at` on no note starts; the notes that sound then
// still end as the sequence has them.
class sequence_cursor {
public:
    explicit sequence_cursor(const std::vector<note_event>* period, sample_time stop_at = INT64_MAX)
        : period_(period), stop_at_(stop_at) {}

    // Calls f(time, status, note) for every event due before `end`, in time order.
    template <class F>
    void take_until(sample_time end, F&& f) {
        while (!period_->empty()) {
            const note_event& e = (*period_)[index_];
            const sample_time t = e.time + offset_;
            if (t >= end) {
                return;
            }
            if (t < stop_at_ || (e.status == 0x80 && sounding_[e.note] > 0)) {
                sounding_[e.note] += e.status == 0x90 ? 1 : -1;
                f(t, e.status, e.note);
            }
            if (++index_ == period_->size()) {
                index_ = 0;
                offset_ += kPeriod;
            }
        }
    }
    // The time of the next event due (for renderers that split at events); it may be one
    // that take_until then skips.
    sample_time next_time() const {
        return period_->empty() ? INT64_MAX : (*period_)[index_].time + offset_;
    }

private:
    const std::vector<note_event>* period_;
    sample_time stop_at_;
    size_t index_ = 0;
    sample_time offset_ = 0;
    std::array<int, 128> sounding_{};
};

// The units the engine inserts, as the module registry makes them.
class inserted_unit_factory : public ug_unit_factory {
public:
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override {
        if (type_name == kFloatAdderType) {
            return std::make_unique<ug_adder>();
        }
        if (type_name == kMidiAdderType) {
            return std::make_unique<ug_adder_midi>();
        }
        if (type_name == kVoiceMonitorType) {
            return std::make_unique<ug_voice_monitor>();
        }
        return nullptr;
    }
};

// The host side of the synth's output: copies each piece into the host block's buffer, where
// the host (benchmark or test) reads it after Process.
class synth_output : public ug_base {
public:
    synth_output() { set_process_routine(&synth_output::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<synth_output>();
    }
    std::string_view unit_class_name() const override { return "synth_output"; }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        const sample_time at = clock() - audio_master()->HostBlockStart();
        if (at < 0 || at + count > kLargestHostBlock) {
            return;
        }
        std::copy_n(in_ + offset, count, host_block_.begin() + at);
    }
    const float* host_block() const { return host_block_.data(); }

private:
    float* in_ = nullptr;
    std::array<float, kLargestHostBlock> host_block_{};
};

class synth_patch {
public:
    // host_block: the samples per Process call (at most kLargestHostBlock); the sequence plays
    // until stop_at and then nothing more. lane_width: how many voices run side by side at most
    // (engine/voice_lanes.h; 1 runs each alone).
    explicit synth_patch(int host_block, sample_time stop_at = INT64_MAX,
                         int lane_width = voice_lanes::best_width())
        : period_(dense_sequence_period()), cursor_(&period_, stop_at), host_block_(host_block) {
        master_.SetSampleRate(kSampleRate);
        master_.SetHostBlockSize(host_block);
        master_.SetLookupTables(&tables_);
        master_.SetUnitFactory(&factory_);
        master_.SetLaneWidth(lane_width);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();

        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(kVoices);
        midi_in_ = add<ug_midi_in>(*root_);
        output_ = add<synth_output>(*root_);
        auto* cv = add<ug_midi_to_cv>(*synth_);
        auto* osc = add<ug_oscillator2>(*synth_);
        auto* filter = add<ug_filter_biquad>(*synth_);
        auto* adsr = add<ug_adsr>(*synth_);
        auto* vca = add<ug_vca>(*synth_);

        auto [midi_outer, midi_inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        auto [audio_outer, audio_inner] = synth_->add_boundary_plug(DR_OUT, DT_AUDIO);
        wire(midi_in_->get_plug(ug_midi_in::kMidiDataPlug), midi_outer);
        wire(midi_inner, cv->get_plug(ug_notesource::kMidiInPlug));
        wire(cv, ug_midi_to_cv::kPitchPlug, osc, ug_oscillator2::kPitchPlug);
        wire(cv, ug_midi_to_cv::kGatePlug, adsr, ug_adsr::kGatePlug);
        wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_biquad::kSignalPlug);
        wire(adsr, ug_adsr::kSignalOutPlug, filter, ug_filter_biquad::kPitchPlug);
        wire(filter, ug_filter_biquad::kOutputPlug, vca, ug_vca::kSignalPlug);
        wire(adsr, ug_adsr::kSignalOutPlug, vca, ug_vca::kVolumePlug);
        wire(vca->get_plug(ug_vca::kOutputPlug), audio_inner);
        wire(audio_outer, output_->get_plug(0));
        for (ug_base* unit : std::initializer_list<ug_base*>{cv, osc, filter, adsr, vca}) {
            apply_pin_defaults(*unit);
        }

        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    ~synth_patch() { root_.reset(); }
    synth_patch(const synth_patch&) = delete;
    synth_patch& operator=(const synth_patch&) = delete;

    // One host block: the sequence's events of the block go into MIDI In's queue, as the host's
    // MIDI input would put them, then the engine runs it. The block's audio is in output().
    void render_block() {
        const sample_time start = master_.Clock();
        cursor_.take_until(start + host_block_, [&](sample_time t, uint8_t status, uint8_t note) {
            midi_in_->append_host_message(
                midi_msg{t, 0, pack_midi(status, note, status == 0x90 ? kVelocity : 0)});
        });
        master_.Process(host_block_);
    }
    const float* output() const { return output_->host_block(); }
    int host_block() const { return host_block_; }

    // Voices whose units run (played at least once and not suspended since).
    int running_voices() const {
        int running = 0;
        for (int v = 0; v < synth_->voice_count(); ++v) {
            const Voice* voice = synth_->voice_at(v);
            running += !voice->is_suspended() && !voice->is_free() ? 1 : 0;
        }
        return running;
    }
    int held_voices() const {
        int held = 0;
        for (int v = 0; v < synth_->voice_count(); ++v) {
            held += synth_->voice_at(v)->is_held() ? 1 : 0;
        }
        return held;
    }
    VlAudioMaster& master() { return master_; }
    ug_container& synth() { return *synth_; }

private:
    template <class Unit>
    Unit* add(ug_container& box) {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    static void wire(UPlug* from, UPlug* to) { ug_base::connect_plugs(from, to); }
    static void wire(ug_base* from, int out, ug_base* to, int in) {
        ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    // Every unwired audio input takes its pin's default value, as the document gives it.
    static void apply_pin_defaults(ug_base& unit) {
        std::vector<InterfaceObject> pins;
        unit.describe_plugs(pins);
        for (size_t i = 0; i < pins.size(); ++i) {
            UPlug* plug = unit.get_plug(static_cast<int>(i));
            if (plug && pins[i].Direction() == DR_IN && pins[i].Datatype() == DT_AUDIO &&
                !plug->IsConnected()) {
                plug->SetValueFromText(pins[i].DefaultText());
            }
        }
    }

    std::vector<note_event> period_;
    sequence_cursor cursor_;
    int host_block_;
    LookupTableRegistry tables_;
    inserted_unit_factory factory_;
    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;
    ug_container* synth_ = nullptr;
    ug_midi_in* midi_in_ = nullptr;
    synth_output* output_ = nullptr;
};

}  // namespace synth_bench
