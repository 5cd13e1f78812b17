/*
 * Keeps the tab list text, the tabs measured from it and the tab index of each tagged child in
 * step. A new list from the "Tab List" parameter goes through SetTabList to UpdateTabs, which
 * rebuilds the tabs, clamps the indices and tells the container. Serialize itself fills only the
 * text and the tagged children on loading; it does not rebuild the tabs.
 */
#include "document/tab_box.h"

#include <algorithm>

#include "document/container.h"
#include "document/it_enum_list.h"
#include "document/notification_codes.h"
#include "document/parameter_cug_xtra2.h"
#include "platform/archive.h"

namespace {

// A function-local static is built on first use, so installing a measure does not depend on the
// order in which files initialise their statics.
CTabBox::TextMeasure& text_measure() {
    static CTabBox::TextMeasure measure;
    return measure;
}

int text_width(const CTabBox& box, std::string_view text) {
    if (const CTabBox::TextMeasure& measure = text_measure())
        return measure(box, text);
    // "TAB1" gives 4 * 6 = 24 here; UpdateTabs then adds the padding for a 30-pixel tab.
    return static_cast<int>(text.size()) * CTabBox::kHeadlessCharWidthPixels;
}

}  // namespace

CTabBox::CTabBox(Module_Info* type) : panel_layout_object(type) {
    AddParameter(parameter_cug_xtra2::Text(
        this, "Tab List", [this](std::string_view list) { SetTabList(list); },
        [this] { return tab_list_; }));
}

std::unique_ptr<CDocOb> CTabBox::Create(Module_Info* type) {
    return std::make_unique<CTabBox>(type);
}

const vl::ArchiveClass& CTabBox::archive_class() {
    static const vl::ArchiveClass record("CTabBox", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(), vl::archive_factory<CTabBox>());
    return record;
}

void CTabBox::Serialize(vl::Archive& ar) {
    SerializeDocObPartSince40(ar, kOldTypeId);
    ar.io(tab_list_);
    SerializePanelRect(ar);
    if (ar.is_storing()) {
        // An entry whose object has left the container since it was tagged names nothing the
        // file holds: it is not written.
        const auto* container = GetContainer<CContainer>();
        for (const tagedDocObject& entry : tagged_) {
            if (container != nullptr &&
                std::find(container->Children().begin(), container->Children().end(),
                          entry.object) == container->Children().end())
                continue;
            ar.write_object(entry.object);
            ar.write_i32(entry.tab);
        }
        // Ending on a null instead of starting with a count lets the loop above skip entries
        // freely.
        ar.write_object(nullptr);
        return;
    }
    tagged_.clear();
    while (CDocOb* object = ar.read_reference<CDocOb>())
        tagged_.push_back({object, ar.read_i32()});
}

void CTabBox::DeleteObject() {
    // Listeners are told while tagged_ still holds its entries.
    Notify(NC_TABBOX_DELETING, 0);
    tagged_.clear();
    CDocOb::DeleteObject();
}

void CTabBox::SetTabList(std::string_view list) {
    tab_list_ = std::string(list);
    UpdateTabs();
}

void CTabBox::UpdateTabs() {
    tabs_.clear();
    it_enum_list entries(tab_list_);
    for (entries.first(); !entries.is_done(); entries.next()) {
        const std::string& name = entries.current_name();
        tabs_.push_back({text_width(*this, name) + kTabPaddingPixels, name});
    }
    // The cast comes before the subtraction, so an empty list gives -1 instead of wrapping. Going
    // from three tabs to two turns index 2 into 1 and leaves 0 alone; a longer list later does not
    // bring the 2 back.
    const auto last_tab = static_cast<int32_t>(tabs_.size()) - 1;
    for (tagedDocObject& entry : tagged_)
        entry.tab = std::min(entry.tab, last_tab);
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

tagedDocObject* CTabBox::FindTaggedChild(const CDocOb* object) {
    const auto found =
        std::find_if(tagged_.begin(), tagged_.end(),
                     [object](const tagedDocObject& e) { return e.object == object; });
    // The pointer leads into the vector, so it holds only until entries are next added or removed.
    return found != tagged_.end() ? &*found : nullptr;
}

void CTabBox::AddTaggedChild(CDocOb* object, int32_t tab) {
    tagged_.push_back({object, tab});
}

void CTabBox::RemoveTaggedChild(const CDocOb* object) {
    const auto found =
        std::find_if(tagged_.begin(), tagged_.end(),
                     [object](const tagedDocObject& e) { return e.object == object; });
    if (found != tagged_.end())
        tagged_.erase(found);
}

void CTabBox::SetTextMeasure(TextMeasure measure) {
    text_measure() = std::move(measure);
}
