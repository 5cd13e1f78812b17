// CControl: the document side of every module that puts a value on the control panel. It is a
// module (CUG) and a parameter (generic_parameter) at once: widgets and the host binding read and
// write it as a parameter, the container keeps its programs through PanelControl, and its engine
// unit reads the value back through panel_program_source when the panel side tells it to (GUI
// notification 1: take it and report it; 2: take it quietly) or when a program change reaches
// the unit on its own.
//
// One value slot per program (128 unless a subclass says otherwise) in one data type: 32-bit
// integers (0), texts (1) or doubles (3). Values differ between programs only while the unit's
// "Ignore Program Change" plug exists and is not "1"; otherwise slot 0 serves every program.
//
// The module notifier (CDocOb) and the parameter notifier (generic_parameter) are two listener
// lists: structure codes (10, 14, 16, 28, 35) go to the first, value codes (31, 32, 33, 37, 38)
// to the second.
//
// Archive record ("CControl", schema 1, base "CUG"): the module record, then, by the file version
// read: before 19 a text array of values and the panel rectangle; from 19 on the control id
// (after 83), the value count n and n values by data type (a text array for texts), the panel
// rectangle, and the hint (after 60). One stored value stands for every program.
//
// GUI thread, except the panel_program_source reads (audio thread): those read slots that are
// stored atomically (numbers) or published as whole immutable strings (texts), and settings the
// GUI side mirrors into atomics, so they neither lock nor allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/cug.h"
#include "document/doc_rect.h"
#include "document/generic_parameter.h"
#include "document/panel_control.h"
#include "modules/control/panel/panel_program_source.h"

// The text a control shows for a number: rounded to single precision, then "%.3f" below 1.0,
// "%.2f" below 100.0 and "%.1f" otherwise.
std::string format_readout(double value);

class CControl : public CUG,
                 public generic_parameter,
                 public PanelControl,
                 public panel_program_source {
public:
    static constexpr int kDefaultProgramCount = 128;
    static constexpr int kPanelView = 128;
    // File versions where the record changed.
    static constexpr int32_t kFirstVersionWithCount = 19;
    static constexpr int32_t kLastVersionWithoutHint = 60;
    static constexpr int32_t kLastVersionWithoutControlId = 83;
    static constexpr DocRect kInitialPanelRect{0, 0, 10, 10};

    explicit CControl(Module_Info* type = nullptr);
    ~CControl() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // ---- CDocOb / CUG overrides -------------------------------------------------------------
    // Joining another container takes an id that no other control there has.
    void SetContainer(CDocOb* container) override;
    // View 128 is the panel rectangle; other views are the module's.
    DocRect GetRect(int view) override;
    void SetRect(int view, const DocRect& rect) override;
    void SetTitle(std::string_view title) override;
    void AfterLoad() override;
    // The module's unit, which then takes the current program's value quietly (code 2).
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    void PlugValueChanged(CPlug2* plug) override;
    // The first wire from one of the control's outputs adopts the target pin: its name, hint,
    // range, file extension and present value.
    void OnWireAdded(CLine2* wire) override;
    // An output that lost its last wire resets range, file extension and values (when editable).
    void OnWireRemoved(CPlug2* plug) override;
    void OnProgramChanged(int program) override;
    // The engine is gone: texts replaced while it ran can be freed now.
    void ForgetUnit() override;

    // ---- Own operations ---------------------------------------------------------------------
    virtual void RefreshParameters() {}
    virtual void OnValueChanged(bool edited);
    virtual void SetProgramInt(int program, int32_t value);
    virtual void SetProgramFloat(int program, double value);
    void SetProgramText(int program, std::string_view text) override;
    virtual double GetProgramFloat(int program) const;
    std::string FormatProgramValue(int program) const override;
    virtual void SetValueRange(double, double, double, double) {}
    virtual void SetFileExtension(std::string_view) {}
    void RefreshDisplay() { OnValueChanged(false); }
    virtual void SendValueToUnit();
    // The engine unit asked for it: its value text becomes the current program's value.
    void Refresh() override;

    int32_t GetProgramInt(int program) const;
    void ParseValue(int program, std::string_view text);
    void CopyProgramRange(int source_program, int first, int last) override;
    void SetAllProgramsFromText(std::string_view text);
    void RequestPanelRebuild();

    int ProgramCount() const { return program_count_; }
    int EffectiveProgramCount() const;
    int CurrentProgram() const;
    int32_t ControlId() const { return control_id_; }
    void SetControlId(int32_t id) { control_id_ = id; }
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string_view hint) { hint_ = std::string(hint); }
    // The value of a plug as text ("" when the module has no such plug).
    std::string PlugText(std::string_view name) const;
    bool HasPlugNamed(std::string_view name) const { return FindPlug(name) != nullptr; }

    // ---- panel_program_source (audio thread) -------------------------------------------------
    float program_float(int program) const override;
    void program_text(int program, std::string& text) const override;

    // ---- generic_parameter ------------------------------------------------------------------
    int midi_controller_id() const override;
    int midi_nrpn() const override;
    void set_midi_controller_id(int id) override;
    void set_midi_nrpn(int nrpn) override;
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return EffectiveProgramCount() > 1; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return FormatProgramValue(-1); }
    void set_text(std::string_view text) override { SetProgramText(-1, text); }
    std::string get_name() const override;
    void set_name(std::string_view name) override { SetTitle(name); }
    int datatype() const override { return datatype_; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return hint_; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }
    int control_id() const override { return control_id_; }

protected:
    // Subclass constructors: the slot count first (when not 128), then the data type.
    void SetProgramCount(int count);
    void SetDatatype(int datatype);
    // Resolves a program index as the per-program reads do (negative: the current program when
    // values are per program, else slot 0).
    int ResolveProgram(int program) const;
    int ReadableSlot(int program) const;
    // Hands a new unit what it reads of the control, before the unit first takes a value.
    virtual void PrepareUnit(ug_base&) {}
    // GUI thread: mirrors plug settings the audio thread reads; subclasses extend it.
    virtual void MirrorPlugSettings();
    // Audio thread: the stored value of a resolved slot, for subclasses that adjust it.
    double StoredFloat(int slot) const;
    int32_t StoredInt(int slot) const;
    int AudioResolveProgram(int program) const;

private:
    void StoreText(int slot, std::string_view text);
    const std::string& TextAt(int slot) const;
    void FreeRetiredTexts();
    void SetPlugText(std::string_view name, std::string_view text);
    void ReadValues(vl::Archive& ar, int32_t count);
    void WriteValues(vl::Archive& ar, int32_t count);

    int program_count_ = kDefaultProgramCount;
    std::string hint_;
    int datatype_ = DT_DOUBLE;
    std::unique_ptr<std::atomic<double>[]> doubles_;
    std::unique_ptr<std::atomic<int32_t>[]> ints_;
    // Texts: each slot owns an immutable string published by pointer for the audio thread; a
    // replaced string is kept until no engine unit can be reading it.
    std::vector<std::unique_ptr<const std::string>> texts_;
    std::unique_ptr<std::atomic<const std::string*>[]> published_texts_;
    std::vector<std::unique_ptr<const std::string>> retired_texts_;
    DocRect panel_rect_ = kInitialPanelRect;
    int32_t control_id_ = -1;
    std::atomic<bool> per_program_{false};  // mirror of EffectiveProgramCount() > 1
};
