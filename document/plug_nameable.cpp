/*
 * Gives a plug a stored name that starts as its pin's name, and spreads each rename to listeners,
 * module and linked plug.
 */
#include "document/plug_nameable.h"

#include "document/cug.h"
#include "platform/archive.h"

CPlugNameable::CPlugNameable(CUG* owner, int pin_index) : CPlug2(owner, pin_index) {
    name_ = PinInfo().Name();
}

const vl::ArchiveClass& CPlugNameable::archive_class() {
    static const vl::ArchiveClass record("CPlugNameable", 1, vl::SchemaRule::exact,
                                         &CPlug2::archive_class(),
                                         vl::archive_factory<CPlugNameable>());
    return record;
}

void CPlugNameable::Serialize(vl::Archive& ar) {
    CPlug2::Serialize(ar);
    ar.io(name_);
}

void CPlugNameable::SetName(std::string_view name) {
    // This also ends the exchange between linked plugs: A renames B, B calls back to A, and A
    // already has the name because it is stored before being passed on.
    if (name == name_)
        return;
    name_ = std::string(name);
    Notify(NC_TITLE, reinterpret_cast<intptr_t>(name_.c_str()));
    if (CUG* owner = Owner()) {
        owner->PlugsChanged(0);
        owner->SetModified();
    }
    if (CPlug2* linked = LinkedPlug())
        linked->SetName(name_);
}
