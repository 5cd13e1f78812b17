// The container's editing operations: copy, paste, merge, insert and containerise, and the
// commands of the structure and panel views that run them.
#include <algorithm>
#include <exception>
#include <utility>

#include "document/container.h"
#include "document/engine_edit_hooks.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/notification_codes.h"
#include "document/plug2.h"
#include "document/plug_io2.h"
#include "document/project_document.h"
#include "document/view_kinds.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/random15.h"

namespace {

// The extension of project files, and the folder of the prefab projects inside the
// application folder.
constexpr const char* kProjectExtension = "vl1";
// Ends in a slash because InsertModule puts it straight in front of the trimmed entry, with no
// separator added on either side.
constexpr const char* kPrefabFolder = "prefabs/";
// Offsets of random placements: a random value's low four bits minus 7.
constexpr int kPlacementMask = 0xF;
// The offset runs from -7 to 8: a draw of 0x25 has the low bits 5 and gives -2.
constexpr int kPlacementBias = 7;
// Where containerised modules start inside their new container (structure view).
constexpr int32_t kContainerisedLeft = 20;
constexpr int32_t kContainerisedTop = 80;
// Bytes the smallest object reference takes (a null or back-reference tag).
constexpr size_t kMinReferenceBytes = 2;

// One copy buffer for the process, so a selection copied in one container pastes into another.
std::vector<uint8_t>& copy_buffer() {
    // Empty until the first copy. A paste reads the bytes without clearing them, so one copy can
    // be pasted repeatedly.
    static std::vector<uint8_t> bytes;
    return bytes;
}

vl::Random15& placement_random() {
    static vl::Random15 random;
    return random;
}

// Null when no lookup is installed or the installed one is not a Module_Registry, so callers test
// the result before using it.
Module_Registry* registry() {
    return dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed());
}

bool is_io_module(CDocOb* object) {
    return (object->TypeFlags() & MI_IO_MODULE) != 0;
}

// Shifts both corners by the same amount, which keeps the size.
DocRect moved(const DocRect& rect, int32_t dx, int32_t dy) {
    return DocRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A file-list entry without the separators at its ends.
std::string trimmed_entry(std::string entry) {
    // Emptiness is tested before the end character is read, so an entry made of separators alone
    // shrinks to an empty string. Inner separators stay: "/a/b.vl1/" becomes "a/b.vl1".
    while (!entry.empty() && (entry.back() == '\\' || entry.back() == '/'))
        entry.pop_back();
    while (!entry.empty() && (entry.front() == '\\' || entry.front() == '/'))
        entry.erase(entry.begin());
    return entry;
}

// The spare auto-duplicate plugs of a pasted module beyond the last one: its copied wires did
// not come along, so only one spare may stay.
void drop_extra_spares(CUG& module) {
    // The walk runs from the end, so removing a plug does not shift those still to be visited.
    // With spares at 2, 4 and 5, plug 5 stays and 4 and 2 go.
    bool spare_seen = false;
    for (int i = module.PlugCount() - 1; i >= 0; --i) {
        CPlug2* plug = module.PlugAt(i);
        if (plug == nullptr || !plug->IsSpareAutoPlug())
            continue;
        if (spare_seen) {
            module.RemovePlug(plug);
        } else {
            spare_seen = true;
        }
    }
}

// The spare boundary plug of an IO module: its last container-IO plug.
CPlug2* io_spare_plug(CUG& io) {
    // Null when the module has no such plug; RouteThroughBoundary then leaves the wire as it is.
    for (int i = io.PlugCount() - 1; i >= 0; --i) {
        CPlug2* plug = io.PlugAt(i);
        if (plug != nullptr && plug->Direction() == DR_CONTAINER_IO)
            return plug;
    }
    return nullptr;
}

}  // namespace

bool CContainer::HasCopiedObjects() {
    return !copy_buffer().empty();
}

// Reverses the children in front of the first wire and leaves the rest in place: A, B, C, w1, w2
// becomes C, B, A, w1, w2. Without a wire the whole list is reversed. A second call would bring
// the former order back, so it must run once for a tree; the recursion already covers the inner
// containers.
void CContainer::RestoreWrittenOrder() {
    const auto first_wire = std::find_if(children_.begin(), children_.end(), [](CDocOb* child) {
        return dynamic_cast<CLine2*>(child) != nullptr;
    });
    std::reverse(children_.begin(), first_wire);
    for (CUG* module : ChildModules()) {
        if (auto* inner = dynamic_cast<CContainer*>(module))
            inner->RestoreWrittenOrder();
    }
}

// For merge and paste the hint is the view in which a given position would apply. Both pass -1,
// -1, which stands for no position and lets PasteObjects choose one.
void CContainer::OnCommand(int hint, int command_id) {
    ProjectDocument* document = GetDocument();
    switch (command_id) {
        case CMD_MERGE_FILE: {
            std::string path;
            if (document != nullptr && document->ChooseFile(true, kProjectExtension, path)) {
                if (Module_Registry* types = registry())
                    path = types->DefaultPath(path, kProjectExtension);
                MergeFile(hint, path, -1, -1);
            }
            break;
        }
        case CMD_DELETE_SELECTION:
            DeleteSelection();
            break;
        case CMD_CONTAINERISE:
            ContaineriseSelection();
            break;
        case CMD_OPEN_STRUCTURE_VIEW:
            if (document != nullptr)
                document->OpenObjectView(*this, VIEW_STRUCTURE, GetTitle());
            break;
        case CMD_OPEN_PANEL_VIEW:
            if (document != nullptr)
                document->OpenObjectView(*this, VIEW_PANEL, GetTitle());
            break;
        case CMD_EDIT_COPY:
            CopySelection();
            break;
        case CMD_EDIT_CUT:
            // A refused copy must not delete anything, or the selection would be lost without
            // being in the buffer.
            if (CopySelection())
                DeleteSelection();
            break;
        case CMD_EDIT_PASTE:
            PasteObjects(-1, -1, hint);
            break;
        case CMD_SELECT_ALL:
            SetChildrenSelected(true, nullptr);
            break;
        default:
            CUG_with_patches::OnCommand(hint, command_id);
            break;
    }
}

// Gives a point near the middle of the visible canvas, counted from the canvas's own corner and
// shifted by the scroll. With left 100, right 500 and scroll 30, x is 300 - 100 + 30 = 230 plus
// the offset, so 223 to 238. Each axis draws its own offset.
DocPoint CContainer::RandomPlacement(int view) {
    const DocRect canvas = GetCanvasRect(view);
    const DocPoint scroll = GetScroll(view);
    const auto offset = [] {
        return (placement_random().next() & kPlacementMask) - kPlacementBias;
    };
    const int32_t x = (canvas.left + canvas.right) / 2 - canvas.left + scroll.x + offset();
    const int32_t y = (canvas.top + canvas.bottom) / 2 - canvas.top + scroll.y + offset();
    return DocPoint{x, y};
}

// Writes the selection into the shared buffer as a count followed by the objects, the layout
// PasteObjects reads. The IO module check comes first, so a refused copy leaves the earlier buffer
// contents usable. True means the buffer was replaced, even if the selection was empty.
bool CContainer::CopySelection() {
    for (CDocOb* child : children_) {
        if (child->IsSelected() && is_io_module(child)) {
            vl::post_message(kCantCopyIoModuleMessage);
            return false;
        }
    }
    SetCopySource(this);
    std::vector<CDocOb*> collected;
    for (CDocOb* child : children_) {
        if (child->IsEffectivelySelected())
            collected.push_back(child);
    }
    // The objects stay attached while they are written: a panel control that left and joined
    // again would take a new control id in its own container.
    ProjectDocument* document = GetDocument();
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(document != nullptr ? document->ArchiveContext() : nullptr);
    ar.write_u32(static_cast<uint32_t>(collected.size()));
    {
        // This object has to be a named local: it must live through all the writes below, and the
        // braces end it right after the last one.
        const CPlug2::SelectionCopyScope only_selected_wires;
        for (CDocOb* object : collected)
            ar.write_object(object);
    }
    // The old contents are replaced only here, once writing has finished, so an exception on the
    // way keeps the previous copy.
    copy_buffer() = ar.take_bytes();
    return true;
}

// Works in three stages: read all objects, compute one shift for each view, then attach them.
// Nothing joins the container until the whole buffer has been read, so a failed read leaves the
// children unchanged. The selection is cleared before the buffer is checked, so even a paste with
// nothing to paste deselects.
void CContainer::PasteObjects(int x, int y, int view) {
    DocPoint structure_target = RandomPlacement(VIEW_STRUCTURE);
    DocPoint panel_target = RandomPlacement(VIEW_PANEL);
    SetChildrenSelected(false, nullptr);
    // A given position replaces the target of its own view alone; the other view keeps its random
    // one. Only -1 in both coordinates means no position, so (-1, 40) is taken literally.
    if (x != -1 || y != -1)
        (view == VIEW_STRUCTURE ? structure_target : panel_target) = DocPoint{x, y};
    if (copy_buffer().empty())
        return;
    ProjectDocument* document = GetDocument();
    const vl::ArchiveClassRegistry* classes =
        document != nullptr ? document->ArchiveClasses() : nullptr;
    if (classes == nullptr)
        return;

    // Owns what has been read until AddChild takes it over, so an early return or an exception
    // frees the objects.
    std::vector<std::unique_ptr<CDocOb>> objects;
    try {
        vl::Archive ar = vl::Archive::reading(copy_buffer(), *classes);
        ar.set_context(document->ArchiveContext());
        const uint32_t count = ar.read_u32();
        ar.require_elements(count, kMinReferenceBytes);
        for (uint32_t i = 0; i < count; ++i) {
            if (std::unique_ptr<CDocOb> object = ar.read_owned<CDocOb>())
                objects.push_back(std::move(object));
        }
        // Checked while the objects are still outside the container; a failure here takes the same
        // way out as a read error.
        ar.require_all_owned();
    } catch (const std::exception& error) {
        // Wires go before the modules whose plugs they join.
        while (!objects.empty())
            objects.pop_back();
        vl::post_message(std::string("Can't paste: ") + error.what());
        return;
    }
    if (objects.empty())
        return;

    // Wires have no place of their own: only the objects that have one make the mean, so a
    // wired selection lands where it was pasted too.
    int64_t count = 0;
    int64_t sums[4] = {0, 0, 0, 0};
    for (const std::unique_ptr<CDocOb>& object : objects) {
        if (dynamic_cast<const CLine2*>(object.get()) != nullptr)
            continue;
        const DocRect structure = object->GetRect(VIEW_STRUCTURE);
        const DocRect panel = object->GetRect(VIEW_PANEL);
        sums[0] += structure.left;
        sums[1] += structure.top;
        sums[2] += panel.left;
        sums[3] += panel.top;
        ++count;
    }
    // A selection of wires alone leaves the count at zero; 1 avoids the division by zero.
    count = std::max<int64_t>(count, 1);
    // The mean of the top left corners is moved onto the target, and all objects share the shift,
    // so their arrangement is kept. Lefts of 100 and 300 have the mean 200; a target of 250 gives
    // a shift of 50 and lefts of 150 and 350.
    const auto dx_structure = static_cast<int32_t>(structure_target.x - sums[0] / count);
    const auto dy_structure = static_cast<int32_t>(structure_target.y - sums[1] / count);
    const auto dx_panel = static_cast<int32_t>(panel_target.x - sums[2] / count);
    const auto dy_panel = static_cast<int32_t>(panel_target.y - sums[3] / count);

    std::vector<CDocOb*> pasted;
    pasted.reserve(objects.size());
    for (std::unique_ptr<CDocOb>& owned : objects) {
        // Taken before the move below empties the owner; the steps after AddChild still need the
        // object.
        CDocOb* object = owned.get();
        object->SetRect(VIEW_STRUCTURE,
                        moved(object->GetRect(VIEW_STRUCTURE), dx_structure, dy_structure));
        object->SetRect(VIEW_PANEL, moved(object->GetRect(VIEW_PANEL), dx_panel, dy_panel));
        AddChild(std::move(owned));
        object->SetSelected(true, false);
        object->Notify(NC_BRING_TO_FRONT, 0);
        if (auto* module = dynamic_cast<CUG*>(object))
            drop_extra_spares(*module);
        pasted.push_back(object);
    }
    // A pass of its own, so that AfterLoad runs when all pasted objects, wires included, are
    // already children here.
    for (CDocOb* object : pasted)
        object->AfterLoad();
}

// Reads the project into a temporary container, selects its children and sends them through
// CopySelection and PasteObjects. The children are copied rather than moved, and the temporary
// tree is freed on return. False means there was no document or the project could not be read.
bool CContainer::MergeFile(int view, const std::string& path, int x, int y) {
    ProjectDocument* document = GetDocument();
    if (document == nullptr)
        return false;
    std::unique_ptr<CContainer> merged = document->ReadProjectToMerge(path);
    if (merged == nullptr)
        return false;
    // The merged root's IO module faces nothing here and could not be copied anyway: every
    // other child comes over.
    for (CDocOb* child : merged->Children()) {
        if (!is_io_module(child))
            child->SetSelected(true, false);
    }
    // This goes through the process-wide copy buffer, so the merged objects replace whatever was
    // copied before and a later paste inserts them again.
    if (merged->CopySelection())
        PasteObjects(x, y, view);
    document->SetModified();
    return true;
}

// The menu index covers two lists with one unused position between them. With 40 types, 0 to 39
// choose a type, 40 chooses nothing and 41 is the first file entry. The result is null on failure,
// but also after a prefab project was merged, since that may bring in many objects.
CDocOb* CContainer::InsertModule(int view, int menu_index, int x, int y) {
    Module_Registry* types = registry();
    if (types == nullptr || menu_index < 0)
        return nullptr;
    CDocOb* inserted = nullptr;
    if (menu_index < types->TypeCount()) {
        Module_Info* type = types->TypeAtPosition(menu_index);
        if (type == nullptr)
            return nullptr;
        // A container without a parent is the top level, where an IO module has no outside to
        // connect to.
        if (GetParent() == nullptr && type->HasFlag(MI_IO_MODULE)) {
            vl::post_message(kIoModuleAtTopLevelMessage);
            return nullptr;
        }
        inserted = AddChild(types->CreateEditorObjectAt(menu_index));
    } else {
        // For the unused position the difference is -1, which wraps to a huge unsigned value; the
        // test below rejects it by both of its conditions.
        const size_t entry = static_cast<size_t>(menu_index - types->TypeCount() - 1);
        const std::vector<std::string>& files = types->FileList();
        if (menu_index == types->TypeCount() || entry >= files.size())
            return nullptr;
        const std::string path = files[entry];
        // The extension is compared in lower case, so "Bass.VL1" counts as a project too. An entry
        // with another extension goes to a plugin host module.
        if (vl::lower_case_extension(path) == kProjectExtension) {
            std::string relative = trimmed_entry(path);
            // With the separators unified, "\Synths\Bass.vl1" ends up as "prefabs/Synths/Bass.vl1"
            // behind the application folder.
            std::replace(relative.begin(), relative.end(), '\\', '/');
            ProjectDocument* document = GetDocument();
            const std::string folder = document != nullptr ? document->AppFolder() : "";
            MergeFile(view, folder + kPrefabFolder + relative, x, y);
            return nullptr;
        }
        inserted = AddChild(types->CreateEditorObject("VST Plugin"));
        if (auto* host = dynamic_cast<CUG*>(inserted))
            host->LoadPluginEntry(path);
    }
    if (inserted == nullptr)
        return nullptr;

    // Here a negative x alone asks for a random place, unlike PasteObjects, which looks at both
    // coordinates.
    const DocPoint here = x < 0 ? RandomPlacement(view) : DocPoint{x, y};
    inserted->MoveTo(here.x, here.y, view);
    const int other = view == VIEW_STRUCTURE ? VIEW_PANEL : VIEW_STRUCTURE;
    const DocPoint there = RandomPlacement(other);
    inserted->MoveTo(there.x, there.y, other);
    SetChildrenSelected(false, inserted);
    inserted->SetSelected(true, false);
    inserted->Notify(NC_BRING_TO_FRONT, 0);
    SetModified();
    return inserted;
}

// Moves the selected modules into a new container, then sorts the wires, then places the box and
// its contents. Wires come after all the modules because their treatment depends on which
// container each end's module has finally landed in. Null means that no container could be made.
CContainer* CContainer::ContaineriseSelection() {
    Module_Registry* types = registry();
    if (types == nullptr)
        return nullptr;
    // Declared before the first change and held to the end of the function, so it spans the whole
    // regrouping.
    const EngineChangeGuard engine_stopped(GetDocument());
    auto* box = dynamic_cast<CContainer*>(AddChild(types->CreateEditorObject("Container")));
    if (box == nullptr)
        return nullptr;
    box->SetSelected(false, false);

    DocRect bounds{};
    bool first = true;
    for (CUG* module : ChildModules()) {
        // This container's own IO module stays: its plugs are this container's boundary.
        if (module == box || !module->IsSelected() || is_io_module(module))
            continue;
        // Detached first and attached next, so the module is never in two child lists; in between,
        // this function alone is responsible for it.
        RemoveChild(module);
        box->AddChild(std::unique_ptr<CDocOb>(module));
        const DocRect rect = module->GetRect(VIEW_STRUCTURE);
        // The first rectangle is taken as it is: merging it with the zero initial value would
        // stretch the bounds to the origin.
        if (first) {
            bounds = rect;
            first = false;
        } else {
            bounds =
                DocRect{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                        std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
        }
    }

    // A copy, because the loop takes wires out of the member list and adds new ones to it.
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* child : children) {
        auto* wire = dynamic_cast<CLine2*>(child);
        if (wire == nullptr || wire->From() == nullptr || wire->To() == nullptr)
            continue;
        // The parent of a plug's module tells which side of the new boundary that end is on. If A
        // and B moved and C and D stayed, the wire A-B moves into the box, B-C is routed through
        // the boundary and C-D is left alone.
        const CDocOb* from = wire->From()->Owner() ? wire->From()->Owner()->GetParent() : nullptr;
        const CDocOb* to = wire->To()->Owner() ? wire->To()->Owner()->GetParent() : nullptr;
        if (from == this && to == this)
            continue;
        if (from == box && to == box) {
            RemoveChild(wire);
            box->AddChild(std::unique_ptr<CDocOb>(wire));
        } else if ((from == box && to == this) || (from == this && to == box)) {
            RouteThroughBoundary(wire, *box);
        }
    }

    // Centres the box on the area its modules occupied. Bounds from 100 to 300 and a frame from 0
    // to 60 give 200 - 30 = 170, so the frame ends up from 170 to 230.
    const DocRect frame = box->GetRect(VIEW_STRUCTURE);
    const int32_t dx = (bounds.left + bounds.right) / 2 - (frame.left + frame.right) / 2;
    const int32_t dy = (bounds.top + bounds.bottom) / 2 - (frame.top + frame.bottom) / 2;
    box->SetRect(VIEW_STRUCTURE, moved(frame, dx, dy));
    // The top left corner of the old bounds goes to (20, 80) and the spacing is kept: with bounds
    // starting at 100, a module at 130 lands at 50. The box's own IO module and the panel
    // positions are not touched.
    for (CUG* inner : box->ChildModules()) {
        if (!is_io_module(inner))
            inner->SetRect(VIEW_STRUCTURE,
                           moved(inner->GetRect(VIEW_STRUCTURE), kContainerisedLeft - bounds.left,
                                 kContainerisedTop - bounds.top));
    }
    SetModified();
    return box;
}

// Replaces a crossing wire with two, one inside the box up to its IO module and one out here from
// the partner plug. The caller must ensure that both ends have owners and that exactly one of them
// is in the box, since neither is checked. Without a spare plug the old wire stays.
void CContainer::RouteThroughBoundary(CLine2* wire, CContainer& box) {
    const bool from_inside = wire->From()->Owner()->GetParent() == &box;
    // Ends are sorted by side, not by signal direction, so the AddWire calls below may get a
    // wire's source or its destination first.
    CPlug2* inside = from_inside ? wire->From() : wire->To();
    CPlug2* outside = from_inside ? wire->To() : wire->From();
    CUG* io = box.FindOrCreateIoModule();
    CPlug2* spare = io != nullptr ? io_spare_plug(*io) : nullptr;
    if (spare == nullptr)
        return;
    // Made without the connection rules: the wire they replace still holds its ends (an input
    // that takes one wire would refuse the new one), and goes only once both exist, so no end
    // loses its last wire on the way.
    box.AddWire(inside, spare);
    CPlug2* paired = spare->LinkedPlug();
    if (paired == nullptr)
        return;
    // Added to this container rather than the box, because the partner plug lies on this side of
    // the boundary.
    AddWire(outside, paired);
    wire->DeleteObject();
}
