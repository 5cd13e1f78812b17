// LED, peak meter and volt meter: the display values they hand to the panel for known signals,
// at the update times, and when they stop and sleep.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_peak_meter.h"
#include "modules/control/panel/ug_volt_meter.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"

namespace {

using module_test::module_engine;
using module_test::scripted_source;

constexpr double kRate = 48000.0;
constexpr int kPeriod = 8000;  // 48 kHz / 6

TEST(Led, LightsWithinTheBlockOfASingleSampleAboveThresholdAndHoldsForAPeriod) {
    module_engine engine(64, kRate);
    panel_test::panel_module panel;
    auto* source = engine.add<scripted_source>();
    auto* led = engine.add<ug_led>();
    led->set_module(&panel);
    module_engine::wire(source, 0, led, ug_led::kSignalInPlug);
    module_engine::apply_defaults(led);  // threshold 3.333 V
    source->hold(0, 0.0f);
    source->stream(10000, [](sample_time t) { return t == 10005 ? 0.34f : 0.0f; });
    source->hold(30000, 0.0f);
    engine.start();

    EXPECT_EQ(led->update_period(), kPeriod);
    engine.run(64);
    EXPECT_EQ(led->display_value(), 0.0f);  // the first update always shows
    engine.run(9984 - 64);
    EXPECT_EQ(led->display_value(), 0.0f);
    const int before = panel.requests_;
    engine.run(64);  // the block holding sample 10005
    EXPECT_EQ(led->display_value(), 100.0f);
    EXPECT_EQ(panel.requests_, before + 1);
    // The input was static at 8000, so the updates stopped there; the stream restarted them
    // at 10000: updates at 18000 (lit in that period) and 26000 (dark again).
    engine.run(25984 - 10048);
    EXPECT_EQ(led->display_value(), 100.0f);
    engine.run(64);
    EXPECT_EQ(led->display_value(), 0.0f);
    // Static from 30000: the update at 34000 sees it, the one at 42000 puts the unit to sleep.
    engine.run(41984 - 26048);
    EXPECT_FALSE(led->is_sleeping());
    engine.run(128);
    EXPECT_TRUE(led->is_sleeping());
    EXPECT_FALSE(led->update_pending());
}

TEST(Led, AThresholdAtTheSignalDoesNotLight) {
    module_engine engine(64, kRate);
    auto* signal = engine.constant(3.0f);
    auto* threshold = engine.constant(3.0f);
    auto* led = engine.add<ug_led>();
    module_engine::wire(signal, 0, led, ug_led::kSignalInPlug);
    module_engine::wire(threshold, 0, led, ug_led::kThresholdPlug);
    engine.start();
    engine.run(20000);
    EXPECT_EQ(led->display_value(), 0.0f);
}

struct meter_case {
    const char* response;
    float volts;
    float shown;
};

TEST(PeakMeter, SettlesAtTheLevelOfAConstantSignal) {
    const meter_case cases[] = {
        {"0", 5.0f, 90.0f},
        {"0", 10.0f, 22.5f * std::log10(2.0f) + 90.0f},  // about 96.77
        {"1", 5.0f, 50.0f},
        {"1", 2.5f, 25.0f},
    };
    for (const meter_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.response << " " << c.volts);
        module_engine engine(64, kRate);
        panel_test::panel_module panel;
        auto* source = engine.constant(c.volts);
        auto* meter = engine.add<ug_peak_meter>();
        meter->set_module(&panel);
        module_engine::wire(source, 0, meter, 0);
        module_engine::set_value(meter, 1, c.response);
        engine.start();
        // The first update comes before anything was measured: from -1 it falls by 20 in
        // decibels (the target being the floor) and goes to 0 linearly.
        engine.run(64);
        EXPECT_EQ(meter->display_value(), c.response[0] == '0' ? -21.0f : 0.0f);
        engine.run(3 * kPeriod);
        EXPECT_NEAR(meter->display_value(), c.shown, 1e-4);
        // Settled: no more updates and no more refreshes, but the meter keeps tracking.
        EXPECT_FALSE(meter->update_pending());
        EXPECT_EQ(panel.requests_, 2);
        EXPECT_FALSE(meter->is_sleeping());
    }
}

TEST(PeakMeter, FallsByTwentyPerUpdateWhenTheSignalStops) {
    module_engine engine(64, kRate);
    auto* source = engine.add<scripted_source>();
    auto* meter = engine.add<ug_peak_meter>();
    module_engine::wire(source, 0, meter, 0);
    source->hold(0, 0.5f);
    source->hold(20000, 0.0f);
    engine.start();
    engine.run(20032);
    EXPECT_FLOAT_EQ(meter->display_value(), 90.0f);
    // The change at 20000 restarts the updates one period later.
    const float expected[] = {70.0f, 50.0f, 30.0f, 10.0f, -10.0f};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        engine.run(20000 + (k + 1) * kPeriod - 64 - static_cast<int>(engine.master().Clock()));
        EXPECT_FLOAT_EQ(meter->display_value(), k == 0 ? 90.0f : expected[k - 1]);
        engine.run(128);
        EXPECT_FLOAT_EQ(meter->display_value(), expected[k]);
    }
}

TEST(PeakMeter, RisesAtOnceToANewPeak) {
    module_engine engine(64, kRate);
    auto* source = engine.add<scripted_source>();
    auto* meter = engine.add<ug_peak_meter>();
    module_engine::wire(source, 0, meter, 0);
    module_engine::set_value(meter, 1, "1");
    source->hold(0, 0.1f);
    // One sample of 8 V in a stream of 1 V.
    source->stream(9000, [](sample_time t) { return t == 9100 ? 0.8f : 0.1f; });
    engine.start();
    engine.run(16064);
    EXPECT_NEAR(meter->display_value(), 80.0f, 1e-4);
    // Restarted from the input's value, not from 0: it falls by 20 to 60, then to 40...
    engine.run(kPeriod);
    EXPECT_NEAR(meter->display_value(), 60.0f, 1e-4);
}

TEST(VoltMeter, DcFollowsAConstantWithATimeConstantOfAboutAThousandSamples) {
    module_engine engine(64, kRate);
    panel_test::panel_module panel;
    auto* source = engine.constant(2.5f);
    auto* meter = engine.add<ug_volt_meter>();
    meter->set_module(&panel);
    module_engine::wire(source, 0, meter, 0);
    module_engine::apply_defaults(meter);
    engine.start();
    engine.run(64);
    EXPECT_FLOAT_EQ(meter->average(), 64 * 0.25f * 0.001f);
    EXPECT_EQ(meter->rate(), 2);
    EXPECT_EQ(meter->update_period(), 24000);
    // The first update (at the first block) showed the average of nothing yet.
    EXPECT_EQ(meter->display_value(), 0.0f);
    engine.run(1024 - 64);
    // 16 blocks: 1 - (1 - 0.064)^16 of the way, about 1 - 1/e.
    EXPECT_NEAR(meter->average(), 0.25f * (1.0f - std::pow(0.936f, 16.0f)), 1e-5);
    engine.run(24000 - 1024 + 64);
    EXPECT_NEAR(meter->display_value(), 0.25f, 1e-5);
    EXPECT_EQ(meter->display_value(), meter->average());
}

TEST(VoltMeter, AcRmsGivesTheMeanSquareAndFastUpdatesFiveTimesASecond) {
    module_engine engine(64, kRate);
    auto* source = engine.streaming([](sample_time t) { return (t & 1) ? 0.5f : -0.5f; });
    auto* meter = engine.add<ug_volt_meter>();
    module_engine::wire(source, 0, meter, 0);
    module_engine::set_value(meter, ug_volt_meter::kModePlug, "1");
    module_engine::set_value(meter, ug_volt_meter::kUpdateRatePlug, "5");
    engine.start();
    engine.run(48000);
    EXPECT_EQ(meter->update_period(), 9600);
    // A square wave of 5 V: mean square 0.25, shown as 10 x sqrt = 5 V.
    EXPECT_NEAR(meter->average(), 0.25f, 1e-5);
    EXPECT_NEAR(10.0f * std::sqrt(meter->display_value()), 5.0f, 1e-3);
    EXPECT_FALSE(meter->is_sleeping());
}

TEST(VoltMeter, AModeChangeWhileRunningSwitchesTheMeasurement) {
    module_engine engine(64, kRate);
    auto* source = engine.streaming([](sample_time t) { return (t & 1) ? 0.5f : -0.5f; });
    auto* meter = engine.add<ug_volt_meter>();
    module_engine::wire(source, 0, meter, 0);
    module_engine::apply_defaults(meter);
    engine.start();
    engine.run(24000);
    // DC of a square wave around 0 V.
    EXPECT_NEAR(meter->average(), 0.0f, 1e-6);
    module_engine::set_value(meter, ug_volt_meter::kModePlug, "1");
    engine.run(24000);
    EXPECT_NEAR(meter->average(), 0.25f, 1e-5);
}

TEST(VoltMeter, SleepsOnceStaticAndSettledAndWakesOnTheNextChange) {
    module_engine engine(64, kRate);
    auto* source = engine.add<scripted_source>();
    auto* meter = engine.add<ug_volt_meter>();
    module_engine::wire(source, 0, meter, 0);
    module_engine::apply_defaults(meter);
    source->hold(0, 0.0f);
    engine.start();
    engine.run(2 * 24000 + 128);
    EXPECT_TRUE(meter->is_sleeping());
    EXPECT_EQ(meter->display_value(), 0.0f);
    source->hold(engine.master().Clock() + 10, 0.4f);
    engine.run(24000 + 64);
    EXPECT_FALSE(meter->is_sleeping());
    EXPECT_NEAR(meter->display_value(), 0.4f, 1e-4);
}

}  // namespace
