// Ctl_Env_Edit: the document side of "Multistage Env", an envelope whose shape is a chain of
// segments drawn on the panel, each ending at a point (time in seconds from the start, level
// -1..1 with 1 = 10 V), one of which may hold while the gate is high (the sustain segment).
//
// The shape lives as the control's per-program text, "(time,level)" per segment with "S" before
// the sustain one, and is parsed into a working segment list whenever the value changes, after
// loading and on a program change. The list is what the editing operations change; each edit
// ends by storing the list back as the current program's text, which re-parses it and hands a
// new segment table to the engine units (notification code 7). The units find the tables
// through this object (env_segment_table_source); replaced tables stay alive while a unit still
// holds them, and the two newest always stay.
//
// Three extra parameters show and edit the current segment: "Cur Segment" (its position),
// "Segment Rate" (seconds since the point before it) and "Segment Level" (volts).
//
// Archive record ("Ctl_Env_Edit", schema 1, base "Ctl_SelfDrawing"): no fields of its own.
//
// The display, its zoom and scroll, mouse dragging, keys and the context menu are the panel
// GUI's (gui/displays); they edit through the operations below and the menu's commands
// (OnCommand).
//
// GUI thread, except current_segment_table (audio or building thread, lock-free).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/signal/generators/env_segment_table.h"

class Ctl_Env_Edit : public Ctl_SelfDrawing, public env_segment_table_source {
public:
    // One point of the shape. The level comes first, as in the tables the units read.
    struct env_seg {
        float level;
        float time;
        bool operator==(const env_seg&) const = default;
    };

    static constexpr std::string_view kDefaultText = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";
    // Menu commands of the display's context menu.
    static constexpr int kCmdDeleteSegment = 34985;
    static constexpr int kCmdInsertSegment = 34986;
    static constexpr int kCmdSustainSegment = 34987;
    // Two points at the same time still give a finite rate.
    static constexpr float kShortestSegment = 0.0001f;
    // The latest time the last point can be moved to.
    static constexpr float kLatestTime = 999.0f;

    explicit Ctl_Env_Edit(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // The Ctl_SelfDrawing record; loading parses the current program's text.
    void Serialize(vl::Archive& ar) override;
    // The container is known now: its current program's shape becomes the working list.
    void AfterLoad() override;

    // 34985 delete, 34986 insert, 34987 toggle sustain, on the current segment; others go on.
    void OnCommand(int hint, int command_id) override;
    // The unit, then its first table (code 7).
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // An empty text for the current program becomes the default shape; otherwise the text is
    // parsed, listeners are told and (for an edit) the units get the new table.
    void OnValueChanged(bool edited) override;
    // Builds a table from the segment list, makes it current and tells the units (code 7).
    void SendValueToUnit() override;
    // The new program's shape is parsed and handed to the units when it differs.
    void OnProgramChanged(int program) override;

    // ---- env_segment_table_source -------------------------------------------------------------
    ug_env_seg_pointer* current_segment_table() override { return tables_.current_segment_table(); }

    // ---- The working segment list -------------------------------------------------------------
    const std::vector<env_seg>& Segments() const { return segments_; }
    // Positions in the list, -1 for none.
    int CurrentSegment() const { return current_; }
    int SustainSegment() const { return sustain_; }
    // Rebuilds the list from the current program's text; the segment at the position of the
    // previous current segment (the first when there was none) becomes current.
    void ParseSegments();
    // The list as text: "(%f,%f)" (time, level) per segment, "S" before the sustain one.
    std::string SegmentText() const;
    // The records a unit plays for the list: {level, rate, kind} per segment, then the closing
    // record {0, 10, last}.
    std::vector<env_segment_record> BuildSegmentTable() const;

    // ---- Edits (each ends in StoreSegments unless it changed nothing) -------------------------
    // "Cur Segment": makes that position current when there is a segment there.
    void SelectSegment(int position);
    // "Segment Rate": the current point's time becomes the previous point's time plus seconds.
    void SetSegmentRate(float seconds);
    // "Segment Level": the current point's level in volts (-10..10); the last point stays at 0.
    void SetSegmentLevel(float volts);
    void DeleteSegment();
    void InsertSegment();
    void ToggleSustain();
    // Moves the current point by a time and a level (the level downwards, as the display's y
    // grows), within its neighbours' times and -1..1; the last point stays at level 0. Changes
    // the list only, as a drag does until it ends: StoreSegments makes it the stored shape.
    void MoveSegment(float delta_time, float delta_level);
    // Stores the list as the current program's text; a changed text reaches the units.
    void StoreSegments();

    // Values the extra parameters show.
    int CurrentSegmentPosition() const { return current_ < 0 ? 0 : current_; }
    float CurrentSegmentRate() const;
    float CurrentSegmentVolts() const;
    // Tells the widgets of the three extra parameters to show the current segment again.
    void RefreshSegmentParameters();

    // Tables still alive (tests).
    size_t KeptTables() const { return tables_.kept_tables(); }

private:
    bool IsLast(int position) const {
        return position >= 0 && position + 1 == static_cast<int>(segments_.size());
    }
    bool HasCurrent() const {
        return current_ >= 0 && current_ < static_cast<int>(segments_.size());
    }
    float TimeBefore(int position) const;
    // Stores the default shape when the current program has none yet.
    bool EnsureProgramText();
    // The newest table handed over holds the list's records already (programs sharing a shape
    // need no new table).
    bool UnitPlaysSegments();

    std::vector<env_seg> segments_;
    int current_ = -1;
    int sustain_ = -1;
    // Set while the list itself is being stored: the position of the current segment survives
    // the re-parse, even when there is none.
    bool storing_ = false;
    env_segment_handoff tables_;
    generic_parameter* segment_parameters_[3] = {};
};
