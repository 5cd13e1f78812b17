// A counting operator new for the tests that show the audio thread does not allocate. The
// replacement operators are defined here, so exactly one source file of a test program includes
// this header. Counting is armed by a scope object: on every thread, or only on the thread that
// made the scope (for units that hand work to threads of their own, which may allocate).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting_new {

inline std::atomic<bool> g_all_threads{false};
inline thread_local bool t_this_thread = false;
inline std::atomic<long> g_count{0};

inline void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (t_this_thread || g_all_threads.load(std::memory_order_relaxed))
        g_count.fetch_add(1, std::memory_order_relaxed);
    size = size ? size : 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    return p;
}

inline void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    if (void* p = allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}

// Counts the allocations made on any thread while it lives.
class all_threads {
public:
    all_threads() {
        g_count = 0;
        g_all_threads = true;
    }
    ~all_threads() { g_all_threads = false; }
    all_threads(const all_threads&) = delete;
    all_threads& operator=(const all_threads&) = delete;
    long count() const { return g_count.load(); }
};

// Counts the allocations made on the thread that made it while it lives.
class this_thread {
public:
    this_thread() {
        g_count = 0;
        t_this_thread = true;
    }
    ~this_thread() { t_this_thread = false; }
    this_thread(const this_thread&) = delete;
    this_thread& operator=(const this_thread&) = delete;
    long count() const { return g_count.load(); }
};

}  // namespace counting_new

void* operator new(std::size_t size) {
    return counting_new::allocate_or_throw(size, 0);
}
void* operator new[](std::size_t size) {
    return counting_new::allocate_or_throw(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return counting_new::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return counting_new::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counting_new::allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counting_new::allocate(size, 0);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
