// The project's modules and containers as the plug-in shell sees them: the root module, the top
// container inside it that faces the host, and the two host endpoint modules the shell adds.
// The document's container classes answer these through an adapter; the shell needs nothing
// else of them. GUI thread (the host thread that loads the plug-in), except where noted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plug_types.h"

class CDocOb;
class ProjectDocument;
class generic_parameter;

// One plug of a module, in plug order.
struct ShellPlug {
    int direction = DR_IN;  // DR_IN or DR_OUT as seen from outside the module
    int data_type = DT_AUDIO;
    bool spare_auto_duplicate = false;  // the unwired spare of an auto-duplicating pin
    std::string name;
};

class ShellModule {
public:
    virtual ~ShellModule() = default;

    virtual int PlugCount() const = 0;
    virtual ShellPlug Plug(int index) const = 0;

    // The first plug of that exact name; -1 when there is none.
    int FindPlug(std::string_view name) const;
    // The index-th plug of that direction and data type, spare plugs not counted; -1 when
    // there is none.
    int FindPlugByKind(int direction, int data_type, int index) const;
    // Audio plugs of that direction that are not spare auto-duplicate plugs.
    int CountAudioPlugs(int direction) const;
    bool HasMidiPlug(int direction) const { return FindPlugByKind(direction, DT_MIDI, 0) >= 0; }
};

class ShellContainer : public ShellModule {
public:
    // ---- The root module ----
    virtual CDocOb& DocumentObject() = 0;
    // The document the container's objects answer from GetDocument.
    virtual void SetDocument(ProjectDocument* document) = 0;
    // The first child, in child order, that is a container; none when there is none.
    virtual ShellContainer* FirstContainerChild() = 0;
    // A new module of the registry type with that name, added as a child; none when the type
    // cannot be made. Owned by the container.
    virtual ShellModule* AddModule(std::string_view type_name) = 0;
    // Wires two plugs of modules inside this container (the wire's direction follows the plugs);
    // false when the wire is refused.
    virtual bool Connect(ShellModule& from, int from_plug, ShellModule& to, int to_plug) = 0;

    // ---- The top container ----
    virtual std::string GetTitle() = 0;
    // True when the container holds a "Patch Select" module.
    virtual bool HasPatchSelect() = 0;
    // Every per-program control loads its value for the program and notifies with argument 1.
    virtual void SetCurrentProgram(int program) = 0;
    // The program the container holds now, whoever chose it.
    virtual int CurrentProgram() { return 0; }
    // Program names: the current one, and any of the container's program slots.
    virtual std::string GetProgramName() = 0;
    virtual void SetProgramName(std::string_view name) = 0;
    virtual int ProgramSlotCount() const = 0;
    virtual std::string ProgramName(int program) = 0;
    // Copies the current program over the programs first..last, naming them after it.
    virtual void CopyProgramRange(int first, int last) = 0;
    // Parameters the host sees: automatable ones first, each group ordered by name.
    virtual std::vector<generic_parameter*> CollectParameters() = 0;

    // Program chunks: the data stays the container's until the next call. SetChunk answers
    // non-zero when taken and leaves everything as it was when not.
    virtual int32_t GetChunk(void** data, bool is_preset) = 0;
    virtual int32_t SetChunk(const void* data, int32_t size, bool is_preset) = 0;
};
