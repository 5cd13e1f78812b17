// "Multistage Env": an envelope whose segments the user draws in the panel's envelope editor
// instead of setting them by voltages. It runs the shared segment engine (gate handling, hard
// stop, runners, ramps) and takes each segment's target and rate from a table the editor hands
// over. After an edit the editor makes a new table current and sends notification code 7; the
// unit moves to it at once, even in the middle of a note (a held sustain ramps to its new level).
// Audio thread, except construction and open.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "modules/signal/generators/env_segment_table.h"
#include "modules/signal/generators/ug_envelope_base.h"

class ug_envelope_ms : public ug_envelope_base {
public:
    static constexpr int kGatePlug = 0;
    static constexpr int kOverallLevelPlug = 1;
    static constexpr int kSignalOutPlug = 2;
    static constexpr int kIgnoreProgramChangePlug = 3;
    // Notification from the editor: the segment table was replaced.
    static constexpr int kNotifyTableEdited = 7;

    ug_envelope_ms();
    // Lets go of the table it holds.
    ~ug_envelope_ms() override;

    // Code 7 moves to the editor's new table; other codes go to ug_control.
    void on_ui_notify(int code, int value) override;
    // "Gate" switches between finding edges sample by sample and taking its value; any state
    // change of either input re-plans the current segment from the current level.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: attaches the current table and rests before its first segment until
    // the first gate rise.
    void open() override;
    std::unique_ptr<ug_base> create_instance() const override;
    // Building thread: a voice copy plays the same editor's tables.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    // Unless "Ignore Program Change" is set, as every panel control does.
    void on_program_change(int channel, int program) override;
    void setup_segment() override;
    std::string_view unit_class_name() const override { return "ug_envelope_ms"; }

    // Where the tables come from when the document module is not a source itself (building
    // thread, before open).
    void set_segment_table_source(env_segment_table_source* source) { source_ = source; }
    // Holds the source's current table (or a table of only the closing record when there is
    // none) and finds the sustain and end segments in it.
    void attach_segment_table();
    // After an edit: the new table, and a re-plan of the segment being played.
    void reattach_segment_table();

    const ug_env_seg_pointer* attached_table() const { return table_; }
    bool ignores_program_changes() const { return ignore_program_change_; }

private:
    env_segment_table_source* table_source() const;
    const env_segment_record& record(int segment) const;
    // Length of a ramp: distance / step at full precision, truncated, at least 1.
    static int ramp_samples(double distance, float step);

    ug_env_seg_pointer* table_ = nullptr;
    const env_segment_record* records_ = nullptr;
    env_segment_table_source* source_ = nullptr;
    bool ignore_program_change_ = false;
};
