/*
 * Implements a panel object whose one state of its own is a title, reachable as an editable
 * parameter, through SetTitle and in the archive record. Edits made through the parameter or
 * SetTitle take the same path and notify listeners, while Serialize handles the member directly
 * and sends no title notification itself.
 */
#include "document/panel_box2.h"

#include "document/notification_codes.h"
#include "document/parameter_cug_xtra2.h"
#include "platform/archive.h"

CPanelBox2::CPanelBox2(Module_Info* type) : panel_layout_object(type) {
    // Both callbacks capture this, so they are valid only as long as this object stays alive at
    // the same address. The setter goes through SetTitle rather than assigning the member, so that
    // a change made by way of the parameter is notified too.
    AddParameter(parameter_cug_xtra2::Text(
        this, "Title", [this](std::string_view text) { SetTitle(text); },
        [this] { return title_; }));
}

std::unique_ptr<CDocOb> CPanelBox2::Create(Module_Info* type) {
    return std::make_unique<CPanelBox2>(type);
}

const vl::ArchiveClass& CPanelBox2::archive_class() {
    // Built on the first call and kept for the rest of the run. Asking CDocOb for its record here
    // makes sure the base record exists before this one refers to it, whatever order the source
    // files are initialised in.
    static const vl::ArchiveClass record("CPanelBox2", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(),
                                         vl::archive_factory<CPanelBox2>());
    return record;
}

// The order of these three steps is the stored layout, so moving one makes existing projects
// unreadable.
void CPanelBox2::Serialize(vl::Archive& ar) {
    SerializeDocObPartSince40(ar, kTypeId);
    ar.io(title_);
    SerializePanelRect(ar);
}

void CPanelBox2::SetTitle(std::string_view title) {
    // Stored before notifying, because the code carries 0 instead of the text and listeners have
    // to read the title back. The temporary string is built first, so a view into the current
    // title works as the argument. Setting an equal title still notifies.
    title_ = std::string(title);
    Notify(NC_TITLE, 0);
}
