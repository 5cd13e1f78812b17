// Scope: what the two traces hold after a sweep, where sweeps start (a rising crossing of
// "Signal A", or free-running), and that a sweep is skipped while the panel is behind.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "modules/control/panel/ug_scope.h"
#include "modules/scripted_source.h"
#include "modules_panel/panel_test_rig.h"

namespace {

using module_test::module_engine;
using module_test::scripted_source;

constexpr double kRate = 48000.0;

// Positive for t in [0, 50), negative in [50, 100), and so on.
float square(sample_time t) {
    return (t / 50) % 2 == 0 ? 0.3f : -0.3f;
}
float ramp(sample_time t) {
    return static_cast<float>(t) * 1e-5f;
}

// Writes a square wave of period 100 but announces only one change, at open: a source whose
// state says static while its samples move.
class static_looking_source : public ug_base {
public:
    float* out_ = nullptr;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<static_looking_source>();
    }
    void open() override {
        ug_base::open();
        set_process_routine(&static_looking_source::sub_process);
        get_plug(0)->TransmitState(1, ST_ONE_OFF);
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            out_[offset + i] = square(clock() + i);
        }
    }
};

struct scope_rig {
    scope_rig() : engine(64, kRate) {
        scope = engine.add<ug_scope>();
        scope->set_module(&panel);
        scope->set_trace(traces.data());
        scope->set_error_flag(&error);
        b = engine.streaming(ramp);
        module_engine::wire(b, 0, scope, ug_scope::kSignalBPlug);
    }
    void feed_a(ug_base* source) { module_engine::wire(source, 0, scope, ug_scope::kSignalAPlug); }
    // The sample at which the sweep in the traces started (Signal B is the clock x 1e-5).
    sample_time sweep_start() const {
        return static_cast<sample_time>(traces[ug_scope::kTraceLength] / 1e-5f + 0.5f);
    }
    void expect_sweep_from(sample_time t0) const {
        for (int i = 0; i < ug_scope::kSweepSamples; ++i) {
            ASSERT_EQ(traces[static_cast<size_t>(i)], square(t0 + i)) << i;
            ASSERT_EQ(traces[static_cast<size_t>(ug_scope::kTraceLength + i)], ramp(t0 + i)) << i;
        }
    }

    module_engine engine;
    panel_test::panel_module panel;
    std::vector<float> traces = std::vector<float>(2 * ug_scope::kTraceLength, -9.0f);
    std::atomic<int> error{-1};
    ug_scope* scope = nullptr;
    scripted_source* b = nullptr;
};

TEST(Scope, CapturesAtOnceThenFromEachRisingCrossingOnceThePanelDrewTheLast) {
    scope_rig rig;
    rig.feed_a(rig.engine.streaming(square));
    rig.engine.start();
    rig.engine.run(128);
    // The first sweep starts at the open, whatever the signal does.
    rig.expect_sweep_from(0);
    EXPECT_EQ(rig.panel.requests_, 1);
    // Untouched beyond the 102 samples of each trace.
    EXPECT_EQ(rig.traces[102], -9.0f);
    EXPECT_EQ(rig.traces[103], -9.0f);

    // Low at 150, rising at 200: the panel has not drawn yet, so that sweep is skipped.
    rig.engine.run(128);
    rig.expect_sweep_from(0);
    EXPECT_EQ(rig.panel.requests_, 1);
    EXPECT_EQ(rig.error.load(), 0);

    // Drawn now: the skip ends at 302, low at 350, rising at 400.
    EXPECT_EQ(rig.panel.drain(), 1u);
    rig.engine.run(256);
    rig.expect_sweep_from(400);
    EXPECT_EQ(rig.sweep_start(), 400);
    EXPECT_EQ(rig.panel.requests_, 2);
    EXPECT_EQ(rig.error.load(), 0);

    // Drawn at once: the next crossing (600) starts the next sweep.
    rig.panel.drain();
    rig.engine.run(256);
    rig.expect_sweep_from(600);
}

TEST(Scope, ASilentSignalFreeRunsEveryThirdOfASecond) {
    scope_rig rig;
    rig.feed_a(rig.engine.constant(0.0f));
    rig.engine.start();
    rig.engine.run(128);
    EXPECT_EQ(rig.sweep_start(), 0);
    rig.panel.drain();
    // The wait gives up once more than 16000 samples went by without a crossing: after the
    // span [102, 128) and 250 blocks, at 16128, where the next sweep starts.
    rig.engine.run(16128 - 128);
    EXPECT_EQ(rig.panel.requests_, 1);
    EXPECT_LT(rig.scope->timeout(), 0);
    rig.engine.run(128);
    EXPECT_EQ(rig.panel.requests_, 2);
    EXPECT_EQ(rig.sweep_start(), 16128);
    rig.panel.drain();
    // Then every 16026 + 102 samples, rounded up to whole blocks: 16128 samples.
    rig.engine.run(16128);
    EXPECT_EQ(rig.panel.requests_, 3);
    EXPECT_EQ(rig.sweep_start(), 2 * 16128);
}

TEST(Scope, ALateRiseOfAStaticLookingSignalIsFlagged) {
    scope_rig rig;
    rig.feed_a(rig.engine.add<static_looking_source>());
    rig.engine.start();
    rig.engine.run(128);
    rig.panel.drain();
    rig.engine.run(384);
    // The rise at 200 was found inside a span while "Signal A" claimed to be static.
    EXPECT_EQ(rig.error.load(), 1);
    EXPECT_EQ(rig.sweep_start(), 200);
}

}  // namespace
