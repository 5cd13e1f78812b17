/*
 * Turns one type description into document objects, engine units and a list of pins. The two
 * creators can be replaced later, so what a type can do is worked out from the current creator,
 * the running mark and the unit class name at each call. The pins come from a throwaway unit and
 * stay as they are until CollectPins runs again, which must follow a change of the DSP creator.
 */
#include "document/module_info.h"

#include <utility>

#include "document/doc_ob.h"
#include "document/string_table.h"
#include "engine/ug_base.h"
#include "platform/text_number.h"

Module_Info::Module_Info(Description description)
    : dsp_creator_(description.dsp_creator),
      unit_runs_(description.unit_runs),
      editor_creator_(description.editor_creator),
      numeric_id_(description.numeric_id),
      flags_(description.flags),
      name_string_id_(description.name_string_id),
      group_string_id_(description.group_string_id),
      group_text_(std::move(description.group_text)),
      type_id_(std::move(description.type_id)),
      note_text_(std::move(description.note_text)),
      unit_class_(std::move(description.unit_class)) {}

Module_Info::~Module_Info() = default;

std::string Module_Info::IdString() const {
    return "BI" + vl::format_int(numeric_id_);
}

std::unique_ptr<ug_base> Module_Info::CreateDspObject() const {
    // Three outcomes remain after this test: a creator marked as not running throws, a named unit
    // class without a creator throws, and a type with neither returns null.
    if (CanCreateUnit())
        return dsp_creator_();
    if (dsp_creator_ != nullptr) {
        throw ModuleUnitUnavailable("The module type \"" + type_id_ +
                                    "\" cannot be run yet: its engine unit (" + unit_class_ +
                                    ") describes its plugs but does not process sound.");
    }
    if (!unit_class_.empty()) {
        throw ModuleUnitUnavailable("The module type \"" + type_id_ +
                                    "\" cannot be created yet: its engine unit (" + unit_class_ +
                                    ") is not part of this program.");
    }
    return nullptr;
}

std::string Module_Info::Name() const {
    // A nonzero string id wins even when its text loads empty; the type id is used only when both
    // the string id and the display name are unset.
    if (name_string_id_ != 0)
        return load_resource_string(name_string_id_);
    return display_name_.empty() ? type_id_ : display_name_;
}

void Module_Info::SetDisplayTexts(std::string name, std::string note) {
    display_name_ = std::move(name);
    note_text_ = std::move(note);
}

std::string Module_Info::GroupName() const {
    if (group_string_id_ != 0)
        return load_resource_string(group_string_id_);
    return group_text_;
}

std::unique_ptr<CDocOb> Module_Info::CreateEditorObject() {
    return editor_creator_ != nullptr ? editor_creator_(this) : make_plain_module(this);
}

void Module_Info::CollectPins() {
    // Cleared first, so a repeated call replaces the list. Pointers handed out by Pin do not
    // survive this.
    pins_.clear();
    if (dsp_creator_ == nullptr)
        return;
    // Pin-describing units are made here too: the unit is never set up or run.
    std::unique_ptr<ug_base> unit = dsp_creator_();
    if (unit)
        unit->describe_plugs(pins_);
}

const InterfaceObject* Module_Info::Pin(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pins_.size())
        return nullptr;
    return &pins_[static_cast<size_t>(index)];
}
