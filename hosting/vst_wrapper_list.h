// The process-wide list that routes every hosted plug-in's host callback to its wrapper.
// Changes (load, unload) are rare and serialised; lookups come from any thread, the audio thread
// among them, and take no lock: they read an immutable snapshot that a change replaces, and a
// change frees the old snapshot only once no lookup still reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace vl {

class VST_Wrapper;

class VST_Wrapper_List {
public:
    static VST_Wrapper_List& instance();

    // A wrapper joins at the tail when its library has loaded; its effect is not known yet.
    void Append(VST_Wrapper* wrapper);
    // The effect the wrapper's entry returned, from now on matched against callers.
    void SetEffect(VST_Wrapper* wrapper, AEffect* effect);
    // Removes this wrapper (not simply the last one).
    void Remove(VST_Wrapper* wrapper);
    bool Contains(const VST_Wrapper* wrapper) const;
    size_t Count() const;

    // The wrapper that answers a callback from this effect: the one holding it; else the one
    // whose entry is running on this thread; else the first without an effect yet; else null.
    VST_Wrapper* Find(AEffect* effect) const;

    // Routes a callback; without a wrapper the host's general answers are given.
    intptr_t DispatchHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);

    // Marks the wrapper whose entry runs on the calling thread (null when it returned).
    static void SetLoadingOnThisThread(VST_Wrapper* wrapper);

private:
    struct Entry {
        VST_Wrapper* wrapper;
        AEffect* effect;
    };
    using Snapshot = std::vector<Entry>;

    VST_Wrapper_List();
    ~VST_Wrapper_List();
    // Publishes next in place of the current snapshot and frees the old one once unread.
    void Publish(Snapshot* next);

    std::mutex change_mutex_;
    std::atomic<Snapshot*> current_;
    mutable std::atomic<int> readers_{0};
};

// The host callback handed to every hosted plug-in's entry.
intptr_t vst_host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                           void* ptr, float opt);

// The host's answers that need no wrapper: version, vendor and product texts, language,
// capabilities. Any other opcode answers 0.
intptr_t vst_host_general_answer(int32_t opcode, void* ptr);

}  // namespace vl
