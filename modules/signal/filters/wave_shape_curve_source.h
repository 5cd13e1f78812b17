// What the wave shaper's unit needs of its document module: the module writes the transfer
// curve of a program into the table the unit reads. The document side of "WaveShaper" and
// "WaveShaper2" implements it beside ug_module_link; the unit finds it through its module link.
#pragma once

class ULookup;

class wave_shape_curve_source {
public:
    virtual ~wave_shape_curve_source() = default;
    // Audio thread, inside a program change or a recall: writes entries 0 to 512 of the
    // 514-entry table (entry i is the output for the input i / 512 - 0.5, in sample units) with
    // the curve of that program (-1: the current one). Must not allocate or block.
    virtual void fill_curve_table(ULookup& table, int program) = 0;
};
