/*
 * Drives one library instance from the engine's calls and answers the requests it sends back.
 * After bind and read_pins, open prepares the instance, run_block feeds it block by block and
 * close ends it; dispatch carries every message except the process call. Within a block the due
 * events go first, and a state change puts its value into the instance's variable before the
 * instance hears of it. run_block moves clock_ only after process returns, so requests made
 * meanwhile see the block's first sample. Text pins lend the instance a pointer into this unit,
 * which is withdrawn before the instance closes.
 */
#include "hosting/ug_plugin.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/connector.h"
#include "engine/event_pool.h"
#include "engine/midi_ring.h"
#include "engine/plug_types.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "hosting/module_info_plugin.h"
#include "hosting/plugin_wrapper_list2.h"
#include "platform/text_number.h"

namespace {

// Pin flags a library may give: everything but pins the engine copies or makes into input
// arrays, whose holders would not be the library's variables.
constexpr uint32_t kKnownPinFlags = 0x3FF;
constexpr uint32_t kUnbindablePinFlags = IO_AUTODUPLICATE | IO_DYNAMIC | IO_INPUT_ARRAY;
constexpr uint32_t kPlaceholderPinFlags = IO_RENAME | IO_DYNAMIC;
constexpr int kTakePendingValues = 1;  // notification code: values set on the GUI side wait

std::string pin_problem(int pin, std::string_view what) {
    return "pin " + vl::format_int(pin) + " " + std::string(what);
}

}  // namespace

bool ug_plugin::read_library_text(const char* text, std::string& out) {
    if (text == nullptr)
        return false;
    // A length equal to the limit means that no terminator was found, so the longest accepted text
    // has kMaxPinText - 1 characters, 999 at present.
    const size_t length = strnlen(text, kMaxPinText);
    if (length == kMaxPinText)
        return false;
    out.assign(text, length);
    return true;
}

// Longer values are cut to VLP_TEXT_COPY_LIMIT, which leaves room for the terminator. The copy is
// filled before text is assigned, so value may be a view of text itself, as it is when open calls
// this.
void ug_plugin::TextPin::Take(std::string_view value) {
    const size_t length = std::min<size_t>(value.size(), VLP_TEXT_COPY_LIMIT);
    std::memcpy(copy.data(), value.data(), length);
    copy[length] = '\0';
    text.assign(copy.data(), length);
    if (variable != nullptr)
        *variable = copy.data();
}

ug_plugin::~ug_plugin() {
    // The order matters: the text variables belong to the instance, so they are cleared before it
    // closes, and the unit stays listed until after the close, so CountOfType still counts its
    // library as in use.
    release_text_pins();
    // Every instance hears close exactly once, also one that never opened (a type's query).
    if (descriptor_ != nullptr)
        dispatch(VLP_OP_CLOSE);
    if (type_ != nullptr)
        Plugin_Wrapper_List2::instance().RemoveUnit(this);
}

std::unique_ptr<ug_base> ug_plugin::create_instance() const {
    // Moving the copy out empties the member, so each bound copy is handed over once; a call
    // without a preceding clone gets a fresh unbound unit.
    if (bound_copy_)
        return std::move(bound_copy_);
    return std::make_unique<ug_plugin>();
}

std::unique_ptr<ug_base> ug_plugin::clone(CUGLookupList& lookup) {
    if (type_ == nullptr || descriptor_ == nullptr)
        return nullptr;
    // The copy must be ready before the base cloning starts, because that obtains its new unit
    // through create_instance.
    bound_copy_ = type_->NewBoundUnit();
    if (!bound_copy_)
        return nullptr;
    return ug_base::clone(lookup);
}

void ug_plugin::wake() {
    const bool was_asleep = is_sleeping();
    ug_base::wake();
    // Only a real change from asleep to awake is reported; repeated wake calls, or a base call
    // that leaves the unit asleep, send nothing.
    if (was_asleep && !is_sleeping())
        dispatch(VLP_OP_WAKE);
}

void ug_plugin::resume() {
    const bool was_suspended = is_suspended();
    ug_base::resume();
    // A unit that was suspended while asleep stays asleep after resuming, so the instance is not
    // told to run yet.
    if (was_suspended && !is_sleeping())
        dispatch(VLP_OP_WAKE);
}

void ug_plugin::run_block(int sample_count) {
    const sample_time end = clock_ + sample_count;
    // Without an instance the events are dropped and the clock still advances, so the queue does
    // not grow and the unit keeps pace with the engine.
    if (descriptor_ == nullptr) {
        DeleteAllEvents();
        clock_ = end;
        return;
    }
    // MIDI inputs are queued before the loop below, so that what they add for this block is sent
    // in the same block.
    for (size_t position = 0; position < midi_inputs_.size(); ++position)
        queue_midi(*midi_inputs_[position], -1, static_cast<int>(position));
    for (;;) {
        const ug_event* front = front_event();
        // The end is exclusive: with clock_ at 1000 and 64 samples, an event at 1063 is sent now
        // and one at 1064 waits for the next block.
        if (front == nullptr || front->time_stamp >= end)
            break;
        ug_event* event = pop_front_event();
        send_event(*event);
        free_event(event);
    }
    // The offset is how far the engine has advanced into its current block: a clock of 5064 in a
    // block that started at 5000 gives 64. Without an audio master it is 0.
    const int offset =
        audio_master_ != nullptr
            ? static_cast<int>(audio_master_->Clock() - audio_master_->BlockStartClock())
            : 0;
    descriptor_->process(descriptor_, offset, sample_count);
    clock_ = end;
}

// Copies the event into the library's record format. For a state change, data holds the address of
// a connector, which means nothing to the instance, so it is replaced by the position of the
// receiving plug.
void ug_plugin::send_event(const ug_event& event) {
    VlpEventRecord record{};
    record.time = static_cast<uint32_t>(event.time_stamp);
    record.type = event.event_type;
    record.value = event.parm1;
    record.extra = event.parm2;
    record.data = event.parm3;
    if (event.event_type == UET_STAT_CHANGE) {
        const auto* wire = reinterpret_cast<const connector*>(event.parm3);
        UPlug* input = wire != nullptr ? wire->to : nullptr;
        const int position = input != nullptr ? index_of_plug(input) : -1;
        if (position < 0)
            return;  // not one of this unit's plugs: nothing the instance could use
        // The plug's state is raised to at least ST_ONE_OFF, while the record's value still
        // carries the state exactly as the event gave it.
        input->set_state(std::max(static_cast<state_type>(event.parm1), ST_ONE_OFF));
        record.extra = take_state_change(event, *input);
        record.data = position;
    } else if (event.event_type == UET_UI_NOTIFY && event.parm1 == kTakePendingValues) {
        // Values set on the GUI side move into the instance's variables before it hears of it.
        ug_base::on_ui_notify(kTakePendingValues, static_cast<int>(event.parm2));
    }
    dispatch(VLP_OP_EVENT, 0, 0, &record);
}

// Small values travel inside the event's second parameter; doubles and texts are read from the
// source plug's own variable. The caller has already checked that the wire and its receiving plug
// exist.
intptr_t ug_plugin::take_state_change(const ug_event& event, UPlug& input) {
    const auto* wire = reinterpret_cast<const connector*>(event.parm3);
    const UPlug* source = wire->from;
    void* holder = input.holder();
    // Audio and MIDI pins are created without a holder, so for them the parameter passes through
    // untouched.
    if (holder == nullptr)
        return event.parm2;
    const bool same_type = source != nullptr && source->data_type() == input.data_type() &&
                           source->holder() != nullptr;
    switch (input.data_type()) {
        // Only the low 16 bits count and they are read as signed: 0xFFFF stores -1.
        case DT_ENUM:
            *static_cast<int16_t*>(holder) =
                static_cast<int16_t>(static_cast<uint16_t>(event.parm2 & 0xFFFF));
            return event.parm2;
        case DT_BOOL:
            *static_cast<bool*>(holder) = event.parm2 != 0;
            return event.parm2;
        // The low 32 bits are the float's bit pattern, not a number to convert: 0x3F800000 stores
        // 1.0.
        case DT_FLOAT:
            *static_cast<float*>(holder) = std::bit_cast<float>(static_cast<uint32_t>(event.parm2));
            return event.parm2;
        case DT_DOUBLE:
            // A source of another type must not be read as a double; the variable then keeps its
            // old value, and the bits of that value are returned.
            if (same_type)
                *static_cast<double*>(holder) = *static_cast<const double*>(source->holder());
            return std::bit_cast<intptr_t>(*static_cast<double*>(holder));
        case DT_TEXT: {
            TextPin* entry = text_pin(index_of_plug(&input));
            if (entry == nullptr)
                return 0;
            if (same_type)
                entry->Take(*static_cast<const std::string*>(source->holder()));
            // The instance receives the address of the zero-terminated copy, which stays the same
            // for the pin's lifetime while its contents change.
            return reinterpret_cast<intptr_t>(entry->copy.data());
        }
        default:
            return event.parm2;
    }
}

void ug_plugin::describe_plugs(std::vector<InterfaceObject>& pins) {
    if (descriptor_ != nullptr) {
        pins.insert(pins.end(), pins_.begin(), pins_.end());
        return;
    }
    for (int i = 0; i < kPlaceholderPins; ++i)
        pins.emplace_back(nullptr, "", DR_CONTAINER_IO, DT_AUDIO, "0", "", kPlaceholderPinFlags,
                          "");
}

// The caller must pass an empty problem, because any text in it after the checks counts as a
// refusal. One bad pin discards all pins read so far, so the unit never keeps a partial set.
bool ug_plugin::read_pins(std::string& problem) {
    pins_.clear();
    text_pins_.clear();
    if (descriptor_ == nullptr) {
        problem = "no instance";
        return false;
    }
    for (int b = 0;; ++b) {
        VlpPinRecord record{};
        if (dispatch(VLP_OP_GET_PIN, b, 0, &record) == 0)
            break;
        std::string name, default_text, choice_text;
        // The limit is tested only after the instance has described a pin: 256 pins pass if pin
        // 256 answers 0, and a library that never answers 0 is stopped there.
        if (b >= kMaxPins)
            problem = "it reports more than " + vl::format_int(kMaxPins) + " pins";
        else if (!read_library_text(record.name, name))
            problem = pin_problem(b, "has no name, or one without an end");
        else if (!read_library_text(record.default_text, default_text))
            problem = pin_problem(b, "has no default text, or one without an end");
        else if (!read_library_text(record.choice_text, choice_text))
            problem = pin_problem(b, "has no choice text, or one without an end");
        else if (record.direction < DR_IN || record.direction > DR_PARAMETER)
            problem =
                pin_problem(b, "has the unknown direction " + vl::format_int(record.direction));
        else if (record.data_type < DT_ENUM || record.data_type > DT_FLOAT)
            problem =
                pin_problem(b, "has the unknown data type " + vl::format_int(record.data_type));
        else if ((static_cast<uint32_t>(record.flags) & ~kKnownPinFlags) != 0)
            problem = pin_problem(b, "has unknown pin flags");
        else if ((static_cast<uint32_t>(record.flags) & kUnbindablePinFlags) != 0)
            problem =
                pin_problem(b, "asks for copied or many-wire plugs, which a library cannot hold");
        else if (record.variable == nullptr && record.data_type != DT_MIDI)
            problem = pin_problem(b, "has no variable");
        if (!problem.empty()) {
            pins_.clear();
            text_pins_.clear();
            return false;
        }
        // What the variable points to depends on the type: for audio it is the instance's buffer
        // pointer, for text its character pointer, and otherwise the value itself.
        void* value = record.variable;
        float** samples = nullptr;
        if (record.data_type == DT_AUDIO) {
            samples = static_cast<float**>(record.variable);
            value = nullptr;
        } else if (record.data_type == DT_MIDI) {
            value = nullptr;  // MIDI travels as events and requests, not through a variable
        } else if (record.data_type == DT_TEXT) {
            // Each entry is allocated separately because the plug keeps the address of its text,
            // which must not move when text_pins_ grows.
            auto entry = std::make_unique<TextPin>();
            entry->pin = b;
            // Reserving the full limit now lets Take assign texts later without allocating.
            entry->text.reserve(VLP_TEXT_COPY_LIMIT);
            entry->variable = static_cast<const char**>(record.variable);
            value = &entry->text;
            text_pins_.push_back(std::move(entry));
        }
        pins_.emplace_back(value, std::move(name), record.direction, record.data_type,
                           std::move(default_text), std::move(choice_text),
                           static_cast<uint32_t>(record.flags), "", samples);
    }
    return true;
}

void ug_plugin::setup_audio_plugs() {
    ug_base::setup_audio_plugs();
    // Clearing first keeps a repeated setup from listing readers twice or keeping stale ones.
    midi_inputs_.clear();
    for (int i = plug_count() - 1; i >= 0; --i) {
        UPlug* plug = get_plug(i);
        if (plug->data_type() != DT_MIDI)
            continue;
        // The buffer is created before the reader is asked for; plugs that give no reader, such as
        // those that only send, are not listed.
        plug->CreateBuffer();
        if (midi_input* reader = plug->midi_in())
            midi_inputs_.push_back(reader);
    }
}

void ug_plugin::open() {
    ug_base::open();
    // The text variables are pointed at their copies before any message goes out, so the instance
    // already finds its texts when it handles these calls.
    for (const std::unique_ptr<TextPin>& entry : text_pins_)
        entry->Take(entry->text);
    dispatch(VLP_OP_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(sample_rate()));
    dispatch(VLP_OP_BLOCK_SIZE, 0, block_size());
    dispatch(VLP_OP_OPEN, 0, 1);
}

// The text variables are withdrawn while the instance still exists. Clearing the descriptor
// afterwards also keeps the destructor from sending a second close.
void ug_plugin::close() {
    release_text_pins();
    if (descriptor_ != nullptr) {
        dispatch(VLP_OP_CLOSE);
        descriptor_ = nullptr;  // the instance is gone: nothing more is sent to it
    }
    ug_base::close();
}

bool ug_plugin::can_sleep() const {
    // Only an answer of exactly 1 allows sleep; a unit without an instance does not sleep.
    return descriptor_ != nullptr && dispatch(VLP_OP_MAY_SLEEP) == 1;
}

void ug_plugin::bind(VlpDescriptor* descriptor) {
    descriptor_ = descriptor;
    // This back pointer lets the host callback find the unit without searching the list.
    if (descriptor_ != nullptr)
        descriptor_->host = this;
}

int32_t ug_plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt) const {
    // Answering 0 without an instance lets callers such as wake and open send messages without
    // checking first.
    if (descriptor_ == nullptr)
        return 0;
    return descriptor_->dispatcher(descriptor_, opcode, index, value, ptr, opt);
}

ug_plugin::TextPin* ug_plugin::text_pin(int pin) {
    for (const std::unique_ptr<TextPin>& entry : text_pins_) {
        if (entry->pin == pin)
            return entry.get();
    }
    return nullptr;
}

// Must run while descriptor_ is still set, since the variables live in the instance. Nulling them
// keeps the instance from holding pointers into copies that die with this unit.
void ug_plugin::release_text_pins() {
    for (const std::unique_ptr<TextPin>& entry : text_pins_) {
        if (entry->variable != nullptr && descriptor_ != nullptr)
            *entry->variable = nullptr;
    }
}

UPlug* ug_plugin::plug_at(int32_t index) const {
    return index >= 0 && index < plug_count() ? get_plug(index) : nullptr;
}

intptr_t ug_plugin::descriptor_of(ug_base* unit, void* out) const {
    if (out == nullptr)
        return 0;
    // The cast gives null both for a missing unit and for one of another class, so the instance
    // reads a null descriptor in either case. The answer 1 means only that out was written.
    const auto* bound = dynamic_cast<const ug_plugin*>(unit);
    *static_cast<VlpDescriptor**>(out) = bound != nullptr ? bound->descriptor_ : nullptr;
    return 1;
}

intptr_t ug_plugin::on_host_request(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float) {
    // Null for an index out of range; requests that concern no plug ignore it, so their index may
    // be anything.
    UPlug* plug = plug_at(index);
    switch (opcode) {
        case VLP_HOST_SET_STATE: {
            if (plug == nullptr || value < ST_STOP || value > ST_RUN)
                return 0;
            // The pointer argument carries a sample time as a plain integer and is not an address.
            // Times before clock_ are dropped, but during process any sample of the current block
            // is still accepted because clock_ has not moved yet.
            const auto time = static_cast<sample_time>(reinterpret_cast<intptr_t>(ptr));
            if (time >= clock_)
                plug->TransmitState(time, static_cast<state_type>(value));
            return 0;
        }
        case VLP_HOST_HAS_SOURCE:
            return plug != nullptr && plug->HasRealSource() ? 1 : 0;
        case VLP_HOST_SET_TEXT: {
            TextPin* entry =
                plug != nullptr && plug->data_type() == DT_TEXT ? text_pin(index) : nullptr;
            if (entry == nullptr)
                return 0;
            const auto* text = reinterpret_cast<const char*>(value);
            // A null text clears the pin, and the length scan stops at the copy limit, so an
            // unterminated text is cut there.
            entry->Take(text != nullptr ? std::string_view(text, strnlen(text, VLP_TEXT_COPY_LIMIT))
                                        : std::string_view());
            return 0;
        }
        case VLP_HOST_CLOCK:
            return static_cast<intptr_t>(clock_);
        case VLP_HOST_MIDI_OUT: {
            midi_output* ring =
                plug != nullptr && plug->direction() == DR_OUT ? plug->midi_out() : nullptr;
            // Pushing needs an output plug with a writable ring; otherwise the message is dropped.
            // Readers are woken only after the push, so they find the message waiting.
            if (ring == nullptr || ring->is_read_only())
                return 0;
            const auto time = static_cast<sample_time>(reinterpret_cast<intptr_t>(ptr));
            ring->push(midi_msg{time, 0, static_cast<uint32_t>(value)});
            plug->WakeDownstream();
            return 0;
        }
        case VLP_HOST_AUDIO_INPUTS:
            return audio_input_count();
        case VLP_HOST_AUDIO_OUTPUTS:
            return audio_output_count();
        case VLP_HOST_SAMPLES:
            // The plug's sample pointer is given out for audio plugs only; others answer 0, which
            // the instance sees as null.
            if (plug == nullptr || plug->data_type() != DT_AUDIO)
                return 0;
            return reinterpret_cast<intptr_t>(plug->GetSamples());
        case VLP_HOST_BLOCK_START:
            return static_cast<intptr_t>(CurrentBlockStart());
        case VLP_HOST_TIME_INFO:
            if (audio_master_ == nullptr)
                return 0;
            return reinterpret_cast<intptr_t>(
                audio_master_->GetTimeInfo(static_cast<int32_t>(value)));
        case VLP_HOST_SLEEP:
            sleep();
            return 1;
        case VLP_HOST_PRIMARY:
            return descriptor_of(primary_unit(), ptr);
        case VLP_HOST_NEXT_CLONE:
            return descriptor_of(next_clone(), ptr);
        case VLP_HOST_PLUG_COUNT:
            return plug_count();
        default:
            return 0;
    }
}
