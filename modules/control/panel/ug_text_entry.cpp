/*
 * Copies the module's text for a program into the output string and signals the change downstream;
 * a recall before open only stores the text.
 */
#include "modules/control/panel/ug_text_entry.h"

#include "engine/uplug.h"
#include "modules/control/panel/panel_program_source.h"

std::unique_ptr<ug_base> ug_text_entry::create_instance() const {
    return std::make_unique<ug_text_entry>();
}

void ug_text_entry::describe_plugs(std::vector<InterfaceObject>& pins) {
    ug_control::describe_plugs(pins);
    pins.emplace_back(&text_, "Text Out", DR_OUT, DT_TEXT, "0", "", 0u, "");
    pins.emplace_back(&show_title_, "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0u,
                      "Leaves control's title blank on Control Panel");
}

void ug_text_entry::open() {
    text_.reserve(kReservedTextBytes);
    ug_control::open();
}

void ug_text_entry::on_patch_change(int program, bool) {
    // If the module is no program source, the previous text stays and is still announced below.
    if (const auto* source = dynamic_cast<const panel_program_source*>(module())) {
        source->program_text(program, text_);
    }
    // ST_ONE_OFF marks a single change rather than a running signal.
    if (is_open()) {
        get_plug(kTextOutPlug)->TransmitState(clock(), ST_ONE_OFF);
    }
}
