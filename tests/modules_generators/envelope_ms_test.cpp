// "Multistage Env" on a running engine with segment tables handed over as the editor does: its
// pin table, a three-segment envelope with sustain (levels and lengths to the sample, and what
// receivers are told), a table without sustain, a sustain edited while holding, an edit that
// removes the segment being played, a static overall level changed while holding, the hard
// stop, program changes with and without "Ignore Program Change", a voice copy that takes its
// tables from its document module, and the tables' reference counts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/test_units.h"
#include "engine/ug_control.h"
#include "engine/ug_lookup_list.h"
#include "modules_generators/envelope_test_rig.h"
#include "modules/signal/generators/env_segment_table.h"
#include "modules/signal/generators/ug_envelope_ms.h"
#include "tests/engine/pin_table.h"

namespace {

using envelope_test::envelope_probe;
using envelope_test::kSampleRate;
using Env = ug_envelope_ms;
using Rig = envelope_test::envelope_rig<Env>;
using Record = env_segment_record;

// A rate of 441 per second moves 0.01 (0.1 V) per sample at 44.1 kHz.
constexpr float kRate = 441.0f;
constexpr sample_time kRise = 100;

// The samples a segment takes: distance over the single-precision step, at full precision,
// truncated, at least 1.
int segment_samples(float from, float to, float rate) {
    // The step takes the sign of the distance, so the quotient below is positive for falling
    // segments too. Rounding the step to single precision first matters, since it can move the
    // quotient across a whole number.
    const float step = std::copysign(static_cast<float>(rate / kSampleRate), to - from);
    const double quotient = (static_cast<double>(to) - from) / step;
    // A segment with no distance, or less than one step of it, still takes one sample.
    return std::max(1, static_cast<int>(quotient));
}

std::vector<envelope_probe::announcement> after_start(Rig& rig) {
    std::vector<envelope_probe::announcement> found;
    // Drops what is announced at time 0, when the engine starts, so that the tests compare just
    // the changes the envelope causes later.
    for (const auto& a : rig.probe()->states_) {
        if (a.time > 0) {
            found.push_back(a);
        }
    }
    return found;
}

struct table_rig {
    // Declared before the rig and so destroyed after it: the unit gives its table reference back
    // when it is deleted, and the table must still exist then.
    env_segment_handoff tables;
    Rig rig;
    explicit table_rig(const std::vector<Record>& records) {
        tables.publish(records);
        rig.envelope()->set_segment_table_source(&tables);
    }
    Env* env() { return rig.envelope(); }
    void start() {
        // Tests script their pins before calling this and rely on those scripts staying in force;
        // the defaults serve the pins left unwired, such as an overall level of 10 V.
        rig.apply_defaults();
        rig.start();
    }
};

// A record holds the level to reach, the rate in full scales per second and the segment's kind.
// With kRate the three ramps take 100, 50 and 50 samples.
const std::vector<Record> kThreeSegments = {{1.0f, kRate, Record::kOrdinary},
                                            {0.5f, kRate, Record::kSustain},
                                            {0.0f, kRate, Record::kLast}};

TEST(MultistageEnvPins, DescribesItsFourPinsInOrder) {
    const pin_test::pin_row expected[] = {
        {"Gate", DR_IN, DT_AUDIO, "1", "", 0x1, "Triggers the Attack phase when greater then 0 V "},
        {"Overall Level", DR_IN, DT_AUDIO, "10", "", 0x1,
         "Controls the overall output level.  Handy for adding Velocity sensitivity"},
        {"Signal Out", DR_OUT, DT_AUDIO, "0", "", 0, ""},
        {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
         "Prevents this control responding to patch changes from 'Patch Select' module"},
    };
    Env env;
    std::vector<InterfaceObject> pins;
    env.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
    EXPECT_EQ(env.unit_class_name(), "ug_envelope_ms");
    EXPECT_NE(dynamic_cast<Env*>(env.create_instance().get()), nullptr);
    // A unit that has not been started or told to attach holds no table.
    EXPECT_EQ(env.attached_table(), nullptr);
}

TEST(MultistageEnv, RampsToEachRecordAndHoldsAtTheSustainUntilTheGateFalls) {
    table_rig t(kThreeSegments);
    // The attack fills 100 to 199 and the decay 200 to 249, so the sustain is held from 250 until
    // this fall.
    const sample_time fall = 1000;
    t.rig.gate(kRise, fall);
    t.start();
    t.rig.render(1500);

    const int attack = segment_samples(0.0f, 1.0f, kRate);
    const int decay = segment_samples(1.0f, 0.5f, kRate);
    const int release = segment_samples(0.5f, 0.0f, kRate);
    EXPECT_EQ(attack, 100);
    EXPECT_EQ(decay, 50);
    EXPECT_EQ(release, 50);
    // The index comes from the record marked kSustain, and the end segment is the index of the
    // last record.
    EXPECT_EQ(t.env()->sustain_segment(), 1);
    EXPECT_EQ(t.env()->end_segment(), 2);

    EXPECT_EQ(t.rig.out(kRise - 1), 0.0f);
    EXPECT_NEAR(t.rig.out(kRise), 0.01f, 1e-7);
    // Sample kRise + 49 is the fiftieth step, because the sample of the rise already holds the
    // first one. The tolerance absorbs rounding along the ramp, while the segment ends below are
    // compared exactly.
    EXPECT_NEAR(t.rig.out(kRise + 49), 0.5f, 1e-6);
    EXPECT_EQ(t.rig.out(kRise + attack - 1), 1.0f);
    EXPECT_EQ(t.rig.out(kRise + attack + decay - 1), 0.5f);
    EXPECT_EQ(t.rig.next_change(kRise + attack + decay), fall);
    EXPECT_EQ(t.rig.out(fall + release - 1), 0.0f);
    EXPECT_EQ(t.rig.next_change(fall + release), -1);

    const std::vector<envelope_probe::announcement> expected = {
        {kRise, ST_RUN},
        {kRise + attack + decay, ST_STOP},
        {fall, ST_RUN},
        {fall + release, ST_STOP},
    };
    EXPECT_EQ(after_start(t.rig), expected);
    EXPECT_TRUE(t.env()->is_sleeping());
}

TEST(MultistageEnv, AStreamingGateAndAStreamingOverallLevelGiveTheSameEnvelope) {
    // The same gate, but streaming (edges found sample by sample), and a streaming overall
    // level of 5 V: exactly half of the static envelope at every sample.
    table_rig fixed(kThreeSegments);
    // This rig's overall level stays at its 10 V default, a factor of 1, which makes it the
    // reference.
    fixed.rig.gate(kRise, 1000);
    fixed.start();
    fixed.rig.render(1500);

    table_rig streaming(kThreeSegments);
    // The third value marks the pin as streaming from that time on, so no single event points the
    // unit at the edge.
    streaming.rig.script(Env::kGatePlug,
                         {{0, 0.0f, true}, {kRise, 0.5f, true}, {1000, 0.0f, true}});
    streaming.rig.script(Env::kOverallLevelPlug, {{0, 0.5f, true}});
    streaming.start();
    streaming.rig.render(1500);
    for (sample_time n = 0; n < 1500; ++n) {
        // Exact equality is possible because multiplying by 0.5 just lowers the binary exponent
        // and loses no digits at these levels.
        ASSERT_EQ(streaming.rig.out(n), 0.5f * fixed.rig.out(n)) << n;
    }
    // While an input streams, its next value can change the output, so the unit stays awake even
    // at rest.
    EXPECT_FALSE(streaming.env()->is_sleeping());
}

TEST(MultistageEnv, AnUnwiredGateKeepsItsDefaultAndStartsTheEnvelopeOnce) {
    table_rig t(kThreeSegments);
    t.start();
    t.rig.render(640);
    // The default of 1 V is above 0 and counts as a rise at the first sample: the attack fills 0
    // to 99 and the decay 100 to 149. With no fall to follow, the sustain is held for good.
    EXPECT_NEAR(t.rig.out(0), 0.01f, 1e-7);
    EXPECT_EQ(t.rig.out(99), 1.0f);
    EXPECT_EQ(t.rig.out(149), 0.5f);
    EXPECT_EQ(t.rig.next_change(150), -1);
}

TEST(MultistageEnv, RestsAtZeroUntilTheFirstGateRise) {
    table_rig t(kThreeSegments);
    t.rig.gate(600);
    t.start();
    t.rig.render(640);
    // The search starts at 1, so a result of 600 proves that samples 0 to 599 are equal; the next
    // check shows that they are 0.
    EXPECT_EQ(t.rig.next_change(1), 600);
    EXPECT_EQ(t.rig.out(599), 0.0f);
    EXPECT_EQ(t.rig.out(600), 0.01f);
}

TEST(MultistageEnv, WithoutASustainRecordItRunsToTheEndWhileTheGateIsHigh) {
    table_rig t({{1.0f, kRate, Record::kOrdinary}, {0.3f, kRate, Record::kLast}});
    t.rig.gate(kRise);
    t.start();
    t.rig.render(1000);
    // With no record marked as sustain, the sustain index equals the end index, so there is no
    // segment before the end at which the envelope would wait for the gate.
    EXPECT_EQ(t.env()->sustain_segment(), t.env()->end_segment());
    const int down = segment_samples(1.0f, 0.3f, kRate);
    EXPECT_EQ(down, 70);
    EXPECT_EQ(t.rig.out(kRise + 99), 1.0f);
    // The second ramp fills 200 to 269. The envelope then rests at 0.3: the last record's level
    // need not be 0.
    EXPECT_EQ(t.rig.out(kRise + 100 + down - 1), 0.3f);
    EXPECT_EQ(t.rig.next_change(kRise + 100 + down), -1);
}

TEST(MultistageEnv, AnEditedSustainLevelIsReachedAtTheSustainRateWithoutAGateChange) {
    table_rig t(kThreeSegments);
    t.rig.gate(kRise);
    t.start();
    // Rendering stops before 500 so that the new table can be published and its event queued ahead
    // of the engine's time.
    t.rig.render(448);
    ug_env_seg_pointer* first = t.tables.current_segment_table();
    // The one reference is the playing unit's; the handoff's own keeping of the table is not
    // counted.
    EXPECT_EQ(first->reference_count.load(), 1);
    std::vector<Record> edited = kThreeSegments;
    edited[1].level = 0.8f;
    ug_env_seg_pointer* second = t.tables.publish(edited);
    // Publishing alone does not change what is played: sample 499 is still 0.5, and the unit takes
    // up the new table at this event.
    t.env()->queue_event(500, UET_UI_NOTIFY, Env::kNotifyTableEdited, 0);
    t.rig.render(1000);

    // From 0.5 to 0.8 in steps of 0.01 is 30 samples, 500 to 529. Unlike the ADSR's sustain pin,
    // an edited level is approached by a ramp.
    const int up = segment_samples(0.5f, 0.8f, kRate);
    EXPECT_EQ(up, 30);
    EXPECT_EQ(t.rig.out(499), 0.5f);
    EXPECT_NEAR(t.rig.out(500), 0.51f, 1e-6);
    EXPECT_EQ(t.rig.out(500 + up - 1), 0.8f);
    EXPECT_EQ(t.rig.next_change(500 + up), -1);
    // The unit moved its reference to the new table.
    EXPECT_EQ(first->reference_count.load(), 0);
    // The old table can still be read above because the handoff keeps the two newest tables, even
    // when no unit refers to them.
    EXPECT_EQ(second->reference_count.load(), 1);
    EXPECT_EQ(t.env()->attached_table(), second);
}

TEST(MultistageEnv, AnEditThatRemovesThePlayedSegmentMovesItToTheNewEnd) {
    table_rig t({{1.0f, kRate, Record::kOrdinary},
                 {0.5f, kRate, Record::kOrdinary},
                 {0.2f, kRate, Record::kSustain},
                 {0.0f, kRate, Record::kLast}});
    t.rig.gate(kRise);
    t.start();
    t.rig.render(640);
    // The ramps end at 199, 249 and 279, so the unit has long been holding 0.2 in segment 2, an
    // index that the new table does not have.
    EXPECT_EQ(t.env()->current_segment(), 2);
    EXPECT_EQ(t.rig.out(639), 0.2f);
    t.tables.publish(std::vector<Record>{{0.6f, kRate, Record::kLast}});
    t.env()->queue_event(700, UET_UI_NOTIFY, Env::kNotifyTableEdited, 0);
    t.rig.render(1000);
    EXPECT_EQ(t.env()->end_segment(), 0);
    // An index past the new end is pulled back to it, here from 2 to 0, so that it again names an
    // existing record.
    EXPECT_EQ(t.env()->current_segment(), 0);
    EXPECT_EQ(t.rig.out(699), 0.2f);
    // The ramp starts from the level being held, not from 0: 0.4 in steps of 0.01 is 40 samples,
    // 700 to 739.
    const int up = segment_samples(0.2f, 0.6f, kRate);
    EXPECT_EQ(t.rig.out(700 + up - 1), 0.6f);
    EXPECT_EQ(t.rig.next_change(700 + up), -1);
}

TEST(MultistageEnv, AStaticOverallLevelChangedWhileHoldingIsTakenAtOnce) {
    table_rig t(kThreeSegments);
    t.rig.gate(kRise);
    t.rig.script(Env::kOverallLevelPlug, {{0, 1.0f}, {600, 0.5f}});
    t.start();
    t.rig.render(1000);
    EXPECT_EQ(t.rig.out(599), 0.5f);
    // The held 0.5 times the new 0.5 gives 0.25 on the very sample of the change, without a ramp.
    EXPECT_EQ(t.rig.out(600), 0.25f);
    EXPECT_EQ(t.rig.next_change(601), -1);
    // Receivers that read a static output are told of the new value.
    const std::vector<envelope_probe::announcement> states = after_start(t.rig);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), (envelope_probe::announcement{600, ST_ONE_OFF}));
}

TEST(MultistageEnv, AHardStopRampsToZeroInFourteenSamples) {
    // Holding at 1.0: the step is a fifteenth of the level, but 1 / 0.06666667 truncates to 14.
    table_rig t({{1.0f, kRate, Record::kSustain}, {0.0f, kRate, Record::kLast}});
    t.rig.gate(kRise);
    t.start();
    t.rig.render(320);
    t.env()->queue_event(400, UET_HARD_STOP, 0, 0, 0);
    t.rig.render(1000);
    EXPECT_EQ(t.rig.out(399), 1.0f);
    EXPECT_FLOAT_EQ(t.rig.out(400), 1.0f - 0.06666667f);
    EXPECT_GT(t.rig.out(412), 0.0f);
    // The fade fills samples 400 to 413. At 412 thirteen steps have been taken, leaving about
    // 0.13, and the fourteenth sample is set to exactly 0.
    EXPECT_EQ(t.rig.out(413), 0.0f);
    EXPECT_EQ(t.rig.next_change(414), -1);
    // The gate is still high here: a hard stop counts as a release by itself, and the fast-release
    // flag is cleared once 0 is reached.
    EXPECT_TRUE(t.env()->released());
    EXPECT_FALSE(t.env()->fast_release());
}

TEST(MultistageEnv, AHardStopWhileRestingAtZeroDoesNothing) {
    table_rig t(kThreeSegments);
    t.rig.gate(5000);
    t.start();
    t.rig.render(128);
    t.env()->queue_event(200, UET_HARD_STOP, 0, 0, 0);
    t.rig.render(640);
    // The gate would rise at 5000, after the last rendered sample, so a change found here could
    // come just from the stop.
    EXPECT_EQ(t.rig.next_change(1), -1);
    EXPECT_EQ(t.rig.out(639), 0.0f);
}

// Counts the changes the controls it files report (a container that keeps the MIDI lists).
class counting_registry : public ug_base, public ug_control_registry {
public:
    // One object is both a unit and a registry, so it can be set as the envelope's parent and also
    // receive its reports.
    int reported = 0;
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<counting_registry>();
    }
    void register_control(ug_control*) override {}
    void reregister_control(ug_control*) override {}
    void on_control_changed(sample_time, ug_control*) override { ++reported; }
};

TEST(MultistageEnv, ProgramChangesReachItUnlessItIgnoresThem) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        // Declared before the rig so that it outlives the unit that points to it as its parent.
        counting_registry registry;
        table_rig t(kThreeSegments);
        t.env()->set_parent(&registry);
        // The setting is made before the start, so it is in force by the time the program change
        // arrives at 100.
        t.rig.envelope()
            ->get_plug(Env::kIgnoreProgramChangePlug)
            ->SetValueFromText(ignore ? "1" : "0");
        t.start();
        t.rig.render(64);
        EXPECT_EQ(t.env()->ignores_program_changes(), ignore);
        t.env()->queue_event(100, UET_PROG_CHANGE, 3);
        t.rig.render(192);
        EXPECT_EQ(registry.reported, ignore ? 0 : 1);
    }
}

// A document module that is also the editor handing out the tables.
class editor_module : public engine_test::test_module_link, public env_segment_handoff {};

TEST(MultistageEnv, AVoiceCopyTakesItsTablesFromItsModuleAndRunsAfterItsPeers) {
    editor_module editor;
    editor.publish(kThreeSegments);
    Rig rig;
    // An identical unit without a module or a table, used as the baseline for the sort order.
    Rig plain;
    // The module's unit is another unit: this one is a copy for a voice.
    editor.unit_ = rig.probe();
    // No table source is set by hand: the unit has to find the table through its document module.
    rig.envelope()->set_module(&editor);
    rig.gate(kRise);
    plain.gate(kRise);
    rig.apply_defaults();
    plain.apply_defaults();
    rig.start();
    plain.start();
    rig.render(400);
    // The copy for a voice sorts exactly one place below the otherwise equal baseline unit.
    EXPECT_EQ(rig.envelope()->sort_order(), plain.envelope()->sort_order() - 1);
    EXPECT_EQ(rig.envelope()->attached_table(), editor.current_segment_table());
    EXPECT_EQ(rig.out(kRise + 99), 1.0f);
    EXPECT_EQ(rig.out(kRise + 149), 0.5f);
    EXPECT_EQ(editor.current_segment_table()->reference_count.load(), 1);
}

TEST(MultistageEnv, AVoiceCopyPlaysTheSameEditorsTables) {
    env_segment_handoff tables;
    ug_env_seg_pointer* table = tables.publish(kThreeSegments);
    Rig rig;
    rig.envelope()->set_segment_table_source(&tables);
    CUGLookupList lookup;
    std::unique_ptr<ug_base> copy = rig.envelope()->clone(lookup);
    auto* copied = dynamic_cast<Env*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The copy is not started in an engine here, so it is told directly to take its table.
    copied->attach_segment_table();
    EXPECT_EQ(copied->attached_table(), table);
    EXPECT_EQ(copied->sustain_segment(), 1);
    EXPECT_EQ(copied->end_segment(), 2);
    // The count is 1 and not 2 because the original was never started and has attached nothing.
    EXPECT_EQ(table->reference_count.load(), 1);
    // Deleting the copy drops its reference. The plain pointer copied dangles from here on and
    // must not be used.
    copy.reset();
    EXPECT_EQ(table->reference_count.load(), 0);
}

TEST(MultistageEnv, WithoutATableItRestsAtZero) {
    Rig rig;
    rig.gate(kRise);
    rig.apply_defaults();
    rig.start();
    rig.render(640);
    EXPECT_EQ(rig.envelope()->end_segment(), 0);
    // The gate rises at 100, but with no record to play the output stays at 0 throughout.
    EXPECT_EQ(rig.next_change(1), -1);
    EXPECT_EQ(rig.out(639), 0.0f);
}

TEST(EnvSegmentHandoff, ClosesTablesAndFreesReplacedOnesNoUnitHolds) {
    env_segment_handoff tables;
    ug_env_seg_pointer* first =
        tables.publish(std::vector<Record>{{0.5f, kRate, Record::kSustain}});
    // The published list has one record and no end, so the handoff appends a kLast record with a
    // rate of 10.
    ASSERT_EQ(first->record_count, 2);
    EXPECT_EQ(first->records[1].type, Record::kLast);
    EXPECT_EQ(first->records[1].rate, 10.0f);
    first->reference_count.fetch_add(1);  // a unit plays it
    for (int i = 0; i < 4; ++i) {
        tables.publish(kThreeSegments);
    }
    // The held table and the two newest stay.
    EXPECT_EQ(tables.kept_tables(), 3u);
    first->reference_count.fetch_sub(1);
    // Dropping the last reference does not free the table by itself. That happens at the next
    // publish, after which first must not be read.
    tables.publish(kThreeSegments);
    EXPECT_EQ(tables.kept_tables(), 2u);
}

TEST(EnvSegmentHandoff, AUnitLetsGoOfItsTableWhenItIsDeleted) {
    env_segment_handoff tables;
    ug_env_seg_pointer* table = tables.publish(kThreeSegments);
    {
        // The inner scope deletes the rig while the handoff still lives, so the count can be read
        // afterwards.
        Rig rig;
        rig.envelope()->set_segment_table_source(&tables);
        rig.apply_defaults();
        rig.start();
        rig.render(64);
        EXPECT_EQ(table->reference_count.load(), 1);
    }
    EXPECT_EQ(table->reference_count.load(), 0);
}

}  // namespace
