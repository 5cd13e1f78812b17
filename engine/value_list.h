// Choice lists of plugs and parameters ("All=-1,1,2,...", "On=1,Off=0", "range 1,200") and the
// four-number range texts of float plugs ("100, 0, 10, 0").
//
// Name form: comma-separated entries; "name=number" has that number, any other entry the previous
// number plus one, the first 0; names are trimmed. Range form: the text begins with "range", the
// number after it is the lowest value and the number after the first comma the highest; the name
// of a value is its decimal text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ValueListEntry {
    std::string name;
    int value = 0;
};

// Reads the entries of a name-form list one by one, in list order, without allocating.
class ValueListCursor {
public:
    explicit ValueListCursor(std::string_view list) : rest_(list) {}
    // The next entry's trimmed name and value; false past the last entry. An empty text has none;
    // a comma at the very end adds none; two adjacent commas make an empty entry with a value.
    bool next(std::string_view& name, int& value);

private:
    std::string_view rest_;
    long long value_ = -1;
};

// True when the text is in range form (begins with the five characters "range").
bool is_range_list(std::string_view list);
// The bounds of a range-form text: the integer after "range" and the integer after the first
// comma (the same rest again when there is no comma, so both equal).
void range_list_bounds(std::string_view list, int& low, int& high);

// Lowest and highest value of a list. A name list starts from 99999999 / -99999999 and widens with
// each entry; an empty list text counts as one empty entry of value 0 (so 0 and 0).
void enum_list_range(std::string_view list, int& lowest, int& highest);

// Name of the entry numbered `value` ("" when none); for a range, the value as "%d" whether or not
// it lies in the range.
std::string enum_list_text(std::string_view list, int value);

// Number of entries (a range from 5 to 1 has none).
size_t enum_list_count(std::string_view list);
// Value of the entry at a position in list order; nothing when the index is past the end.
std::optional<int> enum_list_value_at(std::string_view list, size_t index);
// Value of the first entry whose name equals the text (trimmed, case counts); for a range, the
// value whose decimal text it is, when that value lies in the range.
std::optional<int> enum_list_value_of(std::string_view list, std::string_view name);
// All entries in list order; a range gives one entry per value with its decimal text as name (at
// most 65536 of them).
std::vector<ValueListEntry> value_list_entries(std::string_view list);

// (value - lowest) / (highest - lowest); 0 when highest <= lowest (an empty or one-entry list) or
// when the value is not finite, so a normalised choice value never divides by zero.
double normalise_enum_value(double value, int lowest, int highest);
// The reverse: floor((highest - lowest) * x + lowest + 0.5), kept within the int range; a
// non-finite x gives lowest.
int denormalise_enum_value(double x, int lowest, int highest);

// The four numbers a, b, high and low of a float plug's range text. A panel control wired to the
// plug takes `high` and `low`; nothing reads the first two.
struct FourNumberRange {
    double a = 100.0;
    double b = 0.0;
    double high = 10.0;
    double low = 0.0;
};

// Fields are separated by a comma or a blank, with white space after a delimiter skipped; exactly
// four fields are read as numbers (text that is not a number reads 0), anything else keeps the
// defaults 100, 0, 10, 0.
FourNumberRange parse_four_numbers(std::string_view text);
