// Which units the audio master runs side by side: those of one order whose routine has a
// side-by-side form, in the same routine, at the piece's start, with no event due in the piece
// and fit by the form's own test, up to the lane width; every other unit runs alone, as before.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "engine/voice_lanes.h"
#include "test_units.h"

namespace {

using engine_test::test_engine;

// A unit with two routines, each with a side-by-side form; every call is logged with the number
// of units it ran.
class lane_probe : public ug_base {
public:
    struct call {
        sample_time clock;
        int samples;
        int lanes;  // 1: alone
    };

    lane_probe() {
        calls_.reserve(64);
        use(0);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<lane_probe>();
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    bool can_sleep() const override { return false; }
    std::string_view unit_class_name() const override { return "lane_probe"; }

    void use(int routine) {
        if (routine == 0) {
            set_process_routine(&lane_probe::routine_a, kA);
        } else {
            set_process_routine(&lane_probe::routine_b, kB);
        }
    }
    void use_without_lanes() { set_process_routine(&lane_probe::routine_a); }

    // Code 98 switches to routine B; every notification is noted with the clock it came at.
    void on_ui_notify(int code, int) override {
        notified_at_.push_back(clock());
        if (code == 98) {
            use(1);
        }
    }

    void routine_a(int, int count) { calls_.push_back({clock(), count, 1}); }
    void routine_b(int, int count) { calls_.push_back({clock(), count, 1}); }

    std::vector<call> calls_;
    std::vector<sample_time> notified_at_;
    bool fit_ = true;

private:
    static bool can_join(const ug_base& unit, int, int) {
        return static_cast<const lane_probe&>(unit).fit_;
    }
    static void run(ug_base* const* units, int lanes, int width, int, int count) {
        EXPECT_LE(lanes, width);
        for (int i = 0; i < lanes; ++i) {
            auto* probe = static_cast<lane_probe*>(units[i]);
            probe->calls_.push_back({probe->clock(), count, lanes});
        }
    }
    static const lane_routine kA;
    static const lane_routine kB;

    float* out_ = nullptr;
};

const lane_routine lane_probe::kA{&lane_probe::can_join, &lane_probe::run};
const lane_routine lane_probe::kB{nullptr, &lane_probe::run};

struct probes {
    explicit probes(int count, int lane_width) : engine(64) {
        engine.master().SetLaneWidth(lane_width);
        for (int i = 0; i < count; ++i) {
            units.push_back(engine.add<lane_probe>());
        }
        engine.start();
        for (lane_probe* p : units) {
            p->calls_.clear();
        }
    }
    test_engine engine;
    std::vector<lane_probe*> units;
};

TEST(SideBySide, UnitsOfOneOrderInOneRoutineRunTogether) {
    probes p(4, voice_lanes::kSse2Lanes);
    p.engine.run(64);
    for (lane_probe* u : p.units) {
        ASSERT_EQ(u->calls_.size(), 1u);
        EXPECT_EQ(u->calls_[0].lanes, 4);
        EXPECT_EQ(u->calls_[0].samples, 64);
        EXPECT_EQ(u->calls_[0].clock, 0);
        EXPECT_EQ(u->clock(), 64);  // as run_block leaves it
    }
    EXPECT_EQ(p.engine.master().LaneGroupCount(), 1u);
    EXPECT_EQ(p.engine.master().LaneUnitCount(), 4u);
}

TEST(SideBySide, LaneWidthOneRunsEveryUnitAlone) {
    probes p(4, 1);
    p.engine.run(64);
    for (lane_probe* u : p.units) {
        ASSERT_EQ(u->calls_.size(), 1u);
        EXPECT_EQ(u->calls_[0].lanes, 1);
    }
    EXPECT_EQ(p.engine.master().LaneGroupCount(), 0u);
}

TEST(SideBySide, AGroupHoldsAtMostTheLaneWidth) {
    probes p(6, voice_lanes::kSse2Lanes);
    p.engine.run(64);
    int four = 0;
    int two = 0;
    for (lane_probe* u : p.units) {
        ASSERT_EQ(u->calls_.size(), 1u);
        four += u->calls_[0].lanes == 4 ? 1 : 0;
        two += u->calls_[0].lanes == 2 ? 1 : 0;
    }
    EXPECT_EQ(four, 4);
    EXPECT_EQ(two, 2);
}

TEST(SideBySide, EightWideTakesSixUnitsInOneCall) {
    if (!voice_lanes::width_supported(voice_lanes::kAvx2Lanes)) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    probes p(6, voice_lanes::kAvx2Lanes);
    p.engine.run(64);
    for (lane_probe* u : p.units) {
        ASSERT_EQ(u->calls_.size(), 1u);
        EXPECT_EQ(u->calls_[0].lanes, 6);
    }
}

TEST(SideBySide, AUnitWithAnEventInThePieceRunsAlone) {
    probes p(4, voice_lanes::kSse2Lanes);
    p.units[1]->queue_event(10, UET_UI_NOTIFY, 99, 0);
    // An event at the piece's end is not in it.
    p.units[2]->queue_event(64, UET_UI_NOTIFY, 99, 0);
    p.engine.run(64);
    ASSERT_EQ(p.units[1]->calls_.size(), 2u);
    EXPECT_EQ(p.units[1]->calls_[0].lanes, 1);
    EXPECT_EQ(p.units[1]->calls_[0].samples, 10);
    EXPECT_EQ(p.units[1]->calls_[1].samples, 54);
    for (int i : {0, 2, 3}) {
        ASSERT_EQ(p.units[i]->calls_.size(), 1u);
        EXPECT_EQ(p.units[i]->calls_[0].lanes, 3);
    }
}

TEST(SideBySide, UnitsWithTheirFirstEventAtOneSampleRunTogetherUpToIt) {
    probes p(5, voice_lanes::kSse2Lanes);
    for (int i : {0, 1, 3}) {
        p.units[static_cast<size_t>(i)]->queue_event(10, UET_UI_NOTIFY, 98, 0);
    }
    p.units[2]->queue_event(20, UET_UI_NOTIFY, 99, 0);
    p.engine.run(64);
    // Up to the event side by side, then each alone from it, in the routine the event chose.
    for (int i : {0, 1, 3}) {
        const lane_probe& u = *p.units[static_cast<size_t>(i)];
        ASSERT_EQ(u.calls_.size(), 2u) << i;
        EXPECT_EQ(u.calls_[0].clock, 0);
        EXPECT_EQ(u.calls_[0].samples, 10);
        EXPECT_EQ(u.calls_[0].lanes, 3);
        EXPECT_EQ(u.calls_[1].clock, 10);
        EXPECT_EQ(u.calls_[1].samples, 54);
        EXPECT_EQ(u.calls_[1].lanes, 1);
        EXPECT_EQ(u.notified_at_, (std::vector<sample_time>{10}));
        EXPECT_EQ(u.current_process_routine(),
                  static_cast<ug_base::process_routine>(&lane_probe::routine_b));
        EXPECT_EQ(u.clock(), 64);
    }
    // Its first event comes at another sample: alone, split at it, as run_block does.
    ASSERT_EQ(p.units[2]->calls_.size(), 2u);
    EXPECT_EQ(p.units[2]->calls_[0].lanes, 1);
    EXPECT_EQ(p.units[2]->calls_[0].samples, 20);
    EXPECT_EQ(p.units[2]->notified_at_, (std::vector<sample_time>{20}));
    // Without an event: a group of one runs alone.
    ASSERT_EQ(p.units[4]->calls_.size(), 1u);
    EXPECT_EQ(p.units[4]->calls_[0].lanes, 1);
    EXPECT_EQ(p.units[4]->calls_[0].samples, 64);
}

TEST(SideBySide, OnlyUnitsInTheSameRoutineGoTogether) {
    probes p(5, voice_lanes::kSse2Lanes);
    p.units[1]->use(1);
    p.units[3]->use(1);
    p.units[4]->use_without_lanes();
    p.engine.run(64);
    for (int i : {0, 2}) {
        EXPECT_EQ(p.units[i]->calls_[0].lanes, 2);
    }
    for (int i : {1, 3}) {
        EXPECT_EQ(p.units[i]->calls_[0].lanes, 2);
    }
    EXPECT_EQ(p.units[4]->calls_[0].lanes, 1);
    EXPECT_EQ(p.engine.master().LaneGroupCount(), 2u);
}

TEST(SideBySide, AUnitItsFormRefusesRunsAlone) {
    probes p(3, voice_lanes::kSse2Lanes);
    p.units[0]->fit_ = false;
    p.engine.run(64);
    EXPECT_EQ(p.units[0]->calls_[0].lanes, 1);
    EXPECT_EQ(p.units[1]->calls_[0].lanes, 2);
    EXPECT_EQ(p.units[2]->calls_[0].lanes, 2);
}

TEST(SideBySide, UnitsOfOtherOrdersDoNotGoTogether) {
    test_engine engine(64);
    engine.master().SetLaneWidth(voice_lanes::kSse2Lanes);
    auto* upstream = engine.add<lane_probe>();
    auto* downstream = engine.add<engine_test::test_recorder>();
    auto* other = engine.add<lane_probe>();
    test_engine::wire(upstream, 0, downstream, 0);
    engine.start();
    ASSERT_NE(upstream->sort_order(), other->sort_order());
    upstream->calls_.clear();
    other->calls_.clear();
    engine.run(64);
    EXPECT_EQ(upstream->calls_[0].lanes, 1);
    EXPECT_EQ(other->calls_[0].lanes, 1);
}

}  // namespace
