/*
 * Checks the engine's helper functions group by group: value lists, flag bits, time conversion,
 * text and number parsing, file names, byte swapping, debug names, 14-bit MIDI values and
 * controller names. Several tests run a table of rows through one function and stream the input
 * into the failure message, so that a failing row can be told from its neighbours. The value-list
 * functions read a single text format with two forms, comma-separated entries or "range low,high",
 * and the controller list is written in that format too. Only the controller names rest on state
 * shared between calls: build_controller_names prepares them, and it may be called repeatedly and
 * from several threads.
 */
#include "engine/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Only the first entry carries a number and the others count on from it, so the entry named "1"
// has value 0 and the one named "16" has value 15.
constexpr std::string_view kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// ---- Value lists -----------------------------------------------------------------------------

struct RangeCase {
    std::string_view list;
    int lowest;
    int highest;
};

// An entry without "=" takes the value before it plus one, starting from 0. In "x=5,y" the second
// entry is therefore 6, which makes the range 5 to 6. The "range" form gives its bounds directly,
// and a single number serves as both.
TEST(ValueList, LowestAndHighest) {
    const RangeCase cases[] = {
        {kChannelList, -1, 15},
        {"On=1,Off=0", 0, 1},
        {"range 1,200", 1, 200},
        {"range -1,99", -1, 99},
        {"range 5", 5, 5},
        {"Auto,None,Enable", 0, 2},
        {"x=5,y", 5, 6},
        {"", 0, 0},      // an empty text is one empty entry of value 0
        {"a,b,", 0, 1},  // a trailing comma adds nothing
        {"a,,b", 0, 2},  // an empty entry still takes a value
        {"=3,b", 0, 1},  // "=" as first character is not a number
        {"a=-5,big=2147483647,next", -5, 2147483647},  // no overflow past the last
    };
    for (const auto& c : cases) {
        // Start values that no row expects, so a row passes only if the function writes both
        // results, even for an empty text.
        int lowest = 12345;
        int highest = 12345;
        enum_list_range(c.list, lowest, highest);
        EXPECT_EQ(lowest, c.lowest) << c.list;
        EXPECT_EQ(highest, c.highest) << c.list;
    }
}

TEST(ValueList, EntriesOfTheChannelList) {
    const auto entries = value_list_entries(kChannelList);
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries[0].name, "All");
    EXPECT_EQ(entries[0].value, -1);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(entries[k].name, std::to_string(k));
        EXPECT_EQ(entries[k].value, k - 1);
    }
    // Here an empty text yields no entries, while enum_list_range treats it as one entry of value
    // 0. Callers can't derive one result from the other.
    EXPECT_TRUE(value_list_entries("").empty());
}

// Blanks and tabs around a name, and blanks around "=" and the number, are not part of the entry.
// Without trimming, a lookup by text would miss such names.
TEST(ValueList, NamesAreTrimmed) {
    const auto entries = value_list_entries("a, b ,\tc");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_EQ(entries[2].value, 2);
    const auto named = value_list_entries(" On = 1 , Off=0");
    EXPECT_EQ(named[0].name, "On");
    EXPECT_EQ(named[0].value, 1);
    EXPECT_EQ(named[1].name, "Off");
    EXPECT_EQ(named[1].value, 0);
}

// A value that no entry carries gives an empty text, as 7 does here. The "range" form has no
// names, so the number itself becomes the text.
TEST(ValueList, TextOfValue) {
    EXPECT_EQ(enum_list_text("All=-1,1,2,3", 0), "1");
    EXPECT_EQ(enum_list_text("All=-1,1,2,3", -1), "All");
    EXPECT_EQ(enum_list_text("All=-1,1,2,3", 7), "");
    EXPECT_EQ(enum_list_text("On=1,Off=0", 0), "Off");
    EXPECT_EQ(enum_list_text("range 1,200", 250), "250");  // whether or not it lies in the range
    EXPECT_EQ(enum_list_text("a=1,b=1", 1), "a");          // the first match
}

// Positions count from 0 and a miss is std::nullopt, because -1 and 0 are both valid values. In
// "range 1,200" position 199 is 1 + 199 = 200, and position 200 is past the end.
TEST(ValueList, ValueByIndexAndByText) {
    EXPECT_EQ(enum_list_value_at(kChannelList, 0), -1);
    EXPECT_EQ(enum_list_value_at(kChannelList, 16), 15);
    EXPECT_EQ(enum_list_value_at(kChannelList, 17), std::nullopt);
    EXPECT_EQ(enum_list_value_at("range 1,200", 199), 200);
    EXPECT_EQ(enum_list_value_at("range 1,200", 200), std::nullopt);
    // Bounds in the wrong order make an empty range, so even position 0 has no value; the count
    // further down is 0 to match.
    EXPECT_EQ(enum_list_value_at("range 5,1", 0), std::nullopt);

    EXPECT_EQ(enum_list_value_of(kChannelList, "All"), -1);
    EXPECT_EQ(enum_list_value_of(kChannelList, "16"), 15);
    // The text searched for is trimmed as well. Entry "3" is the fourth in the list, with value 2.
    EXPECT_EQ(enum_list_value_of(kChannelList, " 3 "), 2);
    EXPECT_EQ(enum_list_value_of(kChannelList, "all"), std::nullopt);  // case counts
    EXPECT_EQ(enum_list_value_of("range 1,200", "7"), 7);
    EXPECT_EQ(enum_list_value_of("range 1,200", "0"), std::nullopt);
    // The text has to be the number as it would be printed. "007" is refused although it reads as
    // 7, which lies in the range.
    EXPECT_EQ(enum_list_value_of("range 1,200", "007"), std::nullopt);

    EXPECT_EQ(enum_list_count(kChannelList), 17u);
    EXPECT_EQ(enum_list_count("range 1,200"), 200u);
    EXPECT_EQ(enum_list_count("range 3,3"), 1u);
    EXPECT_EQ(enum_list_count("range 5,1"), 0u);
    EXPECT_EQ(enum_list_count(""), 0u);
}

// Normalising maps lowest to 0 and highest to 1: for the channel list, value 7 gives (7 + 1) / 16
// = 0.5. Where highest is not above lowest there is no width to divide by, and the answer is 0.
TEST(ValueList, NormaliseNeverDividesByZero) {
    int lowest = 0;
    int highest = 0;
    enum_list_range(kChannelList, lowest, highest);
    EXPECT_DOUBLE_EQ(normalise_enum_value(-1, lowest, highest), 0.0);
    EXPECT_DOUBLE_EQ(normalise_enum_value(15, lowest, highest), 1.0);
    EXPECT_DOUBLE_EQ(normalise_enum_value(7, lowest, highest), 0.5);

    enum_list_range("", lowest, highest);  // empty list: 0..0
    EXPECT_EQ(normalise_enum_value(3, lowest, highest), 0.0);
    enum_list_range("only", lowest, highest);  // one entry: 0..0
    EXPECT_EQ(normalise_enum_value(0, lowest, highest), 0.0);
    EXPECT_EQ(normalise_enum_value(1, 5, 2), 0.0);  // inverted bounds
    EXPECT_EQ(normalise_enum_value(std::nan(""), 0, 10), 0.0);

    EXPECT_EQ(denormalise_enum_value(0.5, 1, 200), 101);  // floor(199 x 0.5 + 1 + 0.5)
    EXPECT_EQ(denormalise_enum_value(0.0, -1, 15), -1);
    EXPECT_EQ(denormalise_enum_value(1.0, -1, 15), 15);
    // NaN would have no defined conversion to int, so it is answered with the lowest value.
    EXPECT_EQ(denormalise_enum_value(std::nan(""), -1, 15), -1);
}

// Expanding a range creates one entry per number, so the count stops at 65536 instead of following
// a span of four thousand million. Small ranges are expanded in full, each number being its own
// name.
TEST(ValueList, HugeRangeIsCappedWhenExpanded) {
    EXPECT_EQ(value_list_entries("range -2000000000,2000000000").size(), 65536u);
    const auto small = value_list_entries("range 1,3");
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[2].name, "3");
    EXPECT_EQ(small[2].value, 3);
}

struct FourCase {
    std::string_view text;
    double a, b, high, low;
};

// Exactly four fields are needed; any other count gives 100, 0, 10, 0 as a whole, with nothing
// kept from the text. Commas and blanks both separate fields. A field that isn't a finite number
// reads 0 without affecting the other three.
TEST(ValueList, FourNumberRanges) {
    const FourCase cases[] = {
        {"100, 0, 10, 0", 100, 0, 10, 0},
        {"100,0,10,0", 100, 0, 10, 0},
        {"-100, 0, 0, -10", -100, 0, 0, -10},
        {"10,-10,10,-10", 10, -10, 10, -10},
        {"100, 0, 5, -5", 100, 0, 5, -5},
        {"5 -5 5 -5", 5, -5, 5, -5},
        {"1, 2, 3", 100, 0, 10, 0},         // three fields: defaults
        {"1, 2, 3, 4, 5", 100, 0, 10, 0},   // five fields: defaults
        {"100 , 0, 10, 0", 100, 0, 10, 0},  // blank before a comma: an empty fifth field
        {"", 100, 0, 10, 0},
        {"a, b, nan, inf", 0, 0, 0, 0},  // not numbers read 0
    };
    for (const auto& c : cases) {
        const FourNumberRange r = parse_four_numbers(c.text);
        EXPECT_EQ(r.a, c.a) << c.text;
        EXPECT_EQ(r.b, c.b) << c.text;
        EXPECT_EQ(r.high, c.high) << c.text;
        EXPECT_EQ(r.low, c.low) << c.text;
    }
}

// ---- Flags -----------------------------------------------------------------------------------

TEST(Flags, SetFlagBitsAnswersUnchanged) {
    uint32_t flags = 0x10;
    EXPECT_FALSE(set_flag_bits(flags, 0x04, true));
    EXPECT_EQ(flags, 0x14u);
    EXPECT_TRUE(set_flag_bits(flags, 0x04, true));
    EXPECT_FALSE(set_flag_bits(flags, 0x10, false));
    EXPECT_EQ(flags, 0x04u);
    EXPECT_TRUE(set_flag_bits(flags, 0x10, false));
    // The helper also works on a signed 16-bit variable, and the result keeps that type.
    int16_t small = 0;
    EXPECT_FALSE(set_flag_bits(small, 0x4000, true));
    EXPECT_EQ(small, 0x4000);
    EXPECT_TRUE(is_equal(3, 3));
    EXPECT_FALSE(is_equal(2.0, 3.0));
}

// Subnormal means a zero exponent field with a nonzero mantissa, whatever the sign. Zero, infinity
// and NaN must all answer false, as must small normal numbers such as 1e-20.
TEST(Flags, DenormalByClass) {
    EXPECT_FALSE(is_denormal(0.0f));
    EXPECT_FALSE(is_denormal(-0.0f));
    EXPECT_FALSE(is_denormal(std::numeric_limits<float>::min()));  // smallest normal
    EXPECT_TRUE(is_denormal(std::numeric_limits<float>::denorm_min()));
    // A subnormal with the upper mantissa bits set is one too.
    EXPECT_TRUE(is_denormal(std::bit_cast<float>(0x007FFFFFu)));
    EXPECT_TRUE(is_denormal(std::bit_cast<float>(0x80400000u)));
    EXPECT_FALSE(is_denormal(1e-20f));
    EXPECT_FALSE(is_denormal(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(is_denormal(std::numeric_limits<float>::quiet_NaN()));
    // The same answer as the C library's classification, over every exponent boundary.
    for (uint32_t b : {0x00000001u, 0x000FFFFFu, 0x00100000u, 0x00700000u, 0x00800000u, 0x00800001u,
                       0x3F800000u, 0x807FFFFFu, 0x80800000u, 0x7F7FFFFFu}) {
        const float v = std::bit_cast<float>(b);
        EXPECT_EQ(is_denormal(v), std::fpclassify(v) == FP_SUBNORMAL) << std::hex << b;
    }
}

// ---- Time ------------------------------------------------------------------------------------

TEST(Time, MillisecondsAndSamples) {
    // Both directions truncate: 250 x 800 / 1000 = 200 exactly, but 1 sample at 3 Hz is 333.3 ms
    // and gives 333. A round trip can therefore lose a little.
    EXPECT_EQ(ms_to_samples(250, 800), 200);
    EXPECT_EQ(samples_to_ms(200, 800), 250);
    EXPECT_EQ(samples_to_ms(1, 3), 333);
    EXPECT_EQ(ms_to_samples(1000, 44100), 44100);
    EXPECT_EQ(ms_to_samples(1, 44100), 44);
    EXPECT_EQ(ms_to_samples(0, 44100), 0);
    EXPECT_EQ(samples_to_ms(44099, 44100), 999);
    // Far beyond 32-bit products: a day of samples at 192 kHz.
    EXPECT_EQ(samples_to_ms(192000LL * 86400, 192000), 86400000);
    EXPECT_EQ(ms_to_samples(86400000, 192000), 192000LL * 86400);
    // A sample rate of zero or below gives 0 in both directions, so neither divides by zero.
    EXPECT_EQ(ms_to_samples(10, 0), 0);
    EXPECT_EQ(samples_to_ms(10, -5), 0);
}

// ---- Text and numbers ------------------------------------------------------------------------

TEST(TextNumbers, StringToFloat) {
    // Leading blanks are skipped and reading stops at the first character that doesn't fit, so a
    // number followed by a unit still parses. Text without a number gives 0, which can't be told
    // from a real zero.
    EXPECT_FLOAT_EQ(string_to_float("  0.5abc"), 0.5f);
    EXPECT_FLOAT_EQ(string_to_float("-12.25"), -12.25f);
    EXPECT_FLOAT_EQ(string_to_float("1e3"), 1000.0f);
    EXPECT_EQ(string_to_float("abc"), 0.0f);
    EXPECT_EQ(string_to_float(""), 0.0f);
    // The parser would accept these words as numbers, but the helper turns every non-finite result
    // into 0 so that none reaches later calculations.
    EXPECT_EQ(string_to_float("nan"), 0.0f);
    EXPECT_EQ(string_to_float("inf"), 0.0f);
    EXPECT_EQ(string_to_float("-infinity"), 0.0f);
    EXPECT_EQ(string_to_float("1e300"), 0.0f);  // finite double, no float
    EXPECT_FLOAT_EQ(string_to_float("3.4e38"), 3.4e38f);
}

TEST(TextNumbers, StringToInt) {
    EXPECT_EQ(string_to_int("42"), 42);
    EXPECT_EQ(string_to_int("  -17xyz"), -17);
    EXPECT_EQ(string_to_int("+8"), 8);
    EXPECT_EQ(string_to_int("ff", 16), 255);
    EXPECT_EQ(string_to_int("0x1F", 16), 31);
    // Base 0 takes the base from the prefix: "0x" means 16 and a leading 0 means 8, so "017" is 1
    // x 8 + 7 = 15.
    EXPECT_EQ(string_to_int("0x1F", 0), 31);
    EXPECT_EQ(string_to_int("017", 0), 15);
    EXPECT_EQ(string_to_int("101", 2), 5);
    EXPECT_EQ(string_to_int("z", 36), 35);
    // Bases run from 2 to 36, apart from the special 0. Others give 0 even when the digits look
    // valid.
    EXPECT_EQ(string_to_int("12", 1), 0);
    EXPECT_EQ(string_to_int("12", 37), 0);
    EXPECT_EQ(string_to_int("none"), 0);
    // Numbers too large for an int stop at the nearest limit instead of wrapping around.
    EXPECT_EQ(string_to_int("99999999999"), 2147483647);
    EXPECT_EQ(string_to_int("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(string_to_int("-2147483648"), -2147483647 - 1);
}

TEST(TextNumbers, Formats) {
    EXPECT_EQ(int_to_string(0), "0");
    EXPECT_EQ(int_to_string(-2147483648LL), "-2147483648");
    // Six decimals are always written, rounded and not cut off, and trailing zeros stay.
    EXPECT_EQ(float_to_string(0.5), "0.500000");
    EXPECT_EQ(float_to_string(-1.25), "-1.250000");
    EXPECT_EQ(float_to_string(1.0 / 3.0), "0.333333");
    EXPECT_EQ(float_to_string(2.0000005), "2.000001");
    EXPECT_EQ(underscores_to_spaces("a_b__c"), "a b  c");
}

// The result is the number of characters copied without the terminator. One byte of the given size
// is reserved for it, so 8 bytes hold at most 7 characters and longer text is cut.
TEST(TextNumbers, CopyToBufferAlwaysTerminates) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copy_to_buffer("0123456789", buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "0123456");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copy_to_buffer("0123456", buffer, sizeof buffer), 7u);  // exactly size - 1
    EXPECT_STREQ(buffer, "0123456");
    EXPECT_EQ(copy_to_buffer("abc", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The '4' is left from the earlier "0123456"; "abc" and its terminator fill only bytes 0 to 3.
    EXPECT_EQ(buffer[4], '4');  // bytes after the terminator are left alone
    EXPECT_EQ(copy_to_buffer("", buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
    char one = 'x';
    EXPECT_EQ(copy_to_buffer("abc", &one, 1), 0u);
    EXPECT_EQ(one, '\0');
    // With size 0 there is no room even for a terminator, so the destination must not be written
    // at all.
    char untouched = 'x';
    EXPECT_EQ(copy_to_buffer("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(TextNumbers, FourCharacterCodes) {
    // The first character goes into the highest byte, and short text is padded with blanks (0x20).
    // Characters after the fourth are ignored.
    EXPECT_EQ(fourcc_from_text("ab"), 0x61622020);
    EXPECT_EQ(fourcc_from_text("VLmx"), 0x564C6D78);
    EXPECT_EQ(fourcc_from_text("VLmxExtra"), 0x564C6D78);
    EXPECT_EQ(fourcc_from_text(""), 0x20202020);
    // A byte above 127 counts as negative and borrows from the byte above it.
    EXPECT_EQ(static_cast<uint32_t>(fourcc_from_text("a\xFF  ")), 0x60FF2020u);
    EXPECT_EQ(static_cast<uint32_t>(fourcc_from_text("\x80\x80\x80\x80")), 0x7F7F7F80u);
}

// ---- File names ------------------------------------------------------------------------------

struct PathCase {
    std::string_view path;
    std::string_view name;
    std::string_view stripped;
    std::string_view extension;
};

// Slash and backslash both end a folder, whatever the platform. Only a dot after the last
// separator starts an extension, so ".vst" and "my.folder" are not cut. The stripped path keeps
// its folders, and the extension comes back in lower case without the dot.
TEST(FileNames, PartsWithBothSeparatorsAndDottedFolders) {
    const PathCase cases[] = {
        {"C:\\Samples\\Kick.WAV", "Kick.WAV", "C:\\Samples\\Kick", "wav"},
        {"/home/u/.vst/synth.so", "synth.so", "/home/u/.vst/synth", "so"},
        {"/home/u/.vst/readme", "readme", "/home/u/.vst/readme", ""},
        {"my.folder\\sub/file", "file", "my.folder\\sub/file", ""},
        {"a/b.c\\d.e.SF2", "d.e.SF2", "a/b.c\\d.e", "sf2"},
        {"plain", "plain", "plain", ""},
        {"name.", "name.", "name", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name_only(c.path), c.name) << c.path;
        EXPECT_EQ(strip_extension(c.path), c.stripped) << c.path;
        EXPECT_EQ(lower_case_extension(c.path), c.extension) << c.path;
    }
    // The last separator belongs to the folder part, so folder and file name joined give the path
    // again.
    EXPECT_EQ(directory_part("a/b.c\\d.e"), "a/b.c\\");
}

TEST(FileNames, FileExists) {
    EXPECT_FALSE(file_exists(""));
    // The process id in the folder name keeps test runs that overlap on one machine from deleting
    // each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vl_helpers_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "present.txt";
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(file_exists(file.string()));
    EXPECT_FALSE(file_exists((folder / "absent.txt").string()));
    EXPECT_FALSE(file_exists(folder.string()));  // a folder is not a file
    // The checks above use EXPECT, which carries on after a failure, so this cleanup is still
    // reached.
    std::filesystem::remove_all(folder);
}

// ---- Big-endian words and debug names --------------------------------------------------------

TEST(Words, SwapBytes32) {
    uint32_t words[] = {0x11223344u, 0xA0B0C0D0u, 0u};
    swap_bytes_32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
    EXPECT_EQ(words[2], 0u);
    // A null pointer is accepted even with a count above zero; the call has to return without
    // touching memory.
    swap_bytes_32(nullptr, 5);
}

TEST(DebugNames, EventAndStateNames) {
    const std::string_view events[] = {"UET_STAT_CHANGE",  "UET_SUSPEND", "UET_MIDI",
                                       "UET_RUN_FUNCTION", "UET_IO_FUNC", "UET_UI_NOTIFY",
                                       "UET_PROG_CHANGE"};
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ(event_type_name(t), events[t]);
    // Numbers outside the table on either side give a fixed text and are never used as an index.
    // The spelling is compared exactly.
    EXPECT_EQ(event_type_name(7), "UnKnowen");
    EXPECT_EQ(event_type_name(-1), "UnKnowen");
    EXPECT_EQ(state_name(0), "ST_STOP");
    EXPECT_EQ(state_name(1), "ST_ONE_OFF");
    EXPECT_EQ(state_name(2), "ST_RUN");
    EXPECT_EQ(state_name(3), "GetStatString ERROR");
}

// ---- 14-bit MIDI -----------------------------------------------------------------------------

TEST(Midi14, HalvesAndScale) {
    int16_t h = 0;
    midi14_set_msb(h, 1);
    midi14_set_lsb(h, 5);
    EXPECT_EQ(h, 133);
    midi14_set_msb(h, 127);  // keeps the lower half
    EXPECT_EQ(h, 127 * 128 + 5);
    midi14_set_lsb(h, 0);  // keeps the upper half
    EXPECT_EQ(h, 16256);
    // Full scale is 127 x 128 = 16256, the largest upper half with an empty lower half, and not
    // 16383. Hence 8128 is exactly 0.5.
    EXPECT_FLOAT_EQ(midi14_to_normalised(h), 1.0f);
    EXPECT_FLOAT_EQ(midi14_to_normalised(0), 0.0f);
    EXPECT_FLOAT_EQ(midi14_to_normalised(8128), 0.5f);
    midi14_set_lsb(h, 127);
    EXPECT_EQ(h, 16383);
    // A stray byte above 127 stays in its own half.
    h = 0;
    // Only the low seven bits count: 0x85 becomes 5 and 0x81 becomes 1. Otherwise the eighth bit
    // would spill into the other half.
    midi14_set_lsb(h, 0x85);
    EXPECT_EQ(h, 5);
    midi14_set_msb(h, 0x81);
    EXPECT_EQ(h, 133);

    EXPECT_EQ(midi14_msb(16256), 127);
    EXPECT_EQ(midi14_lsb(16256), 0);
    EXPECT_EQ(midi14_msb(133), 1);
    EXPECT_EQ(midi14_lsb(133), 5);
    EXPECT_EQ(normalised_to_midi14(1.0f), 16256);
    EXPECT_EQ(normalised_to_midi14(0.5f), 8128);
    // Input is limited to 0 to 1 before scaling, and NaN counts as 0.
    EXPECT_EQ(normalised_to_midi14(2.0f), 16256);
    EXPECT_EQ(normalised_to_midi14(-1.0f), 0);
    EXPECT_EQ(normalised_to_midi14(std::nanf("")), 0);
}

// ---- MIDI controller names -------------------------------------------------------------------

TEST(ControllerNames, TableRows) {
    build_controller_names();
    build_controller_names();  // a second call changes nothing
    EXPECT_EQ(controller_name(0), "0 - Bank Select");
    EXPECT_EQ(controller_name(7), "7 - Volume");
    EXPECT_EQ(controller_name(33), "33 - Mod Wheel LSB");
    EXPECT_EQ(controller_name(42), "42 - Pan LSB");
    EXPECT_EQ(controller_name(64), "64 - Hold Pedal");
    EXPECT_EQ(controller_name(66), "66 - Sustenuto");
    // The paired text belongs to the second number of each pair; 98 and 100 show the bare number,
    // 98 with a leading blank.
    EXPECT_EQ(controller_name(99), "98/99 - NRPN");
    EXPECT_EQ(controller_name(101), "100/101 - RPN");
    EXPECT_EQ(controller_name(102), "102");
    EXPECT_EQ(controller_name(123), "123 - All notes off");
    EXPECT_EQ(controller_name(127), "127 - Polyphonic");
    EXPECT_EQ(controller_name(98), " 98");
    EXPECT_EQ(controller_name(100), "100");
    for (int n : {3, 9, 14, 15, 20, 32, 41, 46, 47, 52, 63, 84, 90, 103, 119}) {
        EXPECT_EQ(controller_name(n), std::to_string(n)) << n;
    }
    // Controller numbers run from 0 to 127, and anything else gives an empty name.
    EXPECT_EQ(controller_name(-1), "");
    EXPECT_EQ(controller_name(128), "");
}

// The value-list functions can read the controller list directly, with -1 standing for no
// controller. Number 98 has no entry of its own, hence the empty text.
TEST(ControllerNames, ListIsAValueList) {
    int lowest = 0;
    int highest = 0;
    enum_list_range(kMidiControllerIdList, lowest, highest);
    EXPECT_EQ(lowest, -1);
    EXPECT_EQ(highest, 127);
    EXPECT_EQ(enum_list_text(kMidiControllerIdList, -1), "<none>");
    EXPECT_EQ(enum_list_text(kMidiControllerIdList, 98), "");
}

TEST(ControllerNames, BuiltOnceFromManyThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and nothing moves. That
    // makes a lock unnecessary.
    std::vector<std::string> seen(8);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value, since the loop changes t while the threads run.
        threads.emplace_back([t, &seen] {
            build_controller_names();
            seen[t] = std::string(controller_name(7));
        });
    }
    // Joining every thread first makes their writes visible and complete before seen is read.
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, "7 - Volume");
}

}  // namespace
