// The entries of a value list ("All=-1,1,2,...", "On=1,Off=0", "range 1,200") in list order,
// one at a time. The end is marked by the value -999999, so a list whose entry carries that
// value ends there.
#pragma once

#include <cstdint>
#include <string>

#include "document/enum_entry.h"
#include "document/iterator.h"
#include "engine/value_list.h"

class it_enum_list : public GenericIterator<enum_entry> {
public:
    static constexpr int kEndValue = -999999;

    explicit it_enum_list(std::string list);
    // The cursor reads the iterator's own copy of the list text.
    it_enum_list(const it_enum_list&) = delete;
    it_enum_list& operator=(const it_enum_list&) = delete;

    void first() override;
    void next() override;
    bool is_done() const override;
    enum_entry* current() override { return &entry_; }

    // The current entry's value (what the iterator compares to find the end) and name.
    int current_value() const { return entry_.value; }
    const std::string& current_name() const { return entry_.name; }

private:
    void read_entry();

    std::string list_;
    ValueListCursor cursor_;  // over list_
    enum_entry entry_;
    bool range_ = false;
    int64_t range_value_ = 0;
    int64_t range_high_ = 0;
};
