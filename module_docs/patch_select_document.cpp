#include "module_docs/patch_select_document.h"

#include "document/parameter_cug_xtra.h"
#include "modules/control/panel/ug_patch_sel.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

constexpr int kProgramCount = ContainerSettings::kProgramCount;

}  // namespace

Ctl_PatchSel::~Ctl_PatchSel() {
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
    if (!ar.is_storing() && ar.file_version() < kFirstVersionWithModuleRecord) {
        // The old record is a whole integer panel control; reading it as a module record would
        // take its fields for plugs and wires.
        throw vl::ArchiveError(
            vl::ArchiveErrorKind::unknown_class,
            "A \"Patch Select\" module stored by file version " +
                vl::format_int(ar.file_version()) +
                " holds a panel-control record, which this program cannot read yet (files of "
                "version 50 and later can be read)",
            ar.file_version());
    }
    CUG::Serialize(ar);
}

std::unique_ptr<ug_base> Ctl_PatchSel::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    auto* selector = dynamic_cast<ug_patch_sel*>(unit.get());
    const ContainerSettings* programs = Programs();
    if (selector != nullptr && programs != nullptr)
        selector->set_current_program(static_cast<uint16_t>(programs->CurrentProgram()));
    return unit;
}

void Ctl_PatchSel::OnProgramChanged(int program) {
    auto* selector = dynamic_cast<ug_patch_sel*>(Unit());
    if (selector == nullptr)
        return;
    const auto wanted = static_cast<uint16_t>(program);
    if (wanted == static_cast<uint16_t>(selector->current_program()))
        return;
    selector->set_current_program(wanted);
    selector->post_ui_notify(ug_patch_sel::kNotifySendProgram, 0);
}

void Ctl_PatchSel::Refresh() {
    const auto* selector = dynamic_cast<const ug_patch_sel*>(Unit());
    ContainerSettings* programs = Programs();
    if (selector == nullptr || programs == nullptr)
        return;
    const auto program = static_cast<uint16_t>(selector->current_program());
    if (program < kProgramCount)
        programs->SetCurrentProgram(program);
}

ContainerSettings* Ctl_PatchSel::Programs() const {
    return dynamic_cast<ContainerSettings*>(GetParent());
}
