/*
 * Implements the defaults that document objects fall back on, most of them by climbing the parent
 * chain to a project document and handing the work over. An object outside a tree finds no
 * document, so those operations quietly do nothing. Module type questions go to a registry lookup,
 * taken from the archive during load and save if it carries one. Saving without that lookup, or
 * loading a type that cannot be resolved, throws instead of being skipped.
 */
#include "document/doc_ob.h"

#include <stdexcept>

#include "document/document_view_factory.h"
#include "document/empty_iterator.h"
#include "document/generic_parameter.h"
#include "document/module_type_lookup.h"
#include "document/notification_codes.h"
#include "document/project_document.h"
#include "document/view_kinds.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

// Versions at which the record changed.
constexpr int32_t kLastVersionWithoutRecord = 7;
constexpr int32_t kLastVersionWithRegistryIndex = 78;
constexpr int32_t kFirstVersionWithoutContainerReference = 59;

// Ids come from files: show them without control bytes and not at any length.
std::string printable(std::string_view text) {
    constexpr size_t kShown = 64;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    // Exactly 64 bytes are shown whole; from 65 on, the first 64 are followed by dots.
    if (text.size() > kShown)
        shown += "...";
    return shown;
}

}  // namespace

CDocOb::CDocOb(Module_Info* module_type) : module_type_(module_type) {}

const vl::ArchiveClass& CDocOb::archive_class() {
    static const vl::ArchiveClass record("CDocOb", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<CDocOb>());
    return record;
}

// The parent must still be alive here, since the document is reached through it. Derived parts are
// already destroyed at this point, so receivers of the notification can rely on the pointer only
// as an identity.
CDocOb::~CDocOb() {
    if (parent_ == nullptr)
        return;
    if (ProjectDocument* document = parent_->GetDocument()) {
        document->OnObjectNotification(NC_OBJECT_DELETED, this);
    }
}

// The archive's own context wins over the installed registry, so a load or save can run against a
// different set of types.
ModuleTypeLookup* CDocOb::lookup_for(const vl::Archive* ar) {
    if (ar != nullptr) {
        if (auto* lookup = dynamic_cast<ModuleTypeLookup*>(ar->context()))
            return lookup;
    }
    return ModuleTypeLookup::installed();
}

void CDocOb::Serialize(vl::Archive& ar) {
    ModuleTypeLookup* lookup = lookup_for(&ar);
    if (ar.is_storing()) {
        // Tested before the lookup, so an object without a type can be written even when no
        // registry exists.
        if (module_type_ == nullptr) {
            ar.write_text("");
            return;
        }
        if (lookup == nullptr)
            throw std::logic_error("Writing a document object needs the module registry");
        ar.write_text(StoredTypeId(*lookup));
        return;
    }

    const int32_t version = ar.file_version();
    // Such old files hold nothing for this class: reading even one field would shift everything
    // after it. The type given at construction stays.
    if (version <= kLastVersionWithoutRecord)
        return;
    Module_Info* type = nullptr;
    // Version 78 still reads a number, version 79 a text id.
    if (version <= kLastVersionWithRegistryIndex) {
        const int32_t index = ar.read_i32();
        type = lookup != nullptr ? lookup->TypeAt(index) : nullptr;
        if (type == nullptr) {
            throw vl::ArchiveError(vl::ArchiveErrorKind::unknown_module_type,
                                   "Unknown module type number " + vl::format_int(index), index);
        }
    } else {
        const std::string id = ar.read_text();
        // A missing registry gives -1, the same as an unknown id, so both end in the error below.
        const int index = lookup != nullptr ? lookup->IndexOfIdText(id) : -1;
        type = index >= 0 ? lookup->TypeAt(index) : nullptr;
        // Lets a subclass supply a substitute type before the load is given up.
        if (type == nullptr && lookup != nullptr)
            type = TypeForUnknownId(id, *lookup);
        if (type == nullptr) {
            throw vl::ArchiveError(vl::ArchiveErrorKind::unknown_module_type,
                                   "Unknown module type \"" + printable(id) + "\"");
        }
    }
    // Assigned only once the type is resolved, so a failed lookup leaves the object's previous
    // type in place.
    module_type_ = type;
    // Version 58 is the last with this reference. Its value is not needed, but it has to be
    // consumed so that the next record starts at the right position.
    if (version < kFirstVersionWithoutContainerReference) {
        const vl::ArchiveClass* container =
            ar.classes() != nullptr ? ar.classes()->find("CContainer") : nullptr;
        ar.drop(ar.read_object(container != nullptr ? *container : vl::CObject::archive_class()));
    }
}

std::string CDocOb::StoredTypeId(ModuleTypeLookup& lookup) const {
    return lookup.IdText(*module_type_);
}

ProjectDocument* CDocOb::GetDocument() {
    return parent_ != nullptr ? parent_->GetDocument() : nullptr;
}

void CDocOb::ShowHelp() {
    ModuleTypeLookup* lookup = lookup_for(nullptr);
    ProjectDocument* document = GetDocument();
    if (lookup == nullptr || document == nullptr || module_type_ == nullptr)
        return;
    document->ShowHelp("Modules.htm#mod_" + vl::format_int(lookup->NumericId(*module_type_)));
}

void CDocOb::OpenWindow() {
    ProjectDocument* document = GetDocument();
    if (document == nullptr)
        return;
    ModuleTypeLookup* lookup = lookup_for(nullptr);
    const std::string display_name = lookup != nullptr && module_type_ != nullptr
                                         ? lookup->DisplayName(*module_type_)
                                         : std::string();
    // With display name "Delay" and title "Echo" the window reads "Delay 'Echo'"; when both are
    // "Delay", just "Delay".
    const std::string title = GetTitle();
    std::string window_title = display_name;
    if (title != display_name)
        window_title += " '" + title + "'";
    document->OpenObjectView(*this, VIEW_OBJECT, window_title);
}

void CDocOb::OnCommand(int, int command_id) {
    if (command_id == CMD_OPEN_WINDOW) {
        OpenWindow();
    } else if (command_id == CMD_SHOW_HELP) {
        ShowHelp();
    }
}

DocRect CDocOb::GetCanvasRect(int) {
    return {};
}

void CDocOb::SetCanvasRect(int, const DocRect&) {}

void CDocOb::PopulateView(CVisualOb* paint_object) {
    if (DocumentViewFactory* factory = DocumentViewFactory::installed()) {
        factory->AddPropertiesPage(*this, paint_object);
    }
}

void CDocOb::DeleteObject() {
    // Fetched before the object leaves its parent, so the later steps don't depend on the detached
    // state. The deletion comes last because no member may be touched after it; callers must drop
    // their pointers too.
    ProjectDocument* document = GetDocument();
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    if (document != nullptr)
        document->SetModified();
    delete this;
}

DocRect CDocOb::GetRect(int) {
    return {};
}

void CDocOb::SetRect(int, const DocRect&) {}

std::string CDocOb::GetTitle() {
    return {};
}

bool CDocOb::IsEditable() {
    return parent_ != nullptr && parent_->IsEditable();
}

void CDocOb::SetSelected(bool state, bool exclusive) {
    if (state != selected_) {
        selected_ = state;
        Notify(NC_SELECTION, state ? 1 : 0);
    }
    // Runs even when the state did not change, so exclusively selecting an already selected object
    // still clears its siblings. Passing this object exempts it.
    if (exclusive && parent_ != nullptr)
        parent_->SetChildrenSelected(false, this);
}

uint32_t CDocOb::TypeFlags() {
    ModuleTypeLookup* lookup = lookup_for(nullptr);
    return lookup != nullptr && module_type_ != nullptr ? lookup->Flags(*module_type_) : 0;
}

DocPoint CDocOb::GetScroll(int) {
    return {};
}

bool CDocOb::IsEffectivelySelected() {
    // One selected ancestor is enough, so the contents of a selected container count as selected
    // while their own flags stay false.
    if (selected_)
        return true;
    return parent_ != nullptr && parent_->IsEffectivelySelected();
}

bool CDocOb::GetFeature(int, std::string&, generic_feature*&) {
    return false;
}

std::unique_ptr<GenericIterator<generic_parameter>> CDocOb::CreateParameterIterator() {
    return std::make_unique<EmptyIterator<generic_parameter>>();
}

void CDocOb::SetModified() {
    if (ProjectDocument* document = GetDocument())
        document->SetModified();
}

void CDocOb::RequestIdle() {
    if (ProjectDocument* document = GetDocument())
        document->RequestIdle(*this);
}

void CDocOb::CancelIdle() {
    if (ProjectDocument* document = GetDocument())
        document->CancelIdle(*this);
}

void CDocOb::BringToFront() {
    if (parent_ != nullptr && parent_->IsEditable())
        parent_->ReattachChild(this);
}

void CDocOb::MoveTo(int32_t x, int32_t y, int view) {
    // Moving (10, 20, 110, 70) to (5, 5) gives (5, 5, 105, 55). Both calls are virtual, so a class
    // keeping the default rectangle operations does not move.
    const DocRect rect = GetRect(view);
    SetRect(view, DocRect{x, y, x + rect.width(), y + rect.height()});
}

std::unique_ptr<CDocOb> CDocOb::CreateDocumentObject(std::string_view id_text) {
    ModuleTypeLookup* lookup = ModuleTypeLookup::installed();
    // Gives null when no registry is installed, so callers must check the result.
    return lookup != nullptr ? lookup->CreateDocumentObject(id_text) : nullptr;
}
