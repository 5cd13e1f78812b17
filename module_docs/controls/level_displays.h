// The panel displays of a level their units measure: "LED Indicator" (Ctl_LED), "Peak Meter"
// (Ctl_PeakMeter) and "Volt Meter" (Ctl_VoltMeter). Each keeps one program slot and a level the
// unit reports; nothing goes from the document to the unit.
//
// Archive records ("Ctl_LED", "Ctl_PeakMeter", "Ctl_VoltMeter", schema 1, base "CControl"): the
// CControl record.
//
// GUI thread; Refresh runs after the unit asked for it from the audio thread.
#pragma once

#include "module_docs/controls/control_base.h"

// The LED and the peak meter: the level (0 to 1) is their normalised value.
class LevelDisplayControl : public CControl {
public:
    explicit LevelDisplayControl(Module_Info* type);

    // The title, then the skin picture the level lights, read-only.
    void AddPanelVisuals(CVisualOb* paint_parent) override;
    void SendValueToUnit() override {}
    // Level = the unit's display value (0 to 100) x 0.01, then the widgets hear of it.
    void Refresh() override;
    float get_normalised() const override { return level_; }
    float Level() const { return level_; }

protected:
    virtual const char* ImageName() const = 0;

    float level_ = 0.0f;
};

class Ctl_LED : public LevelDisplayControl {
public:
    explicit Ctl_LED(Module_Info* type = nullptr) : LevelDisplayControl(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

protected:
    const char* ImageName() const override { return "led"; }
};

class Ctl_PeakMeter : public LevelDisplayControl {
public:
    explicit Ctl_PeakMeter(Module_Info* type = nullptr) : LevelDisplayControl(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

protected:
    const char* ImageName() const override { return "bar_graph1"; }
};

// Shows the level in volts as text: the mean ("DC") or the root of the mean square ("AC RMS").
class Ctl_VoltMeter : public CControl {
public:
    static constexpr int kModeAcRms = 1;

    explicit Ctl_VoltMeter(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // The title, then a black label showing the level's text.
    void AddPanelVisuals(CVisualOb* paint_parent) override;
    void SendValueToUnit() override {}
    // The level, whatever the program.
    std::string FormatProgramValue(int program) const override;
    void Refresh() override;
    float Level() const { return level_; }

private:
    float level_ = 0.0f;
};
