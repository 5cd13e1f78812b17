/*
 * Keeps a control's value at a tenth of the number the user sees and glides the audio output to
 * it. Panel moves enter through set_normalised and program changes through on_patch_change; both
 * store value_ first, because move_output reads it as the target. sub_process_ramp then drives
 * output_ until it has settled and hands over to idling, so each new move has to install the ramp
 * again.
 */
#include "modules/control/panel/ug_slider.h"

#include "engine/uplug.h"
#include "modules/control/panel/panel_program_source.h"
#include "platform/text_number.h"

ug_slider::ug_slider() {
    set_flag(UGF_NEVER_SUSPEND, true);
}

std::unique_ptr<ug_base> ug_slider::create_instance() const {
    return std::make_unique<ug_slider>();
}

void ug_slider::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The base pins come first, so kSignalOutPlug has to count them.
    ug_control::describe_plugs(pins);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "");
    pins.emplace_back(&lo_value_, "Lo Value", DR_PARAMETER, DT_FLOAT, "0", "", 0u,
                      "Minimum output value");
    pins.emplace_back(&hi_value_, "Hi Value", DR_PARAMETER, DT_FLOAT, "10", "", 0u,
                      "Maximum output value");
    pins.emplace_back(&appearance_, "Appearance", DR_PARAMETER, DT_ENUM, "1",
                      "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button "
                      "(toggle),Plain Button, Small Knob, Small Button, Small Button (Toggle)",
                      0u, "Sets the appearance of the control");
    pins.emplace_back(&show_readout_, "Show Readout", DR_PARAMETER, DT_BOOL, "1", "", 0u,
                      "Adds text readout of value");
    pins.emplace_back(&show_title_, "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0u,
                      "Leaves control's title blank on Control Panel");
}

void ug_slider::open() {
    ug_control::open();
    // The output is bound before its first value is set; the glide of 0 samples starts it at the
    // stored value.
    output_.bind(get_plug(kSignalOutPlug));
    output_.set_value(clock(), value(), 0);
    set_process_routine(&ug_slider::sub_process_ramp);
}

void ug_slider::resume() {
    ug_control::resume();
    output_.reload_countdown();
}

// Buttons named here use a fixed number of samples; any other appearance glides for a time that
// scales with the sample rate.
int ug_slider::glide_samples() const {
    switch (appearance_) {
        case kButton:
        case kButtonToggle:
        case kPlainButton:
            return kButtonGlideSamples;
        default:
            return static_cast<int>(sample_rate()) / kGlideDivisor;
    }
}

void ug_slider::move_output(int samples) {
    output_.set_value(clock(), value(), samples);
    set_process_routine(&ug_slider::sub_process_ramp);
}

void ug_slider::on_patch_change(int program, bool glide) {
    // A module that is no program source leaves the value as it was. Before open only the value is
    // stored, and open later puts it on the output.
    if (const auto* source = dynamic_cast<const panel_program_source*>(module())) {
        value_.store(0.1f * source->program_float(program), std::memory_order_relaxed);
    }
    if (is_open()) {
        move_output(glide ? glide_samples() : 0);
    }
}

bool ug_slider::set_normalised(float normalised) {
    // With Lo -5 and Hi 5, 0.75 becomes 2.5 and is stored as 0.25. The input is not clamped, and
    // an unchanged result starts no glide or refresh.
    const float next = 0.1f * (lo_value_ + (hi_value_ - lo_value_) * normalised);
    if (next == value()) {
        return false;
    }
    value_.store(next, std::memory_order_relaxed);
    wake();
    move_output(glide_samples());
    request_gui_refresh();
    return true;
}

std::string ug_slider::get_value_text() const {
    return vl::format_fixed(10.0 * static_cast<double>(value()), 3);
}

float ug_slider::get_normalised() const {
    const float range = hi_value_ - lo_value_;
    // Equal limits would divide by zero. Otherwise this inverts set_normalised: a stored 0.25
    // between -5 and 5 gives 0.75 again, and Lo may exceed Hi.
    if (range == 0.0f) {
        return 0.0f;
    }
    return (10.0f * value() - lo_value_) / range;
}

void ug_slider::sub_process_ramp(int start_offset, int sample_count) {
    // Starts as true for each span; the ramp stays installed if process clears it.
    bool settled = true;
    output_.process(start_offset, sample_count, settled);
    if (settled) {
        set_process_routine(&ug_base::process_idle);
    }
}
