/*
 * Sends a test note as a note-on pushed at once and a note-off pushed by a timed call. play stores
 * the note and target in members, and release reads them back, so only one note can be pending:
 * its release must have run before play is called again.
 */
#include "modules/control/monitors/ug_genprog_trigger.h"

#include <algorithm>

#include "engine/uplug.h"

namespace {

constexpr uint8_t kNoteOnChannel1 = 0x90;
constexpr uint8_t kNoteOffChannel1 = 0x80;

}  // namespace

std::unique_ptr<ug_base> ug_genprog_trigger::create_instance() const {
    return std::make_unique<ug_genprog_trigger>();
}

void ug_genprog_trigger::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&original_out_, "MIDI Out(Original)", DR_OUT, DT_MIDI, "", "", 0u, "");
    pins.emplace_back(&clone_out_, "MIDI Out(Clone)", DR_OUT, DT_MIDI, "", "", 0u, "");
}

UPlug* ug_genprog_trigger::output_of(int target) const {
    return get_plug(target == kTargetOriginal ? kOriginalOutPlug : kCloneOutPlug);
}

midi_output& ug_genprog_trigger::ring_of(int target) {
    return target == kTargetOriginal ? original_out_ : clone_out_;
}

sample_time ug_genprog_trigger::play(int target, int note, int velocity, int duration) {
    note_ = note;
    target_ = target;
    const sample_time now = clock();
    // The masks keep note and velocity in MIDI's 0 to 127 data range.
    ring_of(target).push(now, pack_midi(kNoteOnChannel1, static_cast<uint8_t>(note & 0x7F),
                                        static_cast<uint8_t>(velocity & 0x7F)));
    if (UPlug* out = output_of(target)) {
        out->WakeDownstream();
    }
    // A negative duration counts as 0. A note played at 5000 with duration 10000 is released at
    // 15000.
    queue_function_call(now + std::max(duration, 0), &ug_genprog_trigger::release);
    return now;
}

void ug_genprog_trigger::release() {
    ring_of(target_).push(clock(), pack_midi(kNoteOffChannel1, static_cast<uint8_t>(note_ & 0x7F),
                                             static_cast<uint8_t>(kReleaseVelocity)));
    if (UPlug* out = output_of(target_)) {
        out->WakeDownstream();
    }
}
