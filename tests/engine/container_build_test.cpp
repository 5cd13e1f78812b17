// Building a container's engine: boundaries dissolved into direct wires, per-voice units found
// by the walks from the note source, adders and voice monitors inserted, voices copied (also
// through inner containers), drum voices, and the refusal of two note sources in one voice.
#include <gtest/gtest.h>

#include "container_test_units.h"
#include "engine/ug_io_mod.h"

namespace {

using namespace container_test;
using engine_test::test_gain;
using engine_test::test_source;

// Returns the far end of the first wire, or null for an unwired plug. Later wires are ignored, so
// a test that needs exactly one wire must check connectors().size() as well.
UPlug* first_source(const UPlug* input) {
    return input->IsConnected() ? input->connectors().front()->from : nullptr;
}

// The reference output of a test oscillator whose pitch input is 0 before `start` and p from it.
std::vector<float> osc_reference(int samples, int start, float p) {
    // Holds one value per sample, taken after the step, so out[0] has already advanced once if
    // start is 0.
    std::vector<float> out;
    float phase = 0.0f;
    for (int i = 0; i < samples; ++i) {
        // Calls the test oscillator's own step function rather than a formula of its own, so that
        // rounding matches and some tests can compare samples with EXPECT_EQ instead of a
        // tolerance.
        phase = test_osc::step(phase, i >= start ? p : 0.0f);
        out.push_back(phase);
    }
    return out;
}

TEST(ContainerBoundary, InnerAndOuterUnitsAreWiredDirectly) {
    engine_rig rig;
    auto* box = rig.add<ug_container>(*rig.root_);
    auto* src = rig.add<test_source>(*rig.root_);
    auto* sink = rig.add<test_sink>(*rig.root_);
    auto* gain = rig.add<test_gain>(*box);
    // Each boundary plug comes as a pair: first the face wired from outside the container, then
    // the face wired to the units within.
    auto [in_outer, in_inner] = box->add_boundary_plug(DR_IN, DT_AUDIO);
    auto [out_outer, out_inner] = box->add_boundary_plug(DR_OUT, DT_AUDIO);
    wire(src->get_plug(0), in_outer);
    wire(in_inner, gain->get_plug(0));
    wire(gain->get_plug(1), out_inner);
    wire(out_outer, sink->get_plug(0));
    src->held_ = 0.25f;

    rig.start();
    // Start must have replaced each two-part path through the boundary with one wire between the
    // real endpoints.
    EXPECT_EQ(first_source(gain->get_plug(0)), src->get_plug(0));
    EXPECT_EQ(first_source(sink->get_plug(0)), gain->get_plug(1));
    // The bypassed boundary plugs must keep no wires on either face, or a unit could still be
    // reached through the old path.
    for (UPlug* boundary : {in_outer, in_inner, out_outer, out_inner}) {
        EXPECT_FALSE(boundary->IsConnected());
    }
    rig.run(64);
    ASSERT_EQ(sink->samples_.size(), 64u);
    for (float s : sink->samples_) {
        // The gain unit doubles its input: 0.25 held at the source arrives as 0.5 on every sample,
        // the first one included.
        EXPECT_FLOAT_EQ(s, 0.5f);
    }
}

// Here the signal crosses two boundaries on the way in and two on the way out, so a wire made by
// dissolving one container has to be joined again when the other is dissolved.
TEST(ContainerBoundary, NestedContainersDissolveFromTheInside) {
    engine_rig rig;
    auto* outer = rig.add<ug_container>(*rig.root_);
    auto* inner = rig.add<ug_container>(*outer);
    auto* src = rig.add<test_source>(*rig.root_);
    auto* sink = rig.add<test_sink>(*rig.root_);
    auto* gain = rig.add<test_gain>(*inner);
    auto [o_in, o_in_io] = outer->add_boundary_plug(DR_IN, DT_AUDIO);
    auto [o_out, o_out_io] = outer->add_boundary_plug(DR_OUT, DT_AUDIO);
    auto [i_in, i_in_io] = inner->add_boundary_plug(DR_IN, DT_AUDIO);
    auto [i_out, i_out_io] = inner->add_boundary_plug(DR_OUT, DT_AUDIO);
    wire(src->get_plug(0), o_in);
    wire(o_in_io, i_in);
    wire(i_in_io, gain->get_plug(0));
    wire(gain->get_plug(1), i_out_io);
    wire(i_out, o_out_io);
    wire(o_out, sink->get_plug(0));
    src->held_ = -0.125f;

    rig.start();
    EXPECT_EQ(first_source(gain->get_plug(0)), src->get_plug(0));
    EXPECT_EQ(first_source(sink->get_plug(0)), gain->get_plug(1));
    // first_source looks at the first wire only, so this count catches a leftover wire from one of
    // the two dissolving steps.
    EXPECT_EQ(gain->get_plug(0)->connectors().size(), 1u);
    rig.run(100);
    ASSERT_EQ(sink->samples_.size(), 100u);
    EXPECT_FLOAT_EQ(sink->samples_.front(), -0.25f);
    EXPECT_FLOAT_EQ(sink->samples_.back(), -0.25f);
}

TEST(ContainerAdders, ASecondAndThirdWireIntoOneAudioInputShareOneAdder) {
    engine_rig rig;
    const float levels[] = {0.1f, 0.2f, 0.4f};
    auto* sink = rig.add<test_sink>(*rig.root_);
    for (float level : levels) {
        auto* src = rig.add<test_source>(*rig.root_);
        src->held_ = level;
        wire(src, 0, sink, 0);
    }
    // The adder already exists before start, because wiring inserts it. The third wire must find
    // it and join it instead of making another.
    EXPECT_EQ(rig.factory_.made(kFloatAdderType), 1);
    auto* adder = dynamic_cast<test_adder*>(sink->source_unit());
    ASSERT_NE(adder, nullptr);
    // Three inputs, not two: the first wire went straight to the sink and has to be moved to the
    // adder when the second arrives.
    EXPECT_EQ(adder->inputs_.InputCount(), 3);
    EXPECT_EQ(adder->parent(), rig.root_.get());

    rig.start();
    rig.run(64);
    // 0.1 + 0.2 + 0.4 = 0.7. The float comparison allows for rounding in the sum.
    EXPECT_FLOAT_EQ(sink->samples_.back(), 0.7f);
}

TEST(ContainerAdders, OtherDataTypesGetNoAdder) {
    engine_rig rig;
    EXPECT_EQ(rig.root_->create_adder(DT_ENUM), nullptr);
    EXPECT_EQ(rig.root_->create_adder(DT_FLOAT), nullptr);
    // No "MIDI Adder2" is registered in this factory.
    EXPECT_EQ(rig.root_->create_adder(DT_MIDI), nullptr);
    ASSERT_NE(rig.root_->create_adder(DT_AUDIO), nullptr);
    // The refused calls must leave nothing behind: voice 0 of the root holds just the audio adder
    // made on the line before.
    EXPECT_EQ(rig.root_->voice_at(0)->units().size(), 1u);
}

TEST(ContainerVoices, EveryVoiceUpToThePolyphonyIsMadeAtBuild) {
    struct row {
        int setting;
        int voices;
    };
    // The setting is clamped to 1..200: 0 and -5 both give one voice, 200 is kept, and 32767 gives
    // 200.
    for (const row r : {row{1, 1}, row{4, 4}, row{6, 6}, row{16, 16}, row{0, 1}, row{-5, 1},
                        row{200, 200}, row{32767, 200}}) {
        SCOPED_TRACE(r.setting);
        poly_rig rig(r.setting);
        rig.start();
        // An ASSERT, since the loop below indexes voices up to the expected count.
        ASSERT_EQ(rig.synth_->voice_count(), r.voices);
        EXPECT_EQ(rig.synth_->polyphony(), r.voices);
        for (int v = 0; v < r.voices; ++v) {
            const Voice& voice = rig.voice(v);
            auto* source = unit_in<test_voice_source>(voice);
            auto* osc = unit_in<test_osc>(voice);
            ASSERT_NE(source, nullptr);
            ASSERT_NE(osc, nullptr);
            ASSERT_NE(unit_in<test_voice_monitor>(voice), nullptr);
            EXPECT_EQ(voice.note_source(), source);
            EXPECT_EQ(source->voice_id(), v);
            EXPECT_EQ(osc->voice_id(), v);
            // Every copy refers back to the note source placed in the patch. Voice 0 holds that
            // very unit, so there it refers to itself.
            EXPECT_EQ(source->patch_level(), rig.source_);
            // Voice 0 keeps the original units and only the voices above it hold copies, so the
            // clone flag is expected from v = 1 on.
            EXPECT_EQ(osc->has_flag(UGF_CLONE), v > 0);
            EXPECT_TRUE(voice.is_open());
        }
    }
}

TEST(ContainerVoices, WalksFromTheNoteSourceFindThePerVoiceUnits) {
    poly_rig rig(4);
    rig.start();
    EXPECT_TRUE(rig.source_->is_polyphonic());
    EXPECT_TRUE(rig.osc_->is_polyphonic());
    // The units at either end of the chain stay single: neither the MIDI source before the note
    // source nor the sink that all voices share becomes per-voice.
    EXPECT_FALSE(rig.sink_->is_polyphonic());
    EXPECT_FALSE(rig.midi_->is_polyphonic());

    // One adder in front of the shared sink, fed by the four oscillator copies.
    EXPECT_EQ(rig.factory_.made(kFloatAdderType), 1);
    auto* adder = dynamic_cast<test_adder*>(rig.sink_->source_unit());
    ASSERT_NE(adder, nullptr);
    // Its inputs all come from per-voice units, yet the adder itself must stay single, otherwise
    // each voice would get an adder of its own and nothing would sum them.
    EXPECT_FALSE(adder->is_polyphonic());
    EXPECT_TRUE(adder->has_flag(UGF_POLYPHONY_WALL));
    EXPECT_EQ(adder->inputs_.InputCount(), 4);
    // Shared units live in voice 0, next to that voice's own source and oscillator.
    EXPECT_EQ(unit_in<test_adder>(rig.voice(0)), adder);

    // One monitor per voice, watching that voice's oscillator.
    EXPECT_EQ(rig.factory_.made(kVoiceMonitorType), 1);
    for (int v = 0; v < 4; ++v) {
        auto* monitor = unit_in<test_voice_monitor>(rig.voice(v));
        ASSERT_NE(monitor, nullptr);
        EXPECT_EQ(monitor->watched_, &rig.voice(v));
        EXPECT_EQ(monitor->inputs_.InputCount(), 1);
        // Plug 1 is the monitor's input. A copied wire must lead to the oscillator of the same
        // voice, not back to the one in voice 0.
        EXPECT_EQ(monitor->get_plug(1)->connectors().front()->from->owner(),
                  unit_in<test_osc>(rig.voice(v)));
    }
    // Each voice's units run in sort order.
    for (int v = 0; v < 4; ++v) {
        // Starting at -1 lets a first unit with sort order 0 pass. Equal neighbours are accepted
        // too; only a step downwards fails.
        int previous = -1;
        for (const auto& unit : rig.voice(v).units()) {
            EXPECT_GE(unit->sort_order(), previous);
            previous = unit->sort_order();
        }
    }
}

TEST(ContainerVoices, CopiesPlayExactlyLikeVoiceZero) {
    poly_rig rig(4);
    rig.start();
    // The same note on two channels at one sample: voice 0 (free) and voice 3 (highest unused).
    constexpr int kStart = 5;
    // The last argument is the channel. Using two channels lets voice_holding tell the two equal
    // notes apart below.
    rig.note_on(kStart, 60, 100, 0);
    rig.note_on(kStart, 60, 100, 1);
    rig.run(64);
    // The sample checks read voices 0 and 3 directly, so they mean something only if the notes
    // really landed there.
    ASSERT_EQ(rig.voice_holding(60, 0), 0);
    ASSERT_EQ(rig.voice_holding(60, 1), 3);

    const std::vector<float> reference = osc_reference(64, kStart, test_voice_source::pitch_of(60));
    // The oscillator buffers are read directly. The single run started at time 0 and covers 64
    // samples, so index i is also sample time i.
    const float* first = unit_in<test_osc>(rig.voice(0))->get_plug(1)->GetSamples();
    const float* copy = unit_in<test_osc>(rig.voice(3))->get_plug(1)->GetSamples();
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(first[i], reference[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(copy[i], first[i]) << i;
        // Voices 1 and 2 got no note and must add nothing. The other two are identical, and x + x
        // is exactly 2x in floating point, so no tolerance is needed.
        EXPECT_EQ(rig.sink_->samples_[static_cast<size_t>(i)],
                  2.0f * reference[static_cast<size_t>(i)])
            << i;
    }
    // Guards against an empty success: silence everywhere would satisfy all the comparisons above.
    EXPECT_GT(reference.back(), 0.0f);
}

TEST(ContainerVoices, TheAdderSumsEveryVoice) {
    poly_rig rig(4);
    rig.start();
    const int notes[] = {48, 55, 60, 67};
    // Uneven start samples make every voice begin inside the run at a different place, so a voice
    // started late or early shows up in the sum.
    const int starts[] = {0, 7, 20, 33};
    for (int k = 0; k < 4; ++k) {
        rig.note_on(starts[k], notes[k]);
    }
    rig.run(128);
    std::vector<float> expected(128, 0.0f);
    for (int k = 0; k < 4; ++k) {
        const std::vector<float> one =
            osc_reference(128, starts[k], test_voice_source::pitch_of(notes[k]));
        for (size_t i = 0; i < expected.size(); ++i) {
            // The oscillators do not affect each other, so the expected mix is the plain sum of
            // four separate references.
            expected[i] += one[i];
        }
    }
    ASSERT_EQ(rig.sink_->samples_.size(), 128u);
    for (size_t i = 0; i < expected.size(); ++i) {
        // A tolerance is needed here, because the adder may sum the four voices in another order
        // than this loop and round differently.
        EXPECT_NEAR(rig.sink_->samples_[i], expected[i], 1e-6f) << i;
    }
}

TEST(ContainerVoices, ASecondNoteSourceInOneVoiceStopsTheEngine) {
    engine_rig rig;
    note_log log;
    auto* synth = rig.add<ug_container>(*rig.root_);
    auto* first = rig.add<test_voice_source>(*synth, &log);
    auto* second = rig.add<test_voice_source>(*synth, &log);
    // The refusal comes as soon as the second source is added, before start. The first source
    // keeps its place as the voice's note source.
    EXPECT_EQ(synth->voice_at(0)->note_source(), first);
    EXPECT_NE(synth->voice_at(0)->note_source(), second);
    EXPECT_TRUE(rig.master_.StopRequested());
    rig.start();
    // Starting does not clear the stop request: Process must report false, and the message must
    // have been given once, not again at start.
    EXPECT_FALSE(rig.master_.Process(64));
    const std::vector<std::string> messages = rig.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "test_voice_source : You have several 'MidiToCv', 'Soundfont Player', or 'Drum "
              "Trigger' modules together. Put each in it's own container.");
}

// synth: note source ──> [inner: osc] ──> out. The inner container lies in the voice, so it is
// copied per voice with its oscillator.
TEST(ContainerVoices, AnInnerContainerIsCopiedWithItsPerVoiceUnits) {
    engine_rig rig;
    note_log log;
    auto* synth = rig.add<ug_container>(*rig.root_);
    synth->set_polyphony_setting(3);
    auto* midi = rig.add<test_midi_source>(*rig.root_);
    auto* sink = rig.add<test_sink>(*rig.root_);
    auto* source = rig.add<test_voice_source>(*synth, &log);
    auto* inner = rig.add<ug_container>(*synth);
    auto* osc = rig.add<test_osc>(*inner);
    // In these names the suffixes mean the outer and inner face, not the direction of the signal:
    // p_out is the outside of the inner container's input and p_in is its inside.
    auto [m_out, m_in] = synth->add_boundary_plug(DR_IN, DT_MIDI);
    auto [s_out, s_in] = synth->add_boundary_plug(DR_OUT, DT_AUDIO);
    auto [p_out, p_in] = inner->add_boundary_plug(DR_IN, DT_AUDIO);
    auto [o_out, o_in] = inner->add_boundary_plug(DR_OUT, DT_AUDIO);
    wire(midi->get_plug(0), m_out);
    wire(m_in, source->get_plug(0));
    wire(source->get_plug(2), p_out);
    wire(p_in, osc->get_plug(0));
    wire(osc->get_plug(1), o_in);
    wire(o_out, s_in);
    wire(s_out, sink->get_plug(0));
    source->get_plug(1)->SetValueFromText("-1");

    rig.start();
    EXPECT_TRUE(inner->is_polyphonic());
    EXPECT_TRUE(osc->is_polyphonic());
    ASSERT_EQ(synth->voice_count(), 3);
    for (int v = 0; v < 3; ++v) {
        // Each voice of synth holds its own copy of the inner container. That copy has its
        // oscillator in its voice 0, whatever the number of the voice around it.
        auto* box = unit_in<ug_container>(*synth->voice_at(v));
        ASSERT_NE(box, nullptr);
        auto* inner_osc = unit_in<test_osc>(*box->voice_at(0));
        ASSERT_NE(inner_osc, nullptr);
        // With the boundary dissolved, the copied oscillator is fed directly by the note source of
        // the same outer voice.
        EXPECT_EQ(first_source(inner_osc->get_plug(0))->owner(),
                  unit_in<test_voice_source>(*synth->voice_at(v)));
        // The parent links must follow the copying: the oscillator belongs to the copied
        // container, while each copy of the container still belongs to synth.
        EXPECT_EQ(inner_osc->parent(), box);
        EXPECT_EQ(box->parent(), synth);
    }
    // Two notes ten samples apart need two voices, so the sum below also proves that a copied
    // inner container sounds.
    midi->ring_.push(0, pack_midi(0x90, 57, 100));
    midi->ring_.push(10, pack_midi(0x90, 69, 100));
    rig.run(64);
    const std::vector<float> a = osc_reference(64, 0, test_voice_source::pitch_of(57));
    const std::vector<float> b = osc_reference(64, 10, test_voice_source::pitch_of(69));
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(sink->samples_[i], a[i] + b[i], 1e-6f) << i;
    }
}

// A drum trigger: no voice allocation; each wired output group gets a voice of its own.
class test_drum_source : public ug_notesource {
public:
    static constexpr int kKick = 36;
    static constexpr int kSnare = 38;
    // The engine's output buffers; describe_plugs hands over the addresses of these pointers so
    // that they can be set.
    float* kick_out_ = nullptr;
    float* snare_out_ = nullptr;
    float kick_ = 0.0f;
    float snare_ = 0.0f;
    // -1 means that the drum's output is unwired and its notes are to be ignored. Real values
    // start at 1 and come from assign_output_voices.
    int kick_voice_ = -1;
    int snare_voice_ = -1;
    // Not owned: the log belongs to the test and must outlive this unit and its copies.
    note_log* log_;

    explicit test_drum_source(note_log* log) : log_(log) {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        ug_notesource::describe_plugs(pins);
        // The base class describes its two plugs first, which makes Kick plug 2 and Snare plug 3.
        // assign_output_voices and the test's wiring depend on these numbers.
        pins.emplace_back(nullptr, "Kick", DR_OUT, DT_AUDIO, "0", "", 0, "", &kick_out_);
        pins.emplace_back(nullptr, "Snare", DR_OUT, DT_AUDIO, "0", "", 0, "", &snare_out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        // A copy shares the log but starts with silent levels and unassigned voices.
        return std::make_unique<test_drum_source>(log_);
    }
    // on_midi_data chooses the voice by note number, so the usual search for a free voice is not
    // wanted.
    bool uses_voice_allocation() const override { return false; }
    void assign_output_voices() override {
        // Voice 0 is left to the shared units. Unwired outputs use up no number: with only Snare
        // wired, it gets voice 1 and kick_voice_ stays -1.
        int next = 1;
        for (int plug : {2, 3}) {
            UPlug* out = get_plug(plug);
            if (!out->IsConnected()) {
                continue;
            }
            const int id = next++;
            (plug == 2 ? kick_voice_ : snare_voice_) = id;
            // An output may feed several units; everything wired to it goes into the same voice.
            for (connector* w : out->connectors()) {
                w->to->owner()->propagate_voice_down(id);
            }
        }
    }
    void on_midi_data(sample_time time, uint32_t message) override {
        // The status is in the low byte, then note and velocity. A snare hit of 0x402690 gives
        // note 0x26 = 38 and velocity 0x40 = 64.
        const int note = static_cast<int>((message >> 8) & 0x7F);
        const int velocity = static_cast<int>((message >> 16) & 0x7F);
        const int voice = note == kKick ? kick_voice_ : note == kSnare ? snare_voice_ : -1;
        // Voice -1 covers both unknown notes and unwired drums. The mask drops the channel, so
        // note-ons from any channel count, and other messages do nothing.
        if (voice > 0 && (message & 0xF0) == 0x90) {
            voice_list()->NoteOn(time, 0, note, velocity, voice);
        }
    }
    void note_on(int channel, int note, int velocity) override {
        // The level is kept until the next hit of the same drum: velocity 64 gives 64 / 127, about
        // 0.504. Treating everything but the kick as snare works because on_midi_data passes on
        // only these two notes.
        log_->add({voice_id(), clock(), UET_NOTE_ON, channel, note, velocity, 0.0f});
        (note == kKick ? kick_ : snare_) = static_cast<float>(velocity) / 127.0f;
    }
    void process_outputs(int offset, int count) override {
        // Fills only the requested part of the block, so a hit in mid-block changes the samples
        // from its own time on and leaves the earlier ones.
        std::fill_n(kick_out_ + offset, count, kick_);
        std::fill_n(snare_out_ + offset, count, snare_);
    }
};

TEST(ContainerVoices, EachWiredDrumGetsAVoiceOfItsOwn) {
    engine_rig rig;
    note_log log;
    auto* kit = rig.add<ug_container>(*rig.root_);
    auto* midi = rig.add<test_midi_source>(*kit);
    auto* drums = rig.add<test_drum_source>(*kit, &log);
    auto* kick = rig.add<test_osc>(*kit);
    auto* snare = rig.add<test_osc>(*kit);
    auto* mix = rig.add<test_sink>(*kit);
    wire(midi, 0, drums, 0);
    wire(drums, 2, kick, 0);
    wire(drums, 3, snare, 0);
    wire(kick, 1, mix, 0);
    wire(snare, 1, mix, 0);  // second wire: an adder joins the drums
    // Fetched before start, while it is the sink's direct source, to check later that it was not
    // drawn into a drum's voice.
    auto* adder = dynamic_cast<test_adder*>(mix->source_unit());
    ASSERT_NE(adder, nullptr);

    rig.start();
    // One voice for the shared units plus one for each of the two wired drums.
    ASSERT_EQ(kit->voice_count(), 3);
    EXPECT_EQ(drums->kick_voice_, 1);
    EXPECT_EQ(drums->snare_voice_, 2);
    // The original oscillators are moved into the drum voices rather than copied, so the pointers
    // must be the same.
    EXPECT_EQ(unit_in<test_osc>(*kit->voice_at(1)), kick);
    EXPECT_EQ(unit_in<test_osc>(*kit->voice_at(2)), snare);
    EXPECT_EQ(unit_in<test_osc>(*kit->voice_at(0)), nullptr);
    EXPECT_TRUE(kick->is_polyphonic());
    EXPECT_FALSE(adder->is_polyphonic());
    EXPECT_EQ(adder->voice_id(), 0);
    for (int v = 1; v <= 2; ++v) {
        const Voice& voice = *kit->voice_at(v);
        EXPECT_EQ(voice.note_source(), drums);
        // A drum voice's note is its own voice number, 1 or 2, and not the MIDI note 36 or 38 that
        // triggers it.
        EXPECT_EQ(voice.note(), v);
        auto* monitor = unit_in<test_voice_monitor>(voice);
        ASSERT_NE(monitor, nullptr);
        EXPECT_EQ(monitor->watched_, &voice);
    }
    // Voice 0 holds no drum of its own, so there is nothing in it to watch.
    EXPECT_EQ(unit_in<test_voice_monitor>(*kit->voice_at(0)), nullptr);

    midi->ring_.push(3, pack_midi(0x90, test_drum_source::kSnare, 64));
    rig.run(64);
    EXPECT_TRUE(kit->voice_at(2)->is_held());
    EXPECT_FALSE(kit->voice_at(1)->is_held());
    ASSERT_EQ(log.of_type(UET_NOTE_ON).size(), 1u);
    EXPECT_EQ(log.of_type(UET_NOTE_ON)[0].time, 3);
    // The snare's level acts as the pitch of its oscillator: 64 / 127 from sample 3. The kick's
    // level stays 0, so its oscillator must add nothing to the mix.
    const std::vector<float> expected = osc_reference(64, 3, 64.0f / 127.0f);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_FLOAT_EQ(mix->samples_[i], expected[i]) << i;
    }
}

TEST(ContainerIoModule, ExistsOnceAndOwnsTheParameters) {
    engine_rig rig;
    auto* box = rig.add<ug_container>(*rig.root_);
    ug_base* io = box->find_or_create_io_module();
    // The first call creates the module and later calls must return the same one.
    EXPECT_EQ(box->find_or_create_io_module(), io);
    EXPECT_NE(dynamic_cast<ug_io_mod*>(io), nullptr);
    EXPECT_TRUE(io->has_flag(UGF_IO_MODULE));
    EXPECT_TRUE(io->has_flag(UGF_POLYPHONY_WALL));
    EXPECT_EQ(io->parent(), box);
    EXPECT_EQ(io->container(), box);
}

// A per-voice unit with a MIDI output (it turns its voice's pitch into messages).
class test_midi_voice : public ug_base {
public:
    float* in_ = nullptr;
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Pitch", DR_IN, DT_AUDIO, "0", "", 0, "", &in_);
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_midi_voice>();
    }
};

// A shared unit with a MIDI input that does not make it per-voice.
class test_shared_midi_in : public ug_base {
public:
    midi_input reader_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        // The flag on this plug keeps the unit single although the wire comes from a per-voice
        // unit. That is why the test below needs an adder in between.
        pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "0", "", IO_NOT_POLYPHONIC, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_shared_midi_in>();
    }
};

// The MIDI adder's place: one reader per wired source.
class test_midi_inputs : public BaseInputArray {
public:
    std::vector<const void*> rings_;
    // The index must lie below the input count; it is not checked here.
    const void* GetSource(int index) const override { return rings_[static_cast<size_t>(index)]; }
    void AddInput(UPlug* source) override {
        // One ring is stored for each AddInputState call, so an index below InputCount() always
        // finds its entry in rings_.
        rings_.push_back(source->midi_out());
        AddInputState();
    }
    void RemoveInput(connector*) override {}
};

// Does no merging of messages: the test looks only at how the adder is wired, so the unit just
// needs its plugs and the list of rings.
class test_midi_adder : public ug_base {
public:
    midi_output ring_;
    test_midi_inputs inputs_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0, "");
        pins.emplace_back(&inputs_, "MIDI In", DR_IN, DT_MIDI, "0", "", IO_INPUT_ARRAY, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_midi_adder>();
    }
};

TEST(ContainerAdders, PerVoiceMidiIntoASharedInputGoesThroughTheMidiAdder) {
    engine_rig rig;
    // Must be registered before the build. Without a maker, create_adder returns null for MIDI, as
    // the earlier test shows.
    rig.factory_.makers_[std::string(kMidiAdderType)] = [] {
        return std::make_unique<test_midi_adder>();
    };
    note_log log;
    auto* synth = rig.add<ug_container>(*rig.root_);
    synth->set_polyphony_setting(3);
    auto* source = rig.add<test_voice_source>(*synth, &log);
    auto* voice_midi = rig.add<test_midi_voice>(*synth);
    auto* shared = rig.add<test_shared_midi_in>(*synth);
    wire(source, 2, voice_midi, 0);
    wire(voice_midi, 1, shared, 0);
    rig.start();
    EXPECT_TRUE(voice_midi->is_polyphonic());
    EXPECT_FALSE(shared->is_polyphonic());
    // The patch has a single wire into the shared input, so it is the copying into three voices
    // that calls for an adder, not a second wire.
    EXPECT_EQ(rig.factory_.made(kMidiAdderType), 1);
    auto* adder = unit_in<test_midi_adder>(*synth->voice_at(0));
    ASSERT_NE(adder, nullptr);
    EXPECT_EQ(first_source(shared->get_plug(0)), adder->get_plug(0));
    // The plug wiring alone is not enough: the reader inside the shared unit must be attached to
    // the adder's ring too.
    EXPECT_EQ(shared->reader_.source(), &adder->ring_);
    ASSERT_EQ(adder->inputs_.InputCount(), 3);
    for (int v = 0; v < 3; ++v) {
        // The inputs are expected in voice order, each one being the ring of that voice's own copy
        // and not three times that of voice 0.
        EXPECT_EQ(adder->inputs_.rings_[static_cast<size_t>(v)],
                  &unit_in<test_midi_voice>(*synth->voice_at(v))->ring_);
    }
    // MIDI outputs are not heard: no monitor.
    EXPECT_EQ(rig.factory_.made(kVoiceMonitorType), 0);
}

TEST(ContainerVoices, ProgramChangesGoToTheContainersOwnUnitsOfOpenVoices) {
    engine_rig rig;
    auto* box = rig.add<ug_container>(*rig.root_);
    auto* inside = rig.add<engine_test::test_recorder>(*box);
    auto* inner_box = rig.add<ug_container>(*box);
    auto* deeper = rig.add<engine_test::test_recorder>(*inner_box);
    auto* outside = rig.add<engine_test::test_recorder>(*rig.root_);
    rig.start();
    // Moves the clock to 40, so the change queued next for time 40 falls on the first sample of
    // the following run.
    rig.run(40);
    box->QueueProgramChange(box, 5, 40);
    rig.run(64);
    const auto changes = inside->events_of(UET_PROG_CHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].time_stamp, 40);
    EXPECT_EQ(changes[0].parm1, 5);
    // The change stops at the container's own units: neither the recorder one container further in
    // nor the one outside may see it.
    EXPECT_TRUE(deeper->events_of(UET_PROG_CHANGE).empty());
    EXPECT_TRUE(outside->events_of(UET_PROG_CHANGE).empty());

    rig.root_->close();
    // Closing the root must reach down through the container to its voice and the units in it.
    EXPECT_FALSE(box->voice_at(0)->is_open());
    EXPECT_FALSE(inside->is_open());
    EXPECT_FALSE(box->is_open());
    // 104 is the clock after both runs, 40 + 64. The voice is closed by now, so nothing may be
    // queued for its units.
    box->QueueProgramChange(box, 6, 104);
    EXPECT_EQ(inside->pending_event_count(), 0u);
}

}  // namespace
