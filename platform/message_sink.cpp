/*
 * Collects the messages of the whole process in one bounded list, echoes them to stderr and passes
 * each on to a registered listener. The list, prefix, echo flag and listener share one mutex,
 * which post(), the setters and the readers take for their whole work. Only the listener call
 * happens outside it.
 */
#include "platform/message_sink.h"

#include <cstdio>

namespace vl {

MessageSink& MessageSink::instance() {
    static MessageSink sink;
    return sink;
}

void MessageSink::post(std::string_view text) {
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // At 1000 kept messages the oldest goes before the new one is added, so count() never
        // passes 1000.
        if (kept_.size() >= kKeptMessages) kept_.erase(kept_.begin());
        kept_.emplace_back(text);
        // Messages that already start with the plug-in's name keep it once.
        const bool named = text.size() > prefix_.size() && text.substr(0, prefix_.size()) == prefix_ &&
                           text[prefix_.size()] == ':';
        if (echo_ && named)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        else if (echo_)
            std::fprintf(stderr, "%s: %.*s\n", prefix_.c_str(), static_cast<int>(text.size()), text.data());
        // Copied under the lock but called after it is released: the mutex is not recursive, so a
        // listener that calls back into the sink would otherwise deadlock.
        listener = listener_;
    }
    if (listener) listener(std::string(text));
}

void MessageSink::set_prefix(std::string prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    prefix_ = std::move(prefix);
}

void MessageSink::set_echo(bool echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = echo;
}

void MessageSink::set_listener(Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

std::vector<std::string> MessageSink::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

std::string MessageSink::last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.empty() ? std::string() : kept_.back();
}

size_t MessageSink::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

void MessageSink::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.clear();
}

void post_message(std::string_view text) { MessageSink::instance().post(text); }

}  // namespace vl
