/*
 * Holds a module's plugs and parameters on the document side and ties them to the engine unit
 * built from them. Plugs come either from the type's pins or from an archive record, and their
 * order matters, because the engine finds its own plugs by counting through that list. CreateUnit
 * makes the unit and keeps a plain pointer to it; later value changes, resets and clone messages
 * go through that pointer and do nothing while it is null. Changes to the plug list or title are
 * reported to the parent container. Refresh requests travel the other way, from the engine through
 * one shared queue.
 */
#include "document/cug.h"

#include <algorithm>
#include <atomic>

#include "document/document_view_factory.h"
#include "document/dual_iterator.h"
#include "document/engine_edit_hooks.h"
#include "document/it_filtered_range.h"
#include "document/it_parameter_cug_plugs.h"
#include "document/it_parameter_list.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_table.h"
#include "document/module_type_lookup.h"
#include "document/notification_codes.h"
#include "document/parameter_cug_xtra2.h"
#include "document/plug_io2.h"
#include "document/plug_nameable.h"
#include "document/project_document.h"
#include "document/view_kinds.h"
#include "document/wire_container.h"
#include "engine/gui_update_queue.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace {

// Files of versions 8 to 36 have neither the type index nor the CDocOb part and rectangle: version
// 7 reads the index, version 20 reads none of them, version 37 reads the CDocOb part and the
// rectangle.
constexpr int32_t kLastVersionWithTypeIndex = 7;
constexpr int32_t kFirstVersionWithDocObPart = 37;

// Shared by all modules. It is atomic because the engine side reads it in request_gui_refresh
// while the application may install or clear it; null means there is no queue to push to.
std::atomic<GuiUpdateQueue*> g_refresh_queue{nullptr};

// A module's plugs as its parameters: those that count as parameters (inputs, stored settings,
// renaming outputs).
struct PickPlugParameter {
    generic_parameter* operator()(const std::unique_ptr<CPlug2>& plug) const {
        return plug_counts_as_parameter(plug->Direction(), plug->PinInfo().Flags()) ? plug.get()
                                                                                    : nullptr;
    }
};

using PlugParameterIterator =
    it_filtered_range<generic_parameter, CUG::PlugList, PickPlugParameter>;

}  // namespace

CUG::CUG(Module_Info* type) : CDocOb(type) {
    if (type != nullptr) {
        title_ = type->Name();
        for (int pin = 0; pin < static_cast<int>(type->Pins().size()); ++pin)
            AddPlug(pin);
    }
    // Both callbacks capture this module. The parameter is owned by parameters_, which the
    // destructor empties, so it does not outlive the module it points to.
    AddParameter(parameter_cug_xtra2::Text(
        this, "Title", [this](std::string_view title) { SetTitle(title); },
        [this] { return GetTitle(); }));
}

// The order matters: the unit loses its link first so that it no longer refers to this module,
// then a pending refresh is withdrawn, and the document and container are told while the plugs and
// parameters still exist.
CUG::~CUG() {
    if (unit_ != nullptr) {
        unit_->set_module(nullptr);
        unit_ = nullptr;
    }
    if (GuiUpdateQueue* queue = g_refresh_queue.load(std::memory_order_acquire))
        queue->Remove(this);
    if (CDocOb* container = GetParent()) {
        if (ProjectDocument* document = container->GetDocument())
            document->OnObjectNotification(NC_OBJECT_DELETED, this);
        container->Notify(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(this));
    }
    while (!parameters_.empty())
        parameters_.erase(parameters_.begin());
    // The front is read afresh on each pass, because RemovePlug shortens the list and may also
    // remove a partner plug.
    while (!plugs_.empty())
        RemovePlug(plugs_.front().get());
}

const vl::ArchiveClass& CUG::archive_class() {
    static const vl::ArchiveClass record("CUG", 1, vl::SchemaRule::exact, &CDocOb::archive_class(),
                                         vl::archive_factory<CUG>());
    return record;
}

// The record has no field tags, so reading must follow the exact order of writing; the version
// checks only leave out parts that older files do not have.
void CUG::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        CDocOb::Serialize(ar);
        ar.write_object_list(plugs_);
        ar.write_text(title_);
        ar.write_u16(disabled_ ? 1 : 0);
        archive_rect(ar, rect_);
        return;
    }

    const int32_t version = ar.file_version();
    if (version >= kFirstVersionWithDocObPart)
        CDocOb::Serialize(ar);
    plugs_.clear();
    // Empty entries are dropped here, since the loops over plugs_ elsewhere dereference each plug
    // without a check.
    for (std::unique_ptr<CPlug2>& plug : ar.read_owned_list<CPlug2>()) {
        if (plug)
            plugs_.push_back(std::move(plug));
    }
    ar.read_text(title_);
    if (version <= kLastVersionWithTypeIndex) {
        const int32_t index = ar.read_i32();
        ModuleTypeLookup* lookup = lookup_for(&ar);
        Module_Info* type = lookup != nullptr ? lookup->TypeAt(index) : nullptr;
        // An index that names no type ends the load with an exception carrying the index, instead
        // of leaving a module whose plugs have no pins to refer to.
        if (type == nullptr) {
            throw vl::ArchiveError(vl::ArchiveErrorKind::unknown_module_type,
                                   "Unknown module type number " + vl::format_int(index), index);
        }
        SetModuleType(type);
    }
    disabled_ = ar.read_u16() != 0;
    if (version >= kFirstVersionWithDocObPart) {
        DocRect rect;
        archive_rect(ar, rect);
        SetRect(VIEW_STRUCTURE, rect);
    }
    // The owner is set here because plugs read from the archive did not pass through
    // InsertPlugOrdered, which sets it for the others.
    for (const std::unique_ptr<CPlug2>& plug : plugs_)
        plug->SetOwner(this);
}

void CUG::AfterLoad() {
    for (const std::unique_ptr<CPlug2>& plug : plugs_)
        plug->RepairLinksAfterLoad();
}

// ---- CDocOb overrides -----------------------------------------------------------------------

void CUG::OnCommand(int hint, int command_id) {
    if (command_id == CMD_MODULE_NOTHING)
        return;
    if (command_id == CMD_TOGGLE_DISABLED) {
        ToggleDisabled();
        return;
    }
    if (command_id == CMD_RESET_UNIT) {
        if (unit_ != nullptr)
            unit_->post_ui_notify(0, 0);
        return;
    }
    // Both ends of the range count, and the program number is the distance from the first command:
    // 34932 - 34927 sets the parameter to "5". Without a "Program" parameter the command is still
    // used up and does not reach CDocOb.
    if (command_id >= CMD_SELECT_PROGRAM_FIRST && command_id <= CMD_SELECT_PROGRAM_LAST) {
        if (generic_parameter* program = FindParameter("Program"))
            program->set_text(vl::format_int(command_id - CMD_SELECT_PROGRAM_FIRST));
        return;
    }
    CDocOb::OnCommand(hint, command_id);
}

CVisualOb* CUG::CreateVisual(int view) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    const Module_Info* type = Type();
    if (factory == nullptr || type == nullptr)
        return nullptr;
    // The view and the type's flag must agree; any other view gives no visual, even when both
    // flags are set.
    const bool allowed = (view == VIEW_PANEL && type->HasFlag(MI_PANEL_VIEW)) ||
                         (view == VIEW_STRUCTURE && type->HasFlag(MI_STRUCTURE_VIEW));
    return allowed ? factory->CreateModuleVisual(*this, view) : nullptr;
}

void CUG::AddPanelVisuals(CVisualOb* paint_parent) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_parent == nullptr)
        return;
    const CPlug2* show = FindPlug("Show Title On Panel");
    // A module without the plug shows its title; only the exact text "0" hides it. The label is
    // made in both cases and is told which one applies.
    const bool shown = show == nullptr || show->ValueText() != "0";
    if (CVisualOb* title = factory->CreateTitleLabel(*this, paint_parent, shown))
        factory->AdoptItem(paint_parent, title);
    if (factory->ViewKindOf(paint_parent) != VIEW_STRUCTURE)
        return;
    for (const auto& plug : plugs_)
        if (plug->IsShown())
            if (CVisualOb* label = plug->CreateVisual(VIEW_STRUCTURE))
                factory->AdoptItem(paint_parent, label);
}

void CUG::DeleteObject() {
    // Counts down so that a plug dropping out at the end does not shift those still to come: with
    // three plugs, if the last one goes, i = 2 still means plug 1. The wires go first, while the
    // module is still whole.
    for (size_t i = plugs_.size(); i > 0; --i) {
        // Deleting a wire can drop a spare plug of this module: look the index up again.
        if (i - 1 < plugs_.size())
            plugs_[i - 1]->DisconnectAll();
    }
    CDocOb::DeleteObject();
}

DocRect CUG::GetRect(int) {
    return rect_;
}

void CUG::SetRect(int view, const DocRect& rect) {
    // An equal rectangle returns early, so setting the same place again sends no notification.
    if (view != VIEW_STRUCTURE || rect == rect_)
        return;
    rect_ = rect;
    Notify(NC_RECT_CHANGED, VIEW_STRUCTURE);
}

void CUG::SetTitle(std::string_view title) {
    SetModified();
    // The new text is built as a separate string before it is assigned, so a view into title_
    // itself still reads correctly. The notification passes a pointer into title_, which holds
    // only until the title changes again.
    title_ = std::string(title);
    Notify(NC_TITLE, reinterpret_cast<intptr_t>(title_.c_str()));
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

std::unique_ptr<GenericIterator<generic_parameter>> CUG::CreateParameterIterator() {
    return std::make_unique<DualIterator<generic_parameter>>(
        std::make_unique<PlugParameterIterator>(plugs_),
        std::make_unique<it_parameter_list>(parameters_));
}

// ---- Own operations -------------------------------------------------------------------------

std::string CUG::PlugChoiceList(CPlug2*, const std::string& list_text) {
    return list_text;
}

// unit_ is set only at the end, so each early return leaves it as it was. Null is a normal answer
// that ConnectUnit passes on, and it means that the module takes no part in the sound.
std::unique_ptr<ug_base> CUG::CreateUnit(VlAudioMaster* master) {
    // A refresh asked for by the previous engine's unit is of no use to the new one.
    if (GuiUpdateQueue* queue = g_refresh_queue.load(std::memory_order_acquire))
        queue->Remove(this);
    if (disabled_)
        return nullptr;
    Module_Info* type = Type();
    if (type == nullptr)
        return nullptr;
    std::unique_ptr<ug_base> unit = type->CreateDspObject();
    if (!unit)
        return nullptr;  // a document-only type ("Line", "Group"): left out like a disabled one
    // Checked before setup_plugs, so a unit whose plugs do not fit the type is dropped before it
    // is linked to this module.
    if (const std::string mismatch = unit->plug_record_mismatch(*this); !mismatch.empty()) {
        vl::post_message(DamagedPlugsMessage(mismatch));
        return nullptr;
    }
    // The engine reads this copy, so SetTitle can change title_ on the GUI thread while the unit
    // is running.
    unit_title_ = title_;
    unit->setup_plugs(this, master);
    // Only a reference: ownership goes to the caller, and ForgetUnit must clear the pointer when
    // the unit goes away.
    unit_ = unit.get();
    return unit;
}

ug_base* CUG::ConnectUnit(ug_container& unit_list, ug_container* parent) {
    std::unique_ptr<ug_base> created = CreateUnit(unit_list.audio_master());
    if (!created)
        return nullptr;
    ug_base* unit = unit_list.adopt_unit(std::move(created));
    // An IO module's plugs stand for plugs on the other side of a container boundary, so each
    // engine plug is paired with the one across. The module on the other side must already have
    // its unit, otherwise UnitForPlug answers null and the pair is left unset.
    if (Type() != nullptr && Type()->HasFlag(MI_IO_MODULE)) {
        for (const std::unique_ptr<CPlug2>& plug : plugs_) {
            CPlug2* linked = plug->LinkedPlug();
            if (linked == nullptr || linked->Owner() == nullptr)
                continue;
            UPlug* inside = UnitForPlug(plug.get());
            UPlug* outside = linked->Owner()->UnitForPlug(linked);
            if (inside != nullptr && outside != nullptr) {
                inside->set_partner(outside);
                outside->set_partner(inside);
            }
        }
    }
    if (parent != nullptr) {
        unit->set_container(parent);
        unit->set_parent(parent);
    }
    // Comes last, when the partners and the parent are already in place.
    unit->apply_document_plug_values();
    return unit;
}

void CUG::RemovePlug(CPlug2* plug) {
    if (IndexOfPlug(plug) < 0)
        return;
    // The pairing is cut before the partner's module is called. If that call comes back for this
    // plug, Partner() is null, and the two removals do not go round in a circle.
    if (auto* boundary = dynamic_cast<CPlugIO2*>(plug)) {
        if (CPlugIO2* partner = boundary->Partner()) {
            boundary->PairWith(nullptr);
            if (CUG* partner_owner = partner->Owner())
                partner_owner->RemovePlug(partner);
        }
    }
    // The index is looked up again because removing the partner may have changed this list or
    // already taken the plug out. The pointer is only compared, not followed.
    const int index = IndexOfPlug(plug);
    if (index < 0)
        return;
    // The plug leaves the list before it is deleted, so code that runs during its destruction does
    // not find it there.
    std::unique_ptr<CPlug2> removed = std::move(plugs_[static_cast<size_t>(index)]);
    plugs_.erase(plugs_.begin() + index);
    removed.reset();
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

void CUG::PlugsChanged(int) {
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
}

void CUG::PlugValueChanged(CPlug2* plug) {
    if (unit_ == nullptr)
        return;
    // Plugs with IO_OUTPUT_VALUE skip the direction and wire checks. The others must be an input
    // or a parameter without an enabled wire; a wire that is not enabled does not block the value.
    if (!plug->PinHasFlag(IO_OUTPUT_VALUE)) {
        // A wired input takes its value from the wire.
        const int direction = plug->Direction();
        if (plug->EnabledWireCount() != 0 || (direction != DR_IN && direction != DR_PARAMETER))
            return;
    }
    if (UPlug* unit_plug = UnitForPlug(plug))
        unit_plug->SetValueFromText(plug->ValueText());
}

void CUG::OnWireRemoved(CPlug2* plug) {
    if (!plug->PinHasFlag(IO_AUTODUPLICATE) || plug->HasWires())
        return;
    // The plug across the boundary counts too: as long as it has a wire, the plug is still needed
    // and stays.
    const CPlug2* linked = plug->LinkedPlug();
    if (linked == nullptr || !linked->HasWires())
        RemovePlug(plug);
}

void CUG::UpdateDebugTitle() {
    if (unit_ == nullptr)
        return;
    // With sort order 12, voice 3, title "Osc" and a polyphonic unit the text is "+12v3 Osc"; a
    // negative order shows as "?". The result is kept in debug_title_ because the notification
    // passes a pointer to it.
    std::string text = unit_->sort_order() < 0 ? "?" : vl::format_int(unit_->sort_order());
    if (unit_->voice_id() >= 0)
        text += "v" + vl::format_int(unit_->voice_id()) + " ";
    text += title_;
    if (unit_->is_polyphonic())
        text = "+" + text;
    debug_title_ = std::move(text);
    Notify(NC_TITLE, reinterpret_cast<intptr_t>(debug_title_.c_str()));
}

std::string CUG::DamagedPlugsMessage(std::string_view mismatch) const {
    const std::string type = Type() != nullptr ? Type()->Name() : std::string();
    return "The module \"" + title_ + "\" (" + type +
           ") is damaged and left out of the sound: " + std::string(mismatch) + ".";
}

// ---- Plugs ----------------------------------------------------------------------------------

CPlug2* CUG::AddPlug(int pin_index) {
    Module_Info* type = Type();
    const InterfaceObject* pin = type != nullptr ? type->Pin(pin_index) : nullptr;
    if (pin == nullptr)
        return nullptr;
    std::unique_ptr<CPlug2> plug;
    // The direction is tested first, so a container-IO pin gets a CPlugIO2 even when it also has
    // the rename flag.
    if (pin->Direction() == DR_CONTAINER_IO) {
        plug = std::make_unique<CPlugIO2>(this, pin_index);
    } else if (pin->HasFlag(IO_RENAME)) {
        plug = std::make_unique<CPlugNameable>(this, pin_index);
    } else {
        plug = std::make_unique<CPlug2>(this, pin_index);
    }
    // The returned pointer stays valid when the list grows, since only the owning pointers move
    // and not the plugs.
    CPlug2* added = InsertPlugOrdered(std::move(plug));
    NotifyContainer(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
    return added;
}

CPlug2* CUG::InsertPlugOrdered(std::unique_ptr<CPlug2> plug) {
    plug->SetOwner(this);
    CPlug2* added = plug.get();
    // Keeps the spare container-IO plug at the end: adding b to [a, spare] gives [a, b, spare].
    // Parameter plugs are placed by pin index instead.
    if (!plugs_.empty() && plugs_.back()->Direction() == DR_CONTAINER_IO &&
        added->Direction() != DR_PARAMETER) {
        plugs_.insert(plugs_.end() - 1, std::move(plug));
        return added;
    }
    // Compared as unsigned 16-bit numbers, so a pin index of -1 counts as 65535 and sorts last.
    // Equal pins keep their order of arrival: adding pin 1 to pins [0, 1, 2] places it between 1
    // and 2.
    const uint16_t pin = static_cast<uint16_t>(added->PinIndex());
    const auto later = std::find_if(plugs_.begin(), plugs_.end(), [pin](const auto& existing) {
        return static_cast<uint16_t>(existing->PinIndex()) > pin;
    });
    plugs_.insert(later, std::move(plug));
    return added;
}

CPlug2* CUG::PlugAt(int index) const {
    if (index < 0 || index >= PlugCount())
        return nullptr;
    return plugs_[static_cast<size_t>(index)].get();
}

int CUG::IndexOfPlug(const CPlug2* plug) const {
    for (size_t i = 0; i < plugs_.size(); ++i) {
        if (plugs_[i].get() == plug)
            return static_cast<int>(i);
    }
    return -1;
}

CPlug2* CUG::FindPlug(std::string_view name) const {
    for (const std::unique_ptr<CPlug2>& plug : plugs_) {
        if (plug->get_name() == name)
            return plug.get();
    }
    return nullptr;
}

CPlug2* CUG::FindPlugByKind(int direction, int data_type, int n) const {
    for (const std::unique_ptr<CPlug2>& plug : plugs_) {
        // n goes down only when direction and type both match, because && stops before it
        // otherwise; n = 1 thus gives the second match.
        if (plug->Direction() == direction && plug->Datatype() == data_type && n-- == 0)
            return plug.get();
    }
    return nullptr;
}

UPlug* CUG::UnitForPlug(const CPlug2* plug) const {
    if (unit_ == nullptr || plug == nullptr || plug->IsSpareAutoPlug())
        return nullptr;
    // Counts only plugs that have an engine counterpart: in [input, spare, output] the output is
    // engine plug 1, although its place in the document is 2. The order of plugs_ must therefore
    // match the order of the unit's plugs.
    int index = 0;
    for (const std::unique_ptr<CPlug2>& existing : plugs_) {
        if (existing.get() == plug)
            return index < unit_->plug_count() ? unit_->get_plug(index) : nullptr;
        if (!existing->IsSpareAutoPlug())
            ++index;
    }
    return nullptr;
}

generic_parameter* CUG::AddParameter(std::unique_ptr<generic_parameter> parameter) {
    parameters_.push_back(std::move(parameter));
    return parameters_.back().get();
}

// ---- Module operations ----------------------------------------------------------------------

void CUG::ToggleDisabled() {
    // The flag is inverted before the guard is made, so a rebuild sees the new value in
    // CreateUnit.
    disabled_ = !disabled_;
    Notify(NC_DISABLED_TOGGLED, reinterpret_cast<intptr_t>(&disabled_));
    // A running engine is built again without (or with) the module.
    const EngineChangeGuard rebuild(GetDocument());
}

void CUG::TakeOverFrom(CUG& other) {
    std::vector<CPlug2*> others;
    for (const std::unique_ptr<CPlug2>& plug : other.plugs_)
        others.push_back(plug.get());
    // Wires move in a first pass and values follow in a second, so each value is set on a plug
    // that already has its wires. Plugs without a namesake here are passed over.
    for (CPlug2* plug : others) {
        if (CPlug2* mine = FindPlug(plug->get_name()))
            mine->TakeOverWires(*plug);
    }
    for (CPlug2* plug : others) {
        // FindPlug gives the first plug of that name, so if the other module has two of the same
        // name, the later value stays.
        if (CPlug2* mine = FindPlug(plug->get_name()))
            mine->SetValueText(plug->ValueText());
    }
    // CUG::SetRect ignores this view; the call is virtual and matters for a class that keeps a
    // panel rectangle of its own.
    SetRect(VIEW_PANEL, other.GetRect(VIEW_PANEL));
    SetRect(VIEW_STRUCTURE, other.GetRect(VIEW_STRUCTURE));
    SetTitle(other.GetTitle());
    // Set directly, so unlike ToggleDisabled this neither notifies nor starts a rebuild.
    disabled_ = other.disabled_;
}

void CUG::SendToClones(int code, int value) {
    if (unit_ == nullptr)
        return;
    unit_->post_ui_notify(code, value);
    // The chain starts after unit_, which has already had its message, so no copy receives it
    // twice.
    for (ug_base* clone = unit_->next_clone(); clone != nullptr; clone = clone->next_clone())
        clone->post_ui_notify(code, value);
}

bool CUG::HighlightWiresTo(const CUG* module) {
    bool any = false;
    for (const std::unique_ptr<CPlug2>& plug : plugs_) {
        if (plug->Direction() != DR_OUT)
            continue;
        // The loop walks its own copy of the wire list, and it does not stop at the first match,
        // because every wire to that module is to be highlighted.
        const std::vector<CLine2*> wires = plug->Wires();
        for (CLine2* wire : wires) {
            const CPlug2* far = wire->OtherEnd(plug.get());
            if (far != nullptr && far->Owner() == module) {
                wire->Highlight();
                any = true;
            }
        }
    }
    return any;
}

void CUG::SetRefreshQueue(GuiUpdateQueue* queue) {
    // The release here pairs with the acquire loads elsewhere: a thread that sees the pointer also
    // sees the queue fully built.
    g_refresh_queue.store(queue, std::memory_order_release);
}

WireContainer* CUG::WireOwner() const {
    return dynamic_cast<WireContainer*>(GetParent());
}

void CUG::NotifyContainer(int32_t code, intptr_t argument) {
    if (CDocOb* container = GetParent())
        container->Notify(code, argument);
}

// ---- ug_module_link -------------------------------------------------------------------------

ug_document_plug CUG::document_plug(int index) const {
    ug_document_plug description;
    // The index counts every plug, spare ones included, unlike the engine index in UnitForPlug;
    // spare_auto_duplicate lets the engine tell them apart. An index out of range answers the
    // default description.
    const CPlug2* plug = PlugAt(index);
    if (plug == nullptr)
        return description;
    description.pin_index = plug->PinIndex();
    description.direction = plug->Direction();
    description.data_type = plug->Datatype();
    description.spare_auto_duplicate = plug->IsSpareAutoPlug();
    description.keeps_own_value = plug->UsesOwnValue();
    description.value_text = plug->ValueText();
    return description;
}

void CUG::request_gui_refresh() {
    // The queue holds a plain pointer to this module, which is why the destructor and CreateUnit
    // take it out again.
    if (GuiUpdateQueue* queue = g_refresh_queue.load(std::memory_order_acquire))
        queue->Push(this);
}
