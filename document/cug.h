// CUG: the document object of one module of a patch. It owns the module's plugs, one per pin of
// its type in pin order (the spare plug of a container-IO pin stays last), and its own list of
// extra parameters (always with "Title"); it carries the title, the place in the structure view
// and the disabled flag. When the engine is built it asks its type for an engine unit, links
// unit and module (it is the unit's ug_module_link), and lets the container connect the unit's
// plugs along its wires. Every module class derives from it.
//
// Archive record ("CUG", schema 1), by the file version read: the CDocOb record (37 and later),
// the plug list, the title, a 32-bit module registry index (7 and older), the disabled flag as
// 16 bits, the structure rectangle (37 and later).
//
// GUI thread, except the ug_module_link operations the engine calls (see there).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_ob.h"
#include "document/plug2.h"
#include "engine/refreshable.h"
#include "engine/ug_module_link.h"

class CLine2;
class GuiUpdateQueue;
class Module_Info;
class UPlug;
class VlAudioMaster;
class generic_parameter;
class ug_base;
class ug_container;

// Menu commands of modules.
inline constexpr int CMD_MODULE_NOTHING = 34913;
inline constexpr int CMD_TOGGLE_DISABLED = 34918;
inline constexpr int CMD_RESET_UNIT = 34920;
inline constexpr int CMD_SELECT_PROGRAM_FIRST = 34927;  // program 0
inline constexpr int CMD_SELECT_PROGRAM_LAST = 35126;   // program 199

class CUG : public CDocOb, public Refreshable, public ug_module_link {
public:
    using PlugList = std::vector<std::unique_ptr<CPlug2>>;
    using ParameterList = std::vector<std::unique_ptr<generic_parameter>>;

    // With a type: titled with the type's display name, one plug per pin of the type. Without
    // one (the archive): no plugs; the record fills the module.
    explicit CUG(Module_Info* type = nullptr);
    // Leaves its engine unit, tells the document (18) and the container (16), deletes its
    // parameters and then its plugs one by one (with their partners across the boundary).
    ~CUG() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    // ---- CDocOb overrides -------------------------------------------------------------------
    void OnCommand(int hint, int command_id) override;
    // The framed module visual for a view its type's flags allow; none without a GUI.
    CVisualOb* CreateVisual(int view) override;
    // The title label; on the panel a blank one when the module's "Show Title On Panel" is "0";
    // in the structure view then a label for each plug shown.
    void AddPanelVisuals(CVisualOb* paint_parent) override;
    void AddMenuItems(CMenu*, int, int) override {}
    // Deletes every wire of every plug (last plug first), then the object.
    void DeleteObject() override;
    // The structure rectangle, for every view.
    DocRect GetRect(int view) override;
    // View 256 only, when it differs: stores it and notifies 35 with 256.
    void SetRect(int view, const DocRect& rect) override;
    std::string GetTitle() override { return title_; }
    // Marks the document modified, notifies 10 with the title and the container 14.
    void SetTitle(std::string_view title) override;
    void UpgradeFromVersion(int32_t) override {}
    // Drops wire entries of its plugs that do not name the plug (a damaged file).
    void AfterLoad() override;
    // The plugs that count as parameters, then the module's own parameter list.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override;

    // ---- Own operations, in slot order ------------------------------------------------------
    // The choice list shown for one of the module's plugs: the pin's list as it is.
    virtual std::string PlugChoiceList(CPlug2* plug, const std::string& list_text);
    // Creates the unit (through CreateUnit), lets the unit list adopt it, pairs the unit plugs
    // of an IO module's boundary plugs, makes the given container unit its parent and hands it
    // the plugs' own values. Answers the unit (owned by the unit list), none when there is none.
    virtual ug_base* ConnectUnit(ug_container& unit_list, ug_container* parent);
    // A new engine unit with its plugs, linked to this module; none when the module is disabled
    // or its type has no engine unit, and none (with a message naming the module) when its plugs
    // do not match its type's pins (a damaged project). Throws ModuleUnitUnavailable when the
    // type's unit class is not built yet. The caller owns the unit; the module keeps a reference
    // until ForgetUnit.
    virtual std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master);
    // Unpairs the plug (the partner's module removes the partner), removes and deletes it, and
    // notifies the container 14.
    virtual void RemovePlug(CPlug2* plug);
    // Notifies the container 14 with this module.
    virtual void PlugsChanged(int);
    // Passes a plug's own value to the engine unit (nothing without one).
    virtual void PlugValueChanged(CPlug2* plug);
    // A message sent upstream along wires reached one of the module's outputs: nothing.
    virtual void OnPlugMessage(CPlug2*, CPlug2*, int) {}
    virtual void OnWireAdded(CLine2*) {}
    // Removes an auto-duplicate plug that lost its last wire while its partner is unwired too.
    virtual void OnWireRemoved(CPlug2* plug);
    virtual void OnProgramChanged(int) {}
    // A hosted plug-in library of the registry's file list ("folder\name") loaded into the
    // module with its compatibility settings (insertion); nothing for modules that host none.
    virtual void LoadPluginEntry(const std::string&) {}
    virtual void ForgetUnit() { unit_ = nullptr; }
    virtual bool IsDisabled() const { return disabled_; }
    // Sends the unit's sort order, voice and the title (code 10) for the labels.
    virtual void UpdateDebugTitle();

    // ---- Plugs ------------------------------------------------------------------------------
    // Makes the plug for a pin (a CPlugIO2 for a container-IO pin, a CPlugNameable for a pin
    // that renames, else a CPlug2), enters it in pin order and notifies the container 14.
    CPlug2* AddPlug(int pin_index);
    // Owns the plug and places it: before a trailing container-IO plug unless the new one is a
    // parameter plug, else before the first plug with a greater pin index, else at the end.
    CPlug2* InsertPlugOrdered(std::unique_ptr<CPlug2> plug);
    const PlugList& Plugs() const { return plugs_; }
    int PlugCount() const { return static_cast<int>(plugs_.size()); }
    CPlug2* PlugAt(int index) const;
    int IndexOfPlug(const CPlug2* plug) const;
    CPlug2* FindPlug(std::string_view name) const;
    // The n-th plug (from 0) of that direction and data type.
    CPlug2* FindPlugByKind(int direction, int data_type, int n) const;
    // The engine plug of a document plug: spare auto-duplicate plugs have none, so the index
    // counts the other plugs before it.
    UPlug* UnitForPlug(const CPlug2* plug) const;

    // ---- Parameters -------------------------------------------------------------------------
    const ParameterList& Parameters() const { return parameters_; }
    generic_parameter* AddParameter(std::unique_ptr<generic_parameter> parameter);

    // ---- Module operations ------------------------------------------------------------------
    // Inverts the flag, notifies 19 with it; a running engine is built again.
    void ToggleDisabled();
    void SetDisabled(bool disabled) { disabled_ = disabled; }
    // Takes over the wires and values of the other module's plugs of the same names, then its
    // rectangles, title and disabled flag.
    void TakeOverFrom(CUG& other);
    // A GUI notification to the unit and each voice copy of it; nothing without a unit.
    void SendToClones(int code, int value);
    // Highlights the wires from this module's outputs to that module; answers whether any.
    bool HighlightWiresTo(const CUG* module);
    ug_base* Unit() const { return unit_; }
    Module_Info* Type() const { return ModuleType(); }

    // The queue that carries refresh requests from the engine to the GUI side (installed by the
    // application; none: requests are dropped).
    static void SetRefreshQueue(GuiUpdateQueue* queue);

    // ---- ug_module_link (engine side) -------------------------------------------------------
    // The title captured when the unit was made (read on the audio thread).
    std::string_view unit_title() const override { return unit_title_; }
    ug_base* unit() const override { return unit_; }
    int document_plug_count() const override { return PlugCount(); }
    ug_document_plug document_plug(int index) const override;
    // Audio thread: queues the module for a refresh on the GUI side, once until drained.
    void request_gui_refresh() override;

    // The message that leaves a module with plugs its type does not have out of the engine.
    std::string DamagedPlugsMessage(std::string_view mismatch) const;

    // The parent as the container that owns wires (none outside a container).
    class WireContainer* WireOwner() const;

private:
    void NotifyContainer(int32_t code, intptr_t argument);

    ParameterList parameters_;
    ug_base* unit_ = nullptr;
    PlugList plugs_;
    std::string title_;
    bool disabled_ = false;
    DocRect rect_{0, 0, 20, 20};
    std::string unit_title_;
    std::string debug_title_;  // the text of the last debug-title notification
};
