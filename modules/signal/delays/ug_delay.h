// "Delay": a modulated delay line with feedback. A circular buffer as long as the maximum delay
// time; the "Modulation" voltage picks the actual delay between one sample (one full 10 V below
// the modulation top) and the whole line (at the top, +5 V here); optional linear interpolation
// between buffer samples; "Feedback" writes the delayed signal back into the line. The output
// streams from open on and the unit never sleeps: the line keeps sounding after its input stops.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_delay : public ug_base {
public:
    // Plug indexes, in pin order.
    static constexpr int kSignalInPlug = 0;
    static constexpr int kModulationPlug = 1;
    static constexpr int kSignalOutPlug = 2;
    static constexpr int kDelayTimePlug = 3;
    static constexpr int kInterpolatePlug = 4;
    static constexpr int kFeedbackPlug = 5;
    static constexpr int kPinCount = 6;

    // The longest line, whatever the setting asks for.
    static constexpr int kMaxDelaySeconds = 10;

    ug_delay();
    ~ug_delay() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: opens, announces a streaming output and allocates the line (unless a
    // delay-time change already did).
    void open() override;
    // Audio thread. A new delay time reallocates (and so clears) the line.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_delay"; }

    // Sizes the line for the current delay time at the engine's sample rate and clears it.
    void allocate_buffer();
    // Read offset and interpolation fraction for a modulation value (1.0 = 10 V).
    void set_read_position(float modulation);

    // Inspection (tests).
    int32_t length() const { return length_; }
    int32_t read_offset() const { return read_offset_; }
    float fraction() const { return fraction_; }
    float modulation_top() const { return modulation_top_; }
    // The delay in samples the read position gives without interpolation.
    int32_t delay_samples() const { return length_ - read_offset_; }

    template <bool Interpolate, bool ModulationStreams, bool FeedbackStreams>
    void sub_process(int start_offset, int sample_count);

protected:
    // The modulation value at which the delay is longest: 0.5 (5 V) here, 1.0 (10 V) for
    // "Delay2".
    float modulation_top_ = 0.5f;
    // The value of "Delay Time (secs)".
    float max_delay_seconds_ = 0.25f;

private:
    struct read_position {
        int32_t offset;
        float fraction;
    };
    read_position read_position_for(float modulation) const;
    void choose_routine();
    bool streams(int plug) const;
    float current_value(int plug) const;

    bool interpolate_ = false;
    float fraction_ = 0.0f;
    int32_t write_index_ = 0;
    int32_t length_ = 1;
    std::unique_ptr<float[]> buffer_;
    // Stands in for the line when a long line cannot be allocated.
    float one_sample_line_ = 0.0f;
    float* line_ = &one_sample_line_;
    int32_t capacity_ = 1;

    float* signal_in_ = nullptr;
    float* signal_out_ = nullptr;
    float* modulation_ = nullptr;
    float* feedback_in_ = nullptr;
    int32_t read_offset_ = 0;
    float feedback_ = 0.0f;
};
