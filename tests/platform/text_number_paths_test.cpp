/*
 * Pins down exact results of number formatting and parsing, path splitting and a seeded random
 * generator by calling them with literals. Number and path cases mostly run from tables, and the
 * failing row's input is printed with the error. The tests share no objects, but one switches the
 * process-wide LC_NUMERIC setting and must put it back before later tests run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "platform/paths.h"
#include "platform/random15.h"
#include "platform/text_number.h"

namespace {

TEST(TextNumber, FormatsLikeTheCLocale) {
    EXPECT_EQ(vl::format_int(0), "0");
    EXPECT_EQ(vl::format_int(-42), "-42");
    EXPECT_EQ(vl::format_hex(0xbeef), "beef");
    EXPECT_EQ(vl::format_fixed(0.5), "0.500000");
    EXPECT_EQ(vl::format_fixed(-1.25, 3), "-1.250");
    EXPECT_EQ(vl::format_fixed(2.0 / 3.0, 2), "0.67");
    // NaN is written as zero with the requested digits, so no "nan" reaches the text.
    EXPECT_EQ(vl::format_fixed(std::numeric_limits<double>::quiet_NaN(), 2), "0.00");
    EXPECT_EQ(vl::format_general(0.1), "0.1");
}

TEST(TextNumber, ParsesPrefixesAndRefusesNonFinite) {
    struct Case {
        const char* text;
        double value;
    };
    // The longest valid prefix counts: "1e" gives 1 because an exponent without digits is left
    // out, and "1,5" stops at the comma. Overflow as in "1e999" gives 0, not infinity.
    const Case cases[] = {
        {"0.5", 0.5},     {"  -2.25xyz", -2.25}, {"+3", 3.0},   {"1e3", 1000.0}, {"1e", 1.0},
        {".5", 0.5},      {"5.", 5.0},           {"", 0.0},     {"abc", 0.0},    {"nan", 0.0},
        {"inf", 0.0},     {"-infinity", 0.0},    {"1e999", 0.0}, {"-", 0.0},     {"1,5", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(vl::parse_double(c.text), c.value) << c.text;

    EXPECT_EQ(vl::parse_int(" 42abc"), 42);
    EXPECT_EQ(vl::parse_int("-7"), -7);
    EXPECT_EQ(vl::parse_int("x1"), 0);
    // Integers out of range stop at the type's limits, unlike doubles, which fall back to 0.
    EXPECT_EQ(vl::parse_int("99999999999999999999999"), std::numeric_limits<long long>::max());
    EXPECT_EQ(vl::parse_int("-99999999999999999999999"), std::numeric_limits<long long>::min());
    // Blanks around the number are accepted, but trailing letters are not, although parse_double
    // would read the same text as 12.5.
    EXPECT_TRUE(vl::is_number(" 12.5 "));
    EXPECT_FALSE(vl::is_number("12.5x"));
}

TEST(TextNumber, IgnoresTheProcessLocale) {
    // Hosts may switch LC_NUMERIC to a decimal-comma locale; our text must not change.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    std::string saved = old ? old : "C";
    // Where no such locale is installed this still checks the plain C locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(vl::format_fixed(0.5), "0.500000");
    EXPECT_EQ(vl::parse_double("0.5"), 0.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Paths, BothSeparatorsAndExtensionFromTheLastComponent) {
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
        const char* ext;
        const char* stripped;
    };
    // In each row, dir followed by name gives back the path. A dot in a directory, as in ".vst" or
    // "dir.x/", starts no extension.
    const Case cases[] = {
        {"C:\\Samples\\Piano.WAV", "Piano.WAV", "C:\\Samples\\", "WAV", "C:\\Samples\\Piano"},
        {"/home/u/.vst/synth", "synth", "/home/u/.vst/", "", "/home/u/.vst/synth"},
        {"/home/u/.vst/synth.so", "synth.so", "/home/u/.vst/", "so", "/home/u/.vst/synth"},
        {"a/b\\c.d.txt", "c.d.txt", "a/b\\", "txt", "a/b\\c.d"},
        {"plain", "plain", "", "", "plain"},
        {"dir.x/", "", "dir.x/", "", "dir.x/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl::file_name_only(c.path), c.name) << c.path;
        EXPECT_EQ(vl::directory_part(c.path), c.dir) << c.path;
        EXPECT_EQ(vl::extension_of(c.path), c.ext) << c.path;
        EXPECT_EQ(vl::strip_extension(c.path), c.stripped) << c.path;
    }
    EXPECT_EQ(vl::lower_case_extension("X/Y.SF2"), "sf2");
    EXPECT_TRUE(vl::is_absolute_path("/usr/lib"));
    EXPECT_TRUE(vl::is_absolute_path("\\share"));
    // A drive letter is enough, even with no separator after the colon.
    EXPECT_TRUE(vl::is_absolute_path("D:foo"));
    EXPECT_FALSE(vl::is_absolute_path("foo/bar"));
    EXPECT_EQ(vl::join_path("/data", "x.wav"), "/data/x.wav");
    EXPECT_EQ(vl::join_path("/data/", "x.wav"), "/data/x.wav");
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x"}) EXPECT_FALSE(vl::is_bare_file_name(bad)) << bad;
    EXPECT_TRUE(vl::is_bare_file_name("bank..sf2"));
}

TEST(Random15, StaysInRangeAndRepeatsPerSeed) {
    vl::Random15 a(1), b(1), c(2);
    // First values of the classic multiplier-214013 generator seeded with 1.
    EXPECT_EQ(a.next(), 41);
    EXPECT_EQ(a.next(), 18467);
    EXPECT_EQ(a.next(), 6334);
    // Starting at the opposite ends lets the first draw replace both values.
    int lowest = vl::Random15::kMax, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = b.next();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, vl::Random15::kMax);
    // Fresh generator, since both others seeded with 1 have already moved on.
    EXPECT_NE(vl::Random15(1).next(), c.next());
}

}  // namespace
