/*
 * Keeps a text per program and adapts to what "Text Out" is wired to and to its own title.
 * file_extension follows the wire at each call, and a non-empty answer makes the panel look a
 * file-name entry. The title switches choice_list and maximum together between the program list
 * and the ordinary behaviour.
 */
#include "module_docs/controls/ctl_text.h"

#include "document/control_look_factory.h"
#include "document/plug2.h"
#include "modules/control/panel/ug_text_entry.h"
#include "platform/archive.h"

Ctl_Text::Ctl_Text(Module_Info* type) : CControl(type) {
    SetDatatype(DT_TEXT);
}

std::unique_ptr<CDocOb> Ctl_Text::Create(Module_Info* type) {
    return std::make_unique<Ctl_Text>(type);
}

const vl::ArchiveClass& Ctl_Text::archive_class() {
    static const vl::ArchiveClass record("Ctl_Text", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_Text>());
    return record;
}

void Ctl_Text::AddPanelVisuals(CVisualOb* paint_object) {
    CControl::AddPanelVisuals(paint_object);
    if (ControlLookFactory* looks = ControlLookFactory::installed();
        looks != nullptr && paint_object != nullptr)
        looks->AddTextEntryLook(paint_object, *this, is_file_name());
}

void Ctl_Text::SetFileExtension(std::string_view extension) {
    // The remembered extension serves to detect a change, so that the panel is not rebuilt for the
    // same one; file_extension does not use it.
    if (extension == file_extension_)
        return;
    file_extension_ = std::string(extension);
    RequestPanelRebuild();
}

std::string Ctl_Text::file_extension() const {
    const CPlug2* out = FindPlug("Text Out");
    if (out == nullptr || !out->HasWires())
        return {};
    const CPlug2* far = out->ConnectedPlug();
    return far != nullptr ? far->file_extension() : std::string();
}

void Ctl_Text::PrepareUnit(ug_base& unit) {
    // Not open yet: the unit only takes the text, and the units it feeds copy it as they open.
    if (auto* entry = dynamic_cast<ug_text_entry*>(&unit))
        entry->on_patch_change(-1, false);
}

bool Ctl_Text::IsProgramNameList() const {
    // The match is exact, including case, so renaming the module turns the list on or off.
    return const_cast<Ctl_Text*>(this)->GetTitle() == "Program Name";
}

std::string Ctl_Text::choice_list() const {
    if (!IsProgramNameList())
        return {};
    std::string list;
    const int count = EffectiveProgramCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += ',';
        // Three programs holding A, B and C give "A=0,B,C": the first entry fixes the start of the
        // numbering at 0.
        list += FormatProgramValue(i);
        if (i == 0)
            list += "=0";
    }
    return list;
}

int Ctl_Text::maximum() const {
    // The highest value matches the last list entry: three programs give 2.
    if (IsProgramNameList())
        return EffectiveProgramCount() - 1;
    return CControl::maximum();
}
