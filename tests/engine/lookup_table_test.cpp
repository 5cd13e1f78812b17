/*
 * Checks the lookup tables, the registry that shares them and the interpolation kernel stored in
 * one of them. A registry hands out a table by name and key but leaves filling it to the user, who
 * tests the filled mark, writes the entries and then sets the mark. Interpolate reads a float
 * table with an argument from 0 to 1 and blends two neighbouring entries. The kernel tests go
 * through the same table type: they check sums, symmetry and layout, then compare the entries with
 * stored bit patterns and with a separate calculation.
 */
#include "engine/lookup_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Entry i holds i.
void fill_ramp(ULookup& t, int32_t size) {
    t.SetSize(size);
    for (int32_t i = 0; i < size; ++i)
        t.SetValue(i, static_cast<float>(i));
}

// Values of tiny magnitude are stored as 0, which keeps subnormals out of later arithmetic: 1e-25
// is dropped and -2e-20 is kept. The comparison ignores the sign, or all negative values would be
// lost.
TEST(LookupTable, SetValueFlushesTinyValues) {
    ULookup t;
    t.SetSize(4);
    EXPECT_EQ(t.size(), 4);
    EXPECT_FALSE(t.is_filled());
    t.SetValue(0, 1e-25f);
    t.SetValue(1, -2e-20f);
    t.SetValue(2, std::numeric_limits<float>::denorm_min());
    t.SetValue(3, 0.75f);
    EXPECT_EQ(t.GetValue(0), 0.0f);
    EXPECT_EQ(t.GetValue(1), -2e-20f);
    EXPECT_EQ(t.GetValue(2), 0.0f);
    EXPECT_EQ(t.GetValue(3), 0.75f);
    // Outside the table: ignored on write, 0 on read.
    t.SetValue(4, 9.0f);
    t.SetValue(-1, 9.0f);
    EXPECT_EQ(t.GetValue(4), 0.0f);
    EXPECT_EQ(t.GetValue(-1), 0.0f);
}

TEST(LookupTable, SetSizeReplacesTheData) {
    ULookup t;
    fill_ramp(t, 8);
    t.SetSize(3);
    EXPECT_EQ(t.size(), 3);
    // Entry 2 held 2 before the resize and now reads 0, so old contents don't survive. A negative
    // size is treated as 0 and leaves no data at all.
    EXPECT_EQ(t.GetValue(2), 0.0f);
    t.SetSize(-5);
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.data(), nullptr);
    ULookup_Integer n;
    n.SetSize(2);
    n.SetValue(1, -7);
    n.SetValue(2, 5);
    EXPECT_EQ(n.GetValue(1), -7);
    EXPECT_EQ(n.GetValue(2), 0);
    EXPECT_EQ(n.size(), 2);
}

TEST(LookupTable, InterpolateAtThePartsPoints) {
    ULookup t;
    // An argument of 1 stands for position 512, and two further places, 512 and 513, let the blend
    // read a pair there. So 0.5 reads entry 256, and 1/1024 more is position 256.5, halfway
    // between 1 and 3.
    t.SetSize(514);
    t.SetValue(256, 1.0f);
    t.SetValue(257, 3.0f);
    t.SetValue(0, 4.0f);
    EXPECT_EQ(t.Interpolate(0.5f), 1.0f);
    EXPECT_EQ(t.Interpolate(0.5f + 1.0f / 1024.0f), 2.0f);
    EXPECT_EQ(t.Interpolate(-0.25f), 4.0f);  // a negative argument reads entry 0
}

struct EndCase {
    float x;
    float expected;
};

// The position is limited before it becomes an index, so oversized, infinite and NaN arguments
// can't read outside the table. With the ramp the result equals the position: 0.25 + 1/2048 gives
// 128 + 0.25 = 128.25, exact in binary.
TEST(LookupTable, InterpolateIsClampedAndNanSafe) {
    ULookup t;
    fill_ramp(t, 514);
    const EndCase cases[] = {
        {0.0f, 0.0f},
        {1.0f, 512.0f},  // p = 512 reads the guard entries 512 and 513
        {1.0f / 512.0f, 1.0f},
        {0.25f + 1.0f / 2048.0f, 128.25f},
        {1.5f, 512.0f},
        {kInf, 512.0f},
        {-kInf, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {-std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::max(), 512.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Interpolate(c.x), c.expected) << c.x;

    ULookup small;
    fill_ramp(small, 3);  // clamps at size - 2 = 1
    // Argument 1 still means position 512 in a small table; it is then limited to 1, the last
    // place with a right-hand neighbour.
    EXPECT_EQ(small.Interpolate(1.0f), 1.0f);
    ULookup one;
    // One entry has no neighbour to blend with, so tables with fewer than two entries answer 0.
    fill_ramp(one, 1);
    EXPECT_EQ(one.Interpolate(0.5f), 0.0f);
    const ULookup none;
    EXPECT_EQ(none.Interpolate(0.5f), 0.0f);
}

TEST(LookupTableRegistry, SharedByNameAndKey) {
    LookupTableRegistry registry;
    ULookup* first = registry.get_lookup_table("1 pole l", 44100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 0);
    EXPECT_FALSE(first->is_filled());

    // The first user fills it ...
    int fills = 0;
    // Follows the steps expected of a table's user and counts the real fills. Without set_filled
    // at the end, the next call would fill the table again.
    auto use = [&](int32_t key) {
        ULookup* t = registry.get_lookup_table("1 pole l", key);
        if (!t->is_filled()) {
            ++fills;
            t->SetSize(514);
            for (int32_t i = 0; i < 514; ++i)
                t->SetValue(i, static_cast<float>(key));
            t->set_filled(true);
        }
        return t;
    };
    EXPECT_EQ(use(44100), first);
    EXPECT_EQ(fills, 1);
    // ... the second finds it filled and reads it as it is.
    EXPECT_EQ(use(44100), first);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(first->GetValue(10), 44100.0f);

    // A new key (another sample rate) marks the same table unfilled; the next user refills it.
    ULookup* again = registry.get_lookup_table("1 pole l", 48000);
    // The table object stays the same when the key changes, so pointers obtained earlier remain
    // usable, but their holders will then see the values for the new key.
    EXPECT_EQ(again, first);
    EXPECT_FALSE(again->is_filled());
    EXPECT_EQ(use(48000), first);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(first->GetValue(10), 48000.0f);
    EXPECT_EQ(use(48000), first);
    EXPECT_EQ(fills, 2);
    // The key is not part of a table's identity; two sample rates still make one table.
    EXPECT_EQ(registry.size(), 1u);

    // Names compare exactly.
    EXPECT_NE(registry.get_lookup_table("1 Pole l", 48000), first);
    EXPECT_NE(registry.get_lookup_table("1 pole l ", 48000), first);
    EXPECT_EQ(registry.size(), 3u);
}

TEST(LookupTableRegistry, KindsAndWavetables) {
    LookupTableRegistry registry;
    ULookup* f = registry.get_lookup_table("ug_filter_allpass A", 44100);
    Uwavetable* w = registry.get_wavetable("ug_filter_allpass A", 44100);
    // A wavetable and a float table of the same name are one object, which is why three tables are
    // counted at the end and not four.
    EXPECT_EQ(static_cast<ULookup*>(w), f);
    EXPECT_EQ(w->spare, -1);
    EXPECT_EQ(w->lower_bound, 0);

    ULookup_Integer* i = registry.get_lookup_table_int("osc pitch lookup", 44100);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(registry.get_lookup_table_int("osc pitch lookup", 44100), i);
    // The same name asked as the other kind is a table of its own, never a reinterpretation.
    ULookup* other = registry.get_lookup_table("osc pitch lookup", 44100);
    // The two pointer types are unrelated, so they are compared as plain addresses.
    EXPECT_NE(static_cast<void*>(other), static_cast<void*>(i));
    EXPECT_EQ(registry.size(), 3u);
}

TEST(LookupTableRegistry, InstancesDoNotShare) {
    LookupTableRegistry a;
    LookupTableRegistry b;
    EXPECT_NE(a.get_lookup_table("db Curve", kNoRateKey),
              b.get_lookup_table("db Curve", kNoRateKey));
}

// The rate is cut to a whole number, so 44100.9 shares a key with 44100. Zero, negative and NaN
// rates give 0, and rates too large for the type give its maximum, because converting them
// directly would be undefined.
TEST(LookupTableRegistry, SampleRateKey) {
    EXPECT_EQ(sample_rate_key(44100.0), 44100);
    EXPECT_EQ(sample_rate_key(44100.9), 44100);
    EXPECT_EQ(sample_rate_key(0.0), 0);
    EXPECT_EQ(sample_rate_key(-48000.0), 0);
    EXPECT_EQ(sample_rate_key(std::nan("")), 0);
    EXPECT_EQ(sample_rate_key(1e12), std::numeric_limits<int32_t>::max());
}

// ---- The interpolation kernel ----------------------------------------------------------------

uint32_t bits(float v) {
    // Comparing bits is stricter than comparing floats: it tells 0 from -0.
    return std::bit_cast<uint32_t>(v);
}

TEST(SincTable, FilledOnceAndShared) {
    LookupTableRegistry registry;
    const float* data = sinc_table(registry);
    // The key has to match the one used for filling. Another key would mark the table unfilled,
    // and the check below would fail.
    ULookup* table = registry.get_lookup_table(kSincTableName, kNoRateKey);
    EXPECT_EQ(data, table->data());
    EXPECT_TRUE(table->is_filled());
    EXPECT_EQ(table->size(), 320);
    EXPECT_EQ(sinc_table(registry), data);  // not filled again
}

TEST(SincTable, EverySetSumsToOne) {
    ULookup t;
    fill_sinc_table(t);
    // The bound is inclusive, so the extra set after the last phase is summed too. A sum of 1
    // keeps a constant signal at its level, whichever set is applied.
    for (int s = 0; s <= kSincPhases; ++s) {
        double sum = 0.0;
        for (int k = 0; k < kSincTaps; ++k)
            sum += t.GetValue(kSincTaps * s + k);
        EXPECT_NEAR(sum, 1.0, 1e-6) << "set " << s;
    }
}

TEST(SincTable, SetZeroIsTheSampleItself) {
    ULookup t;
    fill_sinc_table(t);
    // The neighbours of the centre tap are only nearly 0, because a single-precision pi doesn't
    // land exactly on the zeros of the sine.
    const float expected[] = {0, 0, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < kSincTaps; ++k)
        EXPECT_NEAR(t.GetValue(k), expected[k], 1e-7) << k;
    EXPECT_EQ(t.GetValue(3), 1.0f);
    // Set 32 is set 0 one tap later; entry 264 repeats entry 7.
    EXPECT_EQ(t.GetValue(256), 0.0f);
    for (int k = 1; k < kSincTaps; ++k)
        EXPECT_EQ(t.GetValue(256 + k), t.GetValue(k - 1)) << k;
    EXPECT_EQ(t.GetValue(264), t.GetValue(7));
}

// The kernel's stored floats, bit for bit (single-precision pi, extended-precision products).
TEST(SincTable, ExactValues) {
    ULookup t;
    fill_sinc_table(t);
    struct Point {
        int entry;
        uint32_t bits;
    };
    // Mirrored places repeat a pattern: entry 8 (set 1, tap 0) equals entry 255 (set 31, tap 7).
    // Any change in precision or order of calculation shows up here.
    const Point points[] = {
        {0, 0xB18C0641u},   {1, 0x326F0964u},   {2, 0xB2CC07D4u},   {3, 0x3F800000u},
        {4, 0xB2CC07D4u},   {7, 0x00000000u},   {8, 0xBABA0052u},   {15, 0xB59EE2DAu},
        {64, 0xBBBEEB54u},  {67, 0x3F63E61Fu},  {68, 0x3E8C7AC7u},  {128, 0xBB6228C5u},
        {129, 0x3D207BA6u}, {130, 0xBE15C5D0u}, {131, 0x3F1C4BE2u}, {132, 0x3F1C4BE2u},
        {135, 0xBB6228C5u}, {248, 0xB59EE2DAu}, {255, 0xBABA0052u}, {257, 0xB18C0641u},
        {260, 0x3F800000u},
    };
    for (const auto& p : points)
        EXPECT_EQ(bits(t.GetValue(p.entry)), p.bits) << "entry " << p.entry;
}

// The same kernel from its definition, computed independently of the table code's layout.
TEST(SincTable, MatchesTheDefinition) {
    ULookup t;
    fill_sinc_table(t);
    // The float literal is widened on purpose: a more exact pi would change the small entries near
    // the zeros of the sine.
    const long double pi = 3.1415927f;
    for (int j = 0; j < kSincPhases; ++j) {
        float raw[kSincTaps];
        long double sum = 0;
        for (int k = 0; k < kSincTaps; ++k) {
            const int i = kSincTaps - 1 - k;  // stored in reverse tap order
            // Distance from the kernel's centre in steps of 1/32 sample. For set 0, tap 3, i is 4
            // and x = 0 - 128 + 128 = 0, the peak, where sin(arg) / arg would be 0 / 0.
            const int x = j - 128 + 32 * i;
            long double v = 1.0L;
            if (x != 0) {
                const long double arg = pi * (x / 32.0L);
                // The squared cosine fades the kernel out, reaching practically 0 at x = -128.
                const long double c = std::cos(pi * x / 256.0L);
                v = std::sin(arg) / arg * (c * c);
            }
            raw[k] = static_cast<float>(v);
            // Repeats the flush done by SetValue, and before summing. Set 0, tap 7 comes out near
            // 5e-23 and becomes 0.
            if (std::fabs(static_cast<double>(raw[k])) < 1e-20)
                raw[k] = 0.0f;
            sum += raw[k];
        }
        for (int k = 0; k < kSincTaps; ++k) {
            // Scaling by the reciprocal in extended precision, rounded once at the end, is needed
            // for an exact match; dividing floats could differ in the last bit.
            const float expected = static_cast<float>(raw[k] * (1.0L / sum));
            EXPECT_EQ(t.GetValue(kSincTaps * j + k), expected) << "set " << j << " tap " << k;
        }
    }
}

// Entry 128 starts set 16, halfway between two samples, where taps 3 and 4 lie at x = 16 and -16
// and so weigh the same.
TEST(SincTable, HalfwaySetIsSymmetric) {
    ULookup t;
    fill_sinc_table(t);
    for (int k = 0; k < kSincTaps / 2; ++k) {
        EXPECT_EQ(t.GetValue(128 + k), t.GetValue(135 - k)) << k;
    }
    EXPECT_GT(t.GetValue(131), 0.6f);
}

}  // namespace
