/*
 * Gives a typed value its storage, fills it from text and releases it, with the data type code
 * choosing the C++ type behind an untyped pointer. Allocate, Parse and Free switch on the same
 * codes, so a new type has to be added to all three. An owner calls Allocate, then Parse as often
 * as needed, then Free; a descriptor skips the first and last because its pointer belongs to a
 * unit. The range parser works on text alone.
 */
#include "engine/interface_object.h"

#include <vector>

#include "engine/usamp_block.h"
#include "platform/text_number.h"

namespace {

// A text of "5" therefore fills an audio block with 0.5.
constexpr float kVoltsToSamples = 0.1f;

// Wraps where a clamp might be expected: 70000 becomes 4464 and 40000 becomes -25536.
int16_t low_16_bits(long long value) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu));
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Overwrites the pointer without looking at it, so storage from an earlier call has to go through
// Free first.
void sVariable::Allocate(int data_type, int block_size) {
    data_type_ = data_type;
    switch (data_type) {
        case DT_ENUM:
            variable_ = new int16_t(0);
            break;
        case DT_TEXT:
            variable_ = new std::string();
            break;
        case DT_DOUBLE:
            variable_ = new double(0.0);
            break;
        case DT_BOOL:
            variable_ = new bool(false);
            break;
        case DT_FLOAT:
            variable_ = new float(0.0f);
            break;
        case DT_AUDIO:
            variable_ = new USampBlock(block_size);
            break;
        default:
            variable_ = nullptr;
            break;
    }
}

// The type code must still be the one Allocate stored, since it picks the type to delete. Copies
// share the pointer, so only one of them may call this; repeating it on the same object is
// harmless because the pointer is null by then.
void sVariable::Free() {
    switch (data_type_) {
        case DT_ENUM:
            delete static_cast<int16_t*>(variable_);
            break;
        case DT_TEXT:
            delete static_cast<std::string*>(variable_);
            break;
        case DT_DOUBLE:
            delete static_cast<double*>(variable_);
            break;
        case DT_BOOL:
            delete static_cast<bool*>(variable_);
            break;
        case DT_FLOAT:
            delete static_cast<float*>(variable_);
            break;
        case DT_AUDIO:
            delete static_cast<USampBlock*>(variable_);
            break;
        default:
            break;
    }
    variable_ = nullptr;
}

void sVariable::Parse(std::string_view text) {
    // Types without storage, and audio pins bound to no variable, end here.
    if (!variable_) {
        return;
    }
    switch (data_type_) {
        case DT_ENUM:
            *static_cast<int16_t*>(variable_) = low_16_bits(vl::parse_int(text));
            break;
        case DT_TEXT:
            static_cast<std::string*>(variable_)->assign(text);
            break;
        case DT_DOUBLE:
            *static_cast<double*>(variable_) = vl::parse_double(text);
            break;
        case DT_BOOL:
            *static_cast<bool*>(variable_) = vl::parse_int(text) != 0;
            break;
        case DT_FLOAT:
            *static_cast<float*>(variable_) = static_cast<float>(vl::parse_double(text));
            break;
        case DT_AUDIO:
            static_cast<USampBlock*>(variable_)->FillAll(
                static_cast<float>(vl::parse_double(text)) * kVoltsToSamples);
            break;
        default:
            break;
    }
}

PinRange parseFourNumbers(std::string_view text) {
    PinRange range;
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        // Only commas and blanks separate fields. A delimiter at the very start yields an empty
        // field, so " 1,2,3,4" counts as five and keeps the defaults.
        const size_t cut = text.find_first_of(", ");
        if (cut == std::string_view::npos) {
            fields.push_back(text);
            break;
        }
        fields.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
        while (!text.empty() && is_blank(text.front())) {
            text.remove_prefix(1);
        }
    }
    if (fields.size() == 4) {
        range.a = vl::parse_double(fields[0]);
        range.b = vl::parse_double(fields[1]);
        // The upper limit comes before the lower one in the text.
        range.high = vl::parse_double(fields[2]);
        range.low = vl::parse_double(fields[3]);
    }
    return range;
}

InterfaceObject::InterfaceObject(void* variable, std::string name, int direction, int data_type,
                                 std::string default_text, std::string choice_text, uint32_t flags,
                                 std::string description, float** sample_pointer)
    : sVariable(variable, data_type),
      sample_pointer_(sample_pointer),
      direction_(direction),
      description_(std::move(description)),
      name_(std::move(name)),
      default_text_(std::move(default_text)),
      choice_text_(std::move(choice_text)),
      flags_(flags) {
    // Set once here from the constructor's arguments; the caller's other flag bits are kept.
    if (direction == DR_IN && data_type == DT_AUDIO && (flags & IO_NOT_POLYPHONIC) == 0) {
        flags_ |= IO_AUDIO_INPUT_MARK;
    }
}
