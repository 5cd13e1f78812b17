// Counts the calls of operator new, on every thread, while an allocation_counting object lives.
// The counting operator new is the one of allocation_test.cpp (one per test program).
#pragma once

namespace engine_test {

class allocation_counting {
public:
    allocation_counting();   // arms the counter at 0
    ~allocation_counting();  // disarms it
    allocation_counting(const allocation_counting&) = delete;
    allocation_counting& operator=(const allocation_counting&) = delete;
    long count() const;
};

}  // namespace engine_test
