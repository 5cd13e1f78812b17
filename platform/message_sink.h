// Where user-visible messages go in place of message boxes: logged to stderr with the
// plug-in's name in front, kept for tests, and offered to an open editor.
// Not for the audio thread: the engine queues its messages and posts them from the GUI side.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class MessageSink {
public:
    using Listener = std::function<void(const std::string&)>;

    // The process-wide sink. Safe from any non-audio thread.
    static MessageSink& instance();

    // Logs one message and keeps it. Never blocks for longer than appending to a list.
    void post(std::string_view text);

    // Name printed in front of every logged line (the plug-in's file name).
    void set_prefix(std::string prefix);
    // Turns stderr logging off (tests that expect many messages); messages are still kept.
    void set_echo(bool echo);
    // An editor registers here while it is open; called on the posting thread.
    void set_listener(Listener listener);

    std::vector<std::string> messages() const;
    std::string last() const;
    size_t count() const;
    void clear();

private:
    MessageSink() = default;
    static constexpr size_t kKeptMessages = 1000;

    mutable std::mutex mutex_;
    std::vector<std::string> kept_;
    std::string prefix_ = "Velostrum";
    bool echo_ = true;
    Listener listener_;
};

// Shorthand for MessageSink::instance().post(text).
void post_message(std::string_view text);

}  // namespace vl
