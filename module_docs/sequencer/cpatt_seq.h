// CPattSeq: the document side shared by the step and the drum sequencer. It keeps 32 patterns
// with their step counts, a song of 100 bars naming a pattern each, the tempo and the song-mode
// switch, and hands its engine unit (ug_step_sequencer) what that unit reads: song settings and
// the build of a pattern into a bar of MIDI events (6 ticks per step). The subclasses own the
// pattern contents and the build.
//
// The sequencer keeps no per-program values: its CControl record carries no values.
//
// Archive record ("CPattSeq", schema 1, base "CControl"): the CControl record, then (files below
// version 18 only: 16 bytes skipped) int32 pattern count (32, ignored on reading), float tempo,
// int32 song mode, int32 bar count (100) and that many int32 bar entries, and from version 25
// the int32 current pattern.
//
// Threads: the settings and pattern data are edited on the GUI thread; the unit reads the song
// settings (atomics) and builds bars from the pattern data on the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/control_mapper.h"
#include "module_docs/controls/control_base.h"
#include "modules/control/panel/step_sequencer_document.h"

class parameter_sequencer;

class CPattSeq : public CControl,
                 public step_sequencer_document,
                 public pattern_sequencer_target {
public:
    static constexpr int kPatternCount = 32;
    static constexpr int kMaxSteps = 32;
    static constexpr int kBarCount = kSongLength;
    static constexpr int kTicksPerStep = 6;
    static constexpr int kDefaultStepCount = 16;
    static constexpr int kNoPattern = -1;
    static constexpr uint8_t kStepPanel = 0;
    static constexpr uint8_t kDrumPanel = 1;
    // File versions where the record changed.
    static constexpr int32_t kFirstVersionWithoutPrefix = 18;
    static constexpr int32_t kFirstVersionWithCurrentPattern = 25;

    explicit CPattSeq(Module_Info* type = nullptr, uint8_t panel_kind = kStepPanel);
    ~CPattSeq() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // A new unit in song mode starts the song from bar 0; the unit gets the tempo.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // The panel view shows the sequencer's fixed panel (from the installed view factory).
    CVisualOb* CreateVisual(int view) override;
    // The unit reads the pattern itself; there is no per-program value to send.
    void SendValueToUnit() override {}
    // The unit asked for it: the beat light and, in song mode, the bar it plays.
    void Refresh() override;
    bool is_editable() const override { return false; }

    // ---- Sequencer operations ----------------------------------------------------------------
    virtual void OnPatternSelected(bool presence_changed);
    void CopyPatternRange(int source, int first, int last) override;
    virtual void SendPatternToUnit(int) {}
    void BuildMidiBar(int, MidiBar&) override {}
    virtual void SelectDrum(int) {}
    virtual void SpareHook() {}
    virtual void SetStepCount(int count);
    void ClearPattern(bool refresh) override;
    // The panel's pattern copy dialog (nothing without a panel).
    void ShowPatternCopyDialog() override;
    int CurrentPatternIndex() const override { return CurrentPattern(); }

    void SetTempo(float bpm);
    void SetPattern(int pattern);
    void SetBar(int bar);
    void SetSongMode(bool on);

    float Tempo() const { return tempo_; }
    int CurrentBar() const { return current_bar_; }
    int CurrentPattern() const { return current_pattern_.load(std::memory_order_relaxed); }
    bool SongMode() const { return song_mode_.load(std::memory_order_relaxed); }
    // Steps of a pattern (0 for none or a pattern out of range).
    int StepCount(int pattern) const;
    int BarEntry(int bar) const;
    void SetBarEntry(int bar, int pattern);
    float Beat() const { return beat_; }
    uint8_t PanelKind() const { return panel_kind_; }

    // The first of the sequencer's own parameters of that name (none: null).
    parameter_sequencer* SequencerParameter(std::string_view name) const;

    // ---- step_sequencer_document (audio thread) ----------------------------------------------
    bool song_mode() const override { return SongMode(); }
    int song_entry(int position) const override { return BarEntry(position); }
    int current_pattern() const override { return CurrentPattern(); }

protected:
    static bool IsPattern(int pattern) { return pattern >= 0 && pattern < kPatternCount; }
    parameter_sequencer* AddSequencerParameter(int kind, int index);
    // Notification 31 (an edit) or 38 (editability) on every own parameter of that name.
    void NotifyParameter(std::string_view name, int32_t code);
    // Marks the pattern being played as edited and passes the tempo, when a unit exists.
    void PassPatternToUnit();
    void SetStepCountOf(int pattern, int count);
    void SetCurrentPatternDirectly(int pattern) {
        current_pattern_.store(pattern, std::memory_order_relaxed);
    }
    // Reads a stored step count: negative refused, counts above 32 kept at 32 (the caller
    // skips the surplus steps).
    static int32_t ReadStoredStepCount(vl::Archive& ar);

private:
    int current_bar_ = 0;
    std::atomic<bool> song_mode_{false};
    float tempo_ = 120.0f;
    std::array<std::atomic<int32_t>, kBarCount> bars_{};
    std::array<std::atomic<int32_t>, kPatternCount> step_counts_{};
    std::atomic<int32_t> current_pattern_{0};
    uint8_t panel_kind_;
    float beat_ = 0.0f;
    std::vector<parameter_sequencer*> sequencer_parameters_;
};
