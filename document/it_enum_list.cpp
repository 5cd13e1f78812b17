/*
 * Steps through a value list in one of two modes, which first() picks from the text. A range is
 * counted between its bounds; other lists are parsed entry by entry through the cursor. Before
 * first() runs, the entry holds the end value, so the iterator is done.
 */
#include "document/it_enum_list.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/text_number.h"

it_enum_list::it_enum_list(std::string list) : list_(std::move(list)), cursor_(std::string_view{}) {
    entry_.value = kEndValue;
}

void it_enum_list::first() {
    range_ = is_range_list(list_);
    if (range_) {
        int low = 0;
        int high = 0;
        range_list_bounds(list_, low, high);
        range_value_ = low;
        range_high_ = high;
        entry_.value = low;
        entry_.name = vl::format_int(low);
        return;
    }
    cursor_ = ValueListCursor(list_);
    read_entry();
}

void it_enum_list::next() {
    if (range_) {
        if (range_value_ > range_high_)
            return;
        ++range_value_;
        // The count is 64-bit, so a range ending at INT_MAX can still step past its end; only the
        // entry's int is clamped.
        entry_.value = static_cast<int>(std::min<int64_t>(range_value_, INT_MAX));
        entry_.name = vl::format_int(range_value_);
        return;
    }
    read_entry();
}

bool it_enum_list::is_done() const {
    if (range_)
        return range_value_ > range_high_;
    return entry_.value == kEndValue;
}

void it_enum_list::read_entry() {
    std::string_view name;
    int value = 0;
    if (!cursor_.next(name, value)) {
        entry_.value = kEndValue;
        entry_.name = "DONE";
        return;
    }
    entry_.value = value;
    entry_.name = std::string(name);
}
