/*
 * Gives each block one aligned, zeroed run of floats, the guard samples included, and fills all or
 * part of it with a constant.
 */
#include "engine/usamp_block.h"

#include <algorithm>
#include <new>

namespace {
size_t byte_size(int block_size) {
    return static_cast<size_t>(block_size + USampBlock::kGuardSamples) * sizeof(float);
}
}  // namespace

USampBlock::USampBlock(int block_size) : size_(std::max(block_size, 1)) {
    (void)reserved_;
    samples_ =
        static_cast<float*>(::operator new (byte_size(size_), std::align_val_t{kAlignmentBytes}));
    std::fill_n(samples_, size_ + kGuardSamples, 0.0f);
}

USampBlock::~USampBlock() {
    ::operator delete (samples_, byte_size(size_), std::align_val_t{kAlignmentBytes});
}

void USampBlock::Fill(int start, int count, float value) {
    const int begin = std::clamp(start, 0, size_);
    // With 96 samples, start -4 and count 10 give begin 0 and end 6; a negative count leaves end
    // at begin, so nothing is written.
    const int end = std::clamp(start + count, begin, size_);
    std::fill(samples_ + begin, samples_ + end, value);
}

void USampBlock::FillAll(float value) {
    std::fill_n(samples_, size_, value);
}
