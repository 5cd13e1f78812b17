/*
 * Keeps a container's current program and the program held by an engine unit equal in both
 * directions. A change on the container side goes through OnProgramChanged into the unit, which is
 * then told to send it; a change in the unit comes back through Refresh into the container. Both
 * paths find their ends anew on each call, by casting the parent and the unit, and do nothing when
 * either is missing. Loading branches on the file version, because old files hold a control's
 * record in place of the module's.
 */
#include "module_docs/patch_select_document.h"

#include "document/module_registry.h"
#include "document/parameter_cug_xtra.h"
#include "engine/plug_types.h"
#include "module_docs/controls/control_base.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

constexpr int kProgramCount = ContainerSettings::kProgramCount;
constexpr const char* kTypeId = "Patch Select";

// The integer panel control with one program that old files stored for the module.
class legacy_program_control : public CControl {
public:
    // The shape is set before Serialize runs on the object, and the single value is then reached
    // as program 0.
    legacy_program_control() {
        SetProgramCount(1);
        SetDatatype(DT_ENUM);
    }
};

}  // namespace

Ctl_PatchSel::Ctl_PatchSel(Module_Info* type) : CUG(type) {}

Ctl_PatchSel::~Ctl_PatchSel() {
    // A module without a parent, or under a parent that is no ContainerSettings, has no program to
    // reset.
    if (ContainerSettings* programs = Programs())
        programs->SetCurrentProgram(0);
}

std::unique_ptr<CDocOb> Ctl_PatchSel::Create(Module_Info* type) {
    return std::make_unique<Ctl_PatchSel>(type);
}

const vl::ArchiveClass& Ctl_PatchSel::archive_class() {
    static const vl::ArchiveClass record("Ctl_PatchSel", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<Ctl_PatchSel>());
    return record;
}

void Ctl_PatchSel::Serialize(vl::Archive& ar) {
    // Only reading branches: storing writes the plain record whatever version the module was
    // loaded from.
    if (!ar.is_storing() && ar.file_version() < kFirstVersionWithModuleRecord) {
        ReadLegacyRecord(ar);
        return;
    }
    CUG::Serialize(ar);
}

void Ctl_PatchSel::ReadLegacyRecord(vl::Archive& ar) {
    auto* registry = dynamic_cast<Module_Registry*>(lookup_for(&ar));
    Module_Info* type =
        registry != nullptr ? registry->TypeAt(registry->IndexOf(kTypeId)) : nullptr;
    // The type is resolved before the legacy control reads anything, so a failed lookup ends in an
    // ArchiveError and not in a module without type or plugs.
    if (type == nullptr) {
        throw vl::ArchiveError(
            vl::ArchiveErrorKind::unknown_module_type,
            std::string("The module type \"") + kTypeId + "\" is not registered");
    }
    SetModuleType(type);
    legacy_control_ = std::make_unique<legacy_program_control>();
    legacy_control_->Serialize(ar);
    // A stored 4 in a version 18 file means program 5.
    if (ar.file_version() == kVersionWithValueOneLow)
        legacy_control_->SetProgramInt(0, legacy_control_->GetProgramInt(0) + 1);
    // The stored control's plugs stay with it (wires of the file may name them); the module
    // gets the plugs of its own type.
    SetTitle(legacy_control_->GetTitle());
    for (int pin = 0; pin < static_cast<int>(type->Pins().size()); ++pin)
        AddPlug(pin);
}

std::unique_ptr<ug_base> Ctl_PatchSel::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    auto* selector = dynamic_cast<ug_patch_sel*>(unit.get());
    const ContainerSettings* programs = Programs();
    // Only the value is set and no notification is posted, so building the engine does not ask the
    // unit to send a program change. A null unit fails the cast and is returned as it came.
    if (selector != nullptr && programs != nullptr)
        selector->set_current_program(static_cast<uint16_t>(programs->CurrentProgram()));
    return unit;
}

void Ctl_PatchSel::OnProgramChanged(int program) {
    auto* selector = dynamic_cast<ug_patch_sel*>(Unit());
    if (selector == nullptr)
        return;
    const auto wanted = static_cast<uint16_t>(program);
    // This stops an echo: after Refresh has handed the unit's own program to the container, a call
    // back with that number finds it already held and sends nothing.
    if (wanted == static_cast<uint16_t>(selector->current_program()))
        return;
    // The program must be stored first, since the notification carries 0 and not the program
    // number.
    selector->set_current_program(wanted);
    selector->post_ui_notify(ug_patch_sel::kNotifySendProgram, 0);
}

void Ctl_PatchSel::Refresh() {
    const auto* selector = dynamic_cast<const ug_patch_sel*>(Unit());
    ContainerSettings* programs = Programs();
    if (selector == nullptr || programs == nullptr)
        return;
    const auto program = static_cast<uint16_t>(selector->current_program());
    // The cast to 16 bits turns a negative value into a large one, -1 into 65535, so this one
    // comparison refuses both ends of the range.
    if (program < kProgramCount)
        programs->SetCurrentProgram(program);
}

ContainerSettings* Ctl_PatchSel::Programs() const {
    return dynamic_cast<ContainerSettings*>(GetParent());
}
