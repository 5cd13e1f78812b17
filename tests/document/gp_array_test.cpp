// Per-program value arrays of the patch evolver: storage by data type, randomise, breed and
// applying an entry back to its parameter.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "document/gp_array.h"
#include "document_test_support.h"

namespace {

using doc_test::TestParameter;

const std::string kChannels = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// A double entry is applied to its parameter as text with six decimals, so an untouched entry
// writes "0.000000". Text entries start empty, and a negative count gives an array of no entries
// instead of failing.
TEST(GpArray, IsMadeByItsParameterWithItsDataTypeAndStartsAtZero) {
    TestParameter p("Cutoff", DT_DOUBLE);
    std::unique_ptr<gp_array> values = p.create_value_array(128);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->owner(), &p);
    EXPECT_EQ(values->count(), 128);
    EXPECT_EQ(values->datatype(), DT_DOUBLE);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(values->double_value(i), 0.0);
    values->apply_entry(5);
    EXPECT_EQ(p.get_text(), "0.000000");

    TestParameter text("Name", DT_TEXT);
    std::unique_ptr<gp_array> texts = text.create_value_array(3);
    EXPECT_EQ(texts->text_value(2), "");
    texts->set_text_value(2, "x");
    EXPECT_EQ(texts->text_value(2), "x");
    EXPECT_EQ(text.create_value_array(-5)->count(), 0);
}

TEST(GpArray, StoresEnumAndDoubleValuesAndIgnoresOtherIndicesAndTypes) {
    TestParameter choice("Wave", DT_ENUM, "Sine,Saw,Square");
    // With four entries the valid indices are 0 to 3. Writes elsewhere do nothing and reads
    // elsewhere give 0, so a caller cannot tell a stored 0 from an index outside.
    gp_array enums(&choice, 4, DT_ENUM);
    enums.set_value(1, 2);
    enums.set_value(2, 70000);  // cut to 16 bits
    enums.set_value(9, 1);      // outside: ignored
    enums.set_value(-1, 1);
    EXPECT_EQ(enums.enum_value(1), 2);
    // 70000 - 65536 = 4464: only the low 16 bits are kept.
    EXPECT_EQ(enums.enum_value(2), 4464);
    EXPECT_EQ(enums.enum_value(9), 0);
    enums.apply_entry(1);
    EXPECT_EQ(choice.get_text(), "2");
    // Index 4 is one past the last entry. The counter is compared instead of the text, because
    // writing the same text again would not show.
    const int sets_before = choice.sets;
    enums.apply_entry(4);
    EXPECT_EQ(choice.sets, sets_before);

    TestParameter level("Level", DT_DOUBLE);
    gp_array doubles(&level, 2, DT_DOUBLE);
    doubles.set_value(0, 2.5);
    doubles.apply_entry(0);
    EXPECT_EQ(level.get_text(), "2.500000");

    TestParameter flag("Flag", DT_BOOL, "", "keep");
    // Bool entries have their own setter: set_value leaves them alone. They can be stored and
    // read, but apply_entry does not write them back, so the parameter keeps its starting text.
    gp_array bools(&flag, 2, DT_BOOL);
    bools.set_value(0, 1);
    EXPECT_FALSE(bools.bool_value(0));
    bools.set_bool_value(0, true);
    EXPECT_TRUE(bools.bool_value(0));
    bools.apply_entry(0);
    EXPECT_EQ(flag.get_text(), "keep");

    TestParameter midi("MIDI", DT_MIDI);
    gp_array nothing(&midi, 3, DT_MIDI);
    nothing.set_value(0, 1);
    EXPECT_EQ(nothing.enum_value(0), 0);
    EXPECT_EQ(nothing.double_value(0), 0.0);
}

// The list's minimum is -1, yet -1 does not come out: the lowest draw becomes -1 + 0.5 = -0.5,
// which is cut to 0. Randomising therefore does not choose "All".
TEST(GpArray, RandomisedChannelValuesStayWithinZeroToFifteen) {
    TestParameter channel("Channel", DT_ENUM, kChannels);
    gp_array values(&channel, 2000, DT_ENUM);
    values.randomise();
    std::set<int> seen;
    for (int i = 0; i < values.count(); ++i)
        seen.insert(values.enum_value(i));
    // Truncation toward zero after adding 0.5: a draw near the bottom gives 0, never -1.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 15);
    // Sixteen different integers between 0 and 15 leave no gap. The 2000 entries are there so that
    // each value turns up.
    EXPECT_EQ(seen.size(), 16u);
}

// With "range 5" minimum and maximum are equal, so each draw gives 5. Doubles are drawn from 0 to
// 10, and the limits 0.1 and 9.9 check that they spread to both ends. Text arrays are left as they
// are.
TEST(GpArray, RandomisedValuesOfASingleValueListAndOfDoubles) {
    TestParameter fixed("Fixed", DT_ENUM, "range 5");
    gp_array values(&fixed, 50, DT_ENUM);
    values.randomise();
    for (int i = 0; i < values.count(); ++i)
        ASSERT_EQ(values.enum_value(i), 5);

    TestParameter level("Level", DT_DOUBLE);
    gp_array doubles(&level, 1000, DT_DOUBLE);
    doubles.randomise();
    double lowest = 10;
    double highest = 0;
    for (int i = 0; i < doubles.count(); ++i) {
        lowest = std::min(lowest, doubles.double_value(i));
        highest = std::max(highest, doubles.double_value(i));
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 10.0);
    EXPECT_LT(lowest, 0.1);
    EXPECT_GT(highest, 9.9);

    TestParameter text("Text", DT_TEXT);
    gp_array texts(&text, 2, DT_TEXT);
    texts.set_text_value(0, "same");
    texts.randomise();
    EXPECT_EQ(texts.text_value(0), "same");
}

// Each array has its own random generator and starts from the same seed, so two new arrays draw
// the same values. Only b is seeded anew, so the differences counted afterwards come from that
// seed.
TEST(GpArray, RandomiseIsReproducibleFromTheArraysSeed) {
    TestParameter channel("Channel", DT_ENUM, kChannels);
    gp_array a(&channel, 64, DT_ENUM);
    gp_array b(&channel, 64, DT_ENUM);
    a.randomise();
    b.randomise();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(a.enum_value(i), b.enum_value(i));
    b.random().seed(99);
    b.randomise();
    int differences = 0;
    for (int i = 0; i < 64; ++i)
        differences += a.enum_value(i) != b.enum_value(i);
    EXPECT_GT(differences, 0);
}

// breed takes the entry to overwrite first and then the two parents, which stay unchanged from run
// to run. The parents are 6 apart, so a child within 0.0025 of one cannot be near the other. About
// half of the 2000 children should follow each parent; 800 leaves room for chance.
TEST(GpArray, BredDoublesStayWithinAQuarterPercentOfAParent) {
    TestParameter level("Level", DT_DOUBLE);
    gp_array values(&level, 3, DT_DOUBLE);
    values.set_value(0, 2.0);
    values.set_value(1, 8.0);
    int from_a = 0;
    int from_b = 0;
    for (int run = 0; run < 2000; ++run) {
        values.breed(2, 0, 1);
        const double child = values.double_value(2);
        const bool near_a = std::abs(child - 2.0) <= 0.0025;
        const bool near_b = std::abs(child - 8.0) <= 0.0025;
        ASSERT_TRUE(near_a || near_b) << child;
        from_a += near_a;
        from_b += near_b;
    }
    EXPECT_GT(from_a, 800);
    EXPECT_GT(from_b, 800);
}

TEST(GpArray, BredEnumsTakeAParentsValueOrRarelyARandomOne) {
    TestParameter channel("Channel", DT_ENUM, kChannels);
    gp_array values(&channel, 3, DT_ENUM);
    values.set_value(0, 3);
    values.set_value(1, 12);
    int from_parents = 0;
    int mutated = 0;
    // At one mutation in 4096, 40000 runs give about ten. That is enough to expect at least one
    // and leaves a wide margin below the limit of 40.
    constexpr int kRuns = 40000;
    for (int run = 0; run < kRuns; ++run) {
        values.breed(2, 0, 1);
        const int child = values.enum_value(2);
        ASSERT_GE(child, 0);
        ASSERT_LE(child, 15);
        if (child == 3 || child == 12) {
            ++from_parents;
        } else {
            ++mutated;
        }
    }
    // About one breeding in 4096 mutates, and a mutation may land on a parent's value.
    EXPECT_GT(mutated, 0);
    EXPECT_LT(mutated, 40);
    EXPECT_EQ(from_parents + mutated, kRuns);
    values.breed(2, 0, 7);  // an index outside: nothing happens
    // Nothing is checked after these two calls: they only have to return without touching memory
    // outside the three entries.
    values.breed(-1, 0, 1);
}

}  // namespace
