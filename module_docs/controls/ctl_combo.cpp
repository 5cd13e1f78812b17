/*
 * Offers a choice from a list that belongs to whatever plug the "Choice" output feeds. choice_list
 * follows that wire on each call, and PrepareUnit turns the resulting text into numeric bounds for
 * the unit and hands it this object as its value source. Requests from downstream plugs come back
 * through OnPlugMessage, which either announces a changed list or stores the requester's value.
 */
#include "module_docs/controls/ctl_combo.h"

#include <algorithm>
#include <cstdint>

#include "document/control_look_factory.h"
#include "document/plug2.h"
#include "engine/value_list.h"
#include "modules/signal/math/ug_combobox.h"
#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

// Clamps before narrowing because a plain cast would wrap: 40000 becomes 32767 instead of -25536.
int16_t to_int16(int value) {
    return static_cast<int16_t>(
        std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

}  // namespace

Ctl_Combo::Ctl_Combo(Module_Info* type) : CControl(type) {
    SetDatatype(DT_ENUM);
}

std::unique_ptr<CDocOb> Ctl_Combo::Create(Module_Info* type) {
    return std::make_unique<Ctl_Combo>(type);
}

const vl::ArchiveClass& Ctl_Combo::archive_class() {
    static const vl::ArchiveClass record("Ctl_Combo", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_Combo>());
    return record;
}

std::string Ctl_Combo::choice_list() const {
    const CPlug2* choice = FindPlug("Choice");
    if (choice != nullptr && choice->HasWires()) {
        if (const CPlug2* far = choice->ConnectedPlug()) {
            std::string list = far->choice_list();
            if (!list.empty())
                return list;
        }
    }
    return "<none>";
}

void Ctl_Combo::PrepareUnit(ug_base& unit) {
    auto* list = dynamic_cast<ug_combobox*>(&unit);
    if (list == nullptr)
        return;
    int lowest = 0;
    int highest = 0;
    enum_list_range(choice_list(), lowest, highest);
    list->set_choice_bounds(to_int16(lowest), to_int16(highest));
    list->set_value_source(this);
}

int Ctl_Combo::program_int_value(int program) const {
    // With no programs there is no slot to read, so the result is 0 and the stored values are not
    // touched.
    return ProgramCount() > 0 ? StoredInt(AudioResolveProgram(program)) : 0;
}

void Ctl_Combo::AddPanelVisuals(CVisualOb* paint_object) {
    // The base visuals go in before the check for a look factory, so they do not depend on one
    // being installed.
    CControl::AddPanelVisuals(paint_object);
    ControlLookFactory* looks = ControlLookFactory::installed();
    const CPlug2* appearance = FindPlug("Appearance");
    if (looks == nullptr || paint_object == nullptr)
        return;
    looks->AddListEntryLook(
        paint_object, *this,
        appearance != nullptr ? int(vl::parse_int(appearance->ValueText())) : 0);
}

void Ctl_Combo::OnPlugMessage(CPlug2*, CPlug2* requester, int code) {
    if (code == kRequestChoicesChanged) {
        const CPlug2* appearance = FindPlug("Appearance");
        // A missing "Appearance" plug counts as 0 here, just as in AddPanelVisuals, so both agree
        // on whether a panel rebuild is needed.
        if (appearance != nullptr && vl::parse_int(appearance->ValueText()) != 0) {
            if (CDocOb* container = GetParent())
                container->Notify(NC_STRUCTURE_CHANGED,
                                  reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
        } else {
            notify_choices_changed();
        }
    } else if (code == kRequestTakeValue && requester != nullptr) {
        set_text(requester->ValueText());
    }
}
