// Which voice each note takes: a free voice 0 first, then the earliest released voice (voices
// never played count as released at clock 0, highest number first on equal times), else the
// oldest note; a released voice re-struck on the same channel and note is hard-stopped first.
// MIDI note 0 is a note. Also forced voice 0, freeing a voice, and suspension of silent voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "container_test_units.h"
#include "engine/event_pool.h"

namespace {

using namespace container_test;

struct step {
    sample_time time;
    bool on;  // note-on, else note-off
    int note;
    int channel;
    int velocity;
};
step on(sample_time t, int note, int channel = 0, int velocity = 100) {
    return {t, true, note, channel, velocity};
}
step off(sample_time t, int note, int channel = 0) {
    return {t, false, note, channel, 0};
}

struct hard_stop {
    int voice;
    sample_time time;
    int note;
};

struct allocation_case {
    std::string name;
    int polyphony;
    std::vector<step> steps;
    std::vector<int> voices;            // the voice of each note-on, in order
    std::vector<hard_stop> hard_stops;  // velocity 64 each
};

void play(poly_rig& rig, const std::vector<step>& steps) {
    for (const step& s : steps) {
        if (s.on) {
            rig.note_on(s.time, s.note, s.velocity, s.channel);
        } else {
            rig.note_off(s.time, s.note, s.channel);
        }
    }
    rig.run_past(steps.back().time);
}

TEST(VoiceAllocation, NotesTakeVoicesByTheAllocationRule) {
    const std::vector<allocation_case> cases = {
        {"fill, steal the oldest, reuse released, re-strike",
         4,
         {on(0, 60), on(10, 62), on(20, 64), on(30, 65), on(40, 67), off(50, 62), on(60, 69),
          off(70, 64), off(80, 65), on(90, 71), off(100, 67), on(110, 67)},
         {0, 3, 2, 1, 0, 3, 2, 1},
         {{0, 110, 67}}},
        {"every voice held: the oldest note is stolen, one after the other",
         3,
         {on(0, 60), on(5, 62), on(9, 64), on(12, 65), on(15, 67), on(20, 69)},
         {0, 2, 1, 0, 2, 1},
         {}},
        {"the earliest release is reused first",
         3,
         {on(0, 60), on(1, 62), on(2, 64), off(10, 64), off(20, 60), on(30, 70), on(31, 72)},
         {0, 2, 1, 1, 0},
         {}},
        {"re-strike hard-stops the released voice of that channel once",
         4,
         {on(0, 60, 0), off(10, 60, 0), on(20, 60, 1), on(30, 60, 0), off(40, 60, 0),
          on(50, 60, 0)},
         {0, 3, 2, 1},
         {{0, 30, 60}, {2, 50, 60}}},
        {"MIDI note 0 is a note", 2, {on(0, 0), on(10, 5), off(20, 0), on(30, 7)}, {0, 1, 0}, {}},
        {"polyphony 1 plays every note on voice 0",
         1,
         {on(0, 60), on(10, 62), off(15, 60), on(20, 64), off(30, 64), on(40, 64)},
         {0, 0, 0, 0},
         {{0, 40, 64}}},
        {"a note-on with velocity 0 releases",
         2,
         {on(0, 60), on(10, 60, 0, 0), on(20, 62), on(30, 64)},
         {0, 1, 0},
         {}},
    };
    for (const allocation_case& c : cases) {
        SCOPED_TRACE(c.name);
        poly_rig rig(c.polyphony);
        rig.start();
        play(rig, c.steps);

        std::vector<int> voices;
        for (const note_event& e : rig.log_.of_type(UET_NOTE_ON)) {
            voices.push_back(e.voice);
        }
        EXPECT_EQ(voices, c.voices);
        const std::vector<note_event> stops = rig.log_.of_type(UET_HARD_STOP);
        ASSERT_EQ(stops.size(), c.hard_stops.size());
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_EQ(stops[i].voice, c.hard_stops[i].voice);
            EXPECT_EQ(stops[i].time, c.hard_stops[i].time);
            EXPECT_EQ(stops[i].note, c.hard_stops[i].note);
            EXPECT_EQ(stops[i].velocity, 64);
        }
    }
}

TEST(VoiceAllocation, NoteOffReleasesTheVoiceHoldingTheNote) {
    poly_rig rig(4);
    rig.start();
    play(rig, {on(0, 0), on(3, 64), off(20, 0), off(25, 99)});
    const std::vector<note_event> offs = rig.log_.of_type(UET_NOTE_OFF);
    ASSERT_EQ(offs.size(), 1u);  // nothing holds note 99
    EXPECT_EQ(offs[0].voice, 0);
    EXPECT_EQ(offs[0].time, 20);
    EXPECT_EQ(offs[0].note, 0);
    EXPECT_FALSE(rig.voice(0).is_held());
    EXPECT_EQ(rig.voice(0).release_time(), 20);
    EXPECT_TRUE(rig.voice(3).is_held());
    EXPECT_EQ(rig.voice(3).note(), 64);
    EXPECT_EQ(rig.voice(3).note_on_time(), 3);
}

TEST(VoiceAllocation, VoiceZeroModeAndExplicitVoices) {
    poly_rig rig(4);
    rig.source_->set_mono(true);
    rig.start();
    play(rig, {on(0, 60), on(10, 62), on(20, 64)});
    std::vector<int> voices;
    for (const note_event& e : rig.log_.of_type(UET_NOTE_ON)) {
        voices.push_back(e.voice);
    }
    EXPECT_EQ(voices, (std::vector<int>{0, 0, 0}));
    // A voice number past the last voice falls back to voice 0.
    EXPECT_EQ(rig.synth_->NoteOn(rig.master_.Clock(), 0, 70, 90, 7), 0);
    EXPECT_EQ(rig.synth_->NoteOn(rig.master_.Clock(), 0, 71, 90, 2), 2);
    EXPECT_EQ(rig.voice(2).note(), 71);
}

TEST(VoiceAllocation, AFreedVoiceZeroIsReusedFirst) {
    poly_rig rig(4);
    rig.start();
    play(rig, {on(0, 60), on(10, 62)});
    EXPECT_FALSE(rig.voice(0).is_free());
    rig.synth_->ClearVoiceNote(rig.source_);  // a sample player finished its sample
    EXPECT_TRUE(rig.voice(0).is_free());
    EXPECT_EQ(rig.voice(0).note(), 0);
    play(rig, {on(100, 64), on(110, 65)});
    std::vector<int> voices;
    for (const note_event& e : rig.log_.of_type(UET_NOTE_ON)) {
        voices.push_back(e.voice);
    }
    EXPECT_EQ(voices, (std::vector<int>{0, 3, 0, 2}));
}

// synth: note source ──Gate──> out ──> sink; the monitor watches the gate.
class gate_rig : public engine_rig {
public:
    note_log log_;
    ug_container* synth_;
    test_midi_source* midi_;
    test_voice_source* source_;
    test_sink* sink_;

    explicit gate_rig(int polyphony) {
        synth_ = add<ug_container>(*root_);
        synth_->set_polyphony_setting(polyphony);
        midi_ = add<test_midi_source>(*root_);
        sink_ = add<test_sink>(*root_);
        source_ = add<test_voice_source>(*synth_, &log_);
        auto [midi_outer, midi_inner] = synth_->add_boundary_plug(DR_IN, DT_MIDI);
        auto [out_outer, out_inner] = synth_->add_boundary_plug(DR_OUT, DT_AUDIO);
        wire(midi_->get_plug(0), midi_outer);
        wire(midi_inner, source_->get_plug(0));
        wire(source_->get_plug(3), out_inner);
        wire(out_outer, sink_->get_plug(0));
        source_->get_plug(1)->SetValueFromText("-1");
    }
    bool voice_units_suspended(int v) const {
        bool all = true;
        for (const auto& unit : synth_->voice_at(v)->units()) {
            if (unit->is_polyphonic() && !unit->has_flag(UGF_KEEP_WHEN_VOICE_SUSPENDED)) {
                all = all && unit->is_suspended() && !unit->in_active_list();
            }
        }
        return all;
    }
};

TEST(VoiceSuspension, ASilentReleasedVoiceIsSuspendedAndANoteResumesIt) {
    // The test monitor looks once per block, at the block's first sample, and the note source
    // handles its request in the next block.
    gate_rig rig(2);
    rig.start();
    Voice& first = *rig.synth_->voice_at(0);
    Voice& second = *rig.synth_->voice_at(1);
    rig.midi_->ring_.push(0, pack_midi(0x90, 60, 127));
    rig.midi_->ring_.push(100, pack_midi(0x80, 60, 0));
    for (int b = 0; b < 3; ++b) {
        rig.run(64);
    }
    // Voice 1 never played: asked for at 64, suspended at 128.
    EXPECT_TRUE(second.is_suspended());
    EXPECT_TRUE(rig.voice_units_suspended(1));
    // Voice 0 was released at 100; at 128 it had not been quiet for 30 samples.
    EXPECT_FALSE(first.is_suspended());
    EXPECT_FALSE(first.is_held());
    EXPECT_EQ(first.release_time(), 100);

    rig.run(64);
    rig.run(64);  // asked for at 192, suspended at 256
    EXPECT_TRUE(first.is_suspended());
    EXPECT_TRUE(rig.voice_units_suspended(0));
    EXPECT_EQ(first.release_time(), 0);
    // The note sources keep running with their suspended voices.
    for (int v = 0; v < 2; ++v) {
        EXPECT_FALSE(unit_in<test_voice_source>(*rig.synth_->voice_at(v))->is_suspended());
    }

    // Both voices suspended at release time 0: the higher number is found first.
    rig.midi_->ring_.push(330, pack_midi(0x90, 62, 127));
    rig.run(64);  // to 384
    EXPECT_FALSE(second.is_suspended());
    EXPECT_TRUE(second.is_held());
    for (const auto& unit : second.units()) {
        EXPECT_FALSE(unit->is_suspended());
    }
    EXPECT_TRUE(first.is_suspended());
    ASSERT_EQ(rig.sink_->samples_.size(), 384u);
    const std::pair<size_t, float> expected[] = {{0, 1.0f},   {99, 1.0f},  {100, 0.0f},
                                                 {329, 0.0f}, {330, 1.0f}, {383, 1.0f}};
    for (const auto& [index, value] : expected) {
        EXPECT_FLOAT_EQ(rig.sink_->samples_[index], value) << index;
    }
}

TEST(VoiceSuspension, AHeldVoiceIsNeverSuspended) {
    gate_rig rig(1);
    rig.start();
    rig.midi_->ring_.push(0, pack_midi(0x90, 60, 127));
    for (int b = 0; b < 10; ++b) {
        rig.run(64);
    }
    Voice& voice = *rig.synth_->voice_at(0);
    voice.Suspend();  // a late request changes nothing while the note is held
    EXPECT_FALSE(voice.is_suspended());
    EXPECT_TRUE(voice.is_held());
    EXPECT_FLOAT_EQ(rig.sink_->samples_.back(), 1.0f);
}

// Notes on the audio thread take voices that exist since the build: starting, stealing,
// releasing, sustaining, bending, suspending and resuming voices allocates nothing.
TEST(VoiceAllocation, NotesOnTheAudioThreadAllocateNothing) {
    gate_rig rig(16);
    rig.start();
    int started = 0;
    auto block = [&](int k) {
        const sample_time t = rig.master_.Clock();
        auto push = [&](sample_time at, int status, int d1, int d2) {
            rig.midi_->ring_.push(at,
                                  pack_midi(static_cast<uint8_t>(status), static_cast<uint8_t>(d1),
                                            static_cast<uint8_t>(d2)));
        };
        push(t + 3, 0x90, 30 + k % 40, 100);
        push(t + 4, 0x90, 31 + k % 40, 90);
        push(t + 20, 0x80, 30 + (k + 35) % 40, 0);
        push(t + 21, 0x80, 31 + (k + 37) % 40, 0);
        push(t + 30, 0xE0, k % 128, 64);
        if (k % 7 == 0) {
            push(t + 10, 0xB0, 64, 127);
        }
        if (k % 7 == 3) {
            push(t + 50, 0xB0, 64, 0);
        }
        if (k % 50 == 49) {
            push(t + 60, 0xB0, 123, 0);
        }
        started += 2;
        rig.run(64);
    };
    for (int k = 0; k < 100; ++k) {
        block(k);  // warm up: the event pool and the logs reach their working size
    }
    auto suspension_requests = [&] {
        int requests = 0;
        for (int v = 0; v < 16; ++v) {
            requests += unit_in<test_voice_monitor>(*rig.synth_->voice_at(v))->requests_;
        }
        return requests;
    };
    const int requests_before = suspension_requests();
    rig.log_.clear();
    const size_t growths = rig.master_.event_pool_ref().growth_count();
    long allocations = 0;
    {
        engine_test::allocation_counting counting;
        for (int k = 0; k < 300; ++k) {
            block(k);
        }
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(rig.master_.event_pool_ref().growth_count(), growths);
    // The work happened: 600 note-ons, voices stolen and suspended on the way.
    EXPECT_EQ(rig.log_.of_type(UET_NOTE_ON).size(), 600u);
    EXPECT_FALSE(rig.log_.of_type(UET_HARD_STOP).empty());
    EXPECT_FALSE(rig.log_.of_type(UET_PITCH_BEND).empty());
    EXPECT_GT(suspension_requests() - requests_before, 0);
    EXPECT_EQ(started, 800);
}

}  // namespace
