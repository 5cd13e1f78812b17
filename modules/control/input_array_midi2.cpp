/*
 * Keeps one MIDI read cursor per input and pairs each cursor added or removed with the matching
 * state call of the base, so both lists keep the same length.
 */
#include "modules/control/input_array_midi2.h"

#include "engine/connector.h"
#include "engine/uplug.h"

// The pointer leads into the vector: adding or removing an input can invalidate it.
midi_input* InputArray_Midi2::GetPlug(int index) {
    return index >= 0 && index < cursor_count() ? &cursors_[static_cast<size_t>(index)] : nullptr;
}

const void* InputArray_Midi2::GetSource(int index) const {
    return index >= 0 && index < cursor_count() ? &cursors_[static_cast<size_t>(index)] : nullptr;
}

const void* InputArray_Midi2::SourceKey(int index) const {
    return index >= 0 && index < cursor_count() ? cursors_[static_cast<size_t>(index)].source()
                                                : nullptr;
}

void InputArray_Midi2::RemoveInput(connector* wire) {
    if (!wire || !wire->from) {
        return;
    }
    const midi_output* ring = wire->from->midi_out();
    // Searched from the end: with sources A, B, A, removing A erases index 2.
    for (int i = cursor_count() - 1; i >= 0; --i) {
        if (cursors_[static_cast<size_t>(i)].source() == ring) {
            cursors_.erase(cursors_.begin() + i);
            RemoveInputState(i);
            return;
        }
    }
}

void InputArray_Midi2::AddInput(UPlug* source) {
    cursors_.emplace_back();
    // A null source still takes up an input.
    cursors_.back().set_source(source ? source->midi_out() : nullptr);
    AddInputState();
}
