// A growable event list laid out as the interface's VstEvents record, carrying 32-byte MIDI
// events to a hosted plug-in or from our plug-in to its host. The list owns its events; their
// storage is kept when the list is cleared and reused, so a list reserved for the largest block
// allocates nothing while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vst2/vst_events.h"

namespace vl {

class VstEventList {
public:
    static constexpr int32_t kInitialCapacity = 10;
    static constexpr int32_t kGrowth = 10;

    VstEventList();
    ~VstEventList();
    VstEventList(const VstEventList&) = delete;
    VstEventList& operator=(const VstEventList&) = delete;

    // Room for n events without allocating; never shrinks.
    void Reserve(int32_t n);
    // Lists a copy of the event, growing by kGrowth slots when full.
    void Append(const VstMidiEvent& event);
    // Lists a short MIDI message at a frame offset in the block.
    void AppendMidi(int32_t delta_frames, uint8_t status, uint8_t data1, uint8_t data2);
    // Forgets every listed event (their storage stays for reuse); the block stays.
    void Clear();

    bool IsEmpty() const { return block_->numEvents == 0; }
    int32_t Count() const { return block_->numEvents; }
    int32_t Capacity() const { return capacity_; }
    // The record to pass to processEvents.
    VstEvents* Events() { return block_; }
    const VstMidiEvent& At(int32_t index) const { return *storage_[static_cast<size_t>(index)]; }

    // The event as this system writes it: byteSize 24, data 2 = 0xFF for program change and
    // channel pressure, which carry one data byte only.
    static VstMidiEvent MakeMidiEvent(int32_t delta_frames, uint8_t status, uint8_t data1,
                                      uint8_t data2);

private:
    void EnsureStorage(int32_t n);

    int32_t capacity_ = 0;
    VstEvents* block_ = nullptr;
    std::vector<std::unique_ptr<VstMidiEvent>> storage_;
};

}  // namespace vl
