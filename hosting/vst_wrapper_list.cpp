/*
 * Finds which wrapper should answer a plug-in's host callback and passes the call to it. Changes
 * take change_mutex_, copy the current snapshot, alter the copy and hand it to Publish; a
 * published snapshot is not modified. Lookups raise readers_ before they load current_ and lower
 * it after their last use of the entries, and Publish relies on that order when it deletes the old
 * snapshot.
 */
#include "hosting/vst_wrapper_list.h"

#include <thread>

#include "hosting/vst_wrapper.h"

namespace vl {

namespace {
// Each thread has its own value, so plug-ins loading on two threads at once do not answer for each
// other.
thread_local VST_Wrapper* t_loading_wrapper = nullptr;
}

VST_Wrapper_List& VST_Wrapper_List::instance() {
    static VST_Wrapper_List list;
    return list;
}

VST_Wrapper_List::VST_Wrapper_List() : current_(new Snapshot()) {}

VST_Wrapper_List::~VST_Wrapper_List() {
    delete current_.load();
}

void VST_Wrapper_List::SetLoadingOnThisThread(VST_Wrapper* wrapper) {
    t_loading_wrapper = wrapper;
}

void VST_Wrapper_List::Publish(Snapshot* next) {
    // The exchange must come before the wait: a reader counted afterwards can load just the new
    // snapshot, so zero readers means that old has no user left.
    Snapshot* old = current_.exchange(next);
    // A lookup that started before the exchange may still read old; they are short.
    while (readers_.load() != 0)
        std::this_thread::yield();
    delete old;
}

void VST_Wrapper_List::Append(VST_Wrapper* wrapper) {
    std::lock_guard<std::mutex> lock(change_mutex_);
    auto* next = new Snapshot(*current_.load());
    next->push_back({wrapper, nullptr});
    Publish(next);
}

void VST_Wrapper_List::SetEffect(VST_Wrapper* wrapper, AEffect* effect) {
    std::lock_guard<std::mutex> lock(change_mutex_);
    auto* next = new Snapshot(*current_.load());
    for (Entry& entry : *next)
        if (entry.wrapper == wrapper)
            entry.effect = effect;
    Publish(next);
}

void VST_Wrapper_List::Remove(VST_Wrapper* wrapper) {
    std::lock_guard<std::mutex> lock(change_mutex_);
    auto* next = new Snapshot();
    for (const Entry& entry : *current_.load())
        if (entry.wrapper != wrapper)
            next->push_back(entry);
    Publish(next);
}

bool VST_Wrapper_List::Contains(const VST_Wrapper* wrapper) const {
    // Counting after the load would let Publish see zero and delete the snapshot between the two
    // steps.
    readers_.fetch_add(1);
    bool found = false;
    for (const Entry& entry : *current_.load())
        if (entry.wrapper == wrapper)
            found = true;
    readers_.fetch_sub(1);
    return found;
}

size_t VST_Wrapper_List::Count() const {
    readers_.fetch_add(1);
    const size_t count = current_.load()->size();
    readers_.fetch_sub(1);
    return count;
}

VST_Wrapper* VST_Wrapper_List::Find(AEffect* effect) const {
    readers_.fetch_add(1);
    const Snapshot& entries = *current_.load();
    VST_Wrapper* found = nullptr;
    if (effect != nullptr)
        for (const Entry& entry : entries)
            if (entry.effect == effect) {
                found = entry.wrapper;
                break;
            }
    // A plug-in may call the host from inside its entry, before SetEffect has stored its effect,
    // so no entry matches yet.
    if (found == nullptr && t_loading_wrapper != nullptr)
        found = t_loading_wrapper;
    if (found == nullptr)
        for (const Entry& entry : entries)
            if (entry.effect == nullptr) {
                found = entry.wrapper;
                break;
            }
    readers_.fetch_sub(1);
    return found;
}

intptr_t VST_Wrapper_List::DispatchHostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                                intptr_t value, void* ptr, float opt) {
    VST_Wrapper* wrapper = Find(effect);
    // With no wrapper to ask, the general answers still serve calls such as a version query.
    if (wrapper == nullptr)
        return vst_host_general_answer(opcode, ptr);
    return wrapper->HostCallback(opcode, index, value, ptr, opt);
}

intptr_t vst_host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                           void* ptr, float opt) {
    return VST_Wrapper_List::instance().DispatchHostCallback(effect, opcode, index, value, ptr,
                                                             opt);
}

}  // namespace vl
