// "Text Entry": a text typed on the panel, handed to the units that "Text Out" feeds. Panel
// edits and program changes recall the text the control keeps per program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_control.h"

class ug_text_entry : public ug_control {
public:
    static constexpr int kTextOutPlug = 6;
    // Texts up to this long are recalled without allocating.
    static constexpr size_t kReservedTextBytes = 1024;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Reserves the text's room, then ug_control's open.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_text_entry"; }

    // Takes the control's text for the program and, once open, announces it on "Text Out".
    void on_patch_change(int program, bool report) override;

    const std::string& text() const { return text_; }

private:
    std::string text_;
    bool show_title_ = true;
};
