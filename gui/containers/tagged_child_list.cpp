/*
 * Keeps the tabbed children in one ordered list and lends out a filtered copy that callers may
 * edit in place. View fills the copy and stores a snapshot beside it; every public method first
 * runs Absorb, which compares the two and folds differences back into the list. Add and Remove
 * then mark the copy stale, so a caller needs a fresh View call before editing through the pointer
 * again.
 */
#include "gui/containers/tagged_child_list.h"

#include <algorithm>

namespace vl::gui {

namespace {

bool passes(int entry_tab, int filter) {
    return filter == TaggedChildList::kEveryTab || entry_tab == filter;
}

bool holds(const CVisualOb::ChildList& list, const CVisualOb* visual) {
    return std::find(list.begin(), list.end(), visual) != list.end();
}

}  // namespace

// With entries A0 B1 C0 D1, the view of tab 1 is B D; reordered to D B, it comes back as A0 D1 B1
// C0.
void TaggedChildList::Absorb() {
    if (!view_valid_ || view_ == given_)
        return;
    // The entries the view showed give way to what the view holds now, in its order, at the
    // place of the first of them.
    const int new_tab = view_tab_ == kEveryTab ? 0 : view_tab_;
    std::vector<Entry> absorbed;
    absorbed.reserve(entries_.size() + view_.size());
    bool placed = false;
    auto place_view = [&] {
        for (CVisualOb* visual : view_) {
            // A visual already in the list keeps its tab, even one moved in from another tab; only
            // an unknown one takes the view's tab.
            const auto old = std::find_if(entries_.begin(), entries_.end(),
                                          [visual](const Entry& e) { return e.visual == visual; });
            absorbed.push_back({visual, old != entries_.end() ? old->tab : new_tab});
        }
        placed = true;
    };
    for (const Entry& entry : entries_) {
        const bool shown = passes(entry.tab, view_tab_) && holds(given_, entry.visual);
        if (!shown) {
            // A hidden entry that has turned up in the view is dropped here, since place_view adds
            // it; keeping it would list it twice.
            if (!holds(view_, entry.visual))
                absorbed.push_back(entry);
            continue;
        }
        if (!placed)
            place_view();
    }
    // No shown entry marked a place, as when the tab was empty, so the view's children go to the
    // end.
    if (!placed)
        place_view();
    entries_ = std::move(absorbed);
    given_ = view_;
}

CVisualOb::ChildList* TaggedChildList::View(int tab) {
    Absorb();
    if (view_valid_ && view_tab_ == tab)
        return &view_;
    view_.clear();
    for (const Entry& entry : entries_)
        if (passes(entry.tab, tab))
            view_.push_back(entry.visual);
    given_ = view_;
    view_tab_ = tab;
    view_valid_ = true;
    return &view_;
}

void TaggedChildList::Add(CVisualOb* visual, int tab, bool at_front) {
    Absorb();
    if (visual == nullptr)
        return;
    const Entry entry{visual, tab};
    if (at_front)
        entries_.insert(entries_.begin(), entry);
    else
        entries_.push_back(entry);
    view_valid_ = false;
}

bool TaggedChildList::Remove(CVisualOb* visual) {
    Absorb();
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [visual](const Entry& e) { return e.visual == visual; });
    if (found == entries_.end())
        return false;
    entries_.erase(found);
    view_valid_ = false;
    return true;
}

int TaggedChildList::TabOf(const CVisualOb* visual) {
    Absorb();
    for (const Entry& entry : entries_)
        if (entry.visual == visual)
            return entry.tab;
    return -1;
}

const std::vector<TaggedChildList::Entry>& TaggedChildList::Entries() {
    Absorb();
    return entries_;
}

}  // namespace vl::gui
