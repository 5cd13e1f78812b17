// One module type: its numeric id and id text, display name and insert-menu group, flags, pin
// descriptors, and the two creators that make a module of the type: its document object and its
// engine unit. The registry owns every type; document objects keep a pointer to theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/module_class_table.h"
#include "engine/interface_object.h"

class CDocOb;
class ug_base;

// Raised when a module's engine unit is asked for while its unit class is not part of the
// program yet: the engine must not run with a unit that pretends to be the module.
class ModuleUnitUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Module_Info {
public:
    struct Description {
        std::string type_id;
        std::string group_text;
        uint32_t name_string_id = 0;
        uint32_t group_string_id = 0;
        EditorCreator editor_creator = nullptr;  // none: a plain module
        DspCreator dsp_creator = nullptr;        // none: see unit_class
        // False when the creator's units only describe pins (their processing is not written
        // yet): the type has its pins but refuses to make units.
        bool unit_runs = true;
        uint32_t flags = 0;
        std::string note_text;
        int numeric_id = 0;
        // The engine unit class the type is made with, for messages; empty for a type that has
        // no engine unit (document-only types). A type that names one but has no DSP creator
        // yet refuses to make units.
        std::string unit_class;
    };

    explicit Module_Info(Description description);
    Module_Info(const Module_Info&) = delete;
    Module_Info& operator=(const Module_Info&) = delete;

    // Slot order: destructor, IdString, CreateDspObject.
    virtual ~Module_Info();
    // "BI" and the numeric id ("BI0" .. "BI125" for the built-in types).
    virtual std::string IdString() const;
    // A new engine unit; none for a type that has no engine unit. Throws ModuleUnitUnavailable
    // for a type whose unit class is not built yet.
    virtual std::unique_ptr<ug_base> CreateDspObject() const;

    // The string-table text of the name string (empty when the table lacks it), else the display
    // name a module library gave, else the type id.
    std::string Name() const;
    // The string-table text of the group string, else the group text.
    std::string GroupName() const;
    // A new document object of the type through its editor creator; the caller owns it.
    std::unique_ptr<CDocOb> CreateEditorObject();

    // Asks a temporary unit of the type for its pins; a type that cannot make a unit keeps an
    // empty list. The unit is deleted at once: it is never set up or run.
    void CollectPins();
    const std::vector<InterfaceObject>& Pins() const { return pins_; }
    // The pin at an index, or none outside the list (indices come from files).
    const InterfaceObject* Pin(int index) const;

    // True when the type has an engine unit class, built or not.
    bool HasEngineUnit() const { return dsp_creator_ != nullptr || !unit_class_.empty(); }
    // True when CreateDspObject makes a unit.
    bool CanCreateUnit() const { return dsp_creator_ != nullptr && unit_runs_; }
    // True when the unit class is present to describe the pins, running or not.
    bool DescribesPins() const { return dsp_creator_ != nullptr; }
    void SetDspCreator(DspCreator creator, bool runs = true) {
        dsp_creator_ = creator;
        unit_runs_ = runs;
    }
    void SetEditorCreator(EditorCreator creator) { editor_creator_ = creator; }

    int NumericId() const { return numeric_id_; }
    uint32_t Flags() const { return flags_; }
    bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    const std::string& TypeId() const { return type_id_; }
    const std::string& GroupText() const { return group_text_; }
    const std::string& NoteText() const { return note_text_; }
    const std::string& UnitClass() const { return unit_class_; }
    uint32_t NameStringId() const { return name_string_id_; }
    uint32_t GroupStringId() const { return group_string_id_; }

protected:
    // For types that learn their pins and texts from elsewhere than the module table (module
    // libraries): a display name in place of the type id, and the note text.
    std::vector<InterfaceObject>& MutablePins() { return pins_; }
    void SetDisplayTexts(std::string name, std::string note);

private:
    DspCreator dsp_creator_;
    bool unit_runs_;
    EditorCreator editor_creator_;
    int numeric_id_;
    uint32_t flags_;
    uint32_t name_string_id_;
    uint32_t group_string_id_;
    std::vector<InterfaceObject> pins_;
    std::string group_text_;
    std::string type_id_;
    std::string display_name_;
    std::string note_text_;
    std::string unit_class_;
};
