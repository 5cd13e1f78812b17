// One engine block of float samples owned by an audio output; the inputs it feeds read it
// in place. Index 0 holds the sample at CurrentBlockStart.
#pragma once

#include <cstddef>

class USampBlock {
public:
    // Spare floats after the block, for vector loops that read a little past the end.
    static constexpr int kGuardSamples = 8;
    static constexpr size_t kAlignmentBytes = 64;  // at least the 16 bytes vector loops need

    // block_size samples (at least 1), zeroed, followed by the zeroed guard samples.
    explicit USampBlock(int block_size);
    ~USampBlock();
    USampBlock(const USampBlock&) = delete;
    USampBlock& operator=(const USampBlock&) = delete;

    float Get(int index) const { return samples_[index]; }
    void SetSample(int index, float value) { samples_[index] = value; }
    // Writes value to [start, start + count), clipped to the block.
    void Fill(int start, int count, float value);
    // Writes value to the whole engine block (not the guard samples).
    void FillAll(float value);

    float* samples() const { return samples_; }
    int size() const { return size_; }

private:
    int reserved_ = 0;
    float* samples_ = nullptr;
    int size_ = 0;
};
