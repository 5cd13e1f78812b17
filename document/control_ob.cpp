/*
 * Stores a panel widget's rectangle, type and feature bindings, and connects a live widget to them
 * on request. Changing the type or a binding notifies the container; BindWidget resolves the
 * stored indices and ids into features and controls and joins them. Module pointers aren't owned
 * and can outlast their module, so InProject is asked before one is used. A group owns its
 * members: fit_to_members makes their rectangles relative to the group, and dissolve turns them
 * back into panel coordinates.
 */
#include "document/control_ob.h"

#include <algorithm>

#include "document/container.h"
#include "document/notification_codes.h"
#include "document/parameter_cug_xtra2.h"
#include "document/view_kinds.h"
#include "platform/archive.h"

namespace {

DocRect grown(const DocRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

DocRect moved(const DocRect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool is_empty(const DocRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Searches nested containers depth first, comparing addresses without reading object, which may
// already be deleted.
bool holds(const CContainer& container, const CDocOb* object) {
    for (CDocOb* child : container.Children()) {
        if (child == object)
            return true;
        if (auto* inner = dynamic_cast<const CContainer*>(child); inner && holds(*inner, object))
            return true;
    }
    return false;
}

}  // namespace

// ---- control_ob -----------------------------------------------------------------------------

control_ob::control_ob(Module_Info* type) : panel_layout_object(type, DocRect{}) {
    // The names stand in ObjectType's order, 0 to 2. Edits go through set_object_type, so the
    // container hears of them.
    AddParameter(parameter_cug_xtra2::Int(
        this, "Object Type", [this](int value) { set_object_type(value); },
        [this] { return static_cast<int>(object_type_); }, "Bitmap,Button,Bitmap (Tinted)"));
}

std::unique_ptr<CDocOb> control_ob::Create(Module_Info* type) {
    return std::make_unique<control_ob>(type);
}

const vl::ArchiveClass& control_ob::archive_class() {
    // The record's base is CDocOb though the class derives from panel_layout_object, so Serialize
    // calls CDocOb's and handles the rectangle itself.
    static const vl::ArchiveClass record("control_ob", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(),
                                         vl::archive_factory<control_ob>());
    return record;
}

void control_ob::Serialize(vl::Archive& ar) {
    CDocOb::Serialize(ar);
    SerializePanelRect(ar);
    ar.io(object_type_);
    if (ar.is_storing()) {
        // A module no longer in the project is written as null; its bindings are still written,
        // and after loading BindWidget skips them.
        ar.write_object(InProject(module_) ? module_ : nullptr);
        for (const control_binding& binding : bindings_) {
            ar.write_i32(binding.feature_index);
            ar.write_i32(binding.property_id);
            ar.write_i32(binding.mapper_kind);
        }
        ar.write_i32(kEndOfBindings);
        return;
    }
    module_ = ar.read_reference<CDocOb>();
    bindings_.clear();
    // The index is read first because it doubles as the end mark, so no real binding may use -1.
    // All loaded bindings share the one module read above.
    for (int32_t index = ar.read_i32(); index != kEndOfBindings; index = ar.read_i32()) {
        control_binding binding;
        binding.module = module_;
        binding.feature_index = index;
        binding.owner = this;
        binding.property_id = ar.read_i32();
        binding.mapper_kind = ar.read_i32();
        bindings_.push_back(binding);
    }
}

void control_ob::OnCommand(int hint, int command_id) {
    if (command_id == kCommandNothing)
        return;
    CDocOb::OnCommand(hint, command_id);
}

DocRect control_ob::GetRect(int view) {
    const DocRect rect = panel_layout_object::GetRect(view);
    if (view != VIEW_PANEL || !IsSelected())
        return rect;
    // A selected control at 10, 10, 50, 30 reports 2, 2, 58, 38; SetRect shrinks that to 10, 10,
    // 50, 30 again, so getting and setting doesn't make it creep.
    return grown(rect, kSelectionMarginPixels);
}

void control_ob::SetRect(int view, const DocRect& rect) {
    if (view != VIEW_PANEL)
        return;
    panel_layout_object::SetRect(view, IsSelected() ? grown(rect, -kSelectionMarginPixels) : rect);
}

void control_ob::set_object_type(int32_t type) {
    object_type_ = type;
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

void control_ob::add_binding(int32_t property_id, CDocOb* module, int32_t feature_index,
                             int32_t kind) {
    // Erasing first keeps one binding per property; a replaced one moves to the end of the binding
    // order.
    std::erase_if(bindings_,
                  [property_id](const control_binding& b) { return b.property_id == property_id; });
    bindings_.push_back({module, feature_index, this, property_id, kind});
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

void control_ob::BindWidget(has_control_properties& widget,
                            std::vector<std::unique_ptr<control_mapper_base>>& mappers) {
    for (const control_binding& binding : bindings_) {
        if (binding.module == nullptr || !InProject(binding.module))
            continue;
        std::string feature_name;
        generic_feature* feature = nullptr;
        if (!binding.module->GetFeature(binding.feature_index, feature_name, feature) ||
            feature == nullptr)
            continue;
        std::string control_name;
        generic_control* control = nullptr;
        if (!widget.GetControl(binding.property_id, control_name, control) || control == nullptr)
            continue;
        if (binding.mapper_kind == kMapperDirectLink) {
            control->bind(feature);
            continue;
        }
        std::unique_ptr<control_mapper_base> mapper = create_control_mapper(binding.mapper_kind);
        if (mapper != nullptr && mapper->can_connect(feature, control)) {
            mapper->connect(feature, control);
            // connect has bound the control to this mapper, so it must stay alive; moving the
            // unique_ptr leaves its address unchanged.
            mappers.push_back(std::move(mapper));
        }
    }
}

bool control_ob::InProject(const CDocOb* module) const {
    if (module == nullptr)
        return false;
    CDocOb* top = GetParent();
    if (top == nullptr)
        return true;  // a control outside any project: nothing to check against
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    const auto* root = dynamic_cast<const CContainer*>(top);
    // A topmost object that isn't a container can't be searched, so the module is accepted.
    return root == nullptr || holds(*root, module);
}

// ---- control_group_ob -----------------------------------------------------------------------

control_group_ob::~control_group_ob() {
    NotifyContainer(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(this));
    members_.clear();
}

std::unique_ptr<CDocOb> control_group_ob::Create(Module_Info* type) {
    return std::make_unique<control_group_ob>(type);
}

const vl::ArchiveClass& control_group_ob::archive_class() {
    static const vl::ArchiveClass record("control_group_ob", 1, vl::SchemaRule::exact,
                                         &control_ob::archive_class(),
                                         vl::archive_factory<control_group_ob>());
    return record;
}

void control_group_ob::Serialize(vl::Archive& ar) {
    control_ob::Serialize(ar);
    if (ar.is_storing()) {
        for (const std::unique_ptr<control_ob>& member : members_)
            ar.write_object(member.get());
        ar.write_object(nullptr);
        return;
    }
    members_.clear();
    // A null reference ends the list. SetContainer on the group later gives the loaded members
    // their container.
    while (std::unique_ptr<control_ob> member = ar.read_owned<control_ob>())
        members_.push_back(std::move(member));
}

void control_group_ob::SetContainer(CDocOb* container) {
    control_ob::SetContainer(container);
    // Members get the group's own container as parent, not the group, so InProject climbs from
    // there.
    for (const std::unique_ptr<control_ob>& member : members_)
        member->SetContainer(container);
}

void control_group_ob::add_member(std::unique_ptr<control_ob> member) {
    member->SetContainer(GetParent());
    members_.push_back(std::move(member));
}

void control_group_ob::fit_to_members() {
    DocRect bounds{};
    bool started = false;
    for (const std::unique_ptr<control_ob>& member : members_) {
        const DocRect r = member->GetRect(VIEW_PANEL);
        // Empty members don't stretch the bounds but are still shifted below. If all are empty,
        // the bounds stay zero.
        if (is_empty(r))
            continue;
        if (!started) {
            bounds = r;
            started = true;
            continue;
        }
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                  std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    }
    // Members at 10, 20, 30, 40 and 50, 10, 70, 60 give bounds 10, 10, 70, 60, and the first
    // becomes 0, 10, 20, 30. They must be in panel coordinates on entry: a second call would see
    // relative ones and move the group to 0, 0.
    for (const std::unique_ptr<control_ob>& member : members_)
        member->SetRect(VIEW_PANEL, moved(member->GetRect(VIEW_PANEL), -bounds.left, -bounds.top));
    SetRect(VIEW_PANEL, bounds);
}

void control_group_ob::dissolve(CContainer& container) {
    const DocRect group = GetRect(VIEW_PANEL);
    while (!members_.empty()) {
        std::unique_ptr<control_ob> member = std::move(members_.front());
        members_.erase(members_.begin());
        // Selected before the move, so GetRect adds the margin and SetRect takes it off. With
        // group at 10, 10, a member at 0, 10, 20, 30 reads as -8, 2, 28, 38, moves to 2, 12, 38,
        // 48 and is stored as 10, 20, 30, 40.
        member->SetSelected(true, false);
        member->SetRect(VIEW_PANEL, moved(member->GetRect(VIEW_PANEL), group.left, group.top));
        container.AddChild(std::move(member));
    }
}
