/*
 * Answers questions about choice lists straight from their text, parsing it anew on each call and
 * keeping nothing between calls. The list queries first test for the range form, which they answer
 * from its numbers; a name list is walked from its start with a ValueListCursor. The names a
 * cursor hands out are views into the caller's text, so that text must outlive them, and results
 * that last are copied into strings. The scaling functions work on bounds such as enum_list_range
 * gives, and the four-number parser stands apart.
 */
#include "engine/value_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/text_number.h"

namespace {

constexpr std::string_view kRangeWord = "range";
// enum_list_range widens from these, so a list's own numbers always replace them.
constexpr int kNoLowest = 99999999;
constexpr int kNoHighest = -99999999;
constexpr long long kMaxRangeEntries = 65536;

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_white(text[begin]))
        ++begin;
    while (end > begin && is_white(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

int clamp_to_int(long long v) {
    if (v < INT_MIN)
        return INT_MIN;
    if (v > INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}

int read_int(std::string_view text) {
    return clamp_to_int(vl::parse_int(text));
}

}  // namespace

// The running number starts at -1 and is raised before an entry's own number is looked for.
// "All=-1,1,2" therefore gives All -1, then the name "1" with 0 and the name "2" with 1.
bool ValueListCursor::next(std::string_view& name, int& value) {
    if (rest_.empty())
        return false;
    std::string_view entry = rest_;
    const size_t comma = rest_.find(',');
    if (comma == std::string_view::npos) {
        rest_ = {};
    } else {
        entry = rest_.substr(0, comma);
        rest_ = rest_.substr(comma + 1);
    }
    // Saturating, so a list that ends in "x=2147483647,y" cannot overflow.
    if (value_ < INT_MAX)
        ++value_;
    const size_t equals = entry.find('=');
    // An entry that begins with "=" has no name before the sign, so it keeps its whole text as
    // name and takes the running number.
    if (equals != std::string_view::npos && equals > 0) {
        value_ = read_int(entry.substr(equals + 1));
        entry = entry.substr(0, equals);
    }
    // Trimmed after the number is cut off, so "On = 1" yields "On".
    name = trim(entry);
    value = static_cast<int>(value_);
    return true;
}

bool is_range_list(std::string_view list) {
    return list.substr(0, kRangeWord.size()) == kRangeWord;
}

void range_list_bounds(std::string_view list, int& low, int& high) {
    // substr throws when the start lies past the end; the min keeps a text shorter than the word
    // from doing that.
    const std::string_view rest = list.substr(std::min(list.size(), kRangeWord.size()));
    low = read_int(rest);
    const size_t comma = rest.find(',');
    // For "range 1,200" the low bound is read from " 1,200" and the high one from "200". The two
    // are not put in order here, so callers must cope with high below low.
    high = comma == std::string_view::npos ? low : read_int(rest.substr(comma + 1));
}

void enum_list_range(std::string_view list, int& lowest, int& highest) {
    if (is_range_list(list)) {
        range_list_bounds(list, lowest, highest);
        return;
    }
    // The cursor finds no entry in an empty text, which would leave the two start values in place
    // with lowest above highest.
    if (list.empty()) {
        lowest = highest = 0;
        return;
    }
    lowest = kNoLowest;
    highest = kNoHighest;
    ValueListCursor cursor(list);
    std::string_view name;
    int value = 0;
    while (cursor.next(name, value)) {
        if (value < lowest)
            lowest = value;
        if (value > highest)
            highest = value;
    }
}

std::string enum_list_text(std::string_view list, int value) {
    if (is_range_list(list))
        return vl::format_int(value);
    ValueListCursor cursor(list);
    std::string_view name;
    int v = 0;
    while (cursor.next(name, v)) {
        if (v == value)
            return std::string(name);
    }
    return {};
}

size_t enum_list_count(std::string_view list) {
    if (is_range_list(list)) {
        int low = 0;
        int high = 0;
        range_list_bounds(list, low, high);
        // Widened before subtracting, because the distance between two ints can exceed int. Bounds
        // 1 and 200 give 199 + 1 = 200.
        return high < low ? 0 : static_cast<size_t>(static_cast<long long>(high) - low) + 1;
    }
    size_t count = 0;
    ValueListCursor cursor(list);
    std::string_view name;
    int value = 0;
    while (cursor.next(name, value))
        ++count;
    return count;
}

std::optional<int> enum_list_value_at(std::string_view list, size_t index) {
    if (is_range_list(list)) {
        // A reversed range counts 0 entries, so every index is refused here; past this test the
        // sum below cannot exceed high.
        if (index >= enum_list_count(list))
            return std::nullopt;
        int low = 0;
        int high = 0;
        range_list_bounds(list, low, high);
        return static_cast<int>(low + static_cast<long long>(index));
    }
    ValueListCursor cursor(list);
    std::string_view name;
    int value = 0;
    for (size_t i = 0; cursor.next(name, value); ++i) {
        if (i == index)
            return value;
    }
    return std::nullopt;
}

std::optional<int> enum_list_value_of(std::string_view list, std::string_view name) {
    const std::string_view wanted = trim(name);
    if (is_range_list(list)) {
        if (!vl::is_number(wanted))
            return std::nullopt;
        // Kept wide so that a number outside int fails the bounds test instead of being clamped
        // onto a bound.
        const long long v = vl::parse_int(wanted);
        int low = 0;
        int high = 0;
        range_list_bounds(list, low, high);
        // Only the value's own decimal text names it ("007" or "5.0" do not).
        if (v < low || v > high || vl::format_int(v) != wanted)
            return std::nullopt;
        return static_cast<int>(v);
    }
    ValueListCursor cursor(list);
    std::string_view entry_name;
    int value = 0;
    while (cursor.next(entry_name, value)) {
        if (entry_name == wanted)
            return value;
    }
    return std::nullopt;
}

std::vector<ValueListEntry> value_list_entries(std::string_view list) {
    std::vector<ValueListEntry> entries;
    if (is_range_list(list)) {
        int low = 0;
        int high = 0;
        range_list_bounds(list, low, high);
        // A choice value is 16-bit; a wider range from a damaged project must not exhaust memory.
        const long long last =
            std::min<long long>(high, static_cast<long long>(low) + kMaxRangeEntries - 1);
        // The counter is wider than int, so the loop still ends when high is the largest int.
        for (long long v = low; v <= last; ++v) {
            entries.push_back({vl::format_int(v), static_cast<int>(v)});
        }
        return entries;
    }
    ValueListCursor cursor(list);
    std::string_view name;
    int value = 0;
    while (cursor.next(name, value))
        entries.push_back({std::string(name), value});
    return entries;
}

double normalise_enum_value(double value, int lowest, int highest) {
    if (highest <= lowest || !std::isfinite(value))
        return 0.0;
    // The result is not clamped: with bounds 0 and 10, 5 gives 0.5 and 15 gives 1.5.
    return (value - lowest) / (static_cast<double>(highest) - lowest);
}

int denormalise_enum_value(double x, int lowest, int highest) {
    if (!std::isfinite(x))
        return lowest;
    // Adding 0.5 before the floor rounds to the nearest value: bounds 1 and 5 with x 0.6 give
    // floor(3.9) = 3. An x outside 0 to 1 lands outside the bounds.
    const double v = std::floor((static_cast<double>(highest) - lowest) * x + lowest + 0.5);
    // Both limits are tested before the cast, since converting a double that does not fit in int
    // is undefined.
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

FourNumberRange parse_four_numbers(std::string_view text) {
    constexpr size_t kFields = 4;
    std::string_view fields[kFields];
    size_t count = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t delimiter = rest.find_first_of(", \t");
        std::string_view field = rest;
        if (delimiter == std::string_view::npos) {
            rest = {};
        } else {
            field = rest.substr(0, delimiter);
            rest = rest.substr(delimiter + 1);
            // In "100, 0" the comma ends the field and the blank after it is skipped here;
            // otherwise that blank would end an empty field of its own.
            size_t skip = 0;
            while (skip < rest.size() && is_white(rest[skip]))
                ++skip;
            rest = rest.substr(skip);
        }
        // Tested before the store, which keeps the index inside the array.
        if (count == kFields)
            return {};  // a fifth field: the defaults stay
        fields[count++] = field;
    }
    if (count != kFields)
        return {};
    FourNumberRange range;
    range.a = vl::parse_double(fields[0]);
    range.b = vl::parse_double(fields[1]);
    range.high = vl::parse_double(fields[2]);
    range.low = vl::parse_double(fields[3]);
    return range;
}
