// The project document: the root module and the project-level settings the plug-in announces to
// the host, read from the project embedded in the plug-in library (or from the data file beside
// it). GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/project_document.h"
#include "plugin/object_view_host.h"
#include "plugin/project_header.h"

namespace vl {
class Archive;
}

class CDocOb;
class CVelostrumAppBase;
class ProjectLoadServices;
class ShellContainer;

class CVelostrumDocBase : public ProjectDocument {
public:
    // The services stay with the application, which outlives the document.
    explicit CVelostrumDocBase(ProjectLoadServices& services, CVelostrumAppBase* app = nullptr);
    CVelostrumDocBase(const CVelostrumDocBase&) = delete;
    CVelostrumDocBase& operator=(const CVelostrumDocBase&) = delete;

    // --- virtual operations, in slot order ---
    // Deletes the root module.
    ~CVelostrumDocBase() override;
    // Stops the engine for the change, deletes the root module, clears the modified mark.
    virtual void CloseDocument();
    // An empty project: a new root container titled "Main" (false when none can be made).
    virtual bool NewDocument();
    virtual int ReservedQuery() { return 0; }
    // The base keeps its root; answers false.
    virtual bool ReleaseRoot() { return false; }
    virtual void SetModified(bool modified) { modified_ = modified; }
    // Code 18 (an object is deleted) and 39 (a program selector came or went): nothing here.
    void OnObjectNotification(int32_t, CDocOb*) override {}
    // Every hosted-plug-in module checks whether its library changed on disk.
    virtual void OnFileUpdate() {}
    // Goes to the object view host while one is registered; nothing opens otherwise.
    void OpenObjectView(CDocOb& object, int view, const std::string& title) override {
        if (object_view_host_ != nullptr)
            object_view_host_->OpenObjectView(object, view, title);
    }
    // An open editor that shows single objects; none when it closes.
    void SetObjectViewHost(ObjectViewHost* host) { object_view_host_ = host; }

    // --- ProjectDocument ---
    void SetModified() override { SetModified(true); }
    bool IsEditable() const override { return settings_.editable; }
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb& object) override;
    void CancelIdle(CDocOb& object) override;
    // The application's engine operations.
    EngineEditHooks* EngineHooks() override;
    const vl::ArchiveClassRegistry* ArchiveClasses() const override;
    vl::ArchiveContext* ArchiveContext() override;
    // The project file read with the project reader into a root of its own: the header is
    // read and dropped whole (a merged file changes neither the plug-in's identity nor its
    // settings), its embedded files and skins are not taken.
    std::unique_ptr<CContainer> ReadProjectToMerge(const std::string& path) override;
    std::string AppFolder() const override;

    // ---- Undo snapshots ---
    // The root module, written into the bytes (replacing them).
    void SaveSnapshot(std::vector<uint8_t>& bytes) const;
    // The root module read back from a snapshot replaces the current one (its views reopened);
    // nothing without a root. A snapshot that cannot be read leaves the current root in place
    // and answers false with the reason shown.
    bool RestoreSnapshot(const std::vector<uint8_t>& bytes);

    // --- Loading ---
    // Loads the plug-in's project: the section embedded in the library at that path, else the
    // data file beside it. Every failure is shown as a message and answered false; nothing
    // read from the project gets out as an exception.
    bool LoadPluginProject(const std::string& plugin_path);
    // Reads the header and the root module into root (the document's own root stays as it is;
    // a root that root held before is deleted). With keep_settings the header's "kept"
    // fields are read and dropped. A source path naming a library ("dll" or "so") reads the
    // project embedded in that library instead of the archive, without loading the library.
    // Answers false after the refusal of a newer file (with its message) or when the root is not
    // a container; archive errors pass through to the caller.
    bool LoadProject(vl::Archive& ar, std::unique_ptr<CDocOb>& root, bool keep_settings,
                     std::string_view source_path = {});

    // --- The project ---
    CDocOb* Root() const { return root_.get(); }
    ShellContainer* RootContainer() const { return root_view_; }
    // The first container inside the root module; none without one.
    ShellContainer* FindTopContainer() const;
    // The id text padded with four spaces, its first four characters taken as signed bytes,
    // high byte first.
    int32_t GetUniqueId() const;

    const ProjectSettings& Settings() const { return settings_; }
    ProjectSettings& MutableSettings() { return settings_; }
    void SetEditable(bool editable) { settings_.editable = editable; }
    int32_t FileVersion() const { return file_version_; }
    bool IsModified() const { return modified_; }
    CVelostrumAppBase* App() const { return app_; }
    void SetApp(CVelostrumAppBase* app) { app_ = app; }

protected:
    // Deletes the root module (and forgets its container view).
    void DeleteRoot();

private:
    // The root container record that follows the header, read and checked, its after-load
    // steps run.
    std::unique_ptr<CDocOb> ReadRootRecord(vl::Archive& ar, int32_t version);
    // Makes a root that LoadProject read the document's own.
    bool AdoptRoot(std::unique_ptr<CDocOb> root);
    bool LoadFromLibrary(const std::string& library_path, std::unique_ptr<CDocOb>& root);
    bool ReadFromBytes(std::vector<uint8_t> bytes, const std::string& source, bool keep_settings);

    std::unique_ptr<CDocOb> root_;
    ShellContainer* root_view_ = nullptr;
    ProjectSettings settings_;
    int32_t file_version_;
    bool modified_ = false;
    ProjectLoadServices& services_;
    CVelostrumAppBase* app_;
    ObjectViewHost* object_view_host_ = nullptr;
};

// The plug-in's document: a root it releases deletes the root module.
class CVelostrumDocVST : public CVelostrumDocBase {
public:
    using CVelostrumDocBase::CVelostrumDocBase;
    bool ReleaseRoot() override;
};

// The texts of the two load messages, filled in.
std::string newer_version_message(int32_t version);
std::string missing_data_file_message(const std::string& data_path);
