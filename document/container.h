// CContainer: the module that holds a sub-structure (modules, wires, panel groups, sub-panels,
// tabbed boxes and control bindings). Its children stand in one list with every wire after every
// other object; it keeps its panel and structure canvases with their scroll positions, the skin
// of its panel, and 128 program names with the current program, which it publishes as "Skin",
// "Program" and "Program Name". The root of every project is a container; the plug-in's top
// container is the first container inside it, and its programs are the host's.
//
// When the engine is built the container makes the units of its children and wires them
// (container_engine.cpp); its programs leave and enter the project as the program chunk
// (container_programs.cpp).
//
// Archive record ("CContainer", schema 95, versionable, archive base "CUG"): the CUG record,
// then by the file version read: the children (a 32-bit count and references, version 10 on;
// before, the legacy object list), the panel and structure canvases, the two scroll points
// (28 on), the open-view flags (9 on), the skin name (48 on; before, "default"), the program
// names and the current program (50 on). Legacy wires ("CLine", files before 45) become CLine2
// wires and legacy panel boxes ("CPanelBox", files before 10) "Panel Group" modules.
//
// GUI thread, except where noted.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/cug_with_patches.h"
#include "document/parameter_cug_xtra.h"
#include "document/wire_container.h"

class ProjectDocument;
class generic_parameter;
class ug_container;

// Editing commands of the structure and panel views (OnCommand).
inline constexpr int CMD_MERGE_FILE = 32789;
inline constexpr int CMD_DELETE_SELECTION = 32794;
inline constexpr int CMD_CONTAINERISE = 32795;
inline constexpr int CMD_OPEN_STRUCTURE_VIEW = 34915;
inline constexpr int CMD_OPEN_PANEL_VIEW = 34917;
inline constexpr int CMD_EDIT_COPY = 57634;
inline constexpr int CMD_EDIT_CUT = 57635;
inline constexpr int CMD_EDIT_PASTE = 57637;
inline constexpr int CMD_SELECT_ALL = 57642;

inline constexpr const char* kCantCopyIoModuleMessage =
    "Can't Copy (or Cut) an 'IO Module'. Please un-select it and try again";
inline constexpr const char* kIoModuleAtTopLevelMessage =
    "IO Modules can only be put inside a Container";

// The display name of the type whose presence gives a container (and the plug-in) its programs.
inline constexpr std::string_view kPatchSelectTypeName = "Patch Select";

class CContainer : public CUG_with_patches, public WireContainer, public ContainerSettings {
public:
    static constexpr int kProgramCount = ContainerSettings::kProgramCount;
    static constexpr DocRect kInitialPanelCanvas{30, 30, 530, 330};
    static constexpr DocRect kInitialStructureCanvas{0, 0, 500, 400};
    // Open-view flags (the view kinds).
    static constexpr uint32_t kPanelViewOpen = 0x80;
    static constexpr uint32_t kStructureViewOpen = 0x100;

    // With a type (new containers; the "Container" creator then adds the IO module), or empty
    // for the archive. Skin "default", programs "Patch 1" .. "Patch 128", program 0.
    explicit CContainer(Module_Info* type = nullptr);
    // Tells the document (18), deletes the children from the tail towards the head.
    ~CContainer() override;

    // The document-side creator of the "Container" type: a container with its IO module.
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // ---- CDocOb overrides -------------------------------------------------------------------
    void ReservedHook(intptr_t) override {}
    void Broadcast(int32_t value) override;
    // The own document reference (the root), else the parent's answer.
    ProjectDocument* GetDocument() override;
    // Every child's AfterLoad, from the tail of the child list to the head.
    void AfterLoad() override;
    DocRect GetCanvasRect(int view) override;
    void SetCanvasRect(int view, const DocRect& rect) override;
    void ClearViewFlags(int mask) override;
    void AddMenuItems(CMenu*, int, int) override {}
    // The document's editable flag; false without a document.
    bool IsEditable() override;
    void UpgradeFromVersion(int32_t) override {}
    void SetChildrenSelected(bool state, CDocOb* except) override;
    DocPoint GetScroll(int view) override;
    // False for the source of the copy in progress; else the own flag, else the parent's answer.
    bool IsEffectivelySelected() override;
    // The container whose selection is being copied (none when no copy runs).
    static void SetCopySource(CContainer* source);
    // Notifies 16, takes the child out of the list (first equal entry); a "Patch Select" child
    // tells the document (39) and the parent container (14). The child is not deleted.
    void RemoveChild(CDocOb* child) override;
    // Takes the child out of the list and attaches it again.
    void ReattachChild(CDocOb* child) override;
    // The CUG parameters, then the parameters the container publishes (its panel controls).
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override;

    // ---- CUG overrides ----------------------------------------------------------------------
    // The container's ug_container with the units of its children built into it (see
    // BuildChildUnits); none when the container is disabled.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;
    // Its own, then every child module's (containers recursively).
    void ForgetUnit() override;
    // Every child module's first, then its own.
    void UpdateDebugTitle() override;

    // ---- CUG_with_patches overrides ---------------------------------------------------------
    // Names programs first..last "(Copy %d) %s" after the current one, then the panel controls
    // copy their current value into them. Clamped to the programs; nothing when first > last.
    void CopyProgramRange(int first, int last) override;
    int32_t FxId() const override { return kProjectFxId; }
    void SetProgramName(std::string_view name) override;
    std::string GetProgramName() override;
    // The program chunk of the current program or of the bank (format in program_chunk.h).
    int32_t GetChunk(void** data, bool is_program) override;
    // Parses the whole chunk first; applies it only when it is whole and valid, else changes
    // nothing, reports why and answers 0. Answers 1 when applied.
    int32_t SetChunk(const void* data, int32_t size, bool is_program) override;
    bool CanTakeChunk(const void* data, int32_t size, bool is_program) override;

    // ---- Children ---------------------------------------------------------------------------
    // Sets the parent, then inserts: a wire at the tail, anything else at the head.
    void AttachChild(CDocOb* child);
    // Takes ownership: AttachChild, then code 17; a "Patch Select" child tells the document
    // (39) and the parent container (14).
    CDocOb* AddChild(std::unique_ptr<CDocOb> child);
    const std::vector<CDocOb*>& Children() const { return children_; }
    // The children that are modules, in child-list order.
    std::vector<CUG*> ChildModules() const;
    // ---- WireContainer ----
    // A new wire between the plugs, added with AddChild.
    CLine2* AddWire(CPlug2* a, CPlug2* b) override;
    // The first child module of an IO-module type, made (and moved by +20, +20) when missing.
    CUG* FindOrCreateIoModule() override;
    // True when a child module is of the "Patch Select" type.
    bool HasPatchSelect() const;
    // The control id a panel control takes when it joins: the wanted id when no control here
    // uses it (and it is not negative), else one more than the highest id in use (at least 1).
    int FreeControlId(int wanted) const;
    // Over the container's own plugs, spare auto-duplicate plugs skipped: audio plugs of a
    // direction; the first MIDI input and output plug.
    int CountAudioPlugs(int direction) const;
    CPlug2* MidiInputPlug() const;
    CPlug2* MidiOutputPlug() const;
    // When editable: deletes every selected child (a running engine is stopped for it and
    // built again afterwards).
    void DeleteSelection();

    // ---- Editing (container_editing.cpp) ------------------------------------------------------
    // The commands above; others go to the module with programs.
    void OnCommand(int hint, int command_id) override;
    // Where a new object goes in a view: the middle of its canvas plus its scroll position,
    // with a random offset of -7..8 in each axis.
    DocPoint RandomPlacement(int view);
    // The children that count as selected, written into the process-wide copy buffer (wires
    // only where both ends are copied). Refused, with its message, when an IO module is
    // selected. Answers whether it copied.
    bool CopySelection();
    // The objects of the copy buffer added (new objects each time), selected, and moved so that
    // their mean top-left corner is at the target of each view: (x, y) for the given view when
    // either is not -1, else a random placement. Only the deselection when nothing was copied.
    void PasteObjects(int x, int y, int view);
    // The objects of the project file at the path pasted here (through the copy buffer) as
    // PasteObjects places them; the file's header changes nothing. False when the file could
    // not be read.
    bool MergeFile(int view, const std::string& path, int x, int y);
    // A new module of the registry type at that menu position, or, past the types, entry
    // (index - types - 1) of the registry's file list: a prefab project (merged; answers none)
    // or a hosted plug-in library. Placed at (x, y) in the view (a random placement when x is
    // negative) and at a random placement in the other; selected alone.
    CDocOb* InsertModule(int view, int menu_index, int x, int y);
    // The selected modules moved into a new container placed where they were; wires between
    // them move with them, wires that cross the new boundary are routed through a plug pair of
    // their own on the new container. The engine is stopped for it and started again.
    CContainer* ContaineriseSelection();
    // The copy buffer holds something (a copy ran in this process).
    static bool HasCopiedObjects();
    // Reading puts each module read at the head of its container, so a tree read back stands
    // in the reverse order of the one written. This puts back the written order, here and in
    // every container inside (wires keep theirs): a snapshot restored by undo is then the
    // tree that was recorded, not its mirror.
    void RestoreWrittenOrder();

    // ---- Views ------------------------------------------------------------------------------
    void SetDocument(ProjectDocument* document) { document_ = document; }
    uint32_t ViewFlags() const { return view_flags_; }
    void SetViewFlags(uint32_t flags) { view_flags_ = flags; }
    void SetScroll(int view, int32_t x, int32_t y);
    // Asks the document for the structure view (0x100) and then the panel view (0x80) of this
    // container, then does the same for every container inside; nothing when no flag is set.
    void ReopenViews();
    const std::string& SkinName() const { return skin_name_; }
    // Stores the skin, notifies 20 and releases the old one.
    void SetSkin(const std::string& name);

    // ---- Programs ---------------------------------------------------------------------------
    int CurrentProgram() const override { return current_program_; }
    // Nothing for the current program and for programs outside 0..127. Otherwise notifies 31
    // on "Program" and "Program Name", tells every child module, then code 28.
    void SetCurrentProgram(int program) override;
    std::string ProgramName(int program) const override;
    // Renames that program; for the current one, code 31 on "Program" and "Program Name".
    void SetProgramNameAt(int program, std::string_view name);
    // The published parameters: automatable ones first, each group by name in byte order.
    std::vector<generic_parameter*> CollectParameters();

    // ---- ContainerSettings (the "Skin", "Program" and "Program Name" parameters) -------------
    std::vector<std::string> SkinNames() const override;
    int SkinIndex() const override;
    void SelectSkinAt(int position) override;
    void SetProgramName(int program, std::string_view name) override;

    // ---- Engine build (container_engine.cpp) ------------------------------------------------
    // Makes the units of the child modules into the unit list and wires them (see the .cpp).
    void BuildChildUnits(ug_container& unit_list);
    // On the root, once its CreateUnit returned: pairs IO plugs across boundaries, numbers the
    // units (VlException on a feedback path) and copies voices.
    void PrepareUnitGraph();
    // True when a direct child module turns MIDI notes into voices.
    bool HasNoteSourceInside() const;

private:
    // Routes a wire that the new container cuts through a plug pair of its own on it.
    void RouteThroughBoundary(CLine2* wire, CContainer& box);
    void ReadChildren(vl::Archive& ar);
    void ReadLegacyChildren(vl::Archive& ar);
    // A child read from a file (not yet owned): wires and document objects join, legacy objects
    // are converted, other objects are dropped (the archive frees them); a plug fails the read
    // (ArchiveError wrong_class) and stays where it is.
    void TakeChildFromFile(vl::CObject* object, vl::Archive& ar);
    void TellAboutPatchSelect(CDocOb* child);
    bool IsPatchSelect(const CDocOb* child) const;
    void NotifyProgramParameters();
    generic_parameter* ProgramParameter(const char* name);
    // The polyphony and MIDI automation plugs' values, into the unit.
    void ApplyUnitSettings(ug_container& unit) const;
    void ConnectChildWires();
    void TieAutomation(ug_container& own_unit);

    uint32_t view_flags_ = 0;
    ProjectDocument* document_ = nullptr;
    DocRect panel_canvas_ = kInitialPanelCanvas;
    DocRect structure_canvas_ = kInitialStructureCanvas;
    DocPoint panel_scroll_;
    DocPoint structure_scroll_;
    std::string skin_name_;
    std::vector<CDocOb*> children_;  // owned
    // Read by the units of panel controls on the audio thread.
    std::atomic<int32_t> current_program_{0};
    std::array<std::string, kProgramCount> program_names_;
};
