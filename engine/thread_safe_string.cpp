/*
 * Guards one string with a mutex that each access holds only for a copy or an assignment.
 */
#include "engine/thread_safe_string.h"

MyThreadSafeString::MyThreadSafeString() {
    text_.reserve(kReservedBytes);
}

MyThreadSafeString::MyThreadSafeString(const MyThreadSafeString& other) : MyThreadSafeString() {
    Set(other.Get());
}

MyThreadSafeString& MyThreadSafeString::operator=(const MyThreadSafeString& other) {
    // Get releases the other string's lock before Set takes this one, so two strings assigned to
    // each other cannot deadlock.
    if (this != &other)
        Set(other.Get());
    return *this;
}

void MyThreadSafeString::Set(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.assign(text);
}

bool MyThreadSafeString::TrySet(std::string_view text) {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    text_.assign(text);
    return true;
}

std::string MyThreadSafeString::Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}
