// "Slider": a number chosen on the panel between "Lo Value" and "Hi Value", sent as a voltage on
// "Signal Out" that glides to each new value. Panel edits and program changes recall the value
// the control keeps per program; a mapped MIDI controller sets it directly. Once the output has
// settled and stayed static for one engine block the unit sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/smart_output.h"
#include "engine/ug_control.h"

class ug_slider : public ug_control {
public:
    static constexpr int kSignalOutPlug = 6;
    static constexpr int kLoValuePlug = 7;
    static constexpr int kHiValuePlug = 8;
    static constexpr int kAppearancePlug = 9;
    // Buttons move at once (almost); everything else glides over 1/32 s.
    static constexpr int kButtonGlideSamples = 4;
    static constexpr int kGlideDivisor = 32;

    enum Appearance : int16_t {
        kNone = -1,
        kPlainSlider = 0,
        kVertSlider = 1,
        kHorizSlider = 2,
        kKnob = 3,
        kButton = 4,
        kButtonToggle = 5,
        kPlainButton = 6,
        kSmallKnob = 7,
        kSmallButton = 8,
        kSmallButtonToggle = 9,
    };

    // Never suspended with a voice.
    ug_slider();

    std::unique_ptr<ug_base> create_instance() const override;
    void resume() override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // ug_control's open, then the output jumps to the value.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_slider"; }

    // The control's value for the program (volts); `glide` chooses a glide over a jump. Before
    // open only the value is kept.
    void on_patch_change(int program, bool glide) override;
    // From a MIDI controller: lo + (hi - lo) x value volts, glided; false when unchanged.
    bool set_normalised(float value) override;
    // GUI thread: the value in volts, "%.3f".
    std::string get_value_text() const override;
    // Where the value stands between lo and hi (0 when they are equal).
    float get_normalised() const override;

    // Samples of a glide for the appearance at the engine's sample rate.
    int glide_samples() const;
    // Signal units (volts x 0.1); read by the GUI side as well.
    float value() const { return value_.load(std::memory_order_relaxed); }

    void sub_process_ramp(int start_offset, int sample_count);

private:
    void move_output(int samples);

    std::atomic<float> value_{0.0f};
    float hi_value_ = 10.0f;
    float lo_value_ = 0.0f;
    int16_t appearance_ = kVertSlider;
    // Matter to the panel only.
    bool show_readout_ = true;
    bool show_title_ = true;
    smart_output output_{smart_output::kLinearRamp, kButtonGlideSamples};
};
