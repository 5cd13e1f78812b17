// CDocOb: the base of every object of the document tree (modules, containers, wires, panel
// groups, sub-panels, tabbed boxes, control bindings). It gives each a module type, a parent
// container, a selected flag, the observer scheme's Notifier, the HasParameters interface and the
// 33 virtual operations that every document class shares, with defaults that subclasses
// override. Everything here runs on the GUI thread.
//
// Archive record: writing, the type id text of the module type; reading, by the file version of
// the archive: nothing up to 7, a 32-bit registry index from 8 to 78, the type id text from 79
// on; files before 59 then hold a reference to the enclosing container, read and dropped. A type
// the registry does not hold fails the load (ArchiveError unknown_module_type naming the id).
// Which classes include this record, and from which version, each class states.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/doc_rect.h"
#include "document/has_parameters.h"
#include "document/notifier.h"
#include "platform/archive_object.h"

namespace vl {
class Archive;
}

class CMenu;
class CVisualOb;
class Module_Info;
class ModuleTypeLookup;
class ProjectDocument;
class generic_feature;

// Menu commands that every document object answers (OnCommand).
inline constexpr int CMD_OPEN_WINDOW = 34916;
inline constexpr int CMD_SHOW_HELP = 34921;

class CDocOb : public vl::CObject, public Notifier, public HasParameters {
public:
    // With its module type (insertion, the registry's creators), or none for an object that the
    // archive creates empty and whose record sets it. Not selected, no parent, no listeners.
    explicit CDocOb(Module_Info* module_type = nullptr);
    CDocOb(const CDocOb&) = delete;
    CDocOb& operator=(const CDocOb&) = delete;

    // "CDocOb", schema 1, exact.
    static const vl::ArchiveClass& archive_class();

    // ---- The shared virtual operations, in slot order ----------------------------------------
    // 0
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // 1: tells the project document (code 18) when the object has a parent that has one.
    ~CDocOb() override;
    // 2: the record described above.
    void Serialize(vl::Archive& ar) override;
    // 3: no class overrides it.
    virtual void ReservedHook(intptr_t) {}
    // 4: a container passes it to every child.
    virtual void Broadcast(int32_t) {}
    // 5: the parent's answer; none without a parent (the root container answers its own).
    virtual ProjectDocument* GetDocument();
    // 6: called on the root after a project has been read.
    virtual void AfterLoad() {}
    // 7: asks the application to show "Modules.htm#mod_%d" with the type's numeric id.
    virtual void ShowHelp();
    // 8: asks the document to open a view of kind 512 on this object, titled with the type's
    // display name, followed by " '", the title and "'" when the title differs from it.
    virtual void OpenWindow();
    // 9: CMD_OPEN_WINDOW runs OpenWindow, CMD_SHOW_HELP ShowHelp; other ids do nothing.
    virtual void OnCommand(int hint, int command_id);
    // 10, 11: an empty rectangle; nothing.
    virtual DocRect GetCanvasRect(int view);
    virtual void SetCanvasRect(int view, const DocRect& rect);
    // 12: adds a scrolling frame holding the object's properties page to the paint object
    // (through the installed view factory; nothing without a GUI).
    virtual void PopulateView(CVisualOb* paint_object);
    // 13
    virtual void ClearViewFlags(int) {}
    // 14
    virtual void StepHook(intptr_t) {}
    // 15: the visual the object shows in a view; none by default. The caller owns it.
    virtual CVisualOb* CreateVisual(int) { return nullptr; }
    // 16
    virtual void AddPanelVisuals(CVisualOb*) {}
    // 17: appends the object's context-menu items.
    virtual void AddMenuItems(CMenu*, int, int) {}
    // 18: leaves the parent (RemoveChild), marks the document modified, deletes the object. The
    // object must have been made with new.
    virtual void DeleteObject();
    // 19: stores the parent (always a container).
    virtual void SetContainer(CDocOb* container) { parent_ = container; }
    // 20, 21: an empty rectangle; nothing.
    virtual DocRect GetRect(int view);
    virtual void SetRect(int view, const DocRect& rect);
    // 22, 23: an empty text; nothing.
    virtual std::string GetTitle();
    virtual void SetTitle(std::string_view) {}
    // 24: false; while an object answers true it keeps getting idle calls.
    virtual bool OnIdle() { return false; }
    // 25: the parent's answer; false without a parent.
    virtual bool IsEditable();
    // 26: called on the root after reading a file older than the current version, before
    // AfterLoad.
    virtual void UpgradeFromVersion(int32_t) {}
    // 27
    virtual void SetChildrenSelected(bool, CDocOb*) {}
    // 28: when the state differs, stores it and notifies code 9 with it; then, when exclusive,
    // asks the parent to deselect its other children.
    virtual void SetSelected(bool state, bool exclusive);
    // 29: the flags of the module type (0 without one).
    virtual uint32_t TypeFlags();
    // 30: (0, 0).
    virtual DocPoint GetScroll(int view);
    // 31: the own flag, else the parent's answer; false without a parent.
    virtual bool IsEffectivelySelected();
    // 32: false: the object offers no features to free panel controls.
    virtual bool GetFeature(int index, std::string& name, generic_feature*& feature);

    // ---- Parent hooks: what DeleteObject and BringToFront ask of the parent ---------------
    // A container overrides both; for other objects they do nothing.
    // Takes the child out of the child list (with the container's notifications); the child
    // keeps its parent reference and is not deleted.
    virtual void RemoveChild(CDocOb*) {}
    // Takes the child out of the child list and attaches it again: ordinary objects at the head,
    // wires at the tail.
    virtual void ReattachChild(CDocOb*) {}

    // ---- Archive hooks: the module type a record names ------------------------------------
    // The type id text written into the object's record: its type's id text by default.
    virtual std::string StoredTypeId(ModuleTypeLookup& lookup) const;
    // The type for a record that names an id no registered type has; none (the default) makes
    // the record unreadable.
    virtual Module_Info* TypeForUnknownId(std::string_view, ModuleTypeLookup&) { return nullptr; }

    // ---- HasParameters ---------------------------------------------------------------------
    // Plain document objects have no parameters.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override;

    // ---- Operations every document object uses ----------------------------------------------
    void SetModified();
    void RequestIdle();
    void CancelIdle();
    // When the parent is editable, moves the object to the front of the parent's child list.
    void BringToFront();
    // Moves the view's rectangle so that its top-left corner is at (x, y), keeping its size.
    void MoveTo(int32_t x, int32_t y, int view);
    // A new document object of the module type with that id text (the type's creator).
    static std::unique_ptr<CDocOb> CreateDocumentObject(std::string_view id_text);

    Module_Info* ModuleType() const { return module_type_; }
    void SetModuleType(Module_Info* module_type) { module_type_ = module_type; }
    bool IsSelected() const { return selected_; }
    CDocOb* GetParent() const { return parent_; }
    // The parent as a container; use where the container's class is complete.
    template <class Container = class CContainer>
    Container* GetContainer() const {
        return dynamic_cast<Container*>(parent_);
    }

protected:
    // The module registry view that records and operations use: the archive's context when it
    // is one, else the one the registry installed.
    static ModuleTypeLookup* lookup_for(const vl::Archive* ar);

private:
    bool selected_ = false;
    Module_Info* module_type_;  // not owned: the registry owns it
    CDocOb* parent_ = nullptr;  // not owned: the container that holds the object
};
