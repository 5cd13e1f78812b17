// The registry of module types: the 126 built-in types of the module table in table order,
// then types added for libraries of our own module format; the table of the file types the
// system opens with their default folders; the files carried inside the loaded project; and the
// list of project and plug-in files that the insert menus offer.
//
// One registry serves the process (Acquire / Release, reference-counted); it is built at
// start-up before any project is read, extended only while the project loads, and read-only
// afterwards: it has no lock. It is the document objects' ModuleTypeLookup (installed while it
// lives) and the engine's unit factory for the units it inserts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/imbedded_file.h"
#include "document/module_class_table.h"
#include "document/module_info.h"
#include "document/module_type_lookup.h"
#include "document/opened_file.h"
#include "engine/ug_unit_factory.h"

struct FileTypeEntry {
    std::string extension;       // without the dot; matched without regard to case
    std::string description;     // heads the file dialog's filter
    std::string default_folder;  // ends with a separator
    std::string last_folder;     // where the file dialog opens next
};

class Module_Registry : public ModuleTypeLookup, public ug_unit_factory {
public:
    static constexpr size_t kFileTypeCount = 10;

    // Makes a type for a library of our own module format (a later part of the program
    // provides it): full path, type id (the file name without extension), group text (its
    // folder), numeric id. Without one, such libraries add no type.
    using PluginTypeFactory = std::function<std::unique_ptr<Module_Info>(
        const std::string& path, const std::string& type_id, const std::string& group,
        int numeric_id)>;

    struct Options {
        // The plug-in module's folder and its own file (for the data folder's name and the
        // reference time of embedded libraries). Either may be empty.
        std::string folder;
        std::string module_path;
        // Classes for this registry only, in front of the process-wide class tables (tests).
        std::vector<UnitClassRow> unit_classes;
        std::vector<DocumentClassRow> document_classes;
    };

    // A registry of its own (tests, tools); the process one comes from Acquire.
    explicit Module_Registry(Options options);
    ~Module_Registry() override;
    Module_Registry(const Module_Registry&) = delete;
    Module_Registry& operator=(const Module_Registry&) = delete;

    // ---- The process registry ------------------------------------------------------------
    // Builds it on the first call (and installs it as the ModuleTypeLookup); every call adds a
    // reference. Later calls keep the first call's options.
    static Module_Registry& Acquire(Options options);
    // The call that takes the count to 0 destroys it.
    static void Release();
    static Module_Registry* Instance();

    // ---- Types ---------------------------------------------------------------------------
    int TypeCount() const { return static_cast<int>(types_.size()); }
    // The type at a position (numeric ids of built-in types equal positions); none outside.
    Module_Info* TypeAtPosition(int position) const;
    // Numeric id of the last type whose type id equals the text (case counts); -1 when none.
    int IndexOf(std::string_view type_id) const;
    // The last type whose id text equals the text (case counts), or none.
    Module_Info* Find(std::string_view id_text) const;
    // A new document object of the named type; none for a name no type carries.
    std::unique_ptr<CDocOb> CreateEditorObject(std::string_view type_id);
    std::unique_ptr<CDocOb> CreateEditorObjectAt(int position);
    // The class tables hand over rows registered after the build.
    void TakeUnitClass(const UnitClassRow& unit_class);
    void TakeDocumentClass(int row, EditorCreator creator);
    void SetPluginTypeFactory(PluginTypeFactory factory) { plugin_factory_ = std::move(factory); }

    // ---- Files ---------------------------------------------------------------------------
    const std::array<FileTypeEntry, kFileTypeCount>& FileTypes() const { return file_types_; }
    // The row whose extension equals the text without regard to case ("so" counts as "dll");
    // row 0 ("default") when none does.
    FileTypeEntry& FileType(std::string_view extension);
    // The data folder (the default folder of every file type).
    const std::string& DataFolder() const { return data_folder_; }
    // A file name completed with the default extension when it has none, and with the default
    // folder of its file type when it is relative; '\' separators become '/'.
    std::string DefaultPath(std::string_view name, std::string_view default_extension);
    // Opens DefaultPath(name, extension) from disk; when that fails, the first embedded file
    // whose file name equals the name's file name without regard to case, as a memory file over
    // its bytes. None when neither exists.
    std::unique_ptr<OpenedFile> OpenFile(std::string_view name, std::string_view default_extension);
    // Takes the embedded files of the plug-in's own project (a merged or pasted project must
    // not hand its files here). When files of a project were adopted before, the new ones are
    // discarded. Libraries ("dll", "so", "vlp") are written into the data folder when missing
    // or older than the plug-in module, recorded with AddFile and dropped from the list; the
    // other files stay for OpenFile.
    void AdoptEmbeddedFiles(std::vector<std::unique_ptr<imbedded_file>> files);
    // Records a found or extracted file: project files ("vl1") and plug-in libraries ("dll",
    // "so") join the insert-menu file list as "folder\name"; a "vlp" library becomes a type
    // (once per path).
    void AddFile(const std::string& relative_folder, const std::string& file_name,
                 const std::string& full_path);
    // The module libraries ("vlp") in the data folder and the folders below it become types,
    // each with its folder below the data folder as group text. Nothing without a factory.
    void ScanModuleFolders();
    const std::vector<std::string>& FileList() const { return file_list_; }
    const std::vector<std::unique_ptr<imbedded_file>>& EmbeddedFiles() const { return embedded_; }

    // ---- ModuleTypeLookup ----------------------------------------------------------------
    std::string IdText(const Module_Info& type) const override { return type.IdString(); }
    int IndexOfIdText(std::string_view id_text) const override;
    Module_Info* TypeAt(int index) const override { return TypeAtPosition(index); }
    int NumericId(const Module_Info& type) const override { return type.NumericId(); }
    std::string DisplayName(const Module_Info& type) const override { return type.Name(); }
    uint32_t Flags(const Module_Info& type) const override { return type.Flags(); }
    std::unique_ptr<CDocOb> CreateDocumentObject(std::string_view id_text) const override;

    // ---- ug_unit_factory -----------------------------------------------------------------
    // A unit of the named type when its unit class is built; none otherwise.
    std::unique_ptr<ug_base> create_unit(std::string_view type_name) override;

private:
    void Build();
    void FillFileTypes();
    UnitClassRow UnitClassFor(int row) const;
    EditorCreator DocumentClassFor(int row) const;

    Options options_;
    std::vector<std::unique_ptr<Module_Info>> types_;
    std::vector<std::string> file_list_;
    std::array<FileTypeEntry, kFileTypeCount> file_types_;
    std::vector<std::unique_ptr<imbedded_file>> embedded_;
    std::string data_folder_;
    PluginTypeFactory plugin_factory_;
    std::vector<std::string> module_library_paths_;
};
