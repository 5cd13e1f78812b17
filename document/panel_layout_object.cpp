/*
 * Holds the panel rectangle and the settings list that derived layout objects share. Changes go
 * out as CDocOb notifications. Nothing here overrides Serialize, so a derived class must call the
 * two serialize helpers in its own file order.
 */
#include "document/panel_layout_object.h"

#include "document/document_view_factory.h"
#include "document/it_parameter_list.h"
#include "document/module_registry.h"
#include "document/notification_codes.h"
#include "document/view_kinds.h"
#include "platform/archive.h"

// The derived part is already gone when the container is told, so the pointer serves to identify
// the child, not to reach derived overrides.
panel_layout_object::~panel_layout_object() {
    NotifyContainer(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(this));
    parameters_.clear();
}

CVisualOb* panel_layout_object::CreateVisual(int view) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    return factory != nullptr ? factory->CreateLayoutVisual(*this, view) : nullptr;
}

DocRect panel_layout_object::GetRect(int view) {
    return view == VIEW_PANEL ? panel_rect_ : DocRect{};
}

void panel_layout_object::SetRect(int view, const DocRect& rect) {
    if (view != VIEW_PANEL || rect == panel_rect_)
        return;
    panel_rect_ = rect;
    Notify(NC_RECT_CHANGED, VIEW_PANEL);
}

std::unique_ptr<GenericIterator<generic_parameter>> panel_layout_object::CreateParameterIterator() {
    return std::make_unique<it_parameter_list>(parameters_);
}

generic_parameter* panel_layout_object::AddParameter(std::unique_ptr<generic_parameter> parameter) {
    // The vector holds pointers, so the address returned below stays valid when later additions
    // make it grow.
    parameters_.push_back(std::move(parameter));
    return parameters_.back().get();
}

void panel_layout_object::NotifyContainer(int32_t code, intptr_t argument) {
    if (CDocOb* container = GetParent())
        container->Notify(code, argument);
}

void panel_layout_object::SerializePanelRect(vl::Archive& ar) {
    // Left, top, right, bottom is the stored order; changing it would make existing files
    // unreadable.
    ar.io(panel_rect_.left);
    ar.io(panel_rect_.top);
    ar.io(panel_rect_.right);
    ar.io(panel_rect_.bottom);
}

void panel_layout_object::SerializeDocObPartSince40(vl::Archive& ar, const char* old_type_id) {
    if (ar.is_storing() || ar.file_version() > kLastVersionWithoutDocObPart) {
        CDocOb::Serialize(ar);
        return;
    }
    // A version 40 file reads no bytes here. Without a Module_Registry behind the archive the type
    // stays unchanged.
    if (auto* registry = dynamic_cast<Module_Registry*>(lookup_for(&ar)))
        SetModuleType(registry->TypeAt(registry->IndexOf(old_type_id)));
}
