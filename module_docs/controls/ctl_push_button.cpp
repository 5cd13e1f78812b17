/*
 * Gives the control a floating-point datatype and registers its archive record on top of
 * CControl's, leaving the stored values and their reading and writing entirely to CControl.
 */
#include "module_docs/controls/ctl_push_button.h"

#include "platform/archive.h"

Ctl_PushButton::Ctl_PushButton(Module_Info* type) : CControl(type) {
    SetDatatype(DT_DOUBLE);
}

std::unique_ptr<CDocOb> Ctl_PushButton::Create(Module_Info* type) {
    return std::make_unique<Ctl_PushButton>(type);
}

const vl::ArchiveClass& Ctl_PushButton::archive_class() {
    static const vl::ArchiveClass record("Ctl_PushButton", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_PushButton>());
    return record;
}
