// "WaveShaper" and "WaveShaper2" on a running engine: the curve table named after the document
// module and shared by the voice copies, the mapping of input samples onto its 513 points,
// sleeping on a static input, and program changes that refill the curve and announce the new
// output sample-exactly (or are ignored when asked).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "filters_test_support.h"
#include "modules/filter_test_rig.h"
#include "modules/signal/filters/ug_wave_shaper.h"

namespace {

using Shaper = ug_wave_shaper;
using filter_test::filter_bench;
using filter_test::kVolt;
using filters_test::curve_module;

constexpr double kRate = 44100.0;

// A shaper in a bench, linked to its document module, with the identity curve attached.
struct shaper_bench {
    filter_bench<Shaper> bench{kRate};
    curve_module module;
    shaper_bench() {
        module.unit_ = &bench.filter();
        bench.filter().set_module(&module);
        bench.filter().attach_curve_table();
        curve_module::write_scaled_identity(*bench.filter().curve_table(), 1.0f);
    }
};

TEST(WaveShaperTable, NamedAfterTheDocumentModuleInLowercaseHex) {
    EXPECT_EQ(Shaper::curve_table_name(0xabc), "ug_wave_shaper Curve abc");
    EXPECT_EQ(Shaper::curve_table_name(0x1F2E3D4C5B), "ug_wave_shaper Curve 1f2e3d4c5b");
    shaper_bench s;
    ULookup* table = s.bench.tables().float_table(
        Shaper::curve_table_name(reinterpret_cast<uintptr_t>(&s.module)), kNoRateKey);
    EXPECT_EQ(s.bench.filter().curve_table(), table);
    EXPECT_TRUE(table->is_filled());
    EXPECT_EQ(table->size(), 514);
    EXPECT_EQ(s.bench.filter().curve_data(), table->data());
}

TEST(WaveShaperTable, AttachingAgainKeepsWhatTheDocumentWrote) {
    shaper_bench s;
    s.bench.filter().curve_table()->data()[100] = 0.25f;
    s.bench.filter().attach_curve_table();
    EXPECT_EQ(s.bench.filter().curve_data()[100], 0.25f);
}

TEST(WaveShaperTable, TwoModulesTwoTablesAndTheVoicesShareTheirModulesTable) {
    shaper_bench s;
    curve_module other_module;
    auto* other = s.bench.engine().add<Shaper>();
    other_module.unit_ = other;
    other->set_module(&other_module);
    other->attach_curve_table();
    // A voice copy of the first module: same document module, not the unit it holds.
    auto* copy = s.bench.engine().add<Shaper>();
    copy->set_module(&s.module);
    auto* copy_probe = s.bench.engine().add<filter_test::output_probe>();
    engine_test::test_engine::wire(copy, Shaper::kOutputPlug, copy_probe, 0);
    auto* other_probe = s.bench.engine().add<filter_test::output_probe>();
    engine_test::test_engine::wire(other, Shaper::kOutputPlug, other_probe, 0);
    s.bench.start();
    EXPECT_NE(other->curve_table(), s.bench.filter().curve_table());
    EXPECT_EQ(copy->curve_table(), s.bench.filter().curve_table());
    EXPECT_EQ(copy->curve_data(), s.bench.filter().curve_data());
    // The copy and the other module's unit both feed only a probe, so they were numbered
    // alike; the copy stepped one lower when it opened, the patch-level units did not.
    EXPECT_EQ(copy->sort_order(), other->sort_order() - 1);
    EXPECT_EQ(s.bench.filter().sort_order(), other->sort_order());
}

// --- the mapping ---

TEST(WaveShaperMapping, InputsLandOnTheirEntries) {
    // A curve whose entries are easy to tell apart: entry i = i / 1000.
    std::vector<float> curve(514);
    for (int i = 0; i < 514; ++i) {
        curve[static_cast<size_t>(i)] = static_cast<float>(i) / 1000.0f;
    }
    struct mapping_case {
        float volts;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const mapping_case& c :
         {mapping_case{0.0f, 0.256f}, mapping_case{-5.0f, 0.0f}, mapping_case{5.0f, 0.512f},
          mapping_case{7.0f, 0.512f}, mapping_case{-7.0f, 0.0f}, mapping_case{2.5f, 0.384f},
          mapping_case{-5.01f, 0.0f}, mapping_case{1000.0f, 0.512f}, mapping_case{inf, 0.512f},
          mapping_case{-inf, 0.0f}, mapping_case{nan, 0.0f}}) {
        SCOPED_TRACE(c.volts);
        EXPECT_FLOAT_EQ(Shaper::shape(curve.data(), c.volts * kVolt), c.expected);
    }
    // Between entries: linear, a quarter of the way from entry 100 to 101.
    curve[101] = 1.0f;
    const float x = (100.25f / 512.0f) - 0.5f;
    EXPECT_NEAR(Shaper::shape(curve.data(), x), 0.1f + 0.25f * (1.0f - 0.1f), 1e-5f);
    // With no curve at all the output is silence.
    EXPECT_EQ(Shaper::shape(nullptr, 0.3f), 0.0f);
}

TEST(WaveShaperMapping, TheIdentityCurvePassesFiveVoltsAndClipsBeyond) {
    shaper_bench s;
    s.bench.signal().sine(0, 7.0f, 300.0);
    s.bench.start();
    s.bench.run(4096);
    EXPECT_EQ(s.bench.filter().current_process_routine(),
              static_cast<ug_base::process_routine>(&Shaper::process_block));
    int clipped = 0;
    for (sample_time t = 0; t < 4096; ++t) {
        const float x = s.bench.signal().value_at(t);
        const float expected = std::max(-0.5f, std::min(0.5f, x));
        clipped += std::fabs(x) > 0.5f;
        ASSERT_NEAR(s.bench.out(t), expected, 2e-7f) << t;
    }
    EXPECT_GT(clipped, 1000);
    EXPECT_FALSE(s.bench.filter().is_sleeping());
    EXPECT_EQ(s.bench.announced(), (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}}));
}

// --- static input and program changes ---

TEST(WaveShaperLifecycle, AStaticInputIsShapedForOneMoreBlockThenItSleeps) {
    shaper_bench s;
    curve_module::write_scaled_identity(*s.bench.filter().curve_table(), -2.0f);
    s.bench.signal().hold(0, 1.5f);
    s.bench.start();
    s.bench.run(512);
    EXPECT_TRUE(s.bench.filter().is_sleeping());
    for (sample_time t = 0; t < 512; ++t) {
        ASSERT_FLOAT_EQ(s.bench.out(t), -0.3f) << t;
    }
    // The one change at 0 is what the probe first looks at: nothing more is announced.
    EXPECT_TRUE(s.bench.announced().empty());
}

TEST(WaveShaperLifecycle, AProgramChangeRefillsTheCurveAndAnnouncesTheNewOutput) {
    shaper_bench s;
    s.bench.signal().hold(0, 1.0f);
    s.bench.start();
    s.bench.run(256);
    ASSERT_TRUE(s.bench.filter().is_sleeping());
    const sample_time change = s.bench.clock() + 10;
    s.bench.filter().queue_program_change(change, 2);  // program 2: the identity x 3
    s.bench.run(512);
    ASSERT_EQ(s.module.fills_.size(), 1u);
    EXPECT_EQ(s.module.fills_[0].program, 2);
    for (sample_time t = change - 10; t < change; ++t) {
        ASSERT_FLOAT_EQ(s.bench.out(t), 0.1f) << t;
    }
    for (sample_time t = change; t < s.bench.clock(); ++t) {
        ASSERT_FLOAT_EQ(s.bench.out(t), 0.3f) << t;
    }
    EXPECT_TRUE(s.bench.filter().is_sleeping());
    EXPECT_EQ(s.bench.announced(),
              (std::vector<std::pair<sample_time, int>>{{change, ST_ONE_OFF}}));
}

TEST(WaveShaperLifecycle, IgnoreProgramChangeKeepsTheCurve) {
    shaper_bench s;
    ASSERT_TRUE(s.bench.set(Shaper::kIgnoreProgramChangePlug, "1"));
    EXPECT_TRUE(s.bench.filter().ignores_program_change());
    s.bench.signal().hold(0, 1.0f);
    s.bench.start();
    s.bench.run(256);
    s.bench.filter().queue_program_change(s.bench.clock() + 10, 2);
    s.bench.run(512);
    EXPECT_TRUE(s.module.fills_.empty());
    EXPECT_FLOAT_EQ(s.bench.out(s.bench.clock() - 1), 0.1f);
    EXPECT_TRUE(s.bench.announced().empty());
}

TEST(WaveShaperLifecycle, TheRecallNotificationFillsTheCurrentProgramsCurve) {
    shaper_bench s;
    s.module.current_program_ = 1;  // the identity x 2
    s.bench.signal().hold(0, -1.0f);
    s.bench.start();
    s.bench.run(256);
    s.bench.filter().post_ui_notify(ug_control::kNotifyRecall, 0);
    s.bench.run(256);
    ASSERT_EQ(s.module.fills_.size(), 1u);
    EXPECT_EQ(s.module.fills_[0].program, -1);
    EXPECT_FLOAT_EQ(s.bench.out(s.bench.clock() - 1), -0.2f);
    EXPECT_TRUE(s.bench.filter().is_sleeping());
}

TEST(WaveShaperLifecycle, AProgramChangeWhileStreamingTakesEffectAtItsSample) {
    shaper_bench s;
    s.bench.signal().ramp(0, -4.0f, 0.001);
    s.bench.start();
    s.bench.run(256);
    const sample_time change = 300;
    s.bench.filter().queue_program_change(change, 1);  // the identity x 2
    s.bench.run(512);
    for (sample_time t = 256; t < 768; ++t) {
        const float x = s.bench.signal().value_at(t);
        ASSERT_NEAR(s.bench.out(t), t < change ? x : 2.0f * x, 2e-7f) << t;
    }
    // The output streams all along: the change adds no announcement.
    EXPECT_EQ(s.bench.announced(), (std::vector<std::pair<sample_time, int>>{{0, ST_RUN}}));
}

TEST(WaveShaperLifecycle, WithoutAnAttachedCurveTheOutputIsSilence) {
    filter_bench<Shaper> bench(kRate);
    bench.signal().sine(0, 3.0f, 200.0);
    bench.start();
    bench.run(1024);
    ASSERT_NE(bench.filter().curve_data(), nullptr);
    for (sample_time t = 0; t < 1024; ++t) {
        ASSERT_EQ(bench.out(t), 0.0f) << t;
    }
}

}  // namespace
