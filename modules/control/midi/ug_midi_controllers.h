// "Controllers": turns up to four chosen MIDI controllers (7-bit, or 14-bit with their LSB
// partner 32 above), channel pressure and pitch bend into voltages that glide over 1/60 s to
// each new value. Sleeps once every output has settled. Audio thread while running.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/smart_output.h"
#include "modules/control/ug_midi_device.h"

class ug_midi_controllers : public ug_midi_device {
public:
    // Pin positions (this module lists "MIDI In" before "Channel").
    static constexpr int kMidiInPin = 0;
    static constexpr int kChannelPin = 1;
    static constexpr int kFirstTypePlug = 2;
    static constexpr int kAftertouchPlug = 6;
    static constexpr int kBenderPlug = 7;
    static constexpr int kFirstControllerPlug = 8;
    static constexpr int kControllerCount = 4;
    // Output slots: 0 "Aftertouch", 1 "Bender", 2-5 the "Controller" outputs.
    static constexpr int kOutputCount = 6;
    static constexpr int kAftertouchOutput = 0;
    static constexpr int kBenderOutput = 1;
    static constexpr int kFirstControllerOutput = 2;
    // A ramp lasts the sample rate / 60 samples.
    static constexpr int kRampsPerSecond = 60;

    ug_midi_controllers();
    ~ug_midi_controllers() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void resume() override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // The base open, then the six outputs are bound with their ramp length.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_midi_controllers"; }

    void on_midi_data(sample_time time, uint32_t message) override;

    // The 14-bit value (MSB x 128 + LSB) held for "Type" plug k.
    int fourteen_bit_value(int k) const { return holders_[static_cast<size_t>(k)]; }
    const smart_output& output(int slot) const { return outputs_[static_cast<size_t>(slot)]; }
    int ramp_samples() const { return ramp_samples_; }

private:
    void sub_process_ramps(int start_offset, int sample_count);
    void ramp(sample_time time, int slot, float value);

    std::array<int16_t, kControllerCount> types_{1, 2, 3, 4};
    std::array<int16_t, kControllerCount> holders_{};
    std::array<smart_output, kOutputCount> outputs_;
    int ramp_samples_ = 0;
};
