/*
 * Puts the shell's interface over the document's objects without copying them: each view holds a
 * reference to a module or container and passes calls on to it. Views handed out are kept in this
 * object, while the modules they show belong to the document. Adding a module gives a view, and
 * wiring turns two such views back into modules and joins their plugs by index.
 */
#include "plugin/document_shell_container.h"

#include "document/container.h"
#include "document/cug.h"
#include "document/module_registry.h"
#include "document/module_type_lookup.h"
#include "document/plug2.h"

// ---- DocumentShellModule ---------------------------------------------------------------------

int DocumentShellModule::PlugCount() const {
    return module_.PlugCount();
}

// An index for which the module has no plug gives a default ShellPlug rather than an error.
ShellPlug DocumentShellModule::Plug(int index) const {
    ShellPlug shown;
    const CPlug2* plug = module_.PlugAt(index);
    if (plug == nullptr)
        return shown;
    shown.direction = plug->Direction();
    shown.data_type = plug->Datatype();
    shown.spare_auto_duplicate = plug->IsSpareAutoPlug();
    shown.name = plug->get_name();
    return shown;
}

// ---- DocumentShellContainer ------------------------------------------------------------------

DocumentShellContainer::DocumentShellContainer(CContainer& container)
    : container_(container), as_module_(container) {}

// Deletes the views handed out, and through nested container views theirs in turn. The modules
// themselves are untouched, as views hold only references.
DocumentShellContainer::~DocumentShellContainer() = default;

// Two casts are needed because a container view is not a DocumentShellModule; it only holds one
// for its plugs. A container made by AddModule is shown by a module view, and one found by
// FirstContainerChild by a container view, yet both lead back to the same kind of module pointer.
CUG* DocumentShellContainer::ModuleOf(ShellModule& view) {
    if (auto* module = dynamic_cast<DocumentShellModule*>(&view))
        return &module->Module();
    if (auto* container = dynamic_cast<DocumentShellContainer*>(&view))
        return &container->Container();
    return nullptr;
}

int DocumentShellContainer::PlugCount() const {
    return as_module_.PlugCount();
}

ShellPlug DocumentShellContainer::Plug(int index) const {
    return as_module_.Plug(index);
}

CDocOb& DocumentShellContainer::DocumentObject() {
    return container_;
}

void DocumentShellContainer::SetDocument(ProjectDocument* document) {
    container_.SetDocument(document);
}

// Looks at direct children only, in their stored order: with a plain module followed by containers
// A and B, the answer is A. Its view is made on the first call and reused afterwards.
ShellContainer* DocumentShellContainer::FirstContainerChild() {
    for (CUG* module : container_.ChildModules()) {
        auto* child = dynamic_cast<CContainer*>(module);
        if (child == nullptr)
            continue;
        std::unique_ptr<DocumentShellContainer>& view = containers_[child];
        if (view == nullptr)
            view = std::make_unique<DocumentShellContainer>(*child);
        return view.get();
    }
    return nullptr;
}

ShellModule* DocumentShellContainer::AddModule(std::string_view type_name) {
    auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed());
    if (registry == nullptr)
        return nullptr;
    std::unique_ptr<CDocOb> object = registry->CreateEditorObject(type_name);
    // Taken before the move below empties the owning pointer. If the object is no CUG, returning
    // deletes it and the container stays unchanged.
    auto* module = dynamic_cast<CUG*>(object.get());
    if (module == nullptr)
        return nullptr;
    container_.AddChild(std::move(object));
    // The vector holds pointers to the views, so its growth does not move a view the caller
    // already has.
    modules_.push_back(std::make_unique<DocumentShellModule>(*module));
    return modules_.back().get();
}

bool DocumentShellContainer::Connect(ShellModule& from, int from_plug, ShellModule& to,
                                     int to_plug) {
    // Both views and both plug indexes are resolved before anything is joined, so a failure up to
    // there leaves the wiring as it was.
    CUG* source = ModuleOf(from);
    CUG* target = ModuleOf(to);
    if (source == nullptr || target == nullptr)
        return false;
    CPlug2* a = source->PlugAt(from_plug);
    CPlug2* b = target->PlugAt(to_plug);
    if (a == nullptr || b == nullptr)
        return false;
    return a->Connect(b) != nullptr;
}

std::string DocumentShellContainer::GetTitle() {
    return container_.GetTitle();
}

bool DocumentShellContainer::HasPatchSelect() {
    return container_.HasPatchSelect();
}

void DocumentShellContainer::SetCurrentProgram(int program) {
    container_.SetCurrentProgram(program);
}

int DocumentShellContainer::CurrentProgram() {
    return container_.CurrentProgram();
}

std::string DocumentShellContainer::GetProgramName() {
    return container_.GetProgramName();
}

void DocumentShellContainer::SetProgramName(std::string_view name) {
    container_.SetProgramName(name);
}

int DocumentShellContainer::ProgramSlotCount() const {
    return CContainer::kProgramCount;
}

std::string DocumentShellContainer::ProgramName(int program) {
    return container_.ProgramName(program);
}

void DocumentShellContainer::CopyProgramRange(int first, int last) {
    container_.CopyProgramRange(first, last);
}

std::vector<generic_parameter*> DocumentShellContainer::CollectParameters() {
    return container_.CollectParameters();
}

// The block and its size are passed on exactly as the container gives them; the view neither
// copies nor frees the data.
int32_t DocumentShellContainer::GetChunk(void** data, bool is_preset) {
    return container_.GetChunk(data, is_preset);
}

int32_t DocumentShellContainer::SetChunk(const void* data, int32_t size, bool is_preset) {
    return container_.SetChunk(data, size, is_preset);
}
