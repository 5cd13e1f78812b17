/*
 * Implements a unit's plugs: where their values live, how state changes travel along their wires,
 * and how typed text becomes a value. CreateBuffer gives a plug its storage, which the typed
 * accessors then read according to direction and data type. TransmitState queues changes on the
 * units at the far end. Wires are listed at both ends, so removing one must update both lists and
 * drop queued events that still refer to it. Text set while the engine runs is parked and
 * announced to the owning unit, whose audio thread takes it.
 */
#include "engine/uplug.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base_input_array.h"
#include "engine/connector.h"
#include "engine/interface_object.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "engine/ug_container_link.h"
#include "engine/uparameter.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "platform/text_number.h"

namespace {
constexpr float kVoltsToSamples = 0.1f;
constexpr int kTransmitPendingValues = 1;  // notification code that makes the owner announce them
}  // namespace

UPlug::UPlug(ug_base* owner, const InterfaceObject& pin)
    : buffer_pointer_variable_(pin.SamplePointer()),
      owner_(owner),
      holder_(pin.ValuePointer()),
      direction_(pin.Direction()),
      data_type_(pin.Datatype()) {
    if (pin.IsFlag200Clear()) {
        flags_ |= UPF_POLYPHONIC_INPUT;
    }
    if (pin.HasFlag(IO_INPUT_ARRAY)) {
        flags_ |= UPF_MULTI_INPUT;
    }
    // The shared empty ring keeps midi_out() from returning null for an output whose pin has no
    // variable, until CreateBuffer gives it a ring of its own.
    if (!holder_ && data_type_ == DT_MIDI && direction_ != DR_IN) {
        holder_ = &midi_output::shared_empty();
    }
}

UPlug::UPlug(ug_base* owner, int direction, int data_type)
    : owner_(owner), direction_(direction), data_type_(data_type) {
    if (data_type_ == DT_MIDI && direction_ == DR_OUT) {
        holder_ = &midi_output::shared_empty();
    }
}

// Takes over kind and flags but neither storage nor wires. The ownership flag is cleared because
// the holder still belongs to the other plug; the new one gets its own from CreateBuffer.
UPlug::UPlug(ug_base* owner, const UPlug& other)
    : owner_(owner),
      direction_(other.direction_),
      data_type_(other.data_type_),
      flags_(other.flags_ & ~UPF_OWNS_HOLDER) {}

UPlug::~UPlug() {
    DetachAll();
}

void UPlug::CreateBuffer() {
    if (flags_ & UPF_MULTI_INPUT) {
        return;  // its holder is the unit's input array
    }
    flags_ |= UPF_OWNS_HOLDER;
    switch (data_type_) {
        case DT_TEXT:
            own_text_ = std::make_unique<std::string>();
            holder_ = own_text_.get();
            break;
        case DT_AUDIO:
            if (is_input_side()) {
                // An audio input holds the address of its block pointer, not a block, so it can be
                // pointed at the source's samples without copying. An output holds the block
                // itself, which is why the accessors below treat the two sides differently.
                holder_ = &source_block_;
            } else {
                VlAudioMaster* master = owner_ ? owner_->audio_master() : nullptr;
                if (!master) {
                    throw std::logic_error("an audio output needs its unit's audio master");
                }
                own_block_ = std::make_unique<USampBlock>(master->BlockSize());
                holder_ = own_block_.get();
            }
            break;
        case DT_MIDI:
            if (direction_ == DR_IN) {
                own_reader_ = std::make_unique<midi_input>();
                holder_ = own_reader_.get();
            } else {
                own_ring_ = std::make_unique<midi_output>();
                holder_ = own_ring_.get();
            }
            break;
        // Other types keep the holder they already have, normally the unit's own variable.
        default:
            break;
    }
}

void* UPlug::GetBuffer() const {
    if (data_type_ == DT_AUDIO && is_input_side() && !(flags_ & UPF_MULTI_INPUT)) {
        return source_block_;
    }
    return holder_;
}

USampBlock* UPlug::sample_block() const {
    if (data_type_ != DT_AUDIO || (flags_ & UPF_MULTI_INPUT)) {
        return nullptr;
    }
    return is_input_side() ? source_block_ : static_cast<USampBlock*>(holder_);
}

float* UPlug::GetSamples() const {
    if (USampBlock* block = sample_block()) {
        return block->samples();
    }
    // An audio input with no source block reads the master's silent block, so its unit can process
    // it like a wired one. Null is left for other data types and for plugs without storage or an
    // audio master.
    if (data_type_ == DT_AUDIO && is_input_side() && owner_ && owner_->audio_master()) {
        return owner_->audio_master()->SilentBlock().samples();
    }
    return nullptr;
}

float UPlug::CurrentValue() const {
    const float* samples = GetSamples();
    if (!samples || !owner_) {
        return 0.0f;
    }
    // The index is the clock's offset into the current block: at clock 1000 in a block that began
    // at 960 this reads sample 40. It is only valid while the clock lies within that block.
    return samples[owner_->clock() - owner_->CurrentBlockStart()];
}

midi_output* UPlug::midi_out() const {
    return data_type_ == DT_MIDI && direction_ != DR_IN ? static_cast<midi_output*>(holder_)
                                                        : nullptr;
}

midi_input* UPlug::midi_in() const {
    return data_type_ == DT_MIDI && direction_ == DR_IN && !(flags_ & UPF_MULTI_INPUT)
               ? static_cast<midi_input*>(holder_)
               : nullptr;
}

BaseInputArray* UPlug::input_array() const {
    return (flags_ & UPF_MULTI_INPUT) ? static_cast<BaseInputArray*>(holder_) : nullptr;
}

uint32_t UPlug::flags() const {
    // The pending one-off bit is kept apart from flags_, because SetValueFromText sets it while
    // the audio thread is running. It is merged in here, and set_flag splits it off again.
    return one_off_pending() ? (flags_ | UPF_ONE_OFF_PENDING) : (flags_ & ~UPF_ONE_OFF_PENDING);
}

void UPlug::set_flag(uint32_t mask, bool on) {
    if (mask & UPF_ONE_OFF_PENDING) {
        set_one_off_pending(on);
        mask &= ~UPF_ONE_OFF_PENDING;
    }
    flags_ = on ? (flags_ | mask) : (flags_ & ~mask);
}

UPlug* UPlug::final_forward() {
    UPlug* plug = this;
    // A forward chain is short; the bound only guards against a damaged loop.
    for (int hops = 0; plug->forward_ && plug->forward_ != plug && hops < 1000; ++hops) {
        plug = plug->forward_;
    }
    return plug;
}

bool UPlug::HasRealSource() const {
    if (connectors_.empty()) {
        return false;
    }
    if (direction_ != DR_IN) {
        return true;
    }
    // An input fed by a UParameter only holds a typed value, so it does not count as having a
    // source. For outputs any wire is enough.
    return dynamic_cast<const UParameter*>(connectors_.front()->from) == nullptr;
}

int UPlug::IndexInOwner() const {
    return owner_ ? owner_->index_of_plug(this) : -1;
}

// Repeated announcements are dropped; so is a second audio one-off at the same sample, since
// receivers read the sample from the buffer at the event's time. A one-off falls back to
// ST_STOP once announced.
void UPlug::TransmitState(sample_time time, state_type state) {
    if (state == state_ && state != ST_ONE_OFF) {
        return;
    }
    if (data_type_ == DT_AUDIO && state == ST_ONE_OFF &&
        (state_ == ST_STOP || state_ == ST_ONE_OFF) && time == last_one_off_time_) {
        return;
    }
    state_ = state;
    for (connector* wire : connectors_) {
        // The list can hold wires in both directions; only outgoing ones carry this plug's state.
        if (wire->from == this) {
            wire->to->owner()->queue_state_change(time, wire, state);
        }
    }
    if (state == ST_ONE_OFF) {
        last_one_off_time_ = time;
        // After this a separate ST_STOP is dropped as a repeat, while a one-off at a later sample
        // still goes out.
        state_ = ST_STOP;
    } else {
        last_one_off_time_ = 0;
    }
}

void UPlug::WakeDownstream() {
    for (connector* wire : connectors_) {
        if (wire->from == this) {
            wire->to->owner()->wake();
        }
    }
}

// Unlinks the wire at this end without deleting it, and does nothing if the wire is already gone.
// An input array must forget it as well.
void UPlug::RemoveConnector(connector* wire) {
    const auto found = std::find(connectors_.begin(), connectors_.end(), wire);
    if (found == connectors_.end()) {
        return;
    }
    connectors_.erase(found);
    if (wire->to == this) {
        if (BaseInputArray* inputs = input_array()) {
            inputs->RemoveInput(wire);
        }
    }
    if (owner_) {
        // Queued state changes carry a pointer to their wire, so they have to go before the wire
        // is deleted.
        owner_->DeleteEventsOfConnector(wire);
    }
}

void UPlug::DetachAll() {
    while (!connectors_.empty()) {
        connector* wire = connectors_.back();
        // The wire leaves this list before the far plug is told, and the far plug only unlinks it.
        // This leaves a single delete, at the end of the loop, after both units have dropped their
        // events for it.
        connectors_.pop_back();
        UPlug* far = wire->from == this ? wire->to : wire->from;
        if (far && far != this) {
            far->RemoveConnector(wire);
        }
        if (owner_) {
            owner_->DeleteEventsOfConnector(wire);
        }
        delete wire;
    }
}

void UPlug::ReRoute() {
    if (!forward_) {
        return;
    }
    // The loop needs a copy because disconnecting takes wires out of connectors_ while it runs.
    const std::vector<connector*> wires = connectors_;
    for (connector* wire : wires) {
        // Direction and far end must be read before disconnect, after which the wire can no longer
        // be used.
        const bool outgoing = wire->from == this;
        UPlug* far = outgoing ? wire->to : wire->from;
        connector::disconnect(wire);
        if (outgoing) {
            ug_base::connect_plugs(forward_, far);
        } else {
            ug_base::connect_plugs(far, forward_);
        }
    }
}

bool UPlug::TakePendingValue() {
    if (data_type_ == DT_AUDIO && !is_input_side()) {
        if (USampBlock* block = sample_block()) {
            // The whole block is filled because the value is constant until the next change. The
            // acquire load pairs with the release store in SetValueFromText.
            block->FillAll(pending_sample_value_.load(std::memory_order_acquire));
        }
    }
    return true;
}

bool UPlug::SetValueFromText(std::string_view text) {
    if (data_type_ == DT_MIDI) {
        return false;
    }
    VlAudioMaster* master = owner_ ? owner_->audio_master() : nullptr;
    // While the engine runs the audio thread reads these values: they wait in the plug until
    // the owner takes them on notification 1. Before, nothing reads them concurrently.
    const bool running = master && master->IsRunning();

    if (direction_ != DR_OUT) {
        if (!connectors_.empty()) {
            auto* parameter = dynamic_cast<UParameter*>(connectors_.front()->from);
            if (!parameter) {
                return false;  // a real source decides this input's value
            }
            if (running) {
                parameter->SetPendingText(text);
            } else {
                parameter->SetValue(text);
            }
            // The flag and the notification come after the value is stored, so the owner does not
            // look for a value that is not there yet.
            parameter->set_one_off_pending(true);
            parameter->owner()->post_ui_notify(kTransmitPendingValues, 0);
            return true;
        }
        if (running || !owner_ || !owner_->container()) {
            return false;  // an unwired input gets its parameter when the engine is built
        }
        ug_base* io_module = owner_->container()->find_or_create_io_module();
        if (!io_module) {
            return false;
        }
        // The IO module takes ownership of the parameter. Its constructor has already parsed the
        // text, so nothing has to be marked as pending here.
        UPlug* parameter = io_module->add_plug(std::make_unique<UParameter>(io_module, this, text));
        return ug_base::connect_plugs(parameter, this) != nullptr;
    }

    if (data_type_ != DT_AUDIO) {
        return false;
    }
    // Typed text is in volts and a sample is a tenth of that: "5" is stored as 0.5. Only audio
    // outputs get this far.
    const float value = static_cast<float>(vl::parse_double(text)) * kVoltsToSamples;
    pending_sample_value_.store(value, std::memory_order_release);
    if (!running) {
        // With the engine stopped no audio thread will take the value, so it goes into the block
        // now.
        TakePendingValue();
    }
    set_one_off_pending(true);
    if (owner_) {
        owner_->post_ui_notify(kTransmitPendingValues, 0);
    }
    return true;
}
