/*
 * Keeps the container's child list and everything that hangs on it: adding and removing children,
 * selection, skins, views and the program names. Children are owned through raw pointers, from
 * AddChild until RemoveChild hands one back or the destructor deletes it. Modules sit before wires
 * in the list, and the teardown and load walks rely on that order by running from the tail. A
 * change generally goes into the fields first and is announced afterwards, so that a listener
 * reading back sees the new state. Program changes spread to the child modules, and the
 * container's name and number parameters are notified with them.
 */
#include "document/container.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "document/dual_iterator.h"
#include "document/engine_edit_hooks.h"
#include "document/it_parameter_container.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/notification_codes.h"
#include "document/panel_control.h"
#include "document/plug2.h"
#include "document/project_document.h"
#include "document/skin_catalogue.h"
#include "document/view_kinds.h"
#include "platform/text_number.h"

namespace {

// Offset of a new IO module from the container's corner in the structure view.
constexpr int32_t kIoModuleOffset = 20;

// Not owned, and shared by all containers. IsEffectivelySelected compares against it, and the
// destructor clears it when the container it points to goes away, so it never outlives its target.
CContainer* g_copy_source = nullptr;

// Programs count from 0 inside but from 1 on screen: program 0 becomes "Patch 1" and program 127
// "Patch 128".
std::string initial_program_name(int program) {
    return "Patch " + vl::format_int(program + 1);
}

bool is_wire(const CDocOb* object) {
    return dynamic_cast<const CLine2*>(object) != nullptr;
}

// Guards the indexing of program_names_, which has no bounds check of its own. Numbers handed in
// by callers must pass it first, or be clamped as CopyProgramRange does.
bool valid_program(int program) {
    return program >= 0 && program < CContainer::kProgramCount;
}

}  // namespace

CContainer::CContainer(Module_Info* type) : CUG_with_patches(type), skin_name_(kDefaultSkinName) {
    for (int program = 0; program < kProgramCount; ++program)
        program_names_[static_cast<size_t>(program)] = initial_program_name(program);
    AddParameter(std::make_unique<parameter_cug_xtra>(this, XTRA_SKIN));
    AddParameter(std::make_unique<parameter_cug_xtra>(this, XTRA_PROGRAM));
    AddParameter(std::make_unique<parameter_cug_xtra>(this, XTRA_PROGRAM_NAME));
}

CContainer::~CContainer() {
    // Without this the static would keep the address of a dead container, and a later one
    // allocated at the same address would be taken for the copy source.
    if (g_copy_source == this)
        g_copy_source = nullptr;
    // The document is told while the children still exist, so a listener can still walk the
    // container's contents.
    if (ProjectDocument* document = GetDocument())
        document->OnObjectNotification(NC_OBJECT_DELETED, this);
    // Tail first: the wires go before the modules whose plugs they join. A child that goes can
    // take others with it (a module deletes its wires), so the list is looked at again each time.
    while (!children_.empty()) {
        // The child leaves the list before it is deleted. Whatever its destructor sets off then
        // finds a list without it, and a RemoveChild call for it returns without doing anything.
        CDocOb* child = children_.back();
        children_.pop_back();
        delete child;
    }
}

// The IO module is added here and not in the constructor because the constructor also serves the
// archive, where the children come from the file. The container is returned even when no IO module
// could be made.
std::unique_ptr<CDocOb> CContainer::Create(Module_Info* type) {
    auto container = std::make_unique<CContainer>(type);
    container->FindOrCreateIoModule();
    return container;
}

void CContainer::SetCopySource(CContainer* source) {
    g_copy_source = source;
}

// ---- CDocOb overrides -----------------------------------------------------------------------

void CContainer::Broadcast(int32_t value) {
    // Walks a copy, because a child's handler may add, remove or reorder children and so
    // invalidate iterators into children_. Only the pointers are copied, so a handler must not
    // delete a sibling whose turn is still to come.
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* child : children)
        child->Broadcast(value);
}

ProjectDocument* CContainer::GetDocument() {
    return document_ != nullptr ? document_ : CUG_with_patches::GetDocument();
}

void CContainer::AfterLoad() {
    const std::vector<CDocOb*> children = children_;
    // From the tail, so the wires finish loading before the modules, and the container's own base
    // part comes last, once every child is ready.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->AfterLoad();
    CUG_with_patches::AfterLoad();
}

DocRect CContainer::GetCanvasRect(int view) {
    if (view == VIEW_PANEL)
        return panel_canvas_;
    if (view == VIEW_STRUCTURE)
        return structure_canvas_;
    return CUG_with_patches::GetCanvasRect(view);
}

void CContainer::SetCanvasRect(int view, const DocRect& rect) {
    if (view == VIEW_PANEL) {
        panel_canvas_ = rect;
    } else if (view == VIEW_STRUCTURE) {
        structure_canvas_ = rect;
    } else {
        CUG_with_patches::SetCanvasRect(view, rect);
    }
}

void CContainer::ClearViewFlags(int mask) {
    view_flags_ &= ~static_cast<uint32_t>(mask);
}

bool CContainer::IsEditable() {
    ProjectDocument* document = GetDocument();
    return document != nullptr && document->IsEditable();
}

void CContainer::SetChildrenSelected(bool state, CDocOb* except) {
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* child : children) {
        if (child != except)
            child->SetSelected(state, false);
    }
}

DocPoint CContainer::GetScroll(int view) {
    if (view == VIEW_PANEL)
        return panel_scroll_;
    if (view == VIEW_STRUCTURE)
        return structure_scroll_;
    return {};
}

void CContainer::SetScroll(int view, int32_t x, int32_t y) {
    (view == VIEW_PANEL ? panel_scroll_ : structure_scroll_) = DocPoint{x, y};
}

bool CContainer::IsEffectivelySelected() {
    // Stops the climb through the parents at the container being copied from. If that container is
    // itself selected, its children would otherwise all count as selected through it; this way
    // they answer by their own flags.
    if (this == g_copy_source)
        return false;
    if (IsSelected())
        return true;
    CDocOb* parent = GetParent();
    return parent != nullptr && parent->IsEffectivelySelected();
}

std::unique_ptr<GenericIterator<generic_parameter>> CContainer::CreateParameterIterator() {
    return std::make_unique<DualIterator<generic_parameter>>(
        CUG_with_patches::CreateParameterIterator(),
        std::make_unique<it_parameter_container<std::vector<CDocOb*>>>(children_));
}

// ---- Children -------------------------------------------------------------------------------

void CContainer::AttachChild(CDocOb* child) {
    if (child == nullptr)
        return;
    child->SetContainer(this);
    // This choice of end is what keeps all wires behind all other objects. Adding module A, wire w
    // and then module B gives B, A, w: modules stand newest first, wires oldest first.
    if (is_wire(child)) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin(), child);
    }
}

// The list takes over ownership with the attach, which comes before the notification so that
// listeners find the child in place with its parent set.
CDocOb* CContainer::AddChild(std::unique_ptr<CDocOb> child) {
    CDocOb* added = child.release();
    if (added == nullptr)
        return nullptr;
    AttachChild(added);
    Notify(NC_CHILD_ADDED, reinterpret_cast<intptr_t>(added));
    if (IsPatchSelect(added))
        TellAboutPatchSelect(added);
    return added;
}

void CContainer::RemoveChild(CDocOb* child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    // An object that is not a child here causes no notification at all.
    if (found == children_.end())
        return;
    Notify(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(child));
    // Looked up again: a listener may have changed the list.
    const auto entry = std::find(children_.begin(), children_.end(), child);
    if (entry != children_.end())
        children_.erase(entry);
    // Asked after the erase, so that HasPatchSelect already gives the new answer to whoever is
    // told. The child is still read here, so it must stay alive through the notification above.
    if (IsPatchSelect(child))
        TellAboutPatchSelect(child);
}

// Moves a module to the head of the list, or a wire to the end, without any notification.
// Ownership does not change.
void CContainer::ReattachChild(CDocOb* child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end())
        return;
    children_.erase(found);
    AttachChild(child);
}

bool CContainer::IsPatchSelect(const CDocOb* child) const {
    const Module_Info* type = child != nullptr ? child->ModuleType() : nullptr;
    return type != nullptr && type->Name() == kPatchSelectTypeName;
}

void CContainer::TellAboutPatchSelect(CDocOb*) {
    if (ProjectDocument* document = GetDocument())
        document->OnObjectNotification(NC_PROGRAM_SELECTOR, this);
    if (CDocOb* parent = GetParent())
        parent->Notify(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

// Returns a list of its own, so callers can loop over it while their calls alter children_.
std::vector<CUG*> CContainer::ChildModules() const {
    std::vector<CUG*> modules;
    modules.reserve(children_.size());
    for (CDocOb* child : children_) {
        if (auto* module = dynamic_cast<CUG*>(child))
            modules.push_back(module);
    }
    return modules;
}

CLine2* CContainer::AddWire(CPlug2* a, CPlug2* b) {
    auto* wire = new CLine2(a, b);
    AddChild(std::unique_ptr<CDocOb>(wire));
    return wire;
}

CUG* CContainer::FindOrCreateIoModule() {
    for (CUG* module : ChildModules()) {
        if (module->Type() != nullptr && module->Type()->HasFlag(MI_IO_MODULE))
            return module;
    }
    // A null argument asks for the lookup that is not tied to a particular object, which has to be
    // the module registry for a new module to be created.
    auto* registry = dynamic_cast<Module_Registry*>(lookup_for(nullptr));
    if (registry == nullptr)
        return nullptr;
    std::unique_ptr<CDocOb> object = registry->CreateEditorObject("IO Mod");
    // A borrowed view of the object that is about to be handed over. If the cast fails, the
    // unique_ptr still owns the object and frees it on return.
    auto* module = dynamic_cast<CUG*>(object.get());
    if (module == nullptr)
        return nullptr;
    AddChild(std::move(object));
    // All four edges move by the same amount, so the module keeps its size and only its position
    // changes.
    const DocRect rect = module->GetRect(VIEW_STRUCTURE);
    module->SetRect(VIEW_STRUCTURE,
                    DocRect{rect.left + kIoModuleOffset, rect.top + kIoModuleOffset,
                            rect.right + kIoModuleOffset, rect.bottom + kIoModuleOffset});
    return module;
}

bool CContainer::HasPatchSelect() const {
    return std::any_of(children_.begin(), children_.end(),
                       [this](const CDocOb* child) { return IsPatchSelect(child); });
}

// With controls using 0, 3 and 7, a wanted 5 is free and returned as it is, while a wanted 3 is
// taken and gives 8. A negative wish in a container without controls gives 1, because highest
// starts at 0.
int CContainer::FreeControlId(int wanted) const {
    // Control ids key the program chunk: two controls of one container must never share one.
    int highest = 0;
    bool taken = wanted < 0;
    for (CDocOb* child : children_) {
        const auto* parameter = dynamic_cast<const generic_parameter*>(child);
        // Only panel controls count; other children that happen to be parameters do not block an
        // id.
        if (parameter == nullptr || dynamic_cast<const PanelControl*>(child) == nullptr)
            continue;
        const int id = parameter->control_id();
        highest = std::max(highest, id);
        if (id == wanted)
            taken = true;
    }
    if (!taken)
        return wanted;
    return highest < INT_MAX ? highest + 1 : highest;
}

// Spare auto-duplicate plugs are left out because they are not yet real connections of the
// container, only the place where the next one can appear.
int CContainer::CountAudioPlugs(int direction) const {
    int count = 0;
    for (const std::unique_ptr<CPlug2>& plug : Plugs()) {
        if (!plug->IsSpareAutoPlug() && plug->Direction() == direction &&
            plug->Datatype() == DT_AUDIO)
            ++count;
    }
    return count;
}

CPlug2* CContainer::MidiInputPlug() const {
    for (const std::unique_ptr<CPlug2>& plug : Plugs()) {
        if (!plug->IsSpareAutoPlug() && plug->Direction() == DR_IN && plug->Datatype() == DT_MIDI)
            return plug.get();
    }
    return nullptr;
}

CPlug2* CContainer::MidiOutputPlug() const {
    for (const std::unique_ptr<CPlug2>& plug : Plugs()) {
        if (!plug->IsSpareAutoPlug() && plug->Direction() == DR_OUT && plug->Datatype() == DT_MIDI)
            return plug.get();
    }
    return nullptr;
}

void CContainer::DeleteSelection() {
    // Passing this check also proves that there is a document, which the guard below is given.
    if (!IsEditable())
        return;
    // The engine restarts through the host-driven path once the guard goes.
    const EngineChangeGuard rebuild(GetDocument());
    // Searches from the start after each deletion, since deleting a module can take its wires
    // along and leave any saved position invalid. The loop ends only because DeleteObject takes
    // the object out of this list.
    for (;;) {
        const auto selected = std::find_if(children_.begin(), children_.end(),
                                           [](CDocOb* child) { return child->IsSelected(); });
        if (selected == children_.end())
            break;
        (*selected)->DeleteObject();
    }
}

// ---- Views ----------------------------------------------------------------------------------

void CContainer::ReopenViews() {
    // Returns before the recursion too, so a container inside one with no open views is not
    // visited, whatever its own flags say.
    if (view_flags_ == 0)
        return;
    if (ProjectDocument* document = GetDocument()) {
        if ((view_flags_ & kStructureViewOpen) != 0)
            document->OpenObjectView(*this, VIEW_STRUCTURE, GetTitle());
        if ((view_flags_ & kPanelViewOpen) != 0)
            document->OpenObjectView(*this, VIEW_PANEL, GetTitle());
    }
    for (CUG* module : ChildModules()) {
        if (auto* inner = dynamic_cast<CContainer*>(module))
            inner->ReopenViews();
    }
}

void CContainer::SetSkin(const std::string& name) {
    // The old name is kept because its release has to wait until listeners have been told to
    // switch to the new skin. Setting the same name again still notifies but releases nothing, as
    // that skin remains in use.
    const std::string old = skin_name_;
    skin_name_ = name;
    Notify(NC_SKIN_CHANGED, 0);
    if (SkinCatalogue* catalogue = SkinCatalogue::installed(); catalogue != nullptr && old != name)
        catalogue->ReleaseSkin(old);
}

std::vector<std::string> CContainer::SkinNames() const {
    return SkinCatalogue::Names();
}

int CContainer::SkinIndex() const {
    const std::vector<std::string> names = SkinNames();
    const auto found = std::find(names.begin(), names.end(), skin_name_);
    // Returns -1 when the stored skin is not among the installed names; the stored name itself is
    // left alone.
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

void CContainer::SelectSkinAt(int position) {
    const std::vector<std::string> names = SkinNames();
    if (position >= 0 && static_cast<size_t>(position) < names.size()) {
        SetSkin(names[static_cast<size_t>(position)]);
    } else {
        // Any position outside the list, including the -1 from SkinIndex, selects the default
        // skin.
        SetSkin(kDefaultSkinName);
    }
}

// ---- Tree-wide operations -------------------------------------------------------------------

void CContainer::ForgetUnit() {
    CUG_with_patches::ForgetUnit();
    for (CUG* module : ChildModules())
        module->ForgetUnit();
}

void CContainer::UpdateDebugTitle() {
    for (CUG* module : ChildModules())
        module->UpdateDebugTitle();
    CUG_with_patches::UpdateDebugTitle();
}

// ---- Programs -------------------------------------------------------------------------------

std::string CContainer::ProgramName(int program) const {
    return valid_program(program) ? program_names_[static_cast<size_t>(program)] : std::string();
}

std::string CContainer::GetProgramName() {
    return ProgramName(current_program_);
}

void CContainer::SetProgramName(std::string_view name) {
    program_names_[static_cast<size_t>(current_program_)] = std::string(name);
    ProgramsChanged();
}

void CContainer::SetProgramName(int program, std::string_view name) {
    // The current program takes the route that ends in ProgramsChanged; other programs only have
    // their stored name replaced, after a range check.
    if (program == current_program_) {
        SetProgramName(name);
    } else {
        SetProgramNameAt(program, name);
    }
}

void CContainer::SetProgramNameAt(int program, std::string_view name) {
    if (!valid_program(program))
        return;
    program_names_[static_cast<size_t>(program)] = std::string(name);
    // The two parameters show only the current program, so renaming another one changes nothing
    // they publish.
    if (program == current_program_)
        NotifyProgramParameters();
}

generic_parameter* CContainer::ProgramParameter(const char* name) {
    return FindParameter(name);
}

void CContainer::NotifyProgramParameters() {
    if (generic_parameter* program = ProgramParameter("Program"))
        program->Notify(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT);
    if (generic_parameter* name = ProgramParameter("Program Name"))
        name->Notify(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT);
}

void CContainer::SetCurrentProgram(int program) {
    if (program == current_program_ || !valid_program(program))
        return;
    // Stored before anyone is told, because the parameters and child modules may read the current
    // program back while handling the news.
    current_program_ = program;
    NotifyProgramParameters();
    for (CUG* module : ChildModules())
        module->OnProgramChanged(program);
    ProgramsChanged();
}

void CContainer::CopyProgramRange(int first, int last) {
    // Clamping makes the indexing below valid without a check for each program. A range of -5 to 2
    // becomes 0 to 2, and one wholly outside, such as 200 to 210, ends up with first above last
    // and does nothing.
    first = std::max(first, 0);
    last = std::min(last, kProgramCount - 1);
    if (first > last)
        return;
    // With program 0 current and named "Lead", the range 1 to 2 gives "(Copy 1) Lead" and "(Copy
    // 2) Lead". The range 0 to 1 renames program 0 to "(Copy 1) Lead" first, so program 1 becomes
    // "(Copy 2) (Copy 1) Lead".
    int counter = 1;
    for (int target = first; target <= last; ++target) {
        // The current name as it reads now: a range over the current program renames it too.
        program_names_[static_cast<size_t>(target)] =
            "(Copy " + vl::format_int(counter++) + ") " + GetProgramName();
    }
    for (CDocOb* child : children_) {
        if (auto* control = dynamic_cast<PanelControl*>(child))
            control->CopyProgramRange(current_program_, first, last);
    }
}

std::vector<generic_parameter*> CContainer::CollectParameters() {
    std::vector<generic_parameter*> parameters;
    // Walks only what the children publish. The container's own parameters, which
    // CreateParameterIterator puts in front, are left out here.
    it_parameter_container<std::vector<CDocOb*>> published(children_);
    for (published.first(); !published.is_done(); published.next())
        parameters.push_back(published.current());
    // An automatable "Volume" comes before a non-automatable "Attack", as the name decides only
    // within a group. The stable sort keeps parameters with equal names in child-list order, so
    // the result is repeatable for the same list.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const generic_parameter* a, const generic_parameter* b) {
                         const bool a_first = a->can_be_automated();
                         const bool b_first = b->can_be_automated();
                         if (a_first != b_first)
                             return a_first;
                         return a->get_name() < b->get_name();
                     });
    return parameters;
}
