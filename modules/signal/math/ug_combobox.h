// Engine side of "List Entry", a panel list control: "Choice" outputs the integer of the entry
// chosen, set by a program change, a MIDI controller or the host (normalised 0..1 over the
// list's lowest to highest value). It processes no samples and is never suspended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_control.h"

class list_entry_values;

class ug_combobox : public ug_control {
public:
    static constexpr int kChoicePlug = ug_control::kPlugCount;
    static constexpr int kAppearancePlug = kChoicePlug + 1;
    static constexpr int kShowTitlePlug = kChoicePlug + 2;
    static constexpr const char* kAppearanceList =
        "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, "
        "Rotary (No Text), Up/Down Select";

    ug_combobox();

    std::unique_ptr<ug_base> create_instance() const override;
    // A voice copy keeps the list bounds, the value and the document's values.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_combobox"; }

    // Takes the document control's value for the program and announces it.
    void on_patch_change(int program, bool report) override;
    // The list value nearest to lowest + x (highest - lowest); true when it changed (then it is
    // announced and the document module asked for a refresh). x outside 0..1 is taken as the
    // nearer end; a NaN changes nothing.
    bool set_normalised(float value) override;
    std::string get_value_text() const override;
    // (current - lowest) / (highest - lowest); 0 for a list of one value.
    float get_normalised() const override;

    // Document side, when it creates the unit: the lowest and highest value of its choice list,
    // and where the per-program values are read.
    void set_choice_bounds(int16_t lowest, int16_t highest);
    void set_value_source(const list_entry_values* source) { values_ = source; }

    int16_t lowest() const { return lowest_; }
    int16_t highest() const { return highest_; }
    int16_t current() const { return current_; }

private:
    void announce_choice();

    int16_t lowest_ = 0;
    int16_t highest_ = 0;
    int16_t current_ = 0;
    const list_entry_values* values_ = nullptr;
    // Settings of the panel side only; the unit never reads them.
    int16_t appearance_ = 0;
    bool show_title_ = true;
};
