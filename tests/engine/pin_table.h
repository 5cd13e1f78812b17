// Checks a unit's pin descriptors against a table of expected rows, field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/interface_object.h"

namespace pin_test {

struct pin_row {
    const char* name;
    int direction;
    int type;
    const char* default_text;
    const char* choices;  // value list, range text or file extension
    uint32_t flags;
    const char* description;
};

inline void expect_pins(const std::vector<InterfaceObject>& pins,
                        std::span<const pin_row> expected) {
    ASSERT_EQ(pins.size(), expected.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(pins[i].Name(), expected[i].name);
        EXPECT_EQ(pins[i].Direction(), expected[i].direction);
        EXPECT_EQ(pins[i].Datatype(), expected[i].type);
        EXPECT_EQ(pins[i].DefaultText(), expected[i].default_text);
        EXPECT_EQ(pins[i].ChoiceText(), expected[i].choices);
        EXPECT_EQ(pins[i].Flags(), expected[i].flags);
        EXPECT_EQ(pins[i].Description(), expected[i].description);
    }
}

}  // namespace pin_test
