// Processing order and the refusal of feedback loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/processing_order.h"
#include "engine/vl_exception.h"
#include "test_units.h"

namespace {

using namespace engine_test;

// Checks that units are numbered by how far they are from the end of the signal path, and that
// loops are refused. The order tests add units, wire them and call start(), which numbers and
// opens them, so the wiring has to be complete by then. A step upstream adds 4, and
// UGF_SORT_PLUS_200 adds 200. The feedback tests pass the wired units straight to
// compute_sort_order(), so nothing is opened before the exception arrives.
TEST(SortOrder, ALoneUnitGetsZeroOrTwoHundredWithTheBoost) {
    test_engine engine(64);
    auto* plain = engine.add<test_gain>();
    test_engine other(64);
    auto* boosted = other.add<test_gain>();
    boosted->set_flag(UGF_SORT_PLUS_200, true);
    engine.start();
    other.start();
    EXPECT_EQ(plain->sort_order(), 0);
    EXPECT_EQ(boosted->sort_order(), 200);
}

TEST(SortOrder, ChainIsNumberedFromItsEndAndRunsFromItsStart) {
    test_engine engine(64);
    auto* out = engine.add<test_recorder>();  // collected first on purpose
    auto* filter = engine.add<test_gain>();
    auto* osc = engine.add<test_source>();
    test_engine::wire(osc, 0, filter, 0);
    test_engine::wire(filter, 1, out, 0);
    engine.start();
    EXPECT_EQ(out->sort_order(), 0);
    EXPECT_EQ(filter->sort_order(), 4);
    EXPECT_EQ(osc->sort_order(), 8);
    // start() hands the units over in ascending order, yet the active list reads 8, 4, 0 from its
    // front, so a source has written its block before its reader runs.
    EXPECT_EQ(engine.active_units(), (std::vector<ug_base*>{osc, filter, out}));
}

TEST(SortOrder, DiamondRunsTheSplitBeforeBothBranchesAndTheJoinLast) {
    // a -> b -> d and a -> c -> d (d sums both through an adder)
    test_engine engine(64);
    auto* a = engine.add<test_source>();
    auto* b = engine.add<test_gain>();
    auto* c = engine.add<test_gain>();
    auto* d = engine.add<test_recorder>();
    test_engine::wire(a, 0, b, 0);
    test_engine::wire(a, 0, c, 0);
    test_engine::wire(b, 1, d, 0);
    test_engine::wire(c, 1, d, 0);
    ASSERT_EQ(engine.adders_made_, 1);
    // The second wire into d made this adder, and forward() leads from d's input to the adder's
    // input. It is null-free only after that wire exists, hence the ASSERT before it.
    ug_base* adder = d->get_plug(0)->forward()->owner();
    engine.start();
    EXPECT_EQ(d->sort_order(), 0);
    EXPECT_EQ(adder->sort_order(), 4);
    EXPECT_EQ(b->sort_order(), 8);
    EXPECT_EQ(c->sort_order(), 8);
    EXPECT_EQ(a->sort_order(), 12);
    std::vector<ug_base*> order = engine.active_units();
    // Four added units plus the adder. b and c tie at 8 and may run in either order, so just the
    // two ends are checked.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order.front(), a);
    EXPECT_EQ(order.back(), d);
    engine.run(64);
    // Frame 0 of the second block starts the ramp at 1, so its last sample is 64; each gain
    // doubles it and the adder gives 128 + 128 = 256.
    a->stream_at(64, 1.0f);
    engine.run(64);
    EXPECT_FLOAT_EQ(d->samples_.back(), 2.0f * 64.0f + 2.0f * 64.0f);  // both branches at 64
}

TEST(SortOrder, AUnitFeedingTwoChainsGetsFourMoreThanTheLongerOne) {
    test_engine engine(64);
    auto* split = engine.add<test_source>();
    auto* short_end = engine.add<test_recorder>();
    auto* g1 = engine.add<test_gain>();
    auto* g2 = engine.add<test_gain>();
    auto* long_end = engine.add<test_recorder>();
    test_engine::wire(split, 0, short_end, 0);
    test_engine::wire(split, 0, g1, 0);
    test_engine::wire(g1, 1, g2, 0);
    test_engine::wire(g2, 1, long_end, 0);
    engine.start();
    EXPECT_EQ(short_end->sort_order(), 0);
    EXPECT_EQ(long_end->sort_order(), 0);
    EXPECT_EQ(g2->sort_order(), 4);
    EXPECT_EQ(g1->sort_order(), 8);
    // The longest path decides: the short branch alone would give 0 + 4 = 4, but g1 stands at 8,
    // so split gets 12 and still runs before g1.
    EXPECT_EQ(split->sort_order(), 12);
}

TEST(SortOrder, UnitsThatAreNotWiredStillGetANumber) {
    test_engine engine(64);
    auto* lone = engine.add<test_gain>();
    auto* src = engine.add<test_source>();
    auto* rec = engine.add<test_recorder>();
    test_engine::wire(src, 0, rec, 0);
    engine.start();
    EXPECT_EQ(lone->sort_order(), 0);
    EXPECT_EQ(src->sort_order(), 4);
}

// Accepts whichever members of the loop the sort names, as the search may meet the loop at
// different points. The two may be the same unit here; callers with longer loops check that they
// differ.
void expect_feedback(const VlException& e, const std::vector<ug_base*>& loop) {
    EXPECT_EQ(e.code(), VlException::kFeedbackPath);
    EXPECT_STREQ(e.what(),
                 "This patch contains a FEEDBACK path, (not supported at present).\n Please remove "
                 "them before continuing.\n(They are highlighed in red)");
    EXPECT_NE(std::find(loop.begin(), loop.end(), e.unit()), loop.end());
    EXPECT_NE(std::find(loop.begin(), loop.end(), e.other_unit()), loop.end());
}

TEST(Feedback, AUnitWiredToItselfIsRefused) {
    test_engine engine(64);
    auto* g = engine.add<test_gain>();
    test_engine::wire(g, 1, g, 0);
    std::vector<ug_base*> all = engine.raw_units();
    try {
        compute_sort_order(all);
        FAIL() << "no exception";
    } catch (const VlException& e) {
        expect_feedback(e, {g});
        EXPECT_EQ(e.unit(), g);
        EXPECT_EQ(e.other_unit(), g);
    }
}

TEST(Feedback, TwoUnitsFeedingEachOtherAreRefusedNamingBoth) {
    test_engine engine(64);
    auto* a = engine.add<test_gain>();
    auto* b = engine.add<test_gain>();
    test_engine::wire(a, 1, b, 0);
    test_engine::wire(b, 1, a, 0);
    std::vector<ug_base*> all = engine.raw_units();
    try {
        compute_sort_order(all);
        FAIL() << "no exception";
    } catch (const VlException& e) {
        expect_feedback(e, {a, b});
        EXPECT_NE(e.unit(), e.other_unit());
    }
}

TEST(Feedback, ALoopInsideALargerPatchNamesTwoUnitsOfTheLoop) {
    // src -> a -> b -> c -> a, and c -> out
    test_engine engine(64);
    auto* src = engine.add<test_source>();
    // An adder takes both src and c on its input, plug 1. A gain here would get an extra adder
    // unit inside the loop, and the exception could then name a unit outside {a, b, c}.
    auto* a = engine.add<test_adder>();
    auto* b = engine.add<test_gain>();
    auto* c = engine.add<test_gain>();
    auto* out = engine.add<test_recorder>();
    test_engine::wire(src, 0, a, 1);
    test_engine::wire(a, 0, b, 0);
    test_engine::wire(b, 1, c, 0);
    test_engine::wire(c, 1, a, 1);
    test_engine::wire(c, 1, out, 0);
    std::vector<ug_base*> all = engine.raw_units();
    try {
        compute_sort_order(all);
        FAIL() << "no exception";
    } catch (const VlException& e) {
        // src feeds the loop and out is fed by it, but neither is part of it, so naming one of
        // them fails.
        expect_feedback(e, {a, b, c});
        EXPECT_NE(e.unit(), e.other_unit());
    }
}

// The copy carries the same two unit addresses, so a handler that catches by value can still tell
// which units to mark.
TEST(Feedback, TheExceptionCopiesWithItsUnits) {
    test_gain a;
    test_gain b;
    const VlException original(VlException::kFeedbackPath, &a, &b);
    const VlException copy = original;
    EXPECT_EQ(copy.code(), 1);
    EXPECT_EQ(copy.unit(), &a);
    EXPECT_EQ(copy.other_unit(), &b);
    EXPECT_STREQ(copy.what(), kFeedbackPathMessage);
}

}  // namespace
