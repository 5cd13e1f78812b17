/*
 * Builds the list of module types from the module table and the class tables, then extends it with
 * module libraries found on disk or carried inside a project. Library files from both sources go
 * through AddFile, which decides between a menu entry and a new type. File names are resolved
 * against the folder of their file type and opened from disk first, then from the embedded files.
 * Types are added at the end and not removed while the registry lives, so a position stays valid
 * once given out.
 */
#include "document/module_registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "document/doc_ob.h"
#include "document/module_table.h"
#include "engine/ug_base.h"
#include "platform/data_folder.h"
#include "platform/paths.h"

namespace {

struct FileTypeRow {
    const char* extension;
    const char* description;
};

// Row 0 is what FileType returns when nothing matches. "*" is compared as plain text, not as a
// wildcard. The array size is kFileTypeCount, so rows and constant must change together: a missing
// row would leave null pointers that FillFileTypes cannot turn into strings.
constexpr FileTypeRow kFileTypeRows[Module_Registry::kFileTypeCount] = {
    {"", "default"},           {"wav", "Wave Files"},      {"vl1", "Velostrum Files"},
    {"mid", "MIDI Files"},     {"sf2", "SoundFont Files"}, {"dll", "Plugin"},
    {"fxb", "VST Bank"},       {"fxp", "VST Inst"},        {"bmp", "Image Files"},
    {"*", "Embeddable Files"},
};

// Our plug-in libraries are shared objects: wherever a plug-in library is recognised by its
// "dll" extension, "so" is recognised as well.
bool is_plugin_library(std::string_view lower_extension) {
    return lower_extension == "dll" || lower_extension == "so";
}

bool is_embedded_library(std::string_view lower_extension) {
    return is_plugin_library(lower_extension) || lower_extension == "vlp";
}

// Where '\' is an ordinary file name character, "kits\a.wav" would name a single file; after this
// it names a.wav in the folder kits.
std::string forward_slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

// One spelling per file, so that a library reached by two paths is recognised.
std::string same_file_key(const std::string& path) {
    // weakly_canonical also accepts a path whose last parts do not exist. When it fails, the path
    // as given serves as the key.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

Module_Registry* g_registry = nullptr;
int g_references = 0;

}  // namespace

// Build reads options_, so the options have to be stored before it runs.
Module_Registry::Module_Registry(Options options) : options_(std::move(options)) {
    Build();
}

Module_Registry::~Module_Registry() {
    // A registry made directly, beside the process one, must not remove the lookup that the
    // process registry installed.
    if (ModuleTypeLookup::installed() == this)
        ModuleTypeLookup::install(nullptr);
}

Module_Registry& Module_Registry::Acquire(Options options) {
    if (g_registry == nullptr) {
        g_registry = new Module_Registry(std::move(options));
        // Installed only after the constructor returns, so document objects never look types up in
        // a half-built list.
        ModuleTypeLookup::install(g_registry);
    }
    ++g_references;
    return *g_registry;
}

void Module_Registry::Release() {
    // A surplus Release is ignored, which keeps the count from going below 0 and spoiling the next
    // Acquire.
    if (g_references <= 0)
        return;
    if (--g_references == 0) {
        delete g_registry;
        g_registry = nullptr;
    }
}

Module_Registry* Module_Registry::Instance() {
    return g_registry;
}

UnitClassRow Module_Registry::UnitClassFor(int row) const {
    UnitClassRow unit_class = registered_unit_row(row);
    // The whole list is walked without stopping, so when the options name a row twice the last
    // entry wins, as with repeated registrations in the process-wide table.
    for (const UnitClassRow& entry : options_.unit_classes) {
        if (entry.row == row)
            unit_class = entry;
    }
    return unit_class;
}

EditorCreator Module_Registry::DocumentClassFor(int row) const {
    EditorCreator creator = registered_document_class(row);
    for (const DocumentClassRow& entry : options_.document_classes) {
        if (entry.row == row)
            creator = entry.create;
    }
    return creator;
}

void Module_Registry::Build() {
    types_.clear();
    const std::span<const Module_Table_Entry> table = module_table();
    for (size_t n = 0; n < table.size(); ++n) {
        const Module_Table_Entry& row = table[n];
        // The "***" row ends the list and makes no type itself, so there can be fewer types than
        // table rows.
        if (std::strcmp(row.type_id, "***") == 0)
            break;
        // The id is the table index, and no row before the end mark is skipped, so a built-in
        // type's numeric id, position and class-table row are the same number.
        const int id = static_cast<int>(n);
        Module_Info::Description description;
        description.type_id = row.type_id;
        description.group_text = row.group_text;
        description.name_string_id = row.name_string_id;
        description.group_string_id = row.group_string_id;
        description.editor_creator = DocumentClassFor(id);
        const UnitClassRow unit_class = UnitClassFor(id);
        description.dsp_creator = unit_class.create;
        description.unit_runs = unit_class.runs;
        description.flags = row.flags;
        description.note_text = row.note_text;
        description.numeric_id = id;
        description.unit_class = row.unit_class;
        types_.push_back(std::make_unique<Module_Info>(std::move(description)));
    }
    // Pins are collected in a second pass, when every built-in type is already in the list.
    for (const std::unique_ptr<Module_Info>& type : types_)
        type->CollectPins();
    FillFileTypes();
}

void Module_Registry::FillFileTypes() {
    const std::string module_name = vl::strip_extension(vl::file_name_only(options_.module_path));
    data_folder_ = vl::data_folder_for(options_.folder, module_name);
    // All file types start in the same folder; FileType hands out a changeable entry, so they can
    // differ later.
    for (size_t i = 0; i < kFileTypeCount; ++i) {
        file_types_[i] = FileTypeEntry{kFileTypeRows[i].extension, kFileTypeRows[i].description,
                                       data_folder_, data_folder_};
    }
}

Module_Info* Module_Registry::TypeAtPosition(int position) const {
    if (position < 0 || position >= TypeCount())
        return nullptr;
    return types_[static_cast<size_t>(position)].get();
}

int Module_Registry::IndexOf(std::string_view type_id) const {
    // Searched from the end, so a library type added later hides a built-in type with the same
    // type id. The result is a numeric id, which the callers here use as a position; AddFile keeps
    // the two equal by offering the factory the next position as id.
    for (size_t i = types_.size(); i > 0; --i) {
        if (types_[i - 1]->TypeId() == type_id)
            return types_[i - 1]->NumericId();
    }
    return -1;
}

Module_Info* Module_Registry::Find(std::string_view id_text) const {
    const int position = IndexOfIdText(id_text);
    return position < 0 ? nullptr : types_[static_cast<size_t>(position)].get();
}

// Unlike IndexOf, this compares id texts such as "BI3" and returns the position itself.
int Module_Registry::IndexOfIdText(std::string_view id_text) const {
    for (size_t i = types_.size(); i > 0; --i) {
        if (types_[i - 1]->IdString() == id_text)
            return static_cast<int>(i - 1);
    }
    return -1;
}

std::unique_ptr<CDocOb> Module_Registry::CreateEditorObject(std::string_view type_id) {
    return CreateEditorObjectAt(IndexOf(type_id));
}

std::unique_ptr<CDocOb> Module_Registry::CreateEditorObjectAt(int position) {
    Module_Info* type = TypeAtPosition(position);
    return type != nullptr ? type->CreateEditorObject() : nullptr;
}

std::unique_ptr<CDocOb> Module_Registry::CreateDocumentObject(std::string_view id_text) const {
    Module_Info* type = Find(id_text);
    return type != nullptr ? type->CreateEditorObject() : nullptr;
}

void Module_Registry::TakeUnitClass(const UnitClassRow& unit_class) {
    const int row = unit_class.row;
    // The TypeCount() test matters when the table's end mark comes before the last class-table
    // row.
    if (row < 0 || row >= kBuiltInModuleTypeCount || row >= TypeCount())
        return;
    Module_Info& type = *types_[static_cast<size_t>(row)];
    // The creator has to be set before the pins are collected, or the list would still describe
    // the old unit class.
    type.SetDspCreator(unit_class.create, unit_class.runs);
    type.CollectPins();
}

void Module_Registry::TakeDocumentClass(int row, EditorCreator creator) {
    if (row < 0 || row >= kBuiltInModuleTypeCount || row >= TypeCount())
        return;
    types_[static_cast<size_t>(row)]->SetEditorCreator(creator);
}

std::unique_ptr<ug_base> Module_Registry::create_unit(std::string_view type_name) {
    Module_Info* type = TypeAtPosition(IndexOf(type_name));
    // CreateDspObject throws for a unit class that is absent or not running; testing first turns
    // that case into a plain null for the engine.
    if (type == nullptr || !type->CanCreateUnit())
        return nullptr;
    return type->CreateDspObject();
}

FileTypeEntry& Module_Registry::FileType(std::string_view extension) {
    std::string wanted = vl::to_lower(extension);
    // The table lists plug-in libraries under "dll" only. So "SO" becomes "so", then "dll", and
    // finds the Plugin row, while an unlisted "jpg" ends at row 0.
    if (wanted == "so")
        wanted = "dll";
    for (FileTypeEntry& entry : file_types_) {
        if (vl::to_lower(entry.extension) == wanted)
            return entry;
    }
    return file_types_[0];
}

std::string Module_Registry::DefaultPath(std::string_view name,
                                         std::string_view default_extension) {
    std::string path(name);
    std::string extension;
    // Only the file name is searched for a dot, so one in a folder name does not count as an
    // extension. "take1" with default "wav" becomes "take1.wav" and, being relative, goes into the
    // folder of the "wav" row.
    if (vl::file_name_only(path).find('.') == std::string::npos) {
        path += '.';
        path += default_extension;
        extension = std::string(default_extension);
    } else {
        extension = vl::extension_of(path);
    }
    // An absolute path is returned with its separators unchanged; only a relative one has '\'
    // replaced.
    if (path.empty() || !vl::is_absolute_path(path))
        path = FileType(extension).default_folder + forward_slashes(path);
    return path;
}

std::unique_ptr<OpenedFile> Module_Registry::OpenFile(std::string_view name,
                                                      std::string_view default_extension) {
    const std::string path = DefaultPath(name, default_extension);
    if (std::unique_ptr<DiskFile> file = DiskFile::Open(path))
        return file;
    // Embedded files are matched by bare file name, so the folder part of the request plays no
    // role in this second search.
    const std::string wanted = vl::to_lower(vl::file_name_only(path));
    for (const std::unique_ptr<imbedded_file>& embedded : embedded_) {
        if (vl::to_lower(embedded->FileName()) == wanted)
            return std::make_unique<MemoryFile>(embedded->Bytes());
    }
    return nullptr;
}

void Module_Registry::AdoptEmbeddedFiles(std::vector<std::unique_ptr<imbedded_file>> files) {
    // An empty list returns before anything is stored, so a project without embedded files does
    // not block a later adoption.
    if (files.empty())
        return;
    if (!embedded_.empty())
        return;  // the first project's files stay; the new ones go with `files`
    for (std::unique_ptr<imbedded_file>& file : files) {
        // Null entries are dropped here, which lets the loop below and OpenFile dereference every
        // element.
        if (file)
            embedded_.push_back(std::move(file));
    }

    const std::string folder = FileType("dll").default_folder;
    bool folder_ready = false;
    // Stays at the lowest time when the module path is empty or its time cannot be read; no
    // existing file is older than that.
    imbedded_file::FileTime reference = imbedded_file::FileTime::min();
    for (auto it = embedded_.begin(); it != embedded_.end();) {
        const std::string name = (*it)->FileName();
        if (!is_embedded_library(vl::lower_case_extension(name))) {
            ++it;
            continue;
        }
        // The reference time and the folder are prepared at the first library only, so a project
        // without libraries leaves the disk alone.
        if (!folder_ready) {
            std::error_code error;
            if (!options_.module_path.empty()) {
                const auto time = std::filesystem::last_write_time(options_.module_path, error);
                if (!error)
                    reference = time;
            }
            if (!folder.empty())
                std::filesystem::create_directories(folder, error);
            folder_ready = true;
        }
        const std::string written = (*it)->extract(folder, reference);
        if (!written.empty())
            AddFile("", name, written);
        // erase returns the next element, so the loop advances only in the branch that keeps a
        // file.
        it = embedded_.erase(it);
    }
}

void Module_Registry::AddFile(const std::string& relative_folder, const std::string& file_name,
                              const std::string& full_path) {
    const std::string extension = vl::lower_case_extension(file_name);
    if (extension == "vl1" || is_plugin_library(extension)) {
        // Folder "drums" and file "kit.vl1" give "drums\kit.vl1"; an empty folder gives
        // "\kit.vl1", with the separator kept. This list has no check for duplicates.
        file_list_.push_back(relative_folder + "\\" + file_name);
    } else if (extension == "vlp" && plugin_factory_) {
        // A library found in the folders and extracted there again from the project is one type.
        const std::string canonical = same_file_key(full_path);
        if (std::find(module_library_paths_.begin(), module_library_paths_.end(), canonical) !=
            module_library_paths_.end())
            return;
        // Recorded before the factory runs, so a library for which it returns null is not tried
        // again. Without a factory nothing is recorded, and the same file can still become a type
        // later.
        module_library_paths_.push_back(canonical);
        // TypeCount() is the position the new type will take. If the factory returns null, the
        // next library is offered the same number.
        std::unique_ptr<Module_Info> type = plugin_factory_(
            full_path, vl::strip_extension(file_name), relative_folder, TypeCount());
        if (type)
            types_.push_back(std::move(type));
    }
}

void Module_Registry::ScanModuleFolders() {
    // Does nothing until SetPluginTypeFactory has been called, so the factory must be set before
    // the scan.
    const std::string& folder = FileType("dll").default_folder;
    if (!plugin_factory_ || folder.empty())
        return;
    std::error_code error;
    const std::filesystem::path root(folder);
    if (!std::filesystem::is_directory(root, error))
        return;
    std::vector<std::filesystem::path> found;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    // The error_code forms report failure instead of throwing. An error while advancing ends the
    // walk, and the libraries found so far are still added.
    for (auto it = std::filesystem::recursive_directory_iterator(root, options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) &&
            vl::lower_case_extension(it->path().filename().string()) == "vlp")
            found.push_back(it->path());
    }
    // The same types in the same order whatever order the file system lists them in.
    std::sort(found.begin(), found.end());
    for (const std::filesystem::path& path : found) {
        std::string relative = path.parent_path().lexically_relative(root).generic_string();
        // A library directly in the root has the relative folder ".", which becomes an empty group
        // text; one in root/synths/pads gets "synths/pads".
        if (relative == ".")
            relative.clear();
        AddFile(relative, path.filename().string(), path.string());
    }
}
