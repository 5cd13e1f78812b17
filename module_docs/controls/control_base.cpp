/*
 * Keeps a panel control's value, one slot per program, and moves it between the panel, the engine
 * unit and the archive. Edits go through the SetProgram methods, which store, then tell the
 * listeners and message the unit; values coming from the unit or a file go through ParseValue,
 * which stores quietly. The unit's side reads slots through program_float and program_text without
 * a lock, so numbers are atomics and texts are immutable strings behind atomic pointers.
 * per_program_ mirrors a plug setting for those reads and must be refreshed when that setting
 * changes.
 */
#include "module_docs/controls/control_base.h"

#include <algorithm>
#include <cstdio>

#include "document/container.h"
#include "document/line2.h"
#include "document/parameter_cug_xtra2.h"
#include "document/plug2.h"
#include "engine/interface_object.h"
#include "engine/ug_control.h"
#include "platform/archive.h"
#include "platform/archive_error.h"
#include "platform/text_number.h"

namespace {

constexpr std::string_view kIgnoreProgramChange = "Ignore Program Change";
constexpr std::string_view kControllerId = "MIDI Controller ID";
constexpr std::string_view kNrpn = "MIDI NRPN";

// Clamps instead of wrapping: "3000000000" gives 2147483647.
int32_t text_to_int32(std::string_view text) {
    const long long v = vl::parse_int(text);
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

// The readout rule of every control that shows a number: single precision first, then three
// decimals below 1, two below 100, one above.
int readout_decimals(float value) {
    // The test is on the signed value, so negative numbers of any size also get three decimals:
    // -250 shows as -250.000.
    if (value < 1.0f)
        return 3;
    return value < 100.0f ? 2 : 1;
}

}  // namespace

std::string format_readout(double value) {
    // The decimals are chosen from the rounded value, not the double. 0.99999999 becomes 1.0 in
    // single precision and shows as 1.00; chosen from the double it would be 1.000.
    const float rounded = static_cast<float>(value);
    return vl::format_fixed(static_cast<double>(rounded), readout_decimals(rounded));
}

CControl::CControl(Module_Info* type) : CUG(type) {
    AddParameter(parameter_cug_xtra2::Text(
        this, "Hint", [this](std::string_view text) { SetHint(text); }, [this] { return hint_; }));
    // Every control has storage from the start; subclasses choose their own type.
    SetDatatype(DT_DOUBLE);
    MirrorPlugSettings();
}

CControl::~CControl() {
    // Listeners of the module side hear of the end too (the parameter side tells its own).
    CDocOb::Notify(NC_OBJECT_DYING, 0);
}

const vl::ArchiveClass& CControl::archive_class() {
    static const vl::ArchiveClass record("CControl", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(), vl::archive_factory<CControl>());
    return record;
}

// ---- Storage ----------------------------------------------------------------------------------

void CControl::SetProgramCount(int count) {
    // A new count discards the stored values, because SetDatatype rebuilds the slots from
    // defaults.
    program_count_ = std::max(count, 0);
    SetDatatype(datatype_);  // the slots follow the count
}

// Drops all storage and creates the one kind that the type needs, filled with zeros or empty
// texts, even when the type is unchanged. Old texts are freed at once here, not retired as in
// StoreText, so no unit may be reading while this runs. With no programs, or a type outside the
// three cases, there is no storage at all and the readers must cope with that.
void CControl::SetDatatype(int datatype) {
    datatype_ = datatype;
    doubles_.reset();
    ints_.reset();
    texts_.clear();
    published_texts_.reset();
    if (program_count_ <= 0)
        return;
    const auto count = static_cast<size_t>(program_count_);
    switch (datatype) {
        case DT_TEXT:
            texts_.clear();
            // Slot i here points at the string owned by texts_[i]. The audio side reads this array
            // and leaves the owning vector alone.
            published_texts_ = std::make_unique<std::atomic<const std::string*>[]>(count);
            for (size_t i = 0; i < count; ++i) {
                texts_.push_back(std::make_unique<const std::string>());
                published_texts_[i].store(texts_.back().get(), std::memory_order_release);
            }
            break;
        case DT_DOUBLE:
            doubles_ = std::make_unique<std::atomic<double>[]>(count);
            for (size_t i = 0; i < count; ++i)
                doubles_[i].store(0.0, std::memory_order_relaxed);
            break;
        case DT_ENUM:
            ints_ = std::make_unique<std::atomic<int32_t>[]>(count);
            for (size_t i = 0; i < count; ++i)
                ints_[i].store(0, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

// Replaces a string instead of changing it, since a reader may hold the old one. The new string is
// complete before its pointer is published, and the old one is retired rather than freed.
void CControl::StoreText(int slot, std::string_view text) {
    if (slot < 0 || slot >= static_cast<int>(texts_.size()))
        return;
    FreeRetiredTexts();
    auto replacement = std::make_unique<const std::string>(text);
    const auto index = static_cast<size_t>(slot);
    published_texts_[index].store(replacement.get(), std::memory_order_release);
    // The unit may be copying the old string right now: it stays until no unit exists.
    retired_texts_.push_back(std::move(texts_[index]));
    texts_[index] = std::move(replacement);
}

// Does not check the slot; callers do so first, and call it for text controls.
const std::string& CControl::TextAt(int slot) const {
    return *texts_[static_cast<size_t>(slot)];
}

// While a unit exists each text edit adds one retired string, so the list grows until the unit is
// gone.
void CControl::FreeRetiredTexts() {
    if (Unit() == nullptr)
        retired_texts_.clear();
}

// ---- Program addressing -----------------------------------------------------------------------

int CControl::EffectiveProgramCount() const {
    const CPlug2* ignore = FindPlug(kIgnoreProgramChange);
    // A control without this plug counts as ignoring program changes. With 128 slots and the
    // setting at "1" the answer is 1; with no slots it stays 0.
    if (ignore == nullptr || ignore->ValueText() == "1")
        return std::min(program_count_, 1);
    return program_count_;
}

int CControl::CurrentProgram() const {
    // When one value is shared, slot 0 is the current one whatever program the container is on.
    if (EffectiveProgramCount() <= 1)
        return 0;
    const auto* container = GetContainer<CContainer>();
    return container != nullptr ? container->CurrentProgram() : 0;
}

int CControl::ResolveProgram(int program) const {
    // A negative number means the current program; others pass through unchecked, so callers test
    // the range.
    return program < 0 ? CurrentProgram() : program;
}

int CControl::ReadableSlot(int program) const {
    // A bad index reads slot 0 rather than memory beyond the slots.
    const int slot = ResolveProgram(program);
    // Reads fall back to slot 0, while the setters refuse a bad index, so a wrong number cannot
    // overwrite another program's value. Slot 0 exists whenever there is storage, which the
    // callers test first.
    return slot >= 0 && slot < program_count_ ? slot : 0;
}

// The audio-side counterpart of ReadableSlot. It uses the per_program_ mirror, because
// EffectiveProgramCount would search the plugs and compare text on each read.
int CControl::AudioResolveProgram(int program) const {
    int slot = program;
    if (slot < 0) {
        const auto* container = GetContainer<CContainer>();
        slot = per_program_.load(std::memory_order_relaxed) && container != nullptr
                   ? container->CurrentProgram()
                   : 0;
    } else if (!per_program_.load(std::memory_order_relaxed)) {
        // A unit that ignores program changes never asks for another slot; one that asks
        // while values are shared gets the shared one.
        slot = 0;
    }
    // The unit's program numbers come from MIDI and the host: never read beyond the slots.
    return slot >= 0 && slot < program_count_ ? slot : 0;
}

int32_t CControl::GetProgramInt(int program) const {
    if (!ints_)
        return 0;
    return ints_[static_cast<size_t>(ReadableSlot(program))].load(std::memory_order_relaxed);
}

double CControl::GetProgramFloat(int program) const {
    if (!doubles_)
        return 0.0;
    return doubles_[static_cast<size_t>(ReadableSlot(program))].load(std::memory_order_relaxed);
}

// Takes a slot that is already resolved and checked; just the missing storage is handled here.
double CControl::StoredFloat(int slot) const {
    return doubles_ ? doubles_[static_cast<size_t>(slot)].load(std::memory_order_relaxed) : 0.0;
}

int32_t CControl::StoredInt(int slot) const {
    return ints_ ? ints_[static_cast<size_t>(slot)].load(std::memory_order_relaxed) : 0;
}

void CControl::SetProgramInt(int program, int32_t value) {
    const int slot = ResolveProgram(program);
    if (!ints_ || slot < 0 || slot >= program_count_)
        return;
    std::atomic<int32_t>& stored = ints_[static_cast<size_t>(slot)];
    // An equal value ends here, with no notice and no modified mark. This also stops a listener
    // that writes the same value back from starting another round.
    if (stored.load(std::memory_order_relaxed) == value)
        return;
    stored.store(value, std::memory_order_relaxed);
    // An edit to a program that is not showing is stored and marks the document, but neither the
    // panel nor the unit is told, as the value they use has not changed.
    if (slot == CurrentProgram())
        OnValueChanged(true);
    SetModified();
}

void CControl::SetProgramFloat(int program, double value) {
    const int slot = ResolveProgram(program);
    if (!doubles_ || slot < 0 || slot >= program_count_)
        return;
    std::atomic<double>& stored = doubles_[static_cast<size_t>(slot)];
    if (stored.load(std::memory_order_relaxed) == value)
        return;
    stored.store(value, std::memory_order_relaxed);
    if (slot == CurrentProgram())
        OnValueChanged(true);
    SetModified();
}

void CControl::SetProgramText(int program, std::string_view text) {
    const int slot = ResolveProgram(program);
    // Checked here because the text case indexes directly. The numeric setters then receive a
    // resolved slot, so they do not resolve a negative number a second time.
    if (slot < 0 || slot >= program_count_)
        return;
    switch (datatype_) {
        case DT_ENUM:
            SetProgramInt(slot, text_to_int32(text));
            break;
        case DT_DOUBLE:
        case DT_FLOAT:
            SetProgramFloat(slot, vl::parse_double(text));
            break;
        case DT_TEXT:
            // Skipping equal text also avoids retiring a string for nothing.
            if (TextAt(slot) == text)
                return;
            StoreText(slot, text);
            if (slot == CurrentProgram())
                OnValueChanged(true);
            SetModified();
            break;
        default:
            break;
    }
}

// Stores without telling listeners or the unit and without marking the document; the caller
// decides what follows. Unlike SetProgramText it takes a real slot: -1 is refused and does not
// mean the current program.
void CControl::ParseValue(int program, std::string_view text) {
    if (program < 0 || program >= program_count_)
        return;
    const auto slot = static_cast<size_t>(program);
    switch (datatype_) {
        case DT_ENUM:
            ints_[slot].store(text_to_int32(text), std::memory_order_relaxed);
            break;
        case DT_DOUBLE:
            doubles_[slot].store(vl::parse_double(text), std::memory_order_relaxed);
            break;
        case DT_TEXT:
            if (TextAt(program) != text)
                StoreText(program, text);
            break;
        default:
            break;
    }
}

std::string CControl::FormatProgramValue(int program) const {
    if (program_count_ <= 0)
        return {};
    int slot = ResolveProgram(program);
    // As with the numeric readers, a bad program shows slot 0 instead of failing.
    if (slot < 0 || slot >= program_count_)
        slot = 0;
    switch (datatype_) {
        case DT_ENUM:
            return vl::format_int(GetProgramInt(slot));
        case DT_TEXT:
            return TextAt(slot);
        case DT_DOUBLE:
        case DT_FLOAT:
            // DT_FLOAT gets no storage from SetDatatype, so it is shown as 0.000.
            return format_readout(doubles_ ? StoredFloat(slot) : 0.0);
        default:
            return "UnSupported Datatype";
    }
}

void CControl::CopyProgramRange(int source, int first, int last) {
    if (source < 0 || source >= program_count_)
        return;
    // The source check above proves that there is at least one slot, which clamp needs for a valid
    // range. In a control with one program a request for 1 to 0 becomes 0 to 0, and slot 0 is
    // copied onto itself.
    first = std::clamp(first, 0, program_count_ - 1);
    last = std::clamp(last, 0, program_count_ - 1);
    for (int p = first; p <= last; ++p) {
        const auto slot = static_cast<size_t>(p);
        const auto from = static_cast<size_t>(source);
        switch (datatype_) {
            case DT_ENUM:
                ints_[slot].store(ints_[from].load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
                break;
            case DT_DOUBLE:
                doubles_[slot].store(doubles_[from].load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
                break;
            case DT_TEXT:
                // Slots that already match are left alone, which keeps the list of retired strings
                // short.
                if (p != source && TextAt(p) != TextAt(source))
                    StoreText(p, std::string(TextAt(source)));
                break;
            default:
                break;
        }
    }
    // One notice covers the whole range, and is sent after the loop so that listeners find all the
    // slots filled.
    const int current = CurrentProgram();
    if (current >= first && current <= last)
        OnValueChanged(true);
}

void CControl::SetAllProgramsFromText(std::string_view text) {
    if (program_count_ <= 0)
        return;
    // The text is parsed once, into slot 0, and the stored result is then copied. With four
    // programs the second step fills slots 1 to 3.
    SetProgramText(0, text);
    CopyProgramRange(0, 1, program_count_ - 1);
}

// ---- Value flow -------------------------------------------------------------------------------

void CControl::OnValueChanged(bool edited) {
    if (EffectiveProgramCount() <= 0)
        return;
    // An edit has to be sent to the unit; a program change is told to the listeners alone.
    if (edited) {
        notify_value_changed();
        SendValueToUnit();
    } else {
        notify_value_changed_by_program();
    }
}

void CControl::SendValueToUnit() {
    // The message holds no value, just its code and 0, so the slot must be stored before this is
    // called.
    if (dynamic_cast<ug_control*>(Unit()) != nullptr)
        SendToClones(ug_control::kNotifyRecallAndReport, 0);
}

void CControl::OnProgramChanged(int) {
    // The units take the new program's value on their own program-change event.
    if (EffectiveProgramCount() > 1)
        OnValueChanged(false);
}

// Brings the unit's value back to the panel. It uses ParseValue because SetProgramText would treat
// the value as an edit and send it to the unit again; the listeners are told by the program-change
// notice for the same reason.
void CControl::Refresh() {
    const auto* unit = dynamic_cast<const ug_control*>(Unit());
    if (unit == nullptr)
        return;
    const std::string text = unit->get_value_text();
    const int slot = EffectiveProgramCount() < 2 ? 0 : CurrentProgram();
    ParseValue(slot, text);
    SetModified();
    notify_value_changed_by_program();
}

std::unique_ptr<ug_base> CControl::CreateUnit(VlAudioMaster* master) {
    // Done before the unit exists, so that its first reads already address the right slot.
    MirrorPlugSettings();
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    if (unit != nullptr) {
        // Subclass preparation comes first, so the recall message reaches a unit that is set up.
        PrepareUnit(*unit);
        SendToClones(ug_control::kNotifyRecall, 0);
    }
    return unit;
}

void CControl::ForgetUnit() {
    // The base call goes first: once the unit is forgotten no reader of the retired texts remains.
    CUG::ForgetUnit();
    retired_texts_.clear();
}

// ---- Module ----------------------------------------------------------------------------------

void CControl::SetContainer(CDocOb* container) {
    // Just a move into a different container asks for a free id; setting the same parent again, or
    // none, keeps the present one.
    if (container != nullptr && container != GetParent()) {
        if (const auto* holder = dynamic_cast<const CContainer*>(container))
            control_id_ = holder->FreeControlId(control_id_);
    }
    CUG::SetContainer(container);
}

DocRect CControl::GetRect(int view) {
    return view == kPanelView ? panel_rect_ : CUG::GetRect(view);
}

void CControl::SetRect(int view, const DocRect& rect) {
    if (view != kPanelView) {
        CUG::SetRect(view, rect);
        return;
    }
    if (rect == panel_rect_)
        return;
    panel_rect_ = rect;
    // Both the module side and the parameter side have a Notify, so the qualifier chooses whose
    // listeners hear this.
    CDocOb::Notify(NC_RECT_CHANGED, kPanelView);
}

void CControl::SetTitle(std::string_view title) {
    CUG::SetTitle(title);
    RequestPanelRebuild();
}

void CControl::RequestPanelRebuild() {
    // The pointer is converted to CDocOb before it becomes an integer. With several base classes
    // the address of the whole object may differ from that of its CDocOb part, and the receiver
    // gets just the number.
    if (CDocOb* container = GetParent())
        container->Notify(NC_STRUCTURE_CHANGED,
                          reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
    RefreshDisplay();
}

void CControl::AfterLoad() {
    CUG::AfterLoad();
    MirrorPlugSettings();
}

std::string CControl::PlugText(std::string_view name) const {
    const CPlug2* plug = FindPlug(name);
    return plug != nullptr ? plug->ValueText() : std::string();
}

void CControl::SetPlugText(std::string_view name, std::string_view text) {
    if (CPlug2* plug = FindPlug(name))
        plug->SetValueText(text);
}

// Copies the answer of EffectiveProgramCount into an atomic for AudioResolveProgram. It runs when
// the control is built, after loading, when a plug value changes and before a unit is made.
void CControl::MirrorPlugSettings() {
    per_program_.store(EffectiveProgramCount() > 1, std::memory_order_relaxed);
}

void CControl::PlugValueChanged(CPlug2* plug) {
    CUG::PlugValueChanged(plug);
    // Refreshed on each plug change, whichever plug it was, before any of the notices below can
    // lead to a read.
    MirrorPlugSettings();
    const std::string name = plug->get_name();
    if (name == "Appearance" || name == "Show Readout" || name == "Show Title On Panel") {
        RequestPanelRebuild();
    } else if (name == kControllerId) {
        generic_parameter::Notify(NC_MIDI_CONTROLLER, 0);
    } else if (name == kNrpn) {
        generic_parameter::Notify(NC_NRPN, 0);
    }
}

// The first wire from one of this control's plugs makes the control take over the target's name,
// hint, range, file extension and value. Later wires from the same plug change nothing, so the
// first target decides. MIDI plugs are left out, as are targets with no describing plug or one
// that is the source itself.
void CControl::OnWireAdded(CLine2* wire) {
    CPlug2* source = wire->From();
    CPlug2* target = wire->To();
    if (source == nullptr || target == nullptr || source->Owner() != this ||
        source->WireCount() != 1 || source->Datatype() == DT_MIDI)
        return;
    CPlug2* describing = target->DescribingPlug();
    if (describing == nullptr || describing == source)
        return;
    SetTitle(target->get_name());
    SetHint(target->description());
    const PinRange range = describing->GetPinRange();
    // The range is set before the value is taken over below, so that the value arrives under the
    // target's range.
    SetValueRange(range.a, range.b, range.high, range.low);
    SetFileExtension(describing->file_extension());
    RefreshDisplay();
    // An empty text means that the target has nothing to hand over, and the control keeps its own
    // values.
    const std::string present = target->ValueText();
    if (!present.empty())
        SetAllProgramsFromText(present);
    if (describing->HasPin() && describing->PinHasFlag(IO_IGNORE_PROGRAM_CHANGE))
        SetPlugText(kIgnoreProgramChange, "1");
}

void CControl::OnWireRemoved(CPlug2* plug) {
    // Nothing is reset while the plug still has another wire, since that target may still rely on
    // the settings.
    if (plug->Direction() == DR_IN || plug->HasWires())
        return;
    // Puts back the default range, extension, value and program setting for an editable control.
    // The title and hint that OnWireAdded took over are not reset here.
    if (IsEditable()) {
        SetValueRange(10.0, 0.0, 10.0, 0.0);
        SetFileExtension({});
        RefreshDisplay();
        SetAllProgramsFromText({});
        SetPlugText(kIgnoreProgramChange, "0");
    }
    CUG::OnWireRemoved(plug);
}

// ---- generic_parameter --------------------------------------------------------------------

int CControl::midi_controller_id() const {
    return text_to_int32(PlugText(kControllerId));
}

int CControl::midi_nrpn() const {
    return text_to_int32(PlugText(kNrpn));
}

void CControl::set_midi_controller_id(int id) {
    SetPlugText(kControllerId, vl::format_int(id));
    generic_parameter::Notify(NC_MIDI_CONTROLLER, 0);
}

void CControl::set_midi_nrpn(int nrpn) {
    SetPlugText(kNrpn, vl::format_int(nrpn));
    generic_parameter::Notify(NC_NRPN, 0);
}

std::string CControl::get_name() const {
    // The cast is needed because GetTitle is not a const method.
    return const_cast<CControl*>(this)->GetTitle();
}

// ---- panel_program_source -----------------------------------------------------------------

float CControl::program_float(int program) const {
    // Without slots even slot 0, the fallback of AudioResolveProgram, would be outside the
    // storage.
    if (program_count_ <= 0)
        return 0.0f;
    const int slot = AudioResolveProgram(program);
    switch (datatype_) {
        case DT_ENUM:
            return static_cast<float>(
                ints_[static_cast<size_t>(slot)].load(std::memory_order_relaxed));
        case DT_DOUBLE:
            return static_cast<float>(StoredFloat(slot));
        default:
            return 0.0f;
    }
}

void CControl::program_text(int program, std::string& text) const {
    if (program_count_ <= 0) {
        text.clear();
        return;
    }
    const int slot = AudioResolveProgram(program);
    // Numbers are formatted here and not through format_readout, which would build a temporary
    // string. The longest finite value, the negative float limit with three decimals, takes 44
    // characters and the terminator.
    char buffer[64];
    switch (datatype_) {
        case DT_TEXT:
            // The acquire pairs with the release in StoreText, so the string's contents are
            // visible along with its pointer. The string may be replaced during the copy, but it
            // is retired and so stays valid.
            text.assign(
                *published_texts_[static_cast<size_t>(slot)].load(std::memory_order_acquire));
            return;
        case DT_ENUM:
            std::snprintf(buffer, sizeof buffer, "%d",
                          ints_[static_cast<size_t>(slot)].load(std::memory_order_relaxed));
            break;
        case DT_DOUBLE: {
            const auto value = static_cast<float>(StoredFloat(slot));
            std::snprintf(buffer, sizeof buffer, "%.*f", readout_decimals(value),
                          static_cast<double>(value));
            break;
        }
        default:
            buffer[0] = '\0';
            break;
    }
    text.assign(buffer);
}

// ---- Archive --------------------------------------------------------------------------------

void CControl::WriteValues(vl::Archive& ar, int32_t count) {
    switch (datatype_) {
        case DT_ENUM:
            for (int32_t i = 0; i < count; ++i)
                ar.write_i32(ints_[static_cast<size_t>(i)].load(std::memory_order_relaxed));
            break;
        case DT_TEXT: {
            // As many texts as the record's count says, like the other data types: one stored
            // value stands for every program.
            std::vector<std::string> texts;
            // The array must not claim more texts than there are slots, nor more than the count
            // written before it.
            const size_t written = std::min(texts_.size(), static_cast<size_t>(count));
            texts.reserve(written);
            for (size_t i = 0; i < written; ++i)
                texts.push_back(*texts_[i]);
            ar.write_text_array(texts);
            break;
        }
        case DT_DOUBLE:
            for (int32_t i = 0; i < count; ++i)
                ar.write_double(StoredFloat(i));
            break;
        default:
            break;
    }
}

void CControl::ReadValues(vl::Archive& ar, int32_t count) {
    switch (datatype_) {
        case DT_ENUM:
            ar.require_elements(static_cast<uint64_t>(count), 4);
            for (int32_t i = 0; i < count; ++i) {
                // Read even when no slot will take it, so that the archive ends up at the
                // rectangle that follows the values.
                const int32_t value = ar.read_i32();
                if (i < program_count_)  // surplus values of a damaged file are skipped
                    ints_[static_cast<size_t>(i)].store(value, std::memory_order_relaxed);
            }
            break;
        case DT_TEXT: {
            // One entry per slot: missing ones stay empty, surplus ones are dropped.
            const std::vector<std::string> texts = ar.read_text_array();
            for (int i = 0; i < program_count_; ++i)
                ParseValue(i, i < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(i)]
                                                                 : std::string());
            break;
        }
        case DT_DOUBLE:
            ar.require_elements(static_cast<uint64_t>(count), 8);
            for (int32_t i = 0; i < count; ++i) {
                const double value = ar.read_double();
                if (i < program_count_)
                    doubles_[static_cast<size_t>(i)].store(value, std::memory_order_relaxed);
            }
            break;
        default:
            break;
    }
}

void CControl::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    if (ar.is_storing()) {
        ar.write_i32(control_id_);
        // A count of 1 stands for all programs. With 128 slots in a container without patch
        // select, a single value is written, and loading copies it from slot 0 to slots 1 to 127.
        // A control without slots still writes 0.
        int32_t count = EffectiveProgramCount();
        const auto* container = GetContainer<CContainer>();
        if (container != nullptr && !container->HasPatchSelect() && count >= 1)
            count = 1;
        ar.write_i32(count);
        WriteValues(ar, count);
        archive_rect(ar, panel_rect_);
        ar.write_text(hint_);
        return;
    }

    const int32_t version = ar.file_version();
    // Early records hold the values as text whatever the data type, then the rectangle, with no
    // control id, count or hint, so they are read to the end here.
    if (version < kFirstVersionWithCount) {
        const std::vector<std::string> texts = ar.read_text_array();
        // The base record has been read by now, so the plug that decides between one shared value
        // and one per program already has its loaded setting.
        const int usable = std::min(EffectiveProgramCount(), static_cast<int>(texts.size()));
        for (int i = 0; i < usable; ++i)
            ParseValue(i, texts[static_cast<size_t>(i)]);
        archive_rect(ar, panel_rect_);
        MirrorPlugSettings();
        return;
    }
    if (version > kLastVersionWithoutControlId)
        control_id_ = ar.read_i32();
    const int32_t count = ar.read_i32();
    // Must precede ReadValues, which converts the count to an unsigned number: -1 would turn into
    // an enormous one.
    if (count < 0) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "A panel control holds a negative number of values");
    }
    ReadValues(ar, count);
    if (count == 1 && program_count_ > 1)
        CopyProgramRange(0, 1, program_count_ - 1);
    archive_rect(ar, panel_rect_);
    // Older records end with the rectangle, and the hint then keeps the value it had.
    if (version > kLastVersionWithoutHint)
        ar.read_text(hint_);
    // The plugs came in with the base record, so the mirror may still show the setting from before
    // loading.
    MirrorPlugSettings();
}
