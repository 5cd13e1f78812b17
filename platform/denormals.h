// Flush-to-zero and denormals-are-zero for the span of one host call, restoring the caller's
// floating-point mode afterwards (hosts do not all set it, and denormal numbers in recursive
// filters cost a hundredfold).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vl {

class ScopedFlushDenormals {
public:
#if defined(__x86_64__) || defined(__i386__)
    static constexpr unsigned kFlushToZero = 0x8000;       // MXCSR FTZ
    static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR DAZ

    ScopedFlushDenormals() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
    }
    ~ScopedFlushDenormals() {
        _mm_setcsr(saved_);
    }
    // The mode bits now in force (for tests).
    static unsigned current_mode() {
        return _mm_getcsr() & (kFlushToZero | kDenormalsAreZero);
    }
    static constexpr unsigned flushing_mode() {
        return kFlushToZero | kDenormalsAreZero;
    }

private:
    unsigned saved_;
#elif defined(__aarch64__)
    static constexpr unsigned long kFlushToZero = 1ul << 24;  // FPCR FZ

    ScopedFlushDenormals() : saved_(read_fpcr()) {
        write_fpcr(saved_ | kFlushToZero);
    }
    ~ScopedFlushDenormals() {
        write_fpcr(saved_);
    }
    static unsigned current_mode() {
        return (read_fpcr() & kFlushToZero) ? 1u : 0u;
    }
    static constexpr unsigned flushing_mode() {
        return 1u;
    }

private:
    static unsigned long read_fpcr() {
        unsigned long value;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write_fpcr(unsigned long value) {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
    }
    unsigned long saved_;
#else
    ScopedFlushDenormals() = default;
    static unsigned current_mode() {
        return 0;
    }
    static constexpr unsigned flushing_mode() {
        return 0;
    }
#endif
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

}  // namespace vl
