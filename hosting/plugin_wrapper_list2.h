// The process-wide list of units bound to instances of our own module libraries, in bind order,
// and the host callback every instance is given. A request names its instance by descriptor:
// a bound descriptor carries its unit in its host field, so requests from processing (the audio
// thread) never touch the list; only a request made from inside "main", before the descriptor
// exists, is answered by the first listed unit without one. The list changes only while units
// are bound and destroyed (engine build and teardown) and is guarded by a mutex for that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "hosting/vlp_format.h"

class Module_Info_Plugin;
class ug_plugin;

class Plugin_Wrapper_List2 {
public:
    static Plugin_Wrapper_List2& instance();

    void AddUnit(ug_plugin* unit);
    // Removes this unit (not simply the last one); nothing when it is not listed.
    void RemoveUnit(ug_plugin* unit);
    bool Contains(const ug_plugin* unit) const;
    // Units bound through that type: its library must stay loaded while there are any.
    size_t CountOfType(const Module_Info_Plugin* type) const;
    size_t Count() const;

    // Any thread: the unit that answers, or 0 when none does.
    intptr_t DispatchHostCallback(VlpDescriptor* descriptor, int32_t opcode, int32_t index,
                                  intptr_t value, void* ptr, float opt);

private:
    Plugin_Wrapper_List2() = default;
    ug_plugin* FirstUnbound() const;

    mutable std::mutex mutex_;
    std::vector<ug_plugin*> units_;
};

// The host callback handed to "main".
extern "C" intptr_t plugin_host_callback(VlpDescriptor* descriptor, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);
