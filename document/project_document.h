// What document objects ask of the project document that holds them: the root container
// answers it through GetDocument, and every object below reaches it through its parents. The
// project document (the plug-in's document class) implements it. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CContainer;
class CDocOb;
class EngineEditHooks;

namespace vl {
class ArchiveClassRegistry;
class ArchiveContext;
}  // namespace vl

class ProjectDocument {
public:
    virtual ~ProjectDocument() = default;

    // The document's notification operation: code 18 (an object is being deleted: drop every
    // reference to it) and 39 (a container gained or lost its program selector). May be told of
    // one object more than once.
    virtual void OnObjectNotification(int32_t code, CDocOb* object) = 0;
    virtual void SetModified() = 0;
    // The document's editable setting (the plug-in clears it once the project is loaded).
    virtual bool IsEditable() const = 0;
    // Opens a view of that kind on the object with the title given.
    virtual void OpenObjectView(CDocOb& object, int view, const std::string& title) = 0;
    // Shows a help topic ("Modules.htm#mod_%d").
    virtual void ShowHelp(const std::string& topic) = 0;
    // Enter the object into, or take it out of, the application's refresh list. On the GUI
    // thread RequestIdle calls the object's OnIdle once first and keeps it only when that
    // answers true.
    virtual void RequestIdle(CDocOb& object) = 0;
    virtual void CancelIdle(CDocOb& object) = 0;

    // ---- Editing ----------------------------------------------------------------------------
    // The engine operations structural edits stop and restart the engine with; none: edits
    // fall back on the hooks installed for the process.
    virtual EngineEditHooks* EngineHooks() { return nullptr; }
    // The classes the copy buffer is read back with (paste); none: nothing can be pasted.
    virtual const vl::ArchiveClassRegistry* ArchiveClasses() const { return nullptr; }
    virtual vl::ArchiveContext* ArchiveContext() { return nullptr; }
    // Reads the project file at the path as a separate root container to merge from, storing
    // none of its header into this document; none when it cannot be read (the reason shown).
    virtual std::unique_ptr<CContainer> ReadProjectToMerge(const std::string& path);
    // The file dialog for one file type: true with the chosen path when the user chose one.
    virtual bool ChooseFile(bool /*open*/, const std::string& /*extension*/, std::string&) {
        return false;
    }
    // The application folder (where the prefab projects lie, under "prefabs").
    virtual std::string AppFolder() const { return {}; }
};
