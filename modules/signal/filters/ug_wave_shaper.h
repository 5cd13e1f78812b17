// "WaveShaper" and "WaveShaper2": every input sample is mapped through a transfer curve held in a
// 514-point table that the document module writes and shares by name with the unit and all its
// voice copies (one table per document module). A panel-control unit, so that a program change
// refills the table with that program's curve.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_control.h"

class ULookup;

class ug_wave_shaper : public ug_control {
public:
    static constexpr std::string_view kTypeName = "WaveShaper";
    static constexpr int kModuleId = 47;
    static constexpr std::string_view kFormulaTypeName = "WaveShaper2";
    static constexpr int kFormulaModuleId = 76;
    // Followed by the identity of the document module in lowercase hexadecimal.
    static constexpr std::string_view kCurveTablePrefix = "ug_wave_shaper Curve ";
    // Entries 0 to 512 cover -5 V to +5 V; entry 513 is a guard the document side leaves alone.
    static constexpr int kCurveTableSize = 514;
    static constexpr int kTopCurveEntry = 512;

    // Pins, in order (the automation plugs of ug_control are not among them).
    static constexpr int kSignalPlug = 0;
    static constexpr int kOutputPlug = 1;
    static constexpr int kIgnoreProgramChangePlug = 2;

    ug_wave_shaper();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // A voice copy first steps one lower in the processing order; then the plain unit open (the
    // shaper is filed in no controller list) and the curve of the patch-level unit is taken.
    void open() override;
    // Audio thread: a streaming input is shaped every block; a static one for one more engine
    // block, then the unit sleeps. "Signal Out" carries the input's state.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    // Audio thread: the document module refills the curve for the program; a static input is
    // shaped once more and announced as one change, so sleeping units downstream take it.
    void on_patch_change(int program, bool report) override;
    std::string_view unit_class_name() const override { return "ug_wave_shaper"; }

    // Called by the document side on the patch-level unit right after making it: binds the
    // shared table named after the document module (sized, not written, when new).
    void attach_curve_table();
    // The table name for a document module's identity.
    static std::string curve_table_name(uintptr_t module_identity);
    // Reads the curve at an input sample value (see the .cpp); 0 without a curve.
    static float shape(const float* curve, float input);

    ULookup* curve_table() const { return curve_table_; }
    const float* curve_data() const { return curve_data_; }

    // Process routines.
    void process_block(int start_offset, int sample_count);
    // process_block for the one more engine block of a static input, then idle.
    void process_counting(int start_offset, int sample_count);

private:
    void choose_routine(state_type input_state);

    ULookup* curve_table_ = nullptr;
    const float* curve_data_ = nullptr;
    float* input_ = nullptr;
    float* output_ = nullptr;
};
