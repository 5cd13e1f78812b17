// One entry of a choice list as the list iterator yields it.
#pragma once

#include <string>

struct enum_entry {
    int value = 0;
    std::string name;
};
