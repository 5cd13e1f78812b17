// "Sample Player obsolete": kept so that old projects load. It carries its old plugs, is a note
// source like the player that replaced it, and produces no sound: its outputs stay silent and
// the unit sleeps.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_notesource.h"

class ug_sample_player : public ug_notesource {
public:
    static constexpr int kFileNamePlug = 0;
    static constexpr int kLeftPlug = 1;
    static constexpr int kRightPlug = 2;

    ug_sample_player();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_sample_player"; }

    void sub_process_silence(int start_offset, int sample_count);

private:
    std::string file_name_;
    float* left_ = nullptr;
    float* right_ = nullptr;
};
