/*
 * Keeps a zeroed C block of event pointers beside a vector of separately allocated events, so that
 * each listed slot points at the storage entry of the same index. Appending grows both when the
 * block is full, copies the event into its entry, links it and only then raises the count.
 * Clearing resets pointers and count but frees nothing.
 */
#include "hosting/vst_event_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vl {

VstEventList::VstEventList() {
    Reserve(kInitialCapacity);
}

VstEventList::~VstEventList() {
    Clear();
    std::free(block_);
}

void VstEventList::Reserve(int32_t n) {
    if (n <= capacity_)
        return;
    auto* next = static_cast<VstEvents*>(std::calloc(1, vst_events_block_bytes(n)));
    if (next == nullptr)
        throw std::bad_alloc();
    if (block_ != nullptr) {
        next->numEvents = block_->numEvents;
        // Only the pointer array moves. The events are separate heap objects, so the copied
        // pointers stay valid after the old block is freed.
        std::memcpy(vst_event_slots(next), vst_event_slots(block_),
                    sizeof(VstEvent*) * static_cast<size_t>(block_->numEvents));
        std::free(block_);
    }
    block_ = next;
    capacity_ = n;
    EnsureStorage(n);
}

void VstEventList::EnsureStorage(int32_t n) {
    while (storage_.size() < static_cast<size_t>(n))
        storage_.push_back(std::make_unique<VstMidiEvent>());
}

void VstEventList::Append(const VstMidiEvent& event) {
    // With 10 slots in use, the eleventh event makes this reserve 20.
    if (block_->numEvents == capacity_)
        Reserve(capacity_ + kGrowth);
    const int32_t slot = block_->numEvents;
    VstMidiEvent* stored = storage_[static_cast<size_t>(slot)].get();
    *stored = event;
    vst_event_slots(block_)[slot] = reinterpret_cast<VstEvent*>(stored);
    block_->numEvents = slot + 1;
}

void VstEventList::AppendMidi(int32_t delta_frames, uint8_t status, uint8_t data1, uint8_t data2) {
    Append(MakeMidiEvent(delta_frames, status, data1, data2));
}

void VstEventList::Clear() {
    VstEvent** slots = vst_event_slots(block_);
    for (int32_t i = 0; i < block_->numEvents; ++i)
        slots[i] = nullptr;
    block_->numEvents = 0;
}

VstMidiEvent VstEventList::MakeMidiEvent(int32_t delta_frames, uint8_t status, uint8_t data1,
                                         uint8_t data2) {
    VstMidiEvent event{};
    event.type = VST_EVENT_MIDI;
    event.byteSize = kVstMidiEventByteSize;
    event.deltaFrames = delta_frames;
    const uint8_t kind = status & 0xF0;
    // The low four bits are the channel, so 0xC3 is tested as 0xC0.
    if (kind == 0xC0 || kind == 0xD0)
        data2 = 0xFF;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    event.midiData[3] = 0;
    return event;
}

}  // namespace vl
