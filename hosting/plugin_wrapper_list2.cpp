/*
 * Keeps the shared list of bound units and sends a host request from a library instance to the
 * unit that must answer it. plugin_host_callback is the C entry, which passes its arguments
 * unchanged to DispatchHostCallback on the single list. The list methods hold the mutex for their
 * own duration only, and none may call another while holding it.
 */
#include "hosting/plugin_wrapper_list2.h"

#include <algorithm>

#include "hosting/ug_plugin.h"

Plugin_Wrapper_List2& Plugin_Wrapper_List2::instance() {
    static Plugin_Wrapper_List2 list;
    return list;
}

void Plugin_Wrapper_List2::AddUnit(ug_plugin* unit) {
    const std::lock_guard<std::mutex> lock(mutex_);
    units_.push_back(unit);
}

void Plugin_Wrapper_List2::RemoveUnit(ug_plugin* unit) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (it != units_.end())
        units_.erase(it);
}

bool Plugin_Wrapper_List2::Contains(const ug_plugin* unit) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::find(units_.begin(), units_.end(), unit) != units_.end();
}

size_t Plugin_Wrapper_List2::CountOfType(const Module_Info_Plugin* type) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(
        units_.begin(), units_.end(), [type](ug_plugin* unit) { return unit->type() == type; }));
}

size_t Plugin_Wrapper_List2::Count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return units_.size();
}

// List order decides the answer: with unit A bound and units B and C still without an instance, B
// is returned. Null means that no listed unit is waiting.
ug_plugin* Plugin_Wrapper_List2::FirstUnbound() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (ug_plugin* unit : units_) {
        if (unit->descriptor() == nullptr)
            return unit;
    }
    return nullptr;
}

intptr_t Plugin_Wrapper_List2::DispatchHostCallback(VlpDescriptor* descriptor, int32_t opcode,
                                                    int32_t index, intptr_t value, void* ptr,
                                                    float opt) {
    // The mutex is not held while on_host_request runs, so a handler that reads or changes the
    // list cannot block on it; the mutex is not recursive.
    ug_plugin* unit = nullptr;
    if (descriptor != nullptr && descriptor->host != nullptr)
        unit = static_cast<ug_plugin*>(descriptor->host);
    else
        unit = FirstUnbound();  // an instance asking from inside "main"
    return unit != nullptr ? unit->on_host_request(opcode, index, value, ptr, opt) : 0;
}

extern "C" intptr_t plugin_host_callback(VlpDescriptor* descriptor, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt) {
    return Plugin_Wrapper_List2::instance().DispatchHostCallback(descriptor, opcode, index, value,
                                                                 ptr, opt);
}
