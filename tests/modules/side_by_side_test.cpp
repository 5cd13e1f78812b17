// Voices side by side give the samples of voices run one by one, to the bit: a table of
// polyphonic patches (the synth patch, the one-pole filters, the state-variable filter, an
// envelope retriggered while it sounds, the VCA) played by a table of MIDI (chords, staggered
// notes, notes in the middle of blocks, pitch bend, retriggers) at host blocks of 1, 7, 64, 441
// and 4096 frames, rendered with every voice alone and with the lanes four wide (SSE2) and eight
// wide (AVX2, where the processor has it). Each side-by-side render must also really have run
// voices side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/synth_patch.h"
#include "engine/voice_lanes.h"
#include "modules/signal/filters/ug_filter_1pole.h"
#include "modules/signal/filters/ug_filter_1pole_hp.h"
#include "modules/signal/filters/ug_filter_sv.h"
#include "modules/signal/lanes/lane_kernels.h"
#include "support/counting_new.h"

namespace {

using synth_bench::inserted_unit_factory;
using synth_bench::synth_output;

constexpr double kRate = 44100.0;
// Eight voices match the eight-note chords, so a chord can fill the container completely, while
// the staggered sequence asks for more notes than there are voices.
constexpr int kPolyphony = 8;
// The last chord is released at 12000 + 4000 = 16000, so the render covers the whole of its held
// part.
constexpr int kRenderSamples = 16000;

enum class patch_kind {
    synth,
    one_pole_lp,
    one_pole_hp,
    one_pole_hp_swept,
    state_variable,
    state_variable_hp,
    envelope,
    vca
};
enum class midi_kind { chords, staggered, mid_block, pitch_bend, retriggers };

// These names become part of the test names, so they keep to letters, digits and underscores,
// which is what gtest accepts.
const char* name_of(patch_kind kind) {
    switch (kind) {
        case patch_kind::synth:
            return "synth";
        case patch_kind::one_pole_lp:
            return "one_pole_lp";
        case patch_kind::one_pole_hp:
            return "one_pole_hp";
        case patch_kind::one_pole_hp_swept:
            return "one_pole_hp_swept";
        case patch_kind::state_variable:
            return "state_variable";
        case patch_kind::state_variable_hp:
            return "state_variable_hp";
        case patch_kind::envelope:
            return "envelope";
        case patch_kind::vca:
            return "vca";
    }
    // Reached only for a value outside the enumerators. With no default case, a compiler can still
    // warn when a new patch has no name.
    return "";
}

const char* name_of(midi_kind kind) {
    switch (kind) {
        case midi_kind::chords:
            return "chords";
        case midi_kind::staggered:
            return "staggered";
        case midi_kind::mid_block:
            return "mid_block";
        case midi_kind::pitch_bend:
            return "pitch_bend";
        case midi_kind::retriggers:
            return "retriggers";
    }
    return "";
}

// The time is absolute, on the same sample clock as the master, not an offset into a host block.
struct midi_event {
    sample_time time;
    uint32_t message;
};

// Status 0x90 is a note-on on the first channel, at a fixed velocity of 100. The note is narrowed
// to a byte without a check; the sequences below stay between 40 and 83, inside MIDI's 0 to 127.
midi_event note_on(sample_time t, int note) {
    return {t, pack_midi(0x90, static_cast<uint8_t>(note), 100)};
}
// A real note-off status (0x80), not a note-on with velocity 0.
midi_event note_off(sample_time t, int note) {
    return {t, pack_midi(0x80, static_cast<uint8_t>(note), 0)};
}

// In time order.
std::vector<midi_event> sequence(midi_kind kind) {
    std::vector<midi_event> e;
    switch (kind) {
        case midi_kind::chords:
            // Eight-note chords: every voice starts and ends on one sample.
            for (sample_time on : {0, 6000, 12000}) {
                for (int n = 0; n < 8; ++n) {
                    e.push_back(note_on(on, 48 + 5 * n));
                }
                for (int n = 0; n < 8; ++n) {
                    e.push_back(note_off(on + 4000, 48 + 5 * n));
                }
            }
            break;
        case midi_kind::staggered:
            // A note every 211 samples, each held 1900: voices overlap, start and end apart.
            for (int n = 0; n < 60; ++n) {
                // The hold of 1900 is just over nine steps of 211 (1899), so nine or ten notes are
                // held at once against eight voices. The pitch steps by 7 modulo 40 and repeats
                // only after 40 notes, so the notes held together all differ.
                const sample_time on = 211 * n;
                e.push_back(note_on(on, 40 + (n * 7) % 40));
                e.push_back(note_off(on + 1900, 40 + (n * 7) % 40));
            }
            break;
        case midi_kind::mid_block:
            // Notes at odd samples, inside every host block size of the table.
            for (int n = 0; n < 24; ++n) {
                // The n % 3 term makes the spacing uneven: the first notes start at 97, 715, 1333
                // and 1936. The last starts at 14206 and its release is due at 16930, past the end
                // of the render, so it is still held when the render stops.
                const sample_time on = 97 + 613 * n + (n % 3) * 5;
                e.push_back(note_on(on, 50 + n));
                e.push_back(note_off(on + 2333 + 17 * n, 50 + n));
            }
            break;
        case midi_kind::pitch_bend:
            for (int n = 0; n < 6; ++n) {
                e.push_back(note_on(10 * n, 55 + 4 * n));
            }
            for (int b = 0; b < 40; ++b) {
                // The bend is a 14-bit value centred on 8192. The factor runs from -5 to 4, giving
                // 692 to 14192, which stays inside 0 to 16383. The low seven bits are sent first:
                // 692 becomes 52 and then 5.
                const int value = 8192 + ((b % 10) - 5) * 1500;
                e.push_back({500 + 300 * b, pack_midi(0xE0, static_cast<uint8_t>(value & 0x7F),
                                                      static_cast<uint8_t>(value >> 7))});
            }
            for (int n = 0; n < 6; ++n) {
                e.push_back(note_off(13000 + 10 * n, 55 + 4 * n));
            }
            break;
        case midi_kind::retriggers:
            // The same notes struck again while they sound or fade: hard stops and restarts.
            for (int r = 0; r < 12; ++r) {
                // Notes are released 700 samples after they start and struck again at 1200, which
                // leaves 500 samples of release before the next strike of the same pitch.
                const sample_time on = 1200 * r;
                for (int n = 0; n < 5; ++n) {
                    e.push_back(note_on(on + 3 * n, 60 + 2 * n));
                }
                for (int n = 0; n < 5; ++n) {
                    e.push_back(note_off(on + 700 + 3 * n, 60 + 2 * n));
                }
            }
            break;
    }
    // The loops above push a note's release right after its start, so later starts can follow it
    // out of order. render_into stops at the first event beyond the block and would hold back
    // anything earlier behind it. The stable sort keeps events of one sample, such as the notes of
    // a chord, in the order they were pushed.
    std::stable_sort(e.begin(), e.end(),
                     [](const midi_event& a, const midi_event& b) { return a.time < b.time; });
    return e;
}

// MIDI In -> [container of kPolyphony voices: Midi to CV -> the patch's chain] -> output.
class lane_patch {
public:
    // The order matters: the master is configured first, then units are created and wired, then
    // unwired inputs get their defaults, and only then is the engine built and started.
    lane_patch(patch_kind kind, int host_block, int lane_width) : host_block_(host_block) {
        master_.SetSampleRate(kRate);
        master_.SetHostBlockSize(host_block);
        master_.SetLookupTables(&tables_);
        master_.SetUnitFactory(&factory_);
        // A new master starts at the best width of the processor, so the reference render depends
        // on 1 being set here.
        master_.SetLaneWidth(lane_width);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
        box_ = add<ug_container>(*root_);
        box_->set_polyphony_setting(kPolyphony);
        midi_in_ = add<ug_midi_in>(*root_);
        output_ = add<synth_output>(*root_);

        auto* cv = add<ug_midi_to_cv>(*box_);
        // Each boundary plug comes as a pair: the outer one is wired to units beside the container
        // in root_, the inner one to units within it.
        auto [midi_outer, midi_inner] = box_->add_boundary_plug(DR_IN, DT_MIDI);
        auto [audio_outer, audio_inner] = box_->add_boundary_plug(DR_OUT, DT_AUDIO);
        ug_base::connect_plugs(midi_in_->get_plug(ug_midi_in::kMidiDataPlug), midi_outer);
        ug_base::connect_plugs(midi_inner, cv->get_plug(ug_notesource::kMidiInPlug));
        ug_base::connect_plugs(audio_outer, output_->get_plug(0));
        // This unit was made with add, not add_voice_unit, so it is listed by hand to get its pin
        // defaults below.
        units_.push_back(cv);
        UPlug* out = build_chain(kind, cv);
        ug_base::connect_plugs(out, audio_inner);
        // This has to follow all the wiring, because apply_pin_defaults tells by the connections
        // which inputs still need a value.
        for (ug_base* unit : units_) {
            apply_pin_defaults(*unit);
        }
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    // The units go first, while the master, factory and tables whose addresses were handed out
    // still exist.
    ~lane_patch() { root_.reset(); }
    // The master and the units are given addresses of members of this object, which a copy would
    // leave pointing at the original.
    lane_patch(const lane_patch&) = delete;
    lane_patch& operator=(const lane_patch&) = delete;

    // Only whole host blocks are rendered, so the result can be longer than asked: 16000 samples
    // give 16002 at blocks of 7, 16317 at 441 and 16384 at 4096. The reserve leaves room for that
    // last partial excess.
    std::vector<float> render(const std::vector<midi_event>& midi, int samples) {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(samples + host_block_));
        render_into(out, midi, samples);
        return out;
    }
    // Appends to out (without allocating when it has the room) until it holds `samples` more;
    // the MIDI of the sequence is taken as the clock reaches it.
    void render_into(std::vector<float>& out, const std::vector<midi_event>& midi, int samples) {
        const size_t until = out.size() + static_cast<size_t>(samples);
        while (out.size() < until) {
            const sample_time start = master_.Clock();
            // Events due before the end of this block are handed over before it is processed,
            // still with their absolute times. With blocks of 64, a note at 97 goes in with the
            // block starting at 64. The index next_midi_ survives between calls, so a second call
            // must pass the same sequence and carries on where the first stopped.
            for (; next_midi_ < midi.size() && midi[next_midi_].time < start + host_block_;
                 ++next_midi_) {
                midi_in_->append_host_message(
                    midi_msg{midi[next_midi_].time, 0, midi[next_midi_].message});
            }
            master_.Process(host_block_);
            // The output's buffer is read after every Process call, so each block is copied before
            // the next one is run.
            out.insert(out.end(), output_->host_block(), output_->host_block() + host_block_);
        }
    }
    const VlAudioMaster& master() const { return master_; }

private:
    // Creates the plugs before the unit is adopted, so the caller can wire it at once. Ownership
    // moves into the box; the returned pointer is borrowed and lasts no longer than the tree under
    // root_.
    template <class Unit>
    Unit* add(ug_container& box) {
        auto unit = std::make_unique<Unit>();
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    // Also lists the unit in units_, which is how the constructor finds it when it sets defaults.
    template <class Unit>
    Unit* add_voice_unit() {
        Unit* unit = add<Unit>(*box_);
        units_.push_back(unit);
        return unit;
    }
    static void wire(ug_base* from, int out, ug_base* to, int in) {
        ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    // Relies on pins and plugs sharing one index. Only unconnected audio inputs are set; outputs,
    // wired inputs and pins of other data types keep what they had after create_plugs_from_pins.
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

    // The voice's chain after Midi to CV; returns the output that leaves the container.
    UPlug* build_chain(patch_kind kind, ug_midi_to_cv* cv) {
        // Every patch starts from this oscillator, which follows the pitch of the note.
        auto* osc = add_voice_unit<ug_oscillator2>();
        wire(cv, ug_midi_to_cv::kPitchPlug, osc, ug_oscillator2::kPitchPlug);
        // Called only by the patches that need an envelope, so the two whose cutoff follows the
        // note's pitch contain no ADSR at all.
        auto envelope = [&] {
            auto* adsr = add_voice_unit<ug_adsr>();
            wire(cv, ug_midi_to_cv::kGatePlug, adsr, ug_adsr::kGatePlug);
            return adsr;
        };
        switch (kind) {
            case patch_kind::synth: {
                auto* adsr = envelope();
                auto* ladder = add_voice_unit<ug_filter_biquad>();
                auto* vca = add_voice_unit<ug_vca>();
                wire(osc, ug_oscillator2::kAudioOutPlug, ladder, ug_filter_biquad::kSignalPlug);
                // One envelope output feeds both the ladder's pitch and the VCA's volume, so a
                // voice's filter and loudness move together.
                wire(adsr, ug_adsr::kSignalOutPlug, ladder, ug_filter_biquad::kPitchPlug);
                wire(ladder, ug_filter_biquad::kOutputPlug, vca, ug_vca::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, vca, ug_vca::kVolumePlug);
                return vca->get_plug(ug_vca::kOutputPlug);
            }
            case patch_kind::one_pole_lp: {
                // The cutoff follows the envelope: modulated while it moves, fixed at the sustain.
                auto* adsr = envelope();
                auto* filter = add_voice_unit<ug_filter_1pole>();
                wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_1pole::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, filter, ug_filter_1pole::kPitchPlug);
                return filter->get_plug(ug_filter_1pole::kOutputPlug);
            }
            case patch_kind::one_pole_hp: {
                // The cutoff follows the note's pitch (fixed while a note sounds).
                auto* filter = add_voice_unit<ug_filter_1pole_hp>();
                // The high-pass filter is wired with the plug numbers of ug_filter_1pole, so the
                // two classes must keep the same plug order.
                wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_1pole::kSignalPlug);
                wire(cv, ug_midi_to_cv::kPitchPlug, filter, ug_filter_1pole::kPitchPlug);
                return filter->get_plug(ug_filter_1pole::kOutputPlug);
            }
            case patch_kind::one_pole_hp_swept: {
                // The same filter as one_pole_hp, but with a cutoff that moves during the note.
                auto* adsr = envelope();
                auto* filter = add_voice_unit<ug_filter_1pole_hp>();
                wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_1pole::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, filter, ug_filter_1pole::kPitchPlug);
                return filter->get_plug(ug_filter_1pole::kOutputPlug);
            }
            case patch_kind::state_variable: {
                // "Low Pass" alone, its cutoff swept by the envelope.
                auto* adsr = envelope();
                auto* filter = add_voice_unit<ug_filter_sv>();
                wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_sv::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, filter, ug_filter_sv::kPitchPlug);
                return filter->get_plug(ug_filter_sv::kLowPassPlug);
            }
            case patch_kind::state_variable_hp: {
                // "Hi Pass" alone, its cutoff at the note's pitch.
                auto* filter = add_voice_unit<ug_filter_sv>();
                wire(osc, ug_oscillator2::kAudioOutPlug, filter, ug_filter_sv::kSignalPlug);
                wire(cv, ug_midi_to_cv::kPitchPlug, filter, ug_filter_sv::kPitchPlug);
                return filter->get_plug(ug_filter_sv::kHiPassPlug);
            }
            case patch_kind::envelope: {
                // The envelope's own output next to the ladder it sweeps.
                auto* adsr = envelope();
                auto* ladder = add_voice_unit<ug_filter_biquad>();
                wire(osc, ug_oscillator2::kAudioOutPlug, ladder, ug_filter_biquad::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, ladder, ug_filter_biquad::kPitchPlug);
                // Resonance moves with the pitch here, whereas the synth patch leaves it at its
                // default. The envelope is heard through the ladder, whose output is the one
                // returned.
                wire(adsr, ug_adsr::kSignalOutPlug, ladder, ug_filter_biquad::kResonancePlug);
                return ladder->get_plug(ug_filter_biquad::kOutputPlug);
            }
            case patch_kind::vca: {
                auto* adsr = envelope();
                auto* vca = add_voice_unit<ug_vca>();
                wire(osc, ug_oscillator2::kAudioOutPlug, vca, ug_vca::kSignalPlug);
                wire(adsr, ug_adsr::kSignalOutPlug, vca, ug_vca::kVolumePlug);
                return vca->get_plug(ug_vca::kOutputPlug);
            }
        }
        // Only a value outside the enumerators gets here; the bare oscillator keeps the result a
        // valid plug.
        return osc->get_plug(ug_oscillator2::kAudioOutPlug);
    }

    int host_block_;
    // The tables and the factory are declared before master_, which is given their addresses.
    // Members are destroyed in reverse order, so both outlive it.
    LookupTableRegistry tables_;
    inserted_unit_factory factory_;
    VlAudioMaster master_;
    std::unique_ptr<ug_container> root_;
    // This pointer and the two after it are borrowed from the tree that root_ owns.
    ug_container* box_ = nullptr;
    ug_midi_in* midi_in_ = nullptr;
    synth_output* output_ = nullptr;
    // Borrowed pointers to the units inside the container, used to apply pin defaults during
    // construction.
    std::vector<ug_base*> units_;
    // Index of the first event not yet handed to midi_in_; it only moves forward.
    size_t next_midi_ = 0;
};

struct lane_case {
    patch_kind patch;
    midi_kind midi;
};

// Gives names such as synth_chords. gtest needs them unique, which holds because each pair of
// patch and MIDI occurs once.
std::string case_name(const testing::TestParamInfo<lane_case>& info) {
    return std::string(name_of(info.param.patch)) + "_" + name_of(info.param.midi);
}

// Eight patches times five sequences make 40 cases. The enumerators are listed by hand, so a new
// one is not tested until it is added here.
std::vector<lane_case> every_case() {
    std::vector<lane_case> cases;
    for (patch_kind p : {patch_kind::synth, patch_kind::one_pole_lp, patch_kind::one_pole_hp,
                         patch_kind::one_pole_hp_swept, patch_kind::state_variable,
                         patch_kind::state_variable_hp, patch_kind::envelope, patch_kind::vca}) {
        for (midi_kind m : {midi_kind::chords, midi_kind::staggered, midi_kind::mid_block,
                            midi_kind::pitch_bend, midi_kind::retriggers}) {
            cases.push_back({p, m});
        }
    }
    return cases;
}

// The first sample where two renders differ in their bits, or -1.
int first_difference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Comparing bytes is stricter than == for zeros, since 0.0 and -0.0 differ, and it accepts
        // two NaNs with the same bits, which == would report as different.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            return static_cast<int>(i);
        }
    }
    // When one render is a prefix of the other, the shorter length counts as the first difference:
    // sizes 16000 and 16002 give 16000.
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

class SideBySide : public testing::TestWithParam<lane_case> {};

TEST_P(SideBySide, GivesTheSamplesOfVoicesRunAlone) {
    const std::vector<midi_event> midi = sequence(GetParam().midi);
    // Four lanes are tested unconditionally; eight are added only where the processor supports
    // them, so on other machines the test covers less instead of failing.
    std::vector<int> widths = {voice_lanes::kSse2Lanes};
    if (voice_lanes::width_supported(voice_lanes::kAvx2Lanes)) {
        widths.push_back(voice_lanes::kAvx2Lanes);
    }
    for (int host_block : {1, 7, 64, 441, 4096}) {
        // Each render gets a new patch, so clock, voices and MIDI position start afresh. The
        // reference is made again for each block size, so nothing here requires different block
        // sizes to agree with each other.
        lane_patch alone(GetParam().patch, host_block, 1);
        const std::vector<float> reference = alone.render(midi, kRenderSamples);
        // Confirms that the reference really ran without any lane group; otherwise the comparison
        // could be lanes against lanes.
        ASSERT_EQ(alone.master().LaneGroupCount(), 0u);
        double energy = 0.0;
        for (float x : reference) {
            energy += static_cast<double>(x) * x;
        }
        // Two silent renders would match trivially. A NaN in the reference fails here too, because
        // NaN > 1.0 is false.
        ASSERT_GT(energy, 1.0) << "host block " << host_block << ": the patch must sound";
        for (int width : widths) {
            lane_patch lanes(GetParam().patch, host_block, width);
            // Checks that the master kept the requested width, so that a result is not credited to
            // a width that never ran.
            ASSERT_EQ(lanes.master().LaneWidth(), width);
            const std::vector<float> rendered = lanes.render(midi, kRenderSamples);
            EXPECT_EQ(first_difference(reference, rendered), -1)
                << "host block " << host_block << ", lanes " << width;
            // Equal samples alone would also come from a render that ran every voice by itself, so
            // at least one group must have formed.
            EXPECT_GT(lanes.master().LaneGroupCount(), 0u)
                << "host block " << host_block << ", lanes " << width
                << ": no voices ran side by side";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PatchesAndMidi, SideBySide, testing::ValuesIn(every_case()), case_name);

// Widths between the supported ones round down, as 5 to 4, and 0 becomes 1. The result for 8
// depends on the processor, so the expectation asks it as well.
TEST(SideBySideWidth, FallsBackToWhatTheProcessorRuns) {
    EXPECT_EQ(voice_lanes::usable_width(1), 1);
    EXPECT_EQ(voice_lanes::usable_width(0), 1);
    EXPECT_EQ(voice_lanes::usable_width(4), 4);
    EXPECT_EQ(voice_lanes::usable_width(5), 4);
    EXPECT_EQ(voice_lanes::usable_width(8), voice_lanes::width_supported(8) ? 8 : 4);
    EXPECT_TRUE(voice_lanes::width_supported(voice_lanes::best_width()));
    VlAudioMaster master;
    EXPECT_EQ(master.LaneWidth(), voice_lanes::best_width());
}

// Voices side by side take nothing from the heap: the lanes live on the audio thread's stack.
TEST(SideBySideSteadyState, AllocatesNothing) {
    // Staggered notes keep voices starting and ending throughout the counted stretch, so an
    // allocation tied to either would show.
    const std::vector<midi_event> midi = sequence(midi_kind::staggered);
    lane_patch patch(patch_kind::synth, 64, voice_lanes::best_width());
    std::vector<float> out;
    // Both calls round up to whole blocks: 4000 samples become 4032, and 12000 more become 12032.
    // The total of 16064 is exactly the room reserved, so out never grows while allocations are
    // counted.
    out.reserve(static_cast<size_t>(kRenderSamples) + 64);
    patch.render_into(out, midi, 4000);  // warm up: pools reach their working size
    const uint64_t groups_before = patch.master().LaneGroupCount();
    long allocations = 0;
    {
        // The count is read before the counter leaves its scope, and the assertions stand outside
        // so that their own allocations are not included.
        counting_new::all_threads counting;
        patch.render_into(out, midi, kRenderSamples - 4000);
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    // The counted stretch is 188 blocks long. More than 100 new groups show that the lanes were in
    // steady use there, without which a count of zero would say nothing about them.
    EXPECT_GT(patch.master().LaneGroupCount(), groups_before + 100);
}

// The spans a group would run are looked over for samples the side-by-side forms do not take: a
// sample beyond the limit anywhere in the span, in the vector part or the tail, is found; NaN and
// the limit itself are not beyond it.
TEST(SideBySideSpanTest, FindsASampleBeyondTheLimitAnywhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The counts include an empty span, whole multiples of four and lengths that leave a
    // remainder, so each part of a vectorised scan is reached.
    for (int count : {0, 1, 3, 4, 5, 8, 13}) {
        // The value 0.5 lies inside both limits, so in the loop below only the sample placed at
        // one position can decide the answer.
        std::vector<float> x(static_cast<size_t>(count), 0.5f);
        EXPECT_FALSE(lane_kernels::any_below(x.data(), count, 0.0f));
        EXPECT_FALSE(lane_kernels::any_above(x.data(), count, 1.0f));
        for (int at = 0; at < count; ++at) {
            std::vector<float> y = x;
            // A value barely below zero, yet still a normal float, so a comparison with any
            // tolerance would miss it.
            y[static_cast<size_t>(at)] = -1e-30f;
            EXPECT_TRUE(lane_kernels::any_below(y.data(), count, 0.0f)) << count << " " << at;
            // This rounds to the next float above 1, the smallest step that counts as beyond the
            // limit.
            y[static_cast<size_t>(at)] = 1.0000001f;
            EXPECT_TRUE(lane_kernels::any_above(y.data(), count, 1.0f)) << count << " " << at;
            // Ordered comparisons with NaN are false. A scan written the other way round, as "not
            // within the limit", would report it and fail here.
            y[static_cast<size_t>(at)] = nan;
            EXPECT_FALSE(lane_kernels::any_below(y.data(), count, 0.0f)) << count << " " << at;
            EXPECT_FALSE(lane_kernels::any_above(y.data(), count, 1.0f)) << count << " " << at;
            y[static_cast<size_t>(at)] = 1.0f;
            EXPECT_FALSE(lane_kernels::any_above(y.data(), count, 1.0f)) << count << " " << at;
        }
    }
}

}  // namespace
