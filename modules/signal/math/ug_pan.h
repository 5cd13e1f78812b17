// "Pan": places a mono signal between "Left Out" and "Right Out" under a pan voltage (-5 V left,
// +5 V right) with a volume voltage on the "db Curve" and one of three fade laws. Static
// controls cost one multiplication per output sample; a static 0 V on the input or the volume
// is silence, and the unit sleeps one engine block after nothing streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "modules/signal/math/level_curve_tables.h"

class ug_pan : public ug_base {
public:
    static constexpr int kInputPlug = 0;
    static constexpr int kPanPlug = 1;
    static constexpr int kLeftOutPlug = 2;
    static constexpr int kRightOutPlug = 3;
    static constexpr int kVolumePlug = 4;
    static constexpr int kFadeLawPlug = 5;

    enum FadeLaw : int16_t { kEqualIntensity = 0, kEqualPower = 1, kSquareRoot = 2 };
    static constexpr const char* kFadeLawList =
        "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: binds (and fills when unfilled) the fade curves and the "db Curve",
    // picks the curve of the fade law, then opens.
    void open() override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // Per voice when the input comes from a note source and so does the pan or the volume.
    bool wants_polyphony() const override;
    std::string_view unit_class_name() const override { return "ug_pan"; }

    // The two gains of a pan (or mix) value: the left (cross-fade: B) and the right (A) one.
    void set_pan_gains(float pan);
    // Volume to gain on the "db Curve" (10 V = 1); above 10 V by the same law computed.
    float volume_to_gain(float volume) const;

    float left_gain() const { return left_gain_; }
    float right_gain() const { return right_gain_; }

    void sub_process_curved(int start_offset, int sample_count);
    void sub_process_equal_intensity(int start_offset, int sample_count);
    void sub_process_fixed_gain(int start_offset, int sample_count);
    void sub_process_fixed_gain_counting(int start_offset, int sample_count);

protected:
    void select_fade_curve();
    bool streams(int plug) const;
    float current_value(int plug) const;
    bool plug_reached(int plug) const;
    // a = 0.5 - pan, limited to 0 .. 1 (NaN gives 0): the share of the left side.
    static float left_share(float pan);

    int16_t fade_law_ = kEqualPower;
    const SharedCurveTable* fade_curve_ = &equal_power_curve_;
    SharedCurveTable sin_equal_power_curve_;
    SharedCurveTable equal_power_curve_;
    SharedCurveTable db_curve_;
    float left_gain_ = 0.0f;   // cross-fade: the gain of B
    float right_gain_ = 0.0f;  // cross-fade: the gain of A
    // Cross-fade: input A, mix, output.
    float* input_ = nullptr;
    float* pan_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;
    float* volume_ = nullptr;
};
