#include "modules/signal/filters/ug_wave_shaper.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "modules/signal/filters/wave_shape_curve_source.h"
#include "platform/text_number.h"

namespace {

constexpr float kEntriesPerUnit = 512.0f;
// Entry 0 stands for -5 V (-0.5 in sample units).
constexpr float kInputOffset = 0.5f;

}  // namespace

ug_wave_shaper::ug_wave_shaper() {
    set_process_routine(&ug_wave_shaper::process_block);
}

std::unique_ptr<ug_base> ug_wave_shaper::create_instance() const {
    return std::make_unique<ug_wave_shaper>();
}

void ug_wave_shaper::describe_plugs(std::vector<InterfaceObject>& pins) {
    // "Ignore Program Change" binds the panel-control flag of that name, which ug_control keeps
    // to itself; its own description of the pin hands out the flag's address.
    std::vector<InterfaceObject> control_pins;
    ug_control::describe_plugs(control_pins);
    void* ignore_program_change =
        control_pins.size() > ug_control::kIgnoreProgramChangePlug
            ? control_pins[ug_control::kIgnoreProgramChangePlug].ValuePointer()
            : nullptr;

    pins.emplace_back(nullptr, "Signal In", DR_IN, DT_AUDIO, "0", "", IO_AUDIO_INPUT_MARK, "",
                      &input_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &output_);
    pins.emplace_back(
        ignore_program_change, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0u,
        "Prevents this control responding to patch changes from 'Patch Select' module");
}

std::string ug_wave_shaper::curve_table_name(uintptr_t module_identity) {
    std::string name(kCurveTablePrefix);
    name += vl::format_hex(module_identity);
    return name;
}

void ug_wave_shaper::attach_curve_table() {
    // Without a document module (a unit made on its own) the unit itself names the table.
    const auto identity =
        module() ? reinterpret_cast<uintptr_t>(module()) : reinterpret_cast<uintptr_t>(this);
    ULookup* table = nullptr;
    if (!get_lookup_table(curve_table_name(identity), table, kNoRateKey) || !table) {
        curve_table_ = nullptr;
        curve_data_ = nullptr;
        return;
    }
    if (!table->is_filled()) {
        // The document side writes the entries; the unit only makes room for them.
        table->SetSize(kCurveTableSize);
        table->set_filled(true);
    }
    curve_table_ = table;
    curve_data_ = table->size() == kCurveTableSize ? table->data() : nullptr;
}

void ug_wave_shaper::open() {
    ug_base* primary = primary_unit();
    if (primary != this) {
        set_sort_order(sort_order() - 1);
    }
    // Not the panel-control open: the shaper answers no MIDI controller.
    ug_base::open();
    auto* patch_level = dynamic_cast<ug_wave_shaper*>(primary);
    if (!patch_level) {
        patch_level = this;
    }
    // A document side that never attached a table leaves a silent (all-zero) curve rather
    // than none.
    if (!patch_level->curve_table_) {
        patch_level->attach_curve_table();
    }
    curve_table_ = patch_level->curve_table_;
    curve_data_ = patch_level->curve_data_;
}

void ug_wave_shaper::choose_routine(state_type input_state) {
    if (input_state == ST_RUN) {
        set_process_routine(&ug_wave_shaper::process_block);
    } else {
        reset_sleep_countdown();
        set_process_routine(&ug_wave_shaper::process_counting);
    }
}

void ug_wave_shaper::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    if (!wire || wire->to != get_plug(kSignalPlug)) {
        return;
    }
    choose_routine(state);
    if (UPlug* out = get_plug(kOutputPlug)) {
        out->TransmitState(time, state);
    }
}

void ug_wave_shaper::on_patch_change(int program, bool) {
    if (auto* source = dynamic_cast<wave_shape_curve_source*>(module()); source && curve_table_) {
        source->fill_curve_table(*curve_table_, program);
    }
    const UPlug* in = get_plug(kSignalPlug);
    const state_type input_state = in ? in->state() : ST_STOP;
    choose_routine(input_state);
    if (input_state != ST_RUN) {
        if (UPlug* out = get_plug(kOutputPlug)) {
            out->TransmitState(clock(), ST_ONE_OFF);
        }
    }
}

// p = (x + 0.5) x 512; below entry 0 (NaN included) entry 0, from entry 512 on entry 512,
// linear between neighbours elsewhere.
float ug_wave_shaper::shape(const float* curve, float input) {
    if (!curve) {
        return 0.0f;
    }
    const float p = (input + kInputOffset) * kEntriesPerUnit;
    if (!(p >= 0.0f)) {
        return curve[0];
    }
    if (!(p < static_cast<float>(kTopCurveEntry))) {
        return curve[kTopCurveEntry];
    }
    const int j = static_cast<int>(p);
    const float f = p - static_cast<float>(j);
    return curve[j] + f * (curve[j + 1] - curve[j]);
}

void ug_wave_shaper::process_block(int start_offset, int sample_count) {
    const float* in = input_ + start_offset;
    float* out = output_ + start_offset;
    const float* curve = curve_data_;
    for (int i = 0; i < sample_count; ++i) {
        out[i] = shape(curve, in[i]);
    }
}

void ug_wave_shaper::process_counting(int start_offset, int sample_count) {
    process_block(start_offset, sample_count);
    count_down_static(sample_count);
}
