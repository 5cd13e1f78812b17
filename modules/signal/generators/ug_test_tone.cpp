/*
 * Writes half the sine of a running angle, adding a fixed step before each sample and carrying the
 * angle from block to block so that block boundaries leave no jump; open must run first, because
 * it derives the step from the sample rate.
 */
#include "modules/signal/generators/ug_test_tone.h"

#include <cmath>

#include "engine/uplug.h"

namespace {

constexpr long double kHalfScale = 0.5L;  // 5 V
// The angle is wrapped once it passes 2 pi (in double precision, unlike the amount taken off).
constexpr double kWrapAbove = 6.283185307179586;

}  // namespace

ug_test_tone::ug_test_tone() {
    set_process_routine(&ug_test_tone::sub_process);
}

std::unique_ptr<ug_base> ug_test_tone::create_instance() const {
    return std::make_unique<ug_test_tone>();
}

void ug_test_tone::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "0", "", 0u, "Output Signal", &out_);
}

void ug_test_tone::open() {
    ug_base::open();
    if (UPlug* out = get_plug(kSignalOutPlug)) {
        out->TransmitState(clock(), ST_RUN);
    }
    angle_ = 0.0f;
    const double rate = sample_rate();
    // At 48000 Hz this gives about 0.1309 radians, or 48 samples a cycle; a rate of 0 gives
    // silence.
    angle_step_ = rate > 0.0 ? static_cast<float>(kStepTimesRate / rate) : 0.0f;
    set_process_routine(&ug_test_tone::sub_process);
}

void ug_test_tone::sub_process(int start_offset, int sample_count) {
    float* out = out_ + start_offset;
    float angle = angle_;
    const float step = angle_step_;
    for (int i = 0; i < sample_count; ++i) {
        angle += step;
        out[i] = static_cast<float>(kHalfScale * std::sin(static_cast<long double>(angle)));
        if (static_cast<double>(angle) > kWrapAbove) {
            // Subtracting a turn, rather than setting 0, keeps the overshoot and so the pitch.
            angle -= kTwoPi;
        }
    }
    angle_ = angle;
}
