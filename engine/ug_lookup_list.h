// Pairs of a unit and its copy, built while a voice is copied, so that a copy can be wired to
// the copies of its polyphonic neighbours.
#pragma once

#include <unordered_map>
#include <vector>

class ug_base;

struct two_ugs {
    ug_base* unit = nullptr;
    ug_base* copy = nullptr;
};

class CUGLookupList {
public:
    void Add(ug_base* unit, ug_base* copy);
    // The copy of unit, or unit itself when it has none (a unit that is not polyphonic).
    ug_base* Lookup(ug_base* unit) const;
    const std::vector<two_ugs>& entries() const { return entries_; }

private:
    std::vector<two_ugs> entries_;
    std::unordered_map<const ug_base*, ug_base*> index_;
};
