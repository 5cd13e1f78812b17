/*
 * Keeps a wire and the plugs at its ends aware of each other. A wire built between two plugs
 * enters their lists through AddWire; one read from a file is only noted in naming_wires_, and
 * EnterInPlugLists adds the list entry for files whose plugs carry none. Unlink undoes both kinds
 * of link, and the destructor runs it for the listers and the ends, so that they drop their
 * pointers to the dying wire.
 */
#include "document/line2.h"

#include <algorithm>
#include <utility>

#include "document/cug.h"
#include "document/document_view_factory.h"
#include "document/module_registry.h"
#include "document/notification_codes.h"
#include "document/plug2.h"
#include "platform/archive.h"

namespace {

constexpr int32_t kLastVersionWithoutDocObPart = 36;
constexpr int32_t kLastVersionWithUntypedWires = 50;
constexpr int32_t kFirstVersionWithoutContainerReference = 59;

}  // namespace

CLine2::CLine2() {
    TakeLineType(nullptr);
}

CLine2::CLine2(CPlug2* a, CPlug2* b) {
    TakeLineType(nullptr);
    OrderEnds(a, b);
    from_ = a;
    to_ = b;
    if (from_ != nullptr)
        from_->AddWire(this);
    if (to_ != nullptr)
        to_->AddWire(this);
}

CLine2* CLine2::FromLegacy(CPlug2* from, CPlug2* to) {
    auto* wire = new CLine2();
    wire->SetEndFromFile(wire->from_, from);
    wire->SetEndFromFile(wire->to_, to);
    return wire;
}

void CLine2::EnterInPlugLists() {
    if (from_ != nullptr)
        from_->ListWire(this);
    // A wire with the same plug at both ends is listed once.
    if (to_ != nullptr && to_ != from_)
        to_->ListWire(this);
}

// The end is passed by reference, so this sets from_ or to_ itself.
void CLine2::SetEndFromFile(CPlug2*& end, CPlug2* plug) {
    end = plug;
    if (plug != nullptr)
        plug->naming_wires_.push_back(this);
}

CLine2::~CLine2() {
    if (CDocOb* container = GetParent())
        container->RemoveChild(this);
    // Copied because Unlink clears the members, while the loops below still need both ends.
    CPlug2* from = from_;
    CPlug2* to = to_;
    // Plugs that list the wire without being an end (a damaged file) just let it go.
    const std::vector<CPlug2*> listers = listers_;
    // Walks a copy, since Unlink erases from listers_.
    for (CPlug2* lister : listers) {
        if (lister != from && lister != to)
            Unlink(lister);
    }
    // Then the ends, from end first: its module may drop a spare plug that lost its last wire,
    // which never is the to end (that one still has this wire).
    for (CPlug2* end : {from, to}) {
        // Names only compares pointers. When both ends are the same plug, the first pass clears
        // both, so the second stops here and the module is told once.
        if (end == nullptr || !Names(end))
            continue;
        // Looked up before Unlink takes the entry away. The module hears only of a wire that
        // really was in the plug's list.
        const bool listed =
            std::find(end->wires_.begin(), end->wires_.end(), this) != end->wires_.end();
        Unlink(end);
        if (listed && end->Owner() != nullptr)
            end->Owner()->OnWireRemoved(end);
    }
}

const vl::ArchiveClass& CLine2::archive_class() {
    static const vl::ArchiveClass record("CLine2", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(), vl::archive_factory<CLine2>());
    return record;
}

// Without a registry the type stays as it is.
void CLine2::TakeLineType(const vl::Archive* ar) {
    auto* registry = dynamic_cast<Module_Registry*>(lookup_for(ar));
    if (registry != nullptr)
        SetModuleType(registry->TypeAtPosition(registry->IndexOf("Line")));
}

void CLine2::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        if (ModuleType() == nullptr)
            TakeLineType(&ar);
        CDocOb::Serialize(ar);
        ar.write_object(from_);
        ar.write_object(to_);
        return;
    }
    const int32_t version = ar.file_version();
    // Three layouts: above version 50 the full base record, from 37 to 50 the index and container
    // read here, and up to 36 nothing before the plugs.
    if (version > kLastVersionWithUntypedWires) {
        CDocOb::Serialize(ar);
    } else if (version > kLastVersionWithoutDocObPart) {
        // The document-object record of these files: a registry index that early writers left
        // without a type, then the enclosing container, read and dropped.
        const int32_t index = ar.read_i32();
        ModuleTypeLookup* lookup = lookup_for(&ar);
        SetModuleType(lookup != nullptr ? lookup->TypeAt(index) : nullptr);
        if (version < kFirstVersionWithoutContainerReference) {
            const vl::ArchiveClass* container =
                ar.classes() != nullptr ? ar.classes()->find("CContainer") : nullptr;
            ar.drop(
                ar.read_object(container != nullptr ? *container : vl::CObject::archive_class()));
        }
    }
    SetEndFromFile(from_, ar.read_reference<CPlug2>());
    SetEndFromFile(to_, ar.read_reference<CPlug2>());
    // Covers the files without a base part as well as an index that gave no type.
    if (ModuleType() == nullptr)
        TakeLineType(&ar);
}

void CLine2::DeleteObject() {
    // Must come before the delete, as the object is gone afterwards; callers must not touch the
    // wire again.
    SetModified();
    delete this;
}

bool CLine2::IsEffectivelySelected() {
    if (GetParent() != nullptr && GetParent()->IsEffectivelySelected())
        return true;
    // A missing end, or a plug without an owner, leaves the wire unselected unless the container
    // is selected.
    const CUG* from_module = from_ != nullptr ? from_->Owner() : nullptr;
    const CUG* to_module = to_ != nullptr ? to_->Owner() : nullptr;
    return from_module != nullptr && to_module != nullptr && from_module->IsSelected() &&
           to_module->IsSelected();
}

void CLine2::Highlight() {
    highlight_ = 1;
    Notify(NC_RECT_CHANGED, 0);
    Notify(NC_HIGHLIGHT, 0);
}

void CLine2::Unlink(CPlug2* plug) {
    if (plug == nullptr)
        return;
    if (from_ == plug)
        from_ = nullptr;
    if (to_ == plug)
        to_ = nullptr;
    // std::erase removes every copy of the entry, so a plug that noted the wire twice, once for
    // each end, is left with none.
    std::erase(listers_, plug);
    std::erase(plug->wires_, this);
    std::erase(plug->naming_wires_, this);
}

CPlug2* CLine2::OtherEnd(const CPlug2* plug) const {
    if (from_ == plug)
        return to_;
    if (to_ == plug)
        return from_;
    return nullptr;
}

void CLine2::OrderEnds(CPlug2*& a, CPlug2*& b) {
    if (a == nullptr || b == nullptr)
        return;
    // With an input as a and an output as b, the test fails and the two are swapped; a boundary
    // plug as a and an input as b stay as given.
    if (a->Direction() != DR_IN && b->Direction() != DR_OUT)
        return;
    std::swap(a, b);
}

CVisualOb* CLine2::CreateVisual(int view) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    return factory != nullptr ? factory->CreateLayoutVisual(*this, view) : nullptr;
}
