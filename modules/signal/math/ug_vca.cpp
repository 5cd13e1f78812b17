/*
 * Multiplies a signal by a gain derived from a volume input through one of three response curves.
 * On a state change, on_plug_state_change refreshes the stored gain if needed, then picks the
 * cheapest routine that fits: one value for the whole span, a fixed gain, or a gain per sample.
 * Curved responses read a bound table up to 10 V and compute the law above it. The table routine
 * also has a form that processes several units together, chosen by a test on the span.
 */
#include "modules/signal/math/ug_vca.h"

#include <algorithm>
#include <cmath>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "modules/signal/lanes/lane_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::unique_ptr<ug_base> ug_vca::create_instance() const {
    return std::make_unique<ug_vca>();
}

void ug_vca::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V "
                      "multiplied by 2 V = 1V, (5 * 2 ) / 10 ",
                      &signal_);
    pins.emplace_back(nullptr, "Volume", DR_IN, DT_AUDIO, "8", "", IO_AUDIO_INPUT_MARK, "",
                      &volume_);
    pins.emplace_back(nullptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_);
    // The names in the list follow the values of ResponseCurve, and the default of 1 is
    // kExponential. The entries as a whole must stay in the order of the plug constants.
    pins.emplace_back(&response_curve_, "Response Curve", DR_PARAMETER, DT_ENUM, "1",
                      "Decibel,Exponential,Linear", 0u,
                      "In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db "
                      "(silence)");
}

void ug_vca::open() {
    trunc_exp_curve_.bind(*this, kTruncExpCurveName, fill_trunc_exp_curve);
    db_curve_.bind(*this, kDbCurveName, build_db_curve);
    select_table();
    ug_base::open();
}

void ug_vca::select_table() {
    // Linear and unlisted responses leave the pointer at the table it had, so it is never null;
    // their routines do not read it.
    if (response_curve_ == kDecibel) {
        current_table_ = &db_curve_;
    } else if (response_curve_ == kExponential) {
        current_table_ = &trunc_exp_curve_;
    }
}

bool ug_vca::streams(int plug) const {
    const UPlug* p = get_plug(plug);
    return p && p->state() == ST_RUN;
}

float ug_vca::current_value(int plug) const {
    const UPlug* p = get_plug(plug);
    return p ? p->CurrentValue() : 0.0f;
}

bool ug_vca::wants_polyphony() const {
    const UPlug* signal = get_plug(kSignalPlug);
    const UPlug* volume = get_plug(kVolumePlug);
    return signal && volume && signal->has_flag(UPF_REACHED) && volume->has_flag(UPF_REACHED);
}

float ug_vca::response_gain(float volume) const {
    const float r = volume > 0.0f ? volume : 0.0f;  // NaN counts as 0 V
    switch (response_curve_) {
        case kDecibel:
            return decibel_law_gain(r);
        case kExponential:
            return truncated_exp_gain(r);
        case kLinear:
            return r;
        default:
            return 0.0f;
    }
}

// Tells whether a static volume lets the output settle. Under kLinear a negative volume answers
// false although response_gain makes it 0, so the output state then still follows the inputs.
bool ug_vca::volume_silences(float volume) const {
    if (response_curve_ == kLinear) {
        return volume == 0.0f || std::isnan(volume);
    }
    return !(volume > 0.0f);
}

void ug_vca::on_plug_state_change(sample_time time, connector* wire, state_type) {
    const UPlug* plug = wire ? wire->to : nullptr;
    if (!plug) {
        return;
    }
    const bool curve_changed = plug == get_plug(kResponseCurvePlug);
    if (curve_changed) {
        select_table();
    }
    // A new response changes the gain of the same volume, so it is formed again too.
    if (curve_changed || plug == get_plug(kVolumePlug)) {
        // Formed even while the volume streams, when the per-sample routines do not use it. Once
        // the volume stops, its own state change brings the gain up to date.
        fixed_gain_ = response_gain(current_value(kVolumePlug));
    }

    state_type out_state = ST_STOP;
    for (int p : {kSignalPlug, kVolumePlug}) {
        if (const UPlug* input = get_plug(p)) {
            out_state = std::max(out_state, input->state());
        }
    }
    if (curve_changed) {
        out_state = std::max(out_state, ST_ONE_OFF);
    }
    // A constant 0 signal stays 0 under a moving volume, so ST_RUN from a streaming "Volume" is
    // lowered here and the static routine is chosen below.
    if (!streams(kSignalPlug) && current_value(kSignalPlug) == 0.0f) {
        out_state = ST_ONE_OFF;
    }
    const bool curved = response_curve_ == kDecibel || response_curve_ == kExponential;
    // This test comes first because a silent volume settles the output even while "Signal"
    // streams; the static routine then writes one value over the span instead of following the
    // signal.
    if (!streams(kVolumePlug) && volume_silences(current_value(kVolumePlug))) {
        out_state = ST_ONE_OFF;
        reset_sleep_countdown();
        set_process_routine(&ug_vca::sub_process_static);
    } else if (out_state < ST_RUN) {
        reset_sleep_countdown();
        set_process_routine(&ug_vca::sub_process_static);
    } else if (!streams(kVolumePlug)) {
        // Reached only with a streaming signal, since the volume is static here and out_state is
        // still ST_RUN.
        set_process_routine(&ug_vca::sub_process_fixed_gain);
    } else if (response_curve_ == kLinear) {
        set_process_routine(&ug_vca::sub_process_linear);
    } else if (curved) {
        // The second argument offers the side-by-side form; the other routines are set without
        // one.
        set_process_routine(&ug_vca::sub_process_table, kTableLanes);
    } else {
        // A response outside the list has no table; its gain is 0.
        set_process_routine(&ug_vca::sub_process_fixed_gain);
    }
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, out_state);
    }
}

void ug_vca::sub_process_linear(int start_offset, int sample_count) {
    const float* signal = signal_ + start_offset;
    const float* volume = volume_ + start_offset;
    float* out = output_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        // Negative and NaN volumes give 0, as in response_gain, but there is no upper limit: 12 V
        // multiplies by 1.2.
        out[i] = signal[i] * (volume[i] > 0.0f ? volume[i] : 0.0f);
    }
}

void ug_vca::sub_process_table(int start_offset, int sample_count) {
    const float* signal = signal_ + start_offset;
    const float* volume = volume_ + start_offset;
    float* out = output_ + start_offset;
    const SharedCurveTable& table = *current_table_;
    for (int i = 0; i < sample_count; ++i) {
        const float v = volume[i];
        // Only above 10 V is the law computed; a NaN volume reads the table at 0 V.
        out[i] = (v > 1.0f ? response_gain(v) : table.read(v)) * signal[i];
    }
}

void ug_vca::sub_process_fixed_gain(int start_offset, int sample_count) {
    const float* signal = signal_ + start_offset;
    float* out = output_ + start_offset;
    const float gain = fixed_gain_;
    int i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= sample_count; i += 4) {
        // Unaligned loads and stores, because start_offset can place the span at an address that
        // is not a multiple of 16 bytes.
        _mm_storeu_ps(out + i, _mm_mul_ps(gains, _mm_loadu_ps(signal + i)));
    }
#endif
    // Takes the samples left over from the groups of four, such as the last 2 of 10, or the entire
    // span where SSE2 is not available.
    for (; i < sample_count; ++i) {
        out[i] = gain * signal[i];
    }
}

void ug_vca::sub_process_static(int start_offset, int sample_count) {
    // Only the first signal sample of the span is read, so the block holds a single value when the
    // unit goes to sleep.
    std::fill_n(output_ + start_offset, sample_count, signal_[start_offset] * fixed_gain_);
    count_down_static(sample_count);
}

// --- side by side ---

const lane_routine ug_vca::kTableLanes{&ug_vca::can_read_table_side_by_side,
                                       &ug_vca::run_table_side_by_side};

bool ug_vca::can_read_table_side_by_side(const ug_base& unit, int start_offset, int sample_count) {
    const auto& vca = static_cast<const ug_vca&>(unit);
    // The lanes are given size - 2 as their last index, which would fall below 0 for a shorter
    // table.
    if (vca.current_table_->table().size() < 2) {
        return false;
    }
    // Above 10 V the law is computed, which the lanes do not.
    return !lane_kernels::any_above(vca.volume_ + start_offset, sample_count, 1.0f);
}

void ug_vca::run_table_side_by_side(ug_base* const* units, int lanes, int width, int start_offset,
                                    int sample_count) {
    lane_kernels::vca_lanes l;
    l.lanes = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        // The cast is unchecked: every unit passed in must be a ug_vca, and lanes must fit the
        // arrays of vca_lanes.
        const auto* vca = static_cast<const ug_vca*>(units[lane]);
        const ULookup& table = vca->current_table_->table();
        // These are the starts of the buffers, without start_offset, which goes to the kernel
        // separately; adding it here as well would apply it twice.
        l.signal[lane] = vca->signal_;
        l.volume[lane] = vca->volume_;
        l.output[lane] = vca->output_;
        // Each lane carries its own table, so units set to the decibel and the exponential
        // response can run together.
        l.table[lane] = table.data();
        // The highest index that still has an entry after it: 0 for a table of two entries.
        l.table_last[lane] = static_cast<float>(table.size() - 2);
    }
    lane_kernels::vca_table(l, width, start_offset, sample_count);
}
