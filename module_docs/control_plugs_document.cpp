/*
 * Adds mirrored plugs to the module, offers their value holders as features and carries engine
 * values into those holders. CreateUnit builds a record for each text input; PostText fills the
 * matching records on the audio thread and Refresh empties them on the GUI thread. Numbers take
 * another path: Refresh pulls them from the unit. In both cases a holder is set only when its
 * value differs, so unchanged values cause no further notices.
 */
#include "module_docs/control_plugs_document.h"

#include "document/generic_feature.h"
#include "document/notification_codes.h"
#include "document/plug_controled.h"
#include "engine/plug_types.h"
#include "platform/archive.h"

namespace {

// Position 0 is the type's only pin; the mirrored plugs follow it.
constexpr int kFirstMirroredPlug = 1;

const char* mirrored_plug_name(int direction) {
    switch (direction) {
        case DR_IN:
            return "Input";
        case DR_OUT:
            return "Output";
        case DR_PARAMETER:
            return "Parameter";
        default:
            return "";
    }
}

}  // namespace

CControlPlugs::~CControlPlugs() = default;

std::unique_ptr<CDocOb> CControlPlugs::Create(Module_Info* type) {
    return std::make_unique<CControlPlugs>(type);
}

const vl::ArchiveClass& CControlPlugs::archive_class() {
    static const vl::ArchiveClass record("CControlPlugs", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<CControlPlugs>());
    return record;
}

CPlug2* CControlPlugs::AddMirroredPlug(int direction, int data_type,
                                       std::string_view file_extension) {
    auto plug = std::make_unique<CPlugControled>(this, 0);
    plug->SetDirection(direction);
    plug->SetDatatype(data_type);
    plug->SetFileExtension(std::string(file_extension));
    plug->SetName(mirrored_plug_name(direction));
    CPlug2* added = InsertPlugOrdered(std::move(plug));
    // A module that is not in a container yet has nobody to tell.
    if (CDocOb* container = GetParent())
        container->Notify(NC_STRUCTURE_CHANGED, reinterpret_cast<intptr_t>(this));
    added->CreateValueHolder();
    return added;
}

bool CControlPlugs::GetFeature(int index, std::string& name, generic_feature*& feature) {
    // With three plugs, indexes 0 and 1 are valid and mean plugs 1 and 2. On false the two outputs
    // are left as they were.
    if (index < 0 || index >= PlugCount() - kFirstMirroredPlug)
        return false;
    CPlug2* plug = PlugAt(index + kFirstMirroredPlug);
    PlugValueHolder* holder = plug != nullptr ? plug->ValueHolder() : nullptr;
    if (holder == nullptr)
        return false;
    name = plug->get_name();
    feature = holder->feature();
    return true;
}

std::unique_ptr<ug_base> CControlPlugs::CreateUnit(VlAudioMaster* master) {
    std::unique_ptr<ug_base> unit = CUG::CreateUnit(master);
    if (unit == nullptr)
        return unit;
    // PostText walks this vector without a lock, so no earlier unit may still be posting when it
    // is rebuilt.
    text_records_.clear();
    for (int i = 0; i < PlugCount(); ++i) {
        const CPlug2* plug = PlugAt(i);
        // i counts all the plugs, and the record keeps it as plug_index, so PostText must be given
        // the plug's list position and not a count of text inputs.
        if (plug->Datatype() != DT_TEXT || plug->Direction() != DR_IN)
            continue;
        auto record = std::make_unique<text_record>();
        record->plug_index = i;
        record->text.Set(plug->ValueText());
        text_records_.push_back(std::move(record));
    }
    return unit;
}

void CControlPlugs::PostText(int plug_index, std::string_view text) {
    for (const std::unique_ptr<text_record>& record : text_records_) {
        if (record->plug_index != plug_index)
            continue;
        // The GUI side holds the text only for a copy of at most a few hundred bytes, and a
        // text that fits the reserved bytes is assigned without allocating.
        record->text.Set(text);
        // Set after the text, so that a Refresh which sees the mark also finds the new text.
        record->pending.store(true, std::memory_order_release);
    }
}

void CControlPlugs::Refresh() {
    auto* unit = dynamic_cast<ug_control_plugs*>(Unit());
    if (unit == nullptr)
        return;
    unit->take_changed_values([this](int plug_index, float value) {
        CPlug2* plug = PlugAt(plug_index);
        PlugValueHolder* holder = plug != nullptr ? plug->ValueHolder() : nullptr;
        if (holder != nullptr && holder->datatype() == DT_AUDIO && holder->value() != value)
            holder->set_value(value);
    });
    for (const std::unique_ptr<text_record>& record : text_records_) {
        // The mark is cleared before the text is read. A text posted in between sets it again and
        // is picked up by the next Refresh; clearing afterwards would lose that mark.
        if (!record->pending.exchange(false, std::memory_order_acq_rel))
            continue;
        const std::string text = record->text.Get();
        CPlug2* plug = PlugAt(record->plug_index);
        PlugValueHolder* holder = plug != nullptr ? plug->ValueHolder() : nullptr;
        if (holder != nullptr && holder->datatype() == DT_TEXT && holder->text() != text)
            holder->set_text(text);
    }
}
