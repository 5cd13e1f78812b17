// Table index of each object or class already written to an archive, by address: an
// open-addressing hash table, because a project writes thousands of plugs and wires and each one
// is looked up once when written and again for every reference to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

class ArchivePointerIndex {
public:
    // The index stored for the address, or 0 (indices start at 1).
    uint32_t find(const void* key) const {
        if (slots_.empty())
            return 0;
        for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.key == key)
                return slot.index;
            if (slot.key == nullptr)
                return 0;
        }
    }

    // Stores the index of an address not yet in the table.
    void insert(const void* key, uint32_t index) {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            grow();
        place(key, index);
        ++count_;
    }

    size_t size() const { return count_; }

private:
    struct Slot {
        const void* key = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t kFirstSize = 64;

    size_t slot_of(const void* key) const {
        // Fibonacci hashing: addresses differ mostly in their middle bits.
        const uint64_t h =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> shift_);
    }
    void place(const void* key, uint32_t index) {
        size_t i = slot_of(key);
        while (slots_[i].key != nullptr)
            i = (i + 1) & mask_;
        slots_[i] = {key, index};
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const size_t size = old.empty() ? kFirstSize : old.size() * 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        shift_ = 64;
        for (size_t s = size; s > 1; s >>= 1)
            --shift_;
        for (const Slot& slot : old) {
            if (slot.key != nullptr)
                place(slot.key, slot.index);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    size_t mask_ = 0;
    int shift_ = 64;
};

}  // namespace vl
