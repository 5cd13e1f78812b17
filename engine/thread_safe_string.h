// A text that one thread writes and another reads: a reader gets the old or the new text, never a
// mixture.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

class MyThreadSafeString {
public:
    MyThreadSafeString();
    MyThreadSafeString(const MyThreadSafeString& other);
    MyThreadSafeString& operator=(const MyThreadSafeString& other);
    virtual ~MyThreadSafeString() = default;

    // Waits for a reader that holds the text. Texts up to kReservedBytes long never allocate.
    void Set(std::string_view text);
    // For the audio thread: assigns only when nobody holds the text and answers whether it did;
    // a caller that gets false keeps its text pending and tries again on its next block.
    bool TrySet(std::string_view text);
    // A copy of the text ("" for a new string).
    std::string Get() const;

    static constexpr size_t kReservedBytes = 256;

private:
    mutable std::mutex mutex_;
    std::string text_;
};
