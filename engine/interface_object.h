// Pin descriptors and typed value holders. A unit's describe_plugs builds one InterfaceObject
// per pin, in pin order; document plugs, engine plugs, host parameters and tests all read that
// one description. sVariable is also the value holder a UParameter owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/plug_types.h"

// A pointer to a value and the value's data type. A descriptor only points at a variable of
// its unit; an owner that allocated the storage calls Free before it goes.
class sVariable {
public:
    sVariable() = default;
    sVariable(void* variable, int data_type) : variable_(variable), data_type_(data_type) {}
    virtual ~sVariable() = default;
    sVariable(const sVariable&) = default;
    sVariable& operator=(const sVariable&) = default;

    // Sets the data type and allocates storage for it: DT_ENUM int16_t, DT_TEXT an empty
    // std::string, DT_DOUBLE double, DT_BOOL bool, DT_FLOAT float, DT_AUDIO a USampBlock of
    // block_size samples; nothing for DT_MIDI and unknown codes.
    void Allocate(int data_type, int block_size);
    // Sets the stored value from text: integers cut to 16 bits for DT_ENUM, non-zero for
    // DT_BOOL, a number for DT_DOUBLE/DT_FLOAT, volts x 0.1 into every sample for DT_AUDIO.
    // Text that is not a number, and non-finite numbers, read as 0.
    void Parse(std::string_view text);
    // Frees what Allocate made.
    void Free();

    void* Variable() const { return variable_; }
    int Datatype() const { return data_type_; }

protected:
    void* variable_ = nullptr;
    int data_type_ = DT_ENUM;
};

// The four numbers of a range text "a, b, high, low"; a panel control wired to the pin takes
// high and low. Defaults 100, 0, 10, 0.
struct PinRange {
    double a = 100.0;
    double b = 0.0;
    double high = 10.0;
    double low = 0.0;
};

// Splits at the first comma or blank, trimming leading white space after each delimiter;
// exactly four fields are read as numbers, anything else keeps the defaults.
PinRange parseFourNumbers(std::string_view text);

class InterfaceObject : public sVariable {
public:
    InterfaceObject() = default;
    // variable: the unit member the pin binds (int16_t, std::string, midi_input/midi_output,
    // double, bool, float by data type; none for DT_AUDIO). sample_pointer: a float* member
    // of the unit that receives the plug's sample address when the unit opens.
    // An audio input gets flag 0x001 unless it is IO_NOT_POLYPHONIC.
    InterfaceObject(void* variable, std::string name, int direction, int data_type,
                    std::string default_text, std::string choice_text, uint32_t flags,
                    std::string description, float** sample_pointer = nullptr);

    int Direction() const { return direction_; }
    const std::string& Name() const { return name_; }
    const std::string& DefaultText() const { return default_text_; }
    const std::string& ChoiceText() const { return choice_text_; }
    std::string Description() const { return description_; }
    void* ValuePointer() const { return variable_; }
    float** SamplePointer() const { return sample_pointer_; }
    uint32_t Flags() const { return flags_; }
    bool HasFlag(uint32_t mask) const { return (flags_ & mask) != 0; }
    bool IsFlag200Clear() const { return (flags_ & IO_NOT_POLYPHONIC) == 0; }
    PinRange ValueRange() const { return parseFourNumbers(choice_text_); }

private:
    float** sample_pointer_ = nullptr;
    int direction_ = DR_IN;
    std::string description_;
    std::string name_;
    std::string default_text_;
    std::string choice_text_;
    uint32_t flags_ = 0;
};
