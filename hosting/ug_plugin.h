// The unit of modules whose type comes from a module library of our own format (vlp_format.h).
// A bound unit drives one instance of the library: it takes its pins from the instance, hands
// it every due engine event, calls its process entry once per engine block and answers its host
// requests. An unbound unit (the generic "Plugin" type, or a type whose library is missing) has
// 20 placeholder pins that pass anything, so that the module keeps its wires until its library
// is back; it is never run.
//
// The library is another program: what it answers is checked before it is used. Pins with
// nonsense (null or endless texts, unknown directions or data types, pin counts out of range,
// variables the host would write through that are null) refuse the binding; a host request for
// a plug that does not exist or is not of the request's kind answers 0 and changes nothing.
//
// Audio thread while the engine runs; binding, pin description and destruction on the thread
// that builds and tears the engine down.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "hosting/vlp_format.h"

class Module_Info_Plugin;
class midi_input;

class ug_plugin : public ug_base {
public:
    static constexpr int kModuleId = 113;
    static constexpr const char* kTypeName = "Plugin";
    static constexpr int kPlaceholderPins = 20;
    // More pins than any module face can show: a library that reports more answers nonsense.
    static constexpr int kMaxPins = 256;
    // Texts a library hands over are read up to this many characters.
    static constexpr size_t kMaxPinText = 1000;

    ug_plugin() = default;
    ~ug_plugin() override;

    // ---- virtual operations -----------------------------------------------------------------
    std::unique_ptr<ug_base> create_instance() const override;
    // A copy bound to a new instance of the same library; none when that binding fails.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // Tells the instance when the unit runs again.
    void wake() override;
    void resume() override;
    // The due events go to the instance (every type), then its process entry runs once.
    void run_block(int sample_count) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The base open, then sample rate, block size and open to the instance.
    void open() override;
    void close() override;
    // Audio buffers as every unit, then the MIDI rings and readers; text plugs keep the unit's
    // own text as their holder.
    void setup_audio_plugs() override;
    // Only when the instance says so.
    bool can_sleep() const override;
    std::string_view unit_class_name() const override { return "ug_plugin"; }

    // ---- binding, by the type ----------------------------------------------------------------
    void set_type(Module_Info_Plugin* type) { type_ = type; }
    Module_Info_Plugin* type() const { return type_; }
    // The instance, with its host field pointing at this unit.
    void bind(VlpDescriptor* descriptor);
    VlpDescriptor* descriptor() const { return descriptor_; }
    // Asks the instance for its pins (opcode 6 from pin 0 until it answers 0). False, with the
    // reason, when an answer is nonsense; the unit then keeps no pins.
    bool read_pins(std::string& problem);
    const std::vector<InterfaceObject>& pins() const { return pins_; }

    // A text the library hands over, read up to kMaxPinText characters: false when it is null
    // or has no end within them.
    static bool read_library_text(const char* text, std::string& out);

    // ---- what the instance asks of the host (vlp_format.h, VLP_HOST_*) -------------------------
    intptr_t on_host_request(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

private:
    // A text pin: the unit holds the text (the plug's holder) and a zero-terminated copy whose
    // address it writes into the instance's variable. Both are sized once, so that a new text
    // on the audio thread allocates nothing.
    struct TextPin {
        int pin = 0;
        std::string text;
        std::array<char, VLP_TEXT_COPY_LIMIT + 1> copy{};
        const char** variable = nullptr;

        void Take(std::string_view value);
    };

    int32_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f) const;
    void send_event(const ug_event& event);
    // The value the event carries, put into the receiving plug's variable as the base unit
    // would; the answer is the record's extra field.
    intptr_t take_state_change(const ug_event& event, UPlug& input);
    TextPin* text_pin(int pin);
    void release_text_pins();
    UPlug* plug_at(int32_t index) const;
    intptr_t descriptor_of(ug_base* unit, void* out) const;

    VlpDescriptor* descriptor_ = nullptr;
    Module_Info_Plugin* type_ = nullptr;
    std::vector<std::unique_ptr<TextPin>> text_pins_;
    std::vector<midi_input*> midi_inputs_;
    std::vector<InterfaceObject> pins_;
    bool instance_closed_ = false;
    // The bound copy clone() made, handed to the base's cloning through create_instance.
    mutable std::unique_ptr<ug_plugin> bound_copy_;
};
