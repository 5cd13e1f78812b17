/*
 * Keeps the chosen entry of a list as an integer and announces it on the "Choice" pin when it is
 * set. Program changes and normalised values both write current_ first and then call
 * announce_choice, so a receiver finds the new value.
 */
#include "modules/signal/math/ug_combobox.h"

#include <cmath>

#include "engine/uplug.h"
#include "modules/signal/math/list_entry_values.h"
#include "platform/text_number.h"

ug_combobox::ug_combobox() {
    set_flag(UGF_NEVER_SUSPEND, true);
}

std::unique_ptr<ug_base> ug_combobox::create_instance() const {
    return std::make_unique<ug_combobox>();
}

std::unique_ptr<ug_base> ug_combobox::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_control::clone(lookup);
    if (auto* list = dynamic_cast<ug_combobox*>(copy.get())) {
        list->lowest_ = lowest_;
        list->highest_ = highest_;
        list->current_ = current_;
        // Only the pointer is copied: the source must outlive this unit and its copies.
        list->values_ = values_;
    }
    return copy;
}

void ug_combobox::describe_plugs(std::vector<InterfaceObject>& pins) {
    // The base pins come first, since kChoicePlug starts at ug_control::kPlugCount.
    ug_control::describe_plugs(pins);
    pins.emplace_back(&current_, "Choice", DR_OUT, DT_ENUM, "", "", 0u,
                      "Connect this to any input needing a list of values");
    pins.emplace_back(&appearance_, "Appearance", DR_PARAMETER, DT_ENUM, "0", kAppearanceList, 0u,
                      "Sets the appearance of the control");
    pins.emplace_back(&show_title_, "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0u,
                      "Leaves control's title blank on Control Panel");
}

void ug_combobox::open() {
    ug_control::open();
    set_process_routine(&ug_base::process_idle);
}

void ug_combobox::set_choice_bounds(int16_t lowest, int16_t highest) {
    lowest_ = lowest;
    highest_ = highest;
}

void ug_combobox::announce_choice() {
    if (UPlug* choice = get_plug(kChoicePlug)) {
        choice->TransmitState(clock(), ST_ONE_OFF);
    }
}

void ug_combobox::on_patch_change(int program, bool) {
    // Without a source the value stays as it is but is still announced.
    if (values_) {
        current_ = static_cast<int16_t>(values_->program_int_value(program));
    }
    announce_choice();
}

bool ug_combobox::set_normalised(float value) {
    // A NaN would pass both range tests below and reach the integer conversion.
    if (std::isnan(value)) {
        return false;
    }
    const double x = value < 0.0f ? 0.0 : (value > 1.0f ? 1.0 : static_cast<double>(value));
    const double span = static_cast<double>(highest_) - static_cast<double>(lowest_);
    // Adding 0.5 and taking the floor rounds to the nearest entry, also below zero: for bounds -3
    // to 0 and x = 0.4, the floor of -1.3 is -2, where a plain cast would give -1.
    const auto v = static_cast<int16_t>(std::floor(span * x + lowest_ + 0.5));
    if (v == current_) {
        return false;
    }
    current_ = v;
    wake();
    announce_choice();
    request_gui_refresh();
    return true;
}

std::string ug_combobox::get_value_text() const {
    return vl::format_int(current_);
}

float ug_combobox::get_normalised() const {
    // Avoids dividing zero by zero.
    if (highest_ == lowest_) {
        return 0.0f;
    }
    return static_cast<float>(current_ - lowest_) / static_cast<float>(highest_ - lowest_);
}
