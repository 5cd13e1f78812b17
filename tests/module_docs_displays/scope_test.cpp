// The scope: a sweep its unit captures lands in the display's traces; the inputs' wiring.
#include "module_docs/displays/ctl_scope.h"
#include "modules/control/panel/ug_scope.h"
#include "tests/module_docs_displays/displays_rig.h"

namespace {

using displays_test::DisplaysProject;

TEST(ScopeDocument, StartsWithClearedTracesNoErrorAndItsRectangles) {
    Ctl_Scope scope;
    for (int k = 0; k < Ctl_Scope::kClearedEntries; ++k) {
        EXPECT_EQ(scope.TraceA()[k], 0.0f) << k;
        EXPECT_EQ(scope.TraceB()[k], 0.0f) << k;
    }
    EXPECT_EQ(scope.TraceB() - scope.TraceA(), 104);
    EXPECT_FALSE(scope.ErrorFlag());
    EXPECT_FALSE(scope.SignalAConnected());
    EXPECT_FALSE(scope.SignalBConnected());
    EXPECT_EQ(scope.GetRect(128), (DocRect{0, 0, 100, 100}));
    EXPECT_EQ(scope.GetRect(256), (DocRect{0, 0, 100, 120}));
}

class ScopeEngine : public DisplaysProject {};

TEST_F(ScopeEngine, TheFirstSweepOfBothInputsReachesTheTracesAndWaitsToBeShown) {
    auto* scope = Add<Ctl_Scope>("Scope", "Scope");
    ASSERT_NE(scope, nullptr);
    Plug(scope, "Signal A")->SetValueText("5");
    Plug(scope, "Signal B")->SetValueText("-2.5");
    ASSERT_TRUE(Build()) << failure_.message;
    auto* unit = UnitOf<ug_scope>(scope);
    ASSERT_NE(unit, nullptr);
    // The unit captures its first sweep at once.
    Run(4 * kBlock);
    for (int k = 0; k < ug_scope::kSweepSamples; ++k) {
        ASSERT_FLOAT_EQ(scope->TraceA()[k], 0.5f) << k;
        ASSERT_FLOAT_EQ(scope->TraceB()[k], -0.25f) << k;
    }
    // Entries past the sweep are never written.
    EXPECT_EQ(scope->TraceA()[ug_scope::kSweepSamples], 0.0f);
    EXPECT_EQ(scope->TraceB()[ug_scope::kSweepSamples], 0.0f);
    // A constant "Signal A" above 0 V triggers at the first sample it is looked at: no error.
    EXPECT_FALSE(scope->ErrorFlag());
    EXPECT_TRUE(scope->is_queued());  // the sweep waits for the display's refresh
    EXPECT_EQ(refreshes_.Drain(), 1u);
    EXPECT_FALSE(scope->SignalAConnected());
    EXPECT_FALSE(scope->SignalBConnected());
}

TEST_F(ScopeEngine, AnInputCountsAsConnectedOnlyThroughAWireFromAnEnabledModule) {
    auto* scope = Add<Ctl_Scope>("Scope", "Scope");
    auto* a_source = Add("Slider", "A");
    auto* b_source = Add("Slider", "B");
    ASSERT_NE(scope, nullptr);
    Wire(a_source, "Signal Out", scope, "Signal A");
    Wire(b_source, "Signal Out", scope, "Signal B");
    b_source->SetDisabled(true);
    ASSERT_TRUE(Build()) << failure_.message;
    EXPECT_TRUE(scope->SignalAConnected());
    EXPECT_FALSE(scope->SignalBConnected());
}

}  // namespace
