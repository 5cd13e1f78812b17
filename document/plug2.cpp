/*
 * Keeps one connection point of a module: its value text, its pin description and its wires. The
 * pin is looked up through owner_ and pin_index_, so a plug without an owner still answers, with
 * inert defaults. Connect checks a new wire with ConnectionRefusal and leaves its creation to the
 * container; AddWire enters a wire here and updates the owner, the value and the spare plugs. A
 * link is recorded in the plug's wires_ and in the wire's listers_, so both must change together,
 * through ListWire and Unlink. RepairLinksAfterLoad drops links that a file recorded on one side
 * only.
 */
#include "document/plug2.h"

#include <algorithm>

#include "document/cug.h"
#include "document/document_view_factory.h"
#include "document/engine_edit_hooks.h"
#include "document/legacy_graphic_objects.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/plug_io2.h"
#include "document/view_kinds.h"
#include "document/wire_container.h"
#include "engine/value_list.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace {

constexpr int32_t kLastVersionWithoutWireLists = 35;
// Longest chain of plugs TraceSource follows before it gives up on a loop.
constexpr int kMaxChainSteps = 4096;
// Nesting limit for ForwardToSource: 256 nested calls pass and the 257th returns at once, which
// ends a loop in the wiring.
constexpr int kMaxForwardDepth = 256;

// A counter rather than a flag, so that nested SelectionCopyScope objects work: saving returns to
// full wire lists when the outermost one ends.
int g_selection_copies = 0;
thread_local int t_forward_depth = 0;

// What a plug reads when its type does not describe its pin: a hidden input without a value.
const InterfaceObject& inert_pin() {
    // HasPin compares addresses with this object, so there must be exactly one instance of it.
    static const InterfaceObject pin(nullptr, "", DR_IN, DT_ENUM, "", "", IO_HIDDEN, "");
    return pin;
}

// Red sits in the lowest byte: rgb(0, 50, 255) gives 0xFF3200.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

}  // namespace

// The count goes up even when the limit is exceeded, because the destructor takes one off in
// either case.
CPlug2::ForwardDepth::ForwardDepth() : exceeded_(++t_forward_depth > kMaxForwardDepth) {}

CPlug2::ForwardDepth::~ForwardDepth() {
    --t_forward_depth;
}

CPlug2::SelectionCopyScope::SelectionCopyScope() {
    ++g_selection_copies;
}

CPlug2::SelectionCopyScope::~SelectionCopyScope() {
    --g_selection_copies;
}

CPlug2::CPlug2() = default;

CPlug2::CPlug2(CUG* owner, int pin_index)
    : pin_index_(static_cast<uint16_t>(pin_index)), owner_(owner) {
    // PinInfo needs owner_ and pin_index_, which the initialiser list has set by now.
    value_text_ = PinInfo().DefaultText();
}

CPlug2::~CPlug2() {
    // The wires go first, so the owner hears of the removal when this plug no longer takes part in
    // any connection.
    DisconnectAll();
    if (owner_ != nullptr)
        owner_->Notify(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(this));
}

const vl::ArchiveClass& CPlug2::archive_class() {
    static const vl::ArchiveClass record("CPlug2", 2, vl::SchemaRule::versionable,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<CPlug2>());
    return record;
}

void CPlug2::Serialize(vl::Archive& ar) {
    ar.io(pin_index_);
    ar.io(value_text_);
    if (ar.is_storing()) {
        // During a selection copy only selected wires are written, so the copy does not drag in
        // wires to modules outside the selection.
        if (g_selection_copies == 0) {
            ar.write_object_list(wires_);
        } else {
            std::vector<CLine2*> selected;
            for (CLine2* wire : wires_) {
                if (wire->IsEffectivelySelected())
                    selected.push_back(wire);
            }
            ar.write_object_list(selected);
        }
        return;
    }
    // Files up to version 35 end the plug record after the value text, so reading a count from
    // them would consume the next record's bytes.
    if (ar.file_version() > kLastVersionWithoutWireLists) {
        const uint32_t count = ar.read_count(2);
        for (uint32_t i = 0; i < count; ++i) {
            vl::CObject* entry = ar.read_object(vl::CObject::archive_class());
            if (entry == nullptr)
                continue;
            if (auto* wire = dynamic_cast<CLine2*>(entry)) {
                ListWire(wire);
            } else if (dynamic_cast<CLine*>(entry) == nullptr) {
                throw vl::ArchiveError(vl::ArchiveErrorKind::wrong_class,
                                       "A plug lists an object of class " +
                                           entry->GetRuntimeClass().name() + " as a wire");
            }
            // A legacy wire (files before version 45): the container replaces it by a new wire
            // and enters that one here.
        }
    }
}

// Enters the link on both sides. A wire already in the list is ignored, since a second entry would
// spoil the first-wire test in AddWire.
void CPlug2::ListWire(CLine2* wire) {
    if (std::find(wires_.begin(), wires_.end(), wire) != wires_.end())
        return;
    wires_.push_back(wire);
    wire->listers_.push_back(this);
}

// Makes both sides agree after a load. The first pass unlinks listed wires that do not name this
// plug, the second unlinks wires that name it but are not listed. Both walk copies, because Unlink
// changes the lists.
void CPlug2::RepairLinksAfterLoad() {
    const std::vector<CLine2*> listed = wires_;
    for (CLine2* wire : listed) {
        if (!wire->Names(this))
            wire->Unlink(this);
    }
    const std::vector<CLine2*> naming = naming_wires_;
    naming_wires_.clear();
    for (CLine2* wire : naming) {
        if (std::find(wires_.begin(), wires_.end(), wire) == wires_.end())
            wire->Unlink(this);
    }
}

// ---- Pin ----------------------------------------------------------------------------------

const InterfaceObject& CPlug2::PinInfo() const {
    // Three cases fall through to the inert pin: no owner, as after the default constructor; an
    // owner without a type; and an index the type does not describe.
    if (owner_ != nullptr && owner_->Type() != nullptr) {
        if (const InterfaceObject* pin = owner_->Type()->Pin(pin_index_))
            return *pin;
    }
    return inert_pin();
}

bool CPlug2::HasPin() const {
    return &PinInfo() != &inert_pin();
}

int CPlug2::Direction() const {
    return PinInfo().Direction();
}

int CPlug2::Datatype() const {
    // A boundary plug describes itself by the module plug its chain reaches, which is never a
    // boundary plug itself: the call ends there.
    CPlug2* describing = DescribingPlug();
    if (describing != this)
        return describing->Datatype();
    return PinInfo().Datatype();
}

int CPlug2::ListMaximum() const {
    int lowest = 0;
    int highest = 0;
    enum_list_range(choice_list(), lowest, highest);
    return highest;
}

int CPlug2::ListMinimum() const {
    int lowest = 0;
    int highest = 0;
    enum_list_range(choice_list(), lowest, highest);
    return lowest;
}

PinRange CPlug2::GetPinRange() const {
    return DescribingPlug()->PinInfo().ValueRange();
}

// ---- generic_parameter --------------------------------------------------------------------

void CPlug2::set_text(std::string_view text) {
    // An unchanged text makes SetValueText return early, yet the notification below still goes
    // out.
    SetValueText(text);
    notify_value_changed();
}

std::string CPlug2::get_name() const {
    return PinInfo().Name();
}

int CPlug2::datatype() const {
    return Datatype();
}

std::string CPlug2::choice_list() const {
    // The list belongs to the plug at the far end of the chain, and that plug's owner may adapt
    // it. It is given this plug, so it knows who is asking.
    CPlug2* describing = TraceSource();
    const std::string list = describing->PinInfo().ChoiceText();
    if (describing->Owner() == nullptr)
        return list;
    return describing->Owner()->PlugChoiceList(const_cast<CPlug2*>(this), list);
}

std::string CPlug2::description() const {
    return DescribingPlug()->PinInfo().Description();
}

std::string CPlug2::unit_label() const {
    return Datatype() == DT_AUDIO ? "Volts" : "";
}

std::string CPlug2::file_extension() const {
    // For a file name pin the choice text holds the extension instead of a list of choices.
    return DescribingPlug()->PinInfo().HasFlag(IO_FILENAME) ? choice_list() : std::string();
}

bool CPlug2::is_file_name() const {
    return PinHasFlag(IO_FILENAME);
}

bool CPlug2::is_exposed() const {
    const CPlug2* linked = LinkedPlug();
    // An auto-duplicating pin counts once it or its linked plug has a wire; until then it is the
    // spare and has nothing to expose.
    return PinHasFlag(IO_RENAME) && (!PinHasFlag(IO_AUTODUPLICATE) || HasWires() ||
                                     (linked != nullptr && linked->HasWires()));
}

bool CPlug2::is_editable() const {
    if (IsHidden())
        return false;
    if (Direction() == DR_OUT && !PinHasFlag(IO_OUTPUT_VALUE))
        return false;
    const CPlug2* linked = LinkedPlug();
    return !PinHasFlag(IO_AUTODUPLICATE) || HasWires() || (linked != nullptr && linked->HasWires());
}

// ---- Value --------------------------------------------------------------------------------

void CPlug2::SetValueText(std::string_view text) {
    // The comparison is by characters, so "5" after "5.0" counts as a change and reaches the
    // owner.
    if (text == value_text_)
        return;
    value_text_ = std::string(text);
    if (value_holder_) {
        if (value_holder_->datatype() == DT_TEXT) {
            value_holder_->set_text(value_text_);
        } else {
            // The holder keeps audio values at a tenth of the text: "5" is held as 0.5, and
            // ValueText multiplies by 10 and gives "5.000".
            value_holder_->set_value(static_cast<float>(vl::parse_double(value_text_) * 0.1));
        }
    }
    if (owner_ != nullptr) {
        owner_->PlugValueChanged(this);
        owner_->SetModified();
    }
}

std::string CPlug2::ValueText() const {
    if (!value_holder_)
        return value_text_;
    switch (value_holder_->datatype()) {
        case DT_TEXT:
            return value_holder_->text();
        case DT_AUDIO:
            return vl::format_fixed(static_cast<double>(value_holder_->value()) * 10.0, 3);
        default:
            return {};
    }
}

void CPlug2::CreateValueHolder() {
    const int type = Datatype();
    // Other types get no holder, and ValueText then returns value_text_ directly. A holder left
    // from an earlier type is dropped here for that reason.
    if (type != DT_TEXT && type != DT_AUDIO) {
        value_holder_.reset();
        return;
    }
    value_holder_ = std::make_unique<PlugValueHolder>(type);
    if (type == DT_TEXT) {
        value_holder_->set_text(value_text_);
    } else {
        value_holder_->set_value(static_cast<float>(vl::parse_double(value_text_) * 0.1));
    }
}

// ---- Wires --------------------------------------------------------------------------------

CPlug2* CPlug2::FarEnd(const CLine2* wire) const {
    return wire != nullptr ? wire->OtherEnd(this) : nullptr;
}

CPlug2* CPlug2::ConnectedPlug() const {
    return wires_.empty() ? nullptr : FarEnd(wires_.front());
}

int CPlug2::EnabledWireCount() const {
    int count = 0;
    for (const CLine2* wire : wires_) {
        const CPlug2* far = FarEnd(wire);
        // Only a wire whose far module is disabled is left out; a missing far end or owner counts
        // as enabled.
        if (far == nullptr || far->Owner() == nullptr || !far->Owner()->IsDisabled())
            ++count;
    }
    return count;
}

bool CPlug2::IsConnectedTo(const CPlug2* other) const {
    return std::any_of(wires_.begin(), wires_.end(),
                       [&](const CLine2* wire) { return FarEnd(wire) == other; });
}

void CPlug2::AddWire(CLine2* wire) {
    ListWire(wire);
    if (owner_ != nullptr)
        owner_->OnWireAdded(wire);
    const InterfaceObject& pin = PinInfo();
    // Read after ListWire, so a size of 1 means that the wire just added is the first.
    const bool first_wire = wires_.size() == 1;

    // An output that carries a value starts with the value of the input it is wired to, so
    // connecting does not alter that input.
    if (pin.HasFlag(IO_OUTPUT_VALUE) && first_wire) {
        CPlug2* destination = wire->To();
        if (destination != nullptr && destination != this)
            SetValueText(destination->ValueText());
    }

    if (pin.HasFlag(IO_AUTODUPLICATE) && first_wire) {
        CPlug2* linked = LinkedPlug();
        // The first wire on either side of a linked pair uses up the spare. If the linked plug
        // already has wires, the replacement was made then, and adding another would leave two.
        if (linked == nullptr || !linked->HasWires()) {
            if (linked != nullptr && linked->Owner() != nullptr)
                linked->Owner()->AddPlug(linked->PinIndex());
            if (pin.HasFlag(IO_RENAME)) {
                if (CPlug2* far = FarEnd(wire))
                    SetName(far->get_name());
            }
            if (owner_ != nullptr)
                owner_->AddPlug(pin_index_);
        }
    }

    // The choices offered may depend on who is connected, so the source is told that this plug has
    // joined.
    if (Datatype() == DT_ENUM)
        ForwardToSource(this, kChoicesMessage);
}

void CPlug2::ForwardToSource(CPlug2* plug, int code) {
    const ForwardDepth depth;
    if (depth.exceeded())
        return;
    // An input passes the message up each of its wires; a plug of any other direction ends the
    // relay here and hands it to its owner, along with the plug that asked.
    if (Direction() == DR_IN) {
        // A copy, because handling the message may add or remove wires during the loop.
        const std::vector<CLine2*> wires = wires_;
        for (CLine2* wire : wires) {
            CPlug2* source = wire->From();
            if (source != nullptr && source != this)
                source->ForwardToSource(plug, code);
        }
    } else if (owner_ != nullptr) {
        owner_->OnPlugMessage(this, plug, code);
    }
}

// Finds the module plug behind a chain of boundary plugs. The result is not null: if neither pass
// finds one, the plug itself is returned, and choice_list relies on that.
CPlug2* CPlug2::TraceSource() const {
    CPlug2* start = const_cast<CPlug2*>(this);
    // The two passes walk away from the start in opposite ways. For a start with direction 0, pass
    // 0 first crosses to its linked plug, while pass 1 first follows its first wire.
    for (int k = 0; k <= 1; ++k) {
        CPlug2* current = start;
        CPlug2* last = start;
        bool ended = false;
        for (int step = 0; step < kMaxChainSteps; ++step) {
            last = current;
            CPlug2* next =
                current->Direction() == k ? current->LinkedPlug() : current->ConnectedPlug();
            // Coming back to the start ends the chain like a missing neighbour. A loop that
            // bypasses the start runs out of steps instead, and its pass gives no result.
            if (next == nullptr || next == start) {
                ended = true;
                break;
            }
            current = next;
        }
        // A chain that stops at a boundary plug has no module behind it on that side, so the other
        // pass is tried.
        if (ended && dynamic_cast<CPlugIO2*>(last) == nullptr)
            return last;
    }
    return start;
}

void CPlug2::RemoveWire(CLine2* wire) {
    if (std::find(wires_.begin(), wires_.end(), wire) == wires_.end())
        return;
    // Unlinking comes before the owner's notice, so an owner that counts wires sees the state
    // after the removal. The wire object is not deleted here.
    wire->Unlink(this);
    if (owner_ != nullptr)
        owner_->OnWireRemoved(this);
}

void CPlug2::DisconnectAll() {
    // Takes the front wire until none is left, since Unlink shortens the list. The loop depends on
    // that removal to end.
    while (!wires_.empty()) {
        CLine2* wire = wires_.front();
        // The wire must not call back into this plug while it goes.
        wire->Unlink(this);
        // A wire without a parent belongs to no container and is just unlinked.
        if (wire->GetParent() != nullptr)
            wire->DeleteObject();
    }
    // These wires name this plug without being listed by it, and would otherwise keep a pointer to
    // a destroyed plug.
    while (!naming_wires_.empty())
        naming_wires_.front()->Unlink(this);
}

// Makes a new wire from this plug to each far end of the other plug. It skips ConnectionRefusal,
// so the caller must pass plugs of matching direction and type. Nothing here removes the other
// plug's wires.
void CPlug2::TakeOverWires(CPlug2& other) {
    WireContainer* container = owner_ != nullptr ? owner_->WireOwner() : nullptr;
    if (container == nullptr)
        return;
    const std::vector<CLine2*> wires = other.wires_;
    for (const CLine2* wire : wires) {
        if (CPlug2* far = other.FarEnd(wire))
            container->AddWire(this, far);
    }
}

void CPlug2::NotifyWires(int32_t code, intptr_t argument) {
    const std::vector<CLine2*> wires = wires_;
    for (CLine2* wire : wires)
        wire->Notify(code, argument);
}

std::string CPlug2::ConnectionRefusal(CPlug2* other, bool& refused) {
    // Starts as refused, so each early return below refuses. An empty text with refused set means
    // a refusal without a message, as for a null plug or the plug itself.
    refused = true;
    if (other == nullptr || other == this)
        return {};
    if (Direction() == other->Direction())
        return kRefusedSameDirection;
    // A container boundary plug may differ in type, because it takes its description from what it
    // is connected to.
    if (Datatype() != other->Datatype() && Direction() != DR_CONTAINER_IO &&
        other->Direction() != DR_CONTAINER_IO) {
        return kRefusedDifferentTypes;
    }
    // Audio and MIDI inputs take any number of wires (the engine adds them up).
    const auto single_input_taken = [](const CPlug2* plug) {
        const int type = plug->Datatype();
        return plug->Direction() == DR_IN && type != DT_MIDI && type != DT_AUDIO &&
               plug->HasWires();
    };
    if (single_input_taken(this) || single_input_taken(other))
        return kRefusedSecondInput;
    // One enum output may feed several inputs only if their choices are identical: while it feeds
    // "a,b", an input with "a,b,c" is refused. The next block makes the same test with the roles
    // swapped.
    if (other->Direction() == DR_OUT && other->Datatype() == DT_ENUM && other->HasWires()) {
        const CPlug2* fed = other->ConnectedPlug();
        if (fed != nullptr && choice_list() != fed->choice_list())
            return kRefusedIncompatibleChoices;
    }
    if (Direction() == DR_OUT && Datatype() == DT_ENUM && HasWires()) {
        const CPlug2* fed = ConnectedPlug();
        if (fed != nullptr && other->choice_list() != fed->choice_list())
            return kRefusedWrongListbox;
    }
    // Mostly concerns audio and MIDI inputs; an enum input already wired to this plug was refused
    // above as a second input.
    if (IsConnectedTo(other))
        return kRefusedAlreadyConnected;
    refused = false;
    return {};
}

CLine2* CPlug2::Connect(CPlug2* other) {
    bool refused = false;
    const std::string message = ConnectionRefusal(other, refused);
    if (refused) {
        if (!message.empty())
            vl::post_message(message);
        return nullptr;
    }
    WireContainer* container = owner_ != nullptr ? owner_->WireOwner() : nullptr;
    if (container == nullptr)
        return nullptr;  // only modules inside a container can be wired
    owner_->SetModified();
    // Lives until the return, so it covers the whole of the container's AddWire below.
    const EngineChangeGuard engine_stopped(owner_->GetDocument());
    return container->AddWire(this, other);
}

// ---- Structure ----------------------------------------------------------------------------

bool CPlug2::IsShown() const {
    if (Direction() == DR_PARAMETER || IsHidden())
        return false;
    // Past the test above, a pin with IO_HIDDEN appears only while it has wires, so no wire ends
    // at an invisible plug.
    return HasWires() || !PinHasFlag(IO_HIDDEN);
}

bool CPlug2::UsesOwnValue() const {
    const int direction = Direction();
    // Disabled modules do not count, so an input whose single wire leads to one falls back on its
    // own value.
    if (direction == DR_IN || direction == DR_PARAMETER)
        return EnabledWireCount() == 0;
    return direction == DR_OUT && PinHasFlag(IO_OUTPUT_VALUE);
}

bool CPlug2::IsSpareAutoPlug() const {
    if (!PinHasFlag(IO_AUTODUPLICATE) || HasWires())
        return false;
    const CPlug2* linked = LinkedPlug();
    // The same condition that AddWire tests before it adds a replacement; the two must stay in
    // step.
    return linked == nullptr || !linked->HasWires();
}

void CPlug2::SetPosition(int32_t x, int32_t y) {
    position_ = DocPoint{x, y};
    // The wires' ends are drawn at the plugs, so the wires must follow when a plug moves.
    NotifyWires(NC_RECT_CHANGED, 0);
}

CDocOb* CPlug2::Container() const {
    return owner_ != nullptr ? owner_->GetParent() : nullptr;
}

UPlug* CPlug2::DspPlug() const {
    return owner_ != nullptr ? owner_->UnitForPlug(this) : nullptr;
}

CVisualOb* CPlug2::CreateVisual(int view) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    // Plugs have a visual in the structure view only; other views and runs without a factory get
    // null.
    return factory != nullptr && view == VIEW_STRUCTURE ? factory->CreatePlugLabel(*this) : nullptr;
}

uint32_t CPlug2::Colour(int data_type, bool highlighted) {
    switch (data_type) {
        case DT_ENUM:
            return highlighted ? rgb(0, 200, 0) : rgb(0, 100, 0);
        case DT_TEXT:
            return highlighted ? rgb(200, 0, 0) : rgb(100, 0, 0);
        case DT_MIDI:
            return highlighted ? rgb(200, 200, 0) : rgb(100, 100, 0);
        case DT_DOUBLE:
            return highlighted ? rgb(0, 200, 200) : rgb(0, 100, 100);
        case DT_AUDIO:
            return highlighted ? rgb(0, 50, 255) : rgb(0, 0, 150);
        default:
            // Types without a colour of their own come out black, highlighted or not.
            return 0;
    }
}
