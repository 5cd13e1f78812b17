/*
 * Keeps each pair twice, in a vector in the order added and in a hash index where adding a unit
 * again replaces its copy.
 */
#include "engine/ug_lookup_list.h"

void CUGLookupList::Add(ug_base* unit, ug_base* copy) {
    entries_.push_back({unit, copy});
    index_[unit] = copy;
}

ug_base* CUGLookupList::Lookup(ug_base* unit) const {
    const auto found = index_.find(unit);
    return found == index_.end() ? unit : found->second;
}
