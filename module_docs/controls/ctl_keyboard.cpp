/*
 * Sets up an enum-valued control and its archive record; the record names Ctl_SelfDrawing as its
 * base, while the class's Serialize goes straight to CControl.
 */
#include "module_docs/controls/ctl_keyboard.h"

#include "engine/plug_types.h"
#include "platform/archive.h"

Ctl_Keyboard::Ctl_Keyboard(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDatatype(DT_ENUM);
}

const vl::ArchiveClass& Ctl_Keyboard::archive_class() {
    static const vl::ArchiveClass record("Ctl_Keyboard", 1, vl::SchemaRule::exact,
                                         &Ctl_SelfDrawing::archive_class(),
                                         vl::archive_factory<Ctl_Keyboard>());
    return record;
}
