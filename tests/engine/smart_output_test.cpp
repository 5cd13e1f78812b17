// smart_output driven by a real audio master: jumps, linear and smoothstep ramps sample by
// sample, the announcements the receiver sees, and the unit going to sleep one engine block
// after the output settled.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/smart_output.h"
#include "engine/test_units.h"

namespace {

using engine_test::test_engine;
using engine_test::test_recorder;

// Module-local event: parm1 the value's float bits, parm2 the ramp length in samples.
constexpr int32_t kSetValueEvent = 40;
constexpr int32_t kSetDefaultEvent = 41;  // parm1 the value's float bits
constexpr int kBlock = 64;

// A control-rate unit with one smoothed output; it sleeps once the output has settled.
class glide_unit : public ug_base {
public:
    float* out_ = nullptr;
    smart_output output_;

    explicit glide_unit(int mode = smart_output::kLinearRamp, int default_samples = 4)
        : output_(mode, default_samples) {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<glide_unit>();
    }
    void open() override {
        ug_base::open();
        output_.bind(get_plug(0));
        set_process_routine(&glide_unit::sub_process);
    }
    void handle_event(ug_event* event) override {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(event->parm1));
        switch (event->event_type) {
            case kSetValueEvent:
                output_.set_value(clock(), value, static_cast<int>(event->parm2));
                break;
            case kSetDefaultEvent:
                output_.set_value_default(clock(), value);
                break;
            default:
                ug_base::handle_event(event);
                return;
        }
        set_process_routine(&glide_unit::sub_process);
    }
    void set_at(sample_time time, float value, int samples) {
        queue_event(time, kSetValueEvent, std::bit_cast<uint32_t>(value), samples);
    }
    void set_default_at(sample_time time, float value) {
        queue_event(time, kSetDefaultEvent, std::bit_cast<uint32_t>(value));
    }
    void sub_process(int offset, int count) {
        bool settled = true;
        output_.process(offset, count, settled);
        if (settled) {
            set_process_routine(&ug_base::process_idle);
            process_idle(offset, count);
        }
    }
};

struct announced {
    sample_time time;
    intptr_t state;
    bool operator==(const announced&) const = default;
};

class SmartOutputTest : public ::testing::Test {
protected:
    void build(int mode, int default_samples = 4) {
        glide_ = engine_.add<glide_unit>();
        glide_->output_.set_mode(mode);
        glide_->output_.set_default_ramp_samples(default_samples);
        recorder_ = engine_.add<test_recorder>();
        test_engine::wire(glide_, 0, recorder_, 0);
        engine_.start();
    }
    // What the receiver was told after its own first look at the wire (time 0).
    std::vector<announced> announcements() const {
        std::vector<announced> found;
        for (const auto& e : recorder_->events_of(UET_STAT_CHANGE)) {
            if (e.time_stamp > 0) {
                found.push_back({e.time_stamp, e.parm1});
            }
        }
        return found;
    }
    float sample(sample_time t) const { return recorder_->samples_.at(static_cast<size_t>(t)); }

    test_engine engine_{kBlock};
    glide_unit* glide_ = nullptr;
    test_recorder* recorder_ = nullptr;
};

TEST_F(SmartOutputTest, JumpAnnouncesOneOffAndWritesOneMoreBlockBeforeSleeping) {
    build(smart_output::kLinearRamp);
    glide_->set_at(10, 0.5f, 0);
    engine_.run(kBlock);
    EXPECT_EQ(sample(9), 0.0f);
    for (int t = 10; t < kBlock; ++t) {
        ASSERT_EQ(sample(t), 0.5f) << t;
    }
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_ONE_OFF}}));
    EXPECT_FALSE(glide_->output_.ramping());

    // The jump's countdown (one engine block from sample 10) runs out inside the second block;
    // the third block finds it settled.
    engine_.run(kBlock);
    EXPECT_FALSE(glide_->is_sleeping());
    EXPECT_LE(glide_->output_.countdown(), 0);
    engine_.run(kBlock);
    EXPECT_TRUE(glide_->is_sleeping());
    // Asleep, the block keeps the value in every sample.
    engine_.run(kBlock);
    for (int t = kBlock; t < 4 * kBlock; ++t) {
        ASSERT_EQ(sample(t), 0.5f) << t;
    }
    EXPECT_EQ(announcements().size(), 1u);
}

TEST_F(SmartOutputTest, LinearRampOverFourSamplesEndsExactlyAndStops) {
    build(smart_output::kLinearRamp, 4);
    glide_->set_at(10, 1.0f, 4);
    engine_.run(kBlock);
    EXPECT_EQ(sample(9), 0.0f);
    EXPECT_EQ(sample(10), 0.25f);
    EXPECT_EQ(sample(11), 0.5f);
    EXPECT_EQ(sample(12), 0.75f);
    EXPECT_EQ(sample(13), 1.0f);
    for (int t = 14; t < kBlock; ++t) {
        ASSERT_EQ(sample(t), 1.0f) << t;
    }
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_RUN}, {13, ST_STOP}}));
    EXPECT_EQ(glide_->output_.value(), 1.0f);

    // The countdown restarts at the last ramp sample; the rest of that block does not count,
    // so one whole further block is written and the unit sleeps in the block after it.
    engine_.run(kBlock);
    EXPECT_FALSE(glide_->is_sleeping());
    engine_.run(kBlock);
    EXPECT_TRUE(glide_->is_sleeping());
}

// The smoothstep a + (b - a)(3u^2 - 2u^3) at u = k / d.
double smoothstep(double a, double b, int k, int d) {
    const double u = static_cast<double>(k) / d;
    return a + (b - a) * (3 * u * u - 2 * u * u * u);
}

TEST_F(SmartOutputTest, CubicRampOverEightSamplesFollowsSmoothstep) {
    build(smart_output::kCubicRamp, 8);
    glide_->set_at(20, 1.0f, 8);
    engine_.run(kBlock);
    // 3u^2 - 2u^3 at u = 1/8 .. 7/8.
    const double expected[] = {0.04296875, 0.15625, 0.31640625, 0.5,
                               0.68359375, 0.84375, 0.95703125};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_NEAR(sample(19 + k), expected[k - 1], 1e-6) << "k=" << k;
        EXPECT_NEAR(sample(19 + k), smoothstep(0.0, 1.0, k, 8), 1e-6) << "k=" << k;
    }
    // The last sample is the target itself, not the accumulated curve.
    EXPECT_EQ(sample(27), 1.0f);
    EXPECT_EQ(sample(28), 1.0f);
    EXPECT_EQ(announcements(), (std::vector<announced>{{20, ST_RUN}, {27, ST_STOP}}));
}

TEST_F(SmartOutputTest, LongCubicRampCrossesBlocksAndLandsOnTarget) {
    build(smart_output::kCubicRamp, 100);
    glide_->set_at(5, 0.2f, 0);  // a jump first: the ramp starts from 0.2
    glide_->set_at(40, -0.6f, 100);
    engine_.run(3 * kBlock);
    for (int k : {1, 10, 24, 25, 50, 75, 99}) {
        EXPECT_NEAR(sample(39 + k), smoothstep(0.2, -0.6, k, 100), 2e-6) << "k=" << k;
    }
    // Monotonic all the way down.
    for (int t = 40; t < 139; ++t) {
        ASSERT_LT(sample(t), sample(t - 1)) << t;
    }
    EXPECT_EQ(sample(139), -0.6f);
    EXPECT_EQ(sample(140), -0.6f);
    EXPECT_EQ(announcements(),
              (std::vector<announced>{{5, ST_ONE_OFF}, {40, ST_RUN}, {139, ST_STOP}}));
    engine_.run(2 * kBlock);
    EXPECT_TRUE(glide_->is_sleeping());
    EXPECT_EQ(sample(5 * kBlock - 1), -0.6f);
}

TEST_F(SmartOutputTest, NewTargetDuringRampContinuesWithoutSecondRun) {
    build(smart_output::kLinearRamp, 8);
    glide_->set_at(10, 1.0f, 8);  // 0.125 per sample
    glide_->set_at(14, 0.0f, 4);  // from 0.5 back down over 4 samples
    engine_.run(kBlock);
    const float expected[] = {0.125f, 0.25f, 0.375f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sample(10 + i), expected[i]) << i;
    }
    EXPECT_EQ(sample(18), 0.0f);
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_RUN}, {17, ST_STOP}}));
}

TEST_F(SmartOutputTest, JumpDuringRampReplacesIt) {
    build(smart_output::kLinearRamp, 8);
    glide_->set_at(10, 1.0f, 8);
    glide_->set_at(12, 0.3f, 0);
    engine_.run(2 * kBlock);
    EXPECT_EQ(sample(10), 0.125f);
    EXPECT_EQ(sample(11), 0.25f);
    for (int t = 12; t < 2 * kBlock; ++t) {
        ASSERT_EQ(sample(t), 0.3f) << t;
    }
    EXPECT_EQ(announcements(), (std::vector<announced>{{10, ST_RUN}, {12, ST_ONE_OFF}}));
    EXPECT_FALSE(glide_->output_.ramping());
}

TEST_F(SmartOutputTest, SameValueStartsNothing) {
    build(smart_output::kLinearRamp, 4);
    // The first block writes the initial 0 everywhere, then the unit sleeps.
    engine_.run(2 * kBlock);
    ASSERT_TRUE(glide_->is_sleeping());
    glide_->set_at(2 * kBlock + 3, 0.0f, 4);
    engine_.run(2 * kBlock);
    EXPECT_TRUE(announcements().empty());
    EXPECT_EQ(glide_->output_.countdown(), 0);
    EXPECT_TRUE(glide_->is_sleeping());
}

TEST_F(SmartOutputTest, SetValueDefaultUsesTheOutputsLengthAndAWakeRampsAgain) {
    build(smart_output::kLinearRamp, 4);
    engine_.run(2 * kBlock);
    ASSERT_TRUE(glide_->is_sleeping());
    // Woken by the event, the ramp starts at its exact sample.
    const sample_time start = 2 * kBlock + 30;
    glide_->set_default_at(start, -1.0f);
    engine_.run(kBlock);
    EXPECT_EQ(sample(start - 1), 0.0f);
    EXPECT_EQ(sample(start), -0.25f);
    EXPECT_EQ(sample(start + 3), -1.0f);
    EXPECT_EQ(announcements(), (std::vector<announced>{{start, ST_RUN}, {start + 3, ST_STOP}}));
}

TEST(SmartOutput, ReloadCountdownOnlyRestartsARunningCountdown) {
    test_engine engine(kBlock);
    auto* glide = engine.add<glide_unit>();
    engine.start();
    smart_output& out = glide->output_;
    EXPECT_EQ(out.countdown(), kBlock);  // bind: the first block writes everywhere
    engine.run(10);
    EXPECT_EQ(out.countdown(), kBlock - 10);
    out.reload_countdown();
    EXPECT_EQ(out.countdown(), kBlock);
    engine.run(3 * kBlock);
    EXPECT_LE(out.countdown(), 0);
    const int settled = out.countdown();
    out.reload_countdown();
    EXPECT_EQ(out.countdown(), settled);
}

TEST(SmartOutput, ConstructionAndModes) {
    const smart_output linear(smart_output::kLinearRamp, 4);
    EXPECT_EQ(linear.value(), 0.0f);
    EXPECT_EQ(linear.plug(), nullptr);
    EXPECT_EQ(linear.countdown(), 0);
    EXPECT_EQ(linear.mode(), 1);
    EXPECT_EQ(linear.default_ramp_samples(), 4);
    const smart_output cubic(smart_output::kCubicRamp, 8);
    EXPECT_EQ(cubic.mode(), 2);
    // Without a plug nothing is written or announced, and settled stays as it is.
    smart_output loose(smart_output::kLinearRamp, 4);
    loose.set_value(0, 1.0f, 4);
    bool settled = true;
    loose.process(0, 16, settled);
    EXPECT_TRUE(settled);
}

}  // namespace
