// "Clipper": limits "Signal In" to the range between "Lo Limit" and "Hi Limit", all three at
// audio rate. The upper limit is tested first, so with the limits crossed (upper below lower)
// every input above the upper limit gives the upper limit and every other input the lower one;
// a NaN input passes through. Streams while any input streams; otherwise it holds one clipped
// value for one engine block and sleeps.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_clipper : public ug_base {
public:
    static constexpr int kSignalPlug = 0;
    static constexpr int kHiLimitPlug = 1;
    static constexpr int kLoLimitPlug = 2;
    static constexpr int kOutputPlug = 3;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Base open, then the streaming routine until the inputs say otherwise.
    void open() override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_clipper"; }

    static float clip(float x, float high, float low) {
        return x > high ? high : (x < low ? low : x);
    }

    void sub_process_streaming(int start_offset, int sample_count);
    // The clipped first sample of the call, held for the call; counts down to sleep.
    void sub_process_static(int start_offset, int sample_count);

private:
    float* in_ = nullptr;
    float* out_ = nullptr;
    float* hi_ = nullptr;
    float* lo_ = nullptr;
};
