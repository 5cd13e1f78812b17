// The container's archive record, with the conversions of the oldest files.
#include <algorithm>

#include "document/container.h"
#include "document/legacy_graphic_objects.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/skin_catalogue.h"
#include "document/view_kinds.h"
#include "platform/archive.h"

namespace {

// Versions at which the record changed.
constexpr int32_t kLastVersionWithLegacyChildList = 9;
constexpr int32_t kFirstVersionWithViewFlags = 9;
constexpr int32_t kLastVersionWithLegacyWires = 44;
constexpr int32_t kLastVersionWithoutPlugWireLists = 35;
constexpr int32_t kFirstVersionWithScrolls = 28;
constexpr int32_t kFirstVersionWithSkinName = 48;
constexpr int32_t kFirstVersionWithPrograms = 50;

// Bytes the smallest object reference takes (a null or back-reference tag).
constexpr size_t kMinReferenceBytes = 2;

// The type a legacy panel box becomes.
constexpr const char* kPanelGroupType = "Panel Group";

}  // namespace

const vl::ArchiveClass& CContainer::archive_class() {
    // Files name the module record as the container's base: it has no record of the
    // module-with-programs class in between.
    static const vl::ArchiveClass record("CContainer", 95, vl::SchemaRule::versionable,
                                         &CUG::archive_class(), vl::archive_factory<CContainer>());
    return record;
}

void CContainer::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    if (ar.is_storing()) {
        ar.write_u32(static_cast<uint32_t>(children_.size()));
        for (CDocOb* child : children_)
            ar.write_object(child);
        archive_rect(ar, panel_canvas_);
        archive_rect(ar, structure_canvas_);
        archive_point(ar, panel_scroll_);
        archive_point(ar, structure_scroll_);
        ar.write_u32(view_flags_);
        ar.write_text(skin_name_);
        ar.write_text_array(program_names_);
        ar.write_i32(current_program_);
        return;
    }

    const int32_t version = ar.file_version();
    if (version > kLastVersionWithLegacyChildList) {
        ReadChildren(ar);
    } else {
        ReadLegacyChildren(ar);
    }
    archive_rect(ar, panel_canvas_);
    archive_rect(ar, structure_canvas_);
    if (version >= kFirstVersionWithScrolls) {
        archive_point(ar, panel_scroll_);
        archive_point(ar, structure_scroll_);
    }
    if (version >= kFirstVersionWithViewFlags)
        view_flags_ = ar.read_u32();
    SetSkin(version >= kFirstVersionWithSkinName ? ar.read_text() : std::string(kDefaultSkinName));
    if (version >= kFirstVersionWithPrograms) {
        const std::vector<std::string> names = ar.read_text_array();
        // Names exist for 128 programs: more are dropped, fewer keep the constructed ones.
        const size_t count = std::min(names.size(), program_names_.size());
        std::copy_n(names.begin(), count, program_names_.begin());
        const int32_t program = ar.read_i32();
        current_program_ = program >= 0 && program < kProgramCount ? program : 0;
    }
    for (CDocOb* child : children_)
        child->SetContainer(this);
}

void CContainer::ReadChildren(vl::Archive& ar) {
    const uint32_t count = ar.read_u32();
    ar.require_elements(count, kMinReferenceBytes);
    for (uint32_t i = 0; i < count; ++i)
        TakeChildFromFile(ar.read_object(vl::CObject::archive_class()), ar);
}

void CContainer::ReadLegacyChildren(vl::Archive& ar) {
    const uint32_t count = ar.read_count(kMinReferenceBytes);
    for (uint32_t i = 0; i < count; ++i)
        TakeChildFromFile(ar.read_object(vl::CObject::archive_class()), ar);
}

void CContainer::TakeChildFromFile(vl::CObject* object, vl::Archive& ar) {
    if (object == nullptr)
        return;
    // A plug belongs to its module and is held by the archive's table and by its wires: a
    // child list that names one is damaged, and the plug must not be freed here.
    if (dynamic_cast<CPlug2*>(object) != nullptr) {
        throw vl::ArchiveError(
            vl::ArchiveErrorKind::wrong_class,
            "A container's child is an object of class " + object->GetRuntimeClass().name());
    }
    auto* child = dynamic_cast<CDocOb*>(object);
    if (child != nullptr) {
        ar.adopt(object);
        if (auto* wire = dynamic_cast<CLine2*>(child)) {
            // Plugs of these files keep no wire lists: the container's wires are the only record.
            if (ar.file_version() <= kLastVersionWithoutPlugWireLists)
                wire->EnterInPlugLists();
        }
        AttachChild(child);
        return;
    }
    // A legacy graphic object is converted; it and any other object that is no document object
    // are left to the archive, which frees them with its table (another reference may still
    // name them until then).
    ar.drop(object);
    const int32_t version = ar.file_version();
    if (auto* legacy_wire = dynamic_cast<CLine*>(object)) {
        if (version <= kLastVersionWithLegacyWires) {
            // The new wire takes the legacy one's place in its plugs' lists (which, in files
            // that have them, named the legacy object).
            CLine2* wire = CLine2::FromLegacy(legacy_wire->From(), legacy_wire->To());
            wire->EnterInPlugLists();
            AttachChild(wire);
        }
        return;
    }
    auto* box = dynamic_cast<CPanelBox*>(object);
    if (box == nullptr || version > kLastVersionWithLegacyChildList)
        return;
    auto* registry = dynamic_cast<Module_Registry*>(lookup_for(&ar));
    std::unique_ptr<CDocOb> group =
        registry != nullptr ? registry->CreateEditorObject(kPanelGroupType) : nullptr;
    if (!group)
        return;
    group->SetTitle(box->Title());
    group->SetRect(VIEW_PANEL, box->Rect());
    AttachChild(group.release());
}
