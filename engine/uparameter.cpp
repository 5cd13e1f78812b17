/*
 * Gives one input a value parsed from text: at once during the build, or later from a text parked
 * under a mutex. While the engine runs, only the audio thread changes the value.
 */
#include "engine/uparameter.h"

#include "engine/ug_base.h"

UParameter::UParameter(ug_base* owner, UPlug* input, std::string_view text)
    : UPlug(owner, DR_OUT, input->data_type()), input_(input) {
    value_.Allocate(input->data_type(), owner->block_size());
    value_.Parse(text);
    set_holder(value_.Variable());
}

UParameter::~UParameter() {
    // The wires go first: a far plug must not see a freed value through this plug.
    DetachAll();
    set_holder(nullptr);
    value_.Free();
}

void UParameter::SetValue(std::string_view text) {
    value_.Parse(text);
}

void UParameter::SetPendingText(std::string_view text) {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // A newer text replaces one not yet taken, so only the last edit counts.
    pending_text_.assign(text);
    has_pending_ = true;
}

bool UParameter::TakePendingValue() {
    std::unique_lock<std::mutex> lock(pending_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    if (has_pending_) {
        value_.Parse(pending_text_);
        has_pending_ = false;
    }
    // Also true when nothing was waiting; the value is then unchanged.
    return true;
}
