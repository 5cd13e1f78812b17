/*
 * A streaming input rarely has to reach the conversion. open builds the entry values and the first
 * thresholds; on_plug_state_change then either converts once and idles or installs
 * sub_process_convert, and both routes end in convert. That method updates current_, which the
 * output pin is bound to, and moves the thresholds the streaming loop tests. open must come first,
 * since convert does nothing while values_ is empty.
 */
#include "modules/control/logic/ug_voltage_to_enum.h"

#include <cmath>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/value_list.h"

namespace {

constexpr float kOpenBound = 1e8f;
// Half-width of the band, in steps, inside which a streaming input needs no conversion.
constexpr float kBandWidening = 0.33333334f;

}  // namespace

std::unique_ptr<ug_base> ug_voltage_to_enum::create_instance() const {
    auto copy = std::make_unique<ug_voltage_to_enum>();
    // Without the list, the copy's open would fall back to the pin it feeds.
    copy->choice_list_ = choice_list_;
    return copy;
}

void ug_voltage_to_enum::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Input signal", &input_samples_);
    pins.emplace_back(&current_, "List Out", DR_OUT, DT_ENUM, "0", "", 0u, "");
}

std::string ug_voltage_to_enum::list_from_fed_input() const {
    const UPlug* out = get_plug(kListOutPlug);
    if (!out) {
        return {};
    }
    for (const connector* wire : out->connectors()) {
        if (wire->from != out) {
            continue;
        }
        ug_base* far = wire->to->owner();
        const int index = far->index_of_plug(wire->to);
        // A scratch description of the fed module's pins, made only to read the list text;
        // whatever it yields, later wires are not tried.
        std::vector<InterfaceObject> pins;
        far->describe_plugs(pins);
        // Only a fixed pin is known by its plug index.
        if (index >= 0 && index < static_cast<int>(pins.size()) &&
            pins[static_cast<size_t>(index)].Datatype() == DT_ENUM &&
            !pins[static_cast<size_t>(index)].HasFlag(IO_AUTODUPLICATE | IO_DYNAMIC)) {
            return pins[static_cast<size_t>(index)].ChoiceText();
        }
        return {};
    }
    return {};
}

void ug_voltage_to_enum::open() {
    ug_base::open();
    const std::string list = choice_list_.empty() ? list_from_fed_input() : choice_list_;
    values_.clear();
    for (const ValueListEntry& entry : value_list_entries(list)) {
        values_.push_back(static_cast<int16_t>(entry.value));
    }
    // Five entries give 4 steps of 0.25 each and a first upper bound of 0.0833. A single entry
    // gives 0 steps, which must not be divided by.
    steps_ = static_cast<float>(values_.size()) - 1.0f;
    low_threshold_ = -kOpenBound;
    high_threshold_ = steps_ > 0.0f ? (1.0f / steps_) * kBandWidening : kOpenBound;
}

void ug_voltage_to_enum::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    if (!wire || wire->to != get_plug(kInputPlug)) {
        return;
    }
    if (state == ST_RUN) {
        set_process_routine(&ug_voltage_to_enum::sub_process_convert);
    } else {
        convert(time, get_plug(kInputPlug)->CurrentValue());
        set_process_routine(&ug_base::process_idle);
    }
}

void ug_voltage_to_enum::sub_process_convert(int start_offset, int sample_count) {
    const float* in = input_samples_ + start_offset;
    const sample_time start = clock();
    for (int i = 0; i < sample_count; ++i) {
        // NaN compares false on both sides, so it converts nothing.
        if (in[i] < low_threshold_ || in[i] > high_threshold_) {
            convert(start + i, in[i]);
        }
    }
}

void ug_voltage_to_enum::convert(sample_time time, float x) {
    if (values_.empty()) {
        return;
    }
    // With 4 steps, 0.6 becomes 2.9 and so entry 2, while 0.625 becomes entry 3. The negated tests
    // below clamp the result and send NaN to entry 0, so the index stays in range.
    float d = std::floor(x * steps_ + 0.5f);
    if (!(d > 0.0f)) {
        d = 0.0f;
    }
    if (!(d < steps_)) {
        d = steps_;
    }
    const auto index = static_cast<size_t>(d);
    const int16_t value = values_[index];
    // Entry 2 of 4 steps has the band 0.4167 to 0.5833, so a streaming 0.6 gets here yet changes
    // nothing.
    if (value == current_) {
        return;
    }
    current_ = value;
    get_plug(kListOutPlug)->TransmitState(time, ST_ONE_OFF);
    // The band around the entry's own voltage lies inside the voltages that round to it, so a
    // streaming input changes entry where a static one of the same value would, either way.
    const float b = 1.0f / steps_;
    // With a single entry b is infinite, but both lines then take the open bound.
    low_threshold_ = d <= 0.0f ? -kOpenBound : b * d - b * kBandWidening;
    high_threshold_ = d >= steps_ ? kOpenBound : b * d + b * kBandWidening;
}
