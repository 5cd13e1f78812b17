// Ctl_Text: the document side of "Text Entry": a text per program, handed by its unit to what
// "Text Out" feeds. When "Text Out" feeds a file-name input the text is a file name with that
// input's extension. A Text Entry titled "Program Name" also offers its texts as a list, slot i
// valued i.
//
// Archive record ("Ctl_Text", schema 1, base "CControl"): the CControl record.
//
// GUI thread, except program_text (audio thread; see CControl).
#pragma once

#include "module_docs/controls/control_base.h"

class Ctl_Text : public CControl {
public:
    explicit Ctl_Text(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // A changed extension rebuilds the panel (a browse button comes or goes).
    void SetFileExtension(std::string_view extension) override;
    // The title, then the edit field (and browse button) through the GUI's look factory.
    void AddPanelVisuals(CVisualOb* paint_object) override;
    const std::string& StoredFileExtension() const { return file_extension_; }

    std::string choice_list() const override;
    int maximum() const override;
    // The extension of the input "Text Out" feeds first; empty when unwired.
    std::string file_extension() const override;
    bool is_file_name() const override { return !file_extension().empty(); }

protected:
    // The unit holds its text from the start: a unit that opens a file named by it when the
    // engine starts must not find it empty (the recall the unit is sent comes only with the
    // first block).
    void PrepareUnit(ug_base& unit) override;

private:
    bool IsProgramNameList() const;

    // No pin has this extension, so the first SetFileExtension always rebuilds the panel.
    std::string file_extension_ = "xxx";
};
