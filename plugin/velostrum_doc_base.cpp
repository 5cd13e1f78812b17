/*
 * Holds one project's root module and settings, and reads, replaces, merges and snapshots them.
 * LoadPluginProject picks the source, the section embedded in the library or else the data file.
 * Either way LoadProject reads version, header and root record in that order, and AdoptRoot makes
 * the result the document's own. ReadRootRecord is shared by loading, merging and restoring a
 * snapshot, which each run their own steps on the root afterwards. The root and its container view
 * change together, and DeleteRoot is the one place that takes both away.
 */
#include "plugin/velostrum_doc_base.h"

#include <exception>
#include <new>
#include <optional>

#include "document/container.h"
#include "document/doc_ob.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/text_number.h"
#include "plugin/elf_section_reader.h"
#include "plugin/plugin_location.h"
#include "plugin/project_load_services.h"
#include "plugin/project_scrambler.h"
#include "plugin/shell_container.h"
#include "plugin/velostrum_app_base.h"

namespace {

// The version a file carries when its text is shown: v x 0.01 in single precision.
std::string version_text(int32_t version) {
    // Version 142 becomes about 1.42 and is shown as "1.42"; rounding to two decimals hides the
    // single-precision error.
    const float shown = static_cast<float>(version) * 0.01f;
    return vl::format_fixed(static_cast<double>(shown), 2);
}

std::string name_for_messages(const std::string& path) {
    return vl::strip_extension(vl::file_name_only(path));
}

// What a merged file's header may reach: nothing. Its embedded files and skins are read and
// dropped (a file merged into the project is not the plug-in's own project, so its libraries
// are never written out or registered).
class MergeHeaderServices : public ProjectLoadServices {
public:
    explicit MergeHeaderServices(ProjectLoadServices& project) : project_(project) {}
    // Reading still needs the project's own class list and archive context, so these two are
    // passed on.
    const vl::ArchiveClassRegistry& ArchiveClasses() const override {
        return project_.ArchiveClasses();
    }
    vl::ArchiveContext* ArchiveContext() override { return project_.ArchiveContext(); }
    ShellContainer* ContainerView(CDocOb&) override { return nullptr; }

private:
    ProjectLoadServices& project_;
};

// The version that heads a project; none, with the refusal shown, for a file of a newer version
// (other archive errors pass through).
std::optional<int32_t> read_project_version(vl::Archive& ar) {
    // Only the newer-version error is turned into a message and an empty result, so callers can
    // tell a refused file from a broken one. A bare rethrow keeps the other errors as they are for
    // the caller's own handler.
    try {
        return ar.read_version_header();
    } catch (const vl::ArchiveError& error) {
        if (error.kind() != vl::ArchiveErrorKind::newer_version)
            throw;
        vl::post_message(newer_version_message(static_cast<int32_t>(error.value())));
    }
    return std::nullopt;
}

}  // namespace

std::string newer_version_message(int32_t version) {
    return "Load Cancelled.  File created by a newer version of Velostrum (V" +
           version_text(version) + "). See Velostrum web site for latest version.";
}

std::string missing_data_file_message(const std::string& data_path) {
    return name_for_messages(data_path) + ": Can't find plugin data file. (" + data_path + ")";
}

// The application may be null: the methods that call into it test for that first, and EngineHooks
// then answers null.
CVelostrumDocBase::CVelostrumDocBase(ProjectLoadServices& services, CVelostrumAppBase* app)
    : file_version_(vl::Archive::kCurrentFileVersion), services_(services), app_(app) {}

// Goes through DeleteRoot instead of leaving the root to its smart pointer, so that the services
// can release the view while the root still exists.
CVelostrumDocBase::~CVelostrumDocBase() {
    DeleteRoot();
}

void CVelostrumDocBase::DeleteRoot() {
    if (root_ == nullptr)
        return;
    // The view is released first because the call needs the living root. Clearing root_view_ makes
    // FindTopContainer answer null instead of following a dangling pointer. With no root the
    // method does nothing, so repeated calls do no harm.
    services_.ReleaseContainerView(*root_);
    root_view_ = nullptr;
    root_.reset();
}

void CVelostrumDocBase::CloseDocument() {
    // The engine is stopped before the modules it was built from are deleted.
    if (app_ != nullptr)
        app_->StopEngineForChange();
    DeleteRoot();
    SetModified(false);
}

bool CVelostrumDocBase::NewDocument() {
    // The new root and its view are obtained before the old root is touched, so either failure
    // leaves the current project in place.
    std::unique_ptr<CDocOb> root = services_.NewRootContainer();
    if (root == nullptr)
        return false;
    ShellContainer* view = services_.ContainerView(*root);
    if (view == nullptr)
        return false;
    DeleteRoot();
    root->SetTitle("Main");
    view->SetDocument(this);
    root_ = std::move(root);
    root_view_ = view;
    SetModified(false);
    return true;
}

void CVelostrumDocBase::RequestIdle(CDocOb& object) {
    if (app_ != nullptr)
        app_->RequestRefresh(&object);
}

void CVelostrumDocBase::CancelIdle(CDocOb& object) {
    if (app_ != nullptr)
        app_->CancelRefresh(&object);
}

ShellContainer* CVelostrumDocBase::FindTopContainer() const {
    return root_view_ != nullptr ? root_view_->FirstContainerChild() : nullptr;
}

int32_t CVelostrumDocBase::GetUniqueId() const {
    const std::string padded = settings_.id_text + "    ";
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i) {
        // Each character as a signed byte, as the id has always been made.
        const int32_t c = static_cast<int8_t>(padded[static_cast<size_t>(i)]);
        // "Abcd" gives 0x41626364. A character above 127 counts as negative and borrows from the
        // one before it: 'A' followed by byte 0xE9 gives 65 * 256 - 23 = 0x40E9, not 0x41E9. A
        // host recognises the plug-in by this number, so the signed reading must stay. The
        // unsigned accumulator makes the wrap-around well defined.
        id = id * 256u + static_cast<uint32_t>(c);
    }
    return static_cast<int32_t>(id);
}

bool CVelostrumDocBase::LoadPluginProject(const std::string& plugin_path) {
    // A virtual call: the base document keeps its old root while it reads, the plug-in's document
    // deletes it here.
    ReleaseRoot();
    ElfSectionResult section = read_elf_section(plugin_path, kProjectSectionName);
    // Any other status, not just a missing section, falls through to the data file.
    if (section.status == ElfSectionResult::Status::found) {
        // The embedded bytes are unscrambled in place before the archive sees them; the data file
        // below is read as it stands.
        toggle_project_scrambling(section.bytes);
        return ReadFromBytes(std::move(section.bytes), plugin_path, true);
    }
    const std::string data_path = plugin_data_file_path(plugin_path);
    std::unique_ptr<vl::Archive> archive;
    // Opening has a handler of its own, so a file that cannot be opened and one that cannot be
    // read give different messages.
    try {
        archive = std::make_unique<vl::Archive>(
            vl::Archive::reading_file(data_path, services_.ArchiveClasses()));
    } catch (const std::exception&) {
        vl::post_message(missing_data_file_message(data_path));
        return false;
    }
    try {
        archive->set_context(services_.ArchiveContext());
        std::unique_ptr<CDocOb> root;
        const bool loaded = LoadProject(*archive, root, true);
        // The archive goes before the root is adopted. This is possible because ReadRootRecord has
        // already checked that everything it made has an owner.
        archive.reset();
        return loaded && AdoptRoot(std::move(root));
    } catch (const std::exception& error) {
        vl::post_message(name_for_messages(plugin_path) + ": Can't read plugin data file. (" +
                         data_path + ": " + error.what() + ")");
    }
    // Reached after an exception: no root is left then, even in the base document, whose
    // ReleaseRoot kept the old one.
    DeleteRoot();
    return false;
}

bool CVelostrumDocBase::AdoptRoot(std::unique_ptr<CDocOb> root) {
    if (root == nullptr)
        return false;
    // The view is asked for before DeleteRoot, so a root that is not a container is dropped with
    // the argument and the current one stays.
    ShellContainer* view = services_.ContainerView(*root);
    if (view == nullptr)
        return false;
    DeleteRoot();
    root_ = std::move(root);
    root_view_ = view;
    return true;
}

bool CVelostrumDocBase::ReadFromBytes(std::vector<uint8_t> bytes, const std::string& source,
                                      bool keep_settings) {
    try {
        vl::Archive archive =
            vl::Archive::reading_owned(std::move(bytes), services_.ArchiveClasses());
        archive.set_context(services_.ArchiveContext());
        std::unique_ptr<CDocOb> root;
        return LoadProject(archive, root, keep_settings) && AdoptRoot(std::move(root));
    } catch (const std::exception& error) {
        vl::post_message(name_for_messages(source) + ": Can't read plugin data. (" + error.what() +
                         ")");
    }
    DeleteRoot();
    return false;
}

bool CVelostrumDocBase::LoadFromLibrary(const std::string& library_path,
                                        std::unique_ptr<CDocOb>& root) {
    // Read from the file, never loaded: loading a library runs its code.
    ElfSectionResult section = read_elf_section(library_path, kProjectSectionName);
    // No message is posted here; the caller just gets false. Archive errors further down pass
    // through as exceptions.
    if (section.status != ElfSectionResult::Status::found)
        return false;
    toggle_project_scrambling(section.bytes);
    vl::Archive archive =
        vl::Archive::reading_owned(std::move(section.bytes), services_.ArchiveClasses());
    archive.set_context(services_.ArchiveContext());
    // Called without a source path, so LoadProject reads this archive and does not come back here.
    return LoadProject(archive, root, false);
}

bool CVelostrumDocBase::LoadProject(vl::Archive& ar, std::unique_ptr<CDocOb>& root,
                                    bool keep_settings, std::string_view source_path) {
    // For a library the archive passed in is not read at all, and keep_settings is not passed on:
    // LoadFromLibrary loads with false.
    if (!source_path.empty() && names_project_library(source_path))
        return LoadFromLibrary(std::string(source_path), root);

    const std::optional<int32_t> read_version = read_project_version(ar);
    if (!read_version) {
        file_version_ = vl::Archive::kCurrentFileVersion;
        return false;
    }
    const int32_t version = *read_version;

    // The header lies between the version and the root record, so it has to be read even when its
    // fields are dropped.
    ProjectHeader::Read(ar, settings_, keep_settings, services_);
    std::unique_ptr<CDocOb> new_root = ReadRootRecord(ar, version);

    ShellContainer* view = services_.ContainerView(*new_root);
    if (view == nullptr) {
        vl::post_message("The project's root module is not a container.");
        return false;
    }
    // The root knows its document before the upgrade and the after-load steps run. The upgrade
    // comes before AfterLoad, so that AfterLoad works on the current layout.
    view->SetDocument(this);
    if (version < vl::Archive::kCurrentFileVersion)
        new_root->UpgradeFromVersion(version);
    new_root->AfterLoad();

    // The view of the root the caller held is released while that root still exists; the
    // assignment below deletes it.
    if (root != nullptr)
        services_.ReleaseContainerView(*root);
    root = std::move(new_root);
    // An older project has been upgraded by now, so what is in memory has the current version,
    // whatever the file had.
    file_version_ = vl::Archive::kCurrentFileVersion;
    SetModified(false);
    return true;
}

// Answers a root that is not null or throws, which is why the callers use the result untested.
// Upgrading and AfterLoad are left to them.
std::unique_ptr<CDocOb> CVelostrumDocBase::ReadRootRecord(vl::Archive& ar, int32_t version) {
    const vl::ArchiveClass* container_class =
        ar.classes() != nullptr ? ar.classes()->find("CContainer") : nullptr;
    if (container_class == nullptr)
        throw vl::ArchiveError(vl::ArchiveErrorKind::unknown_class,
                               "No container class to read the root module with");
    vl::CObject* object = ar.read_object(*container_class);
    if (object == nullptr)
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "The project has no root module");
    // Tells the archive that the object now has an owner, without which the ownership check at the
    // end would count it as left over. The smart pointer takes it at once, so the throw for a
    // wrong type still deletes it.
    ar.adopt(object);
    std::unique_ptr<vl::CObject> owned(object);
    auto* read_root = dynamic_cast<CDocOb*>(owned.get());
    if (read_root == nullptr)
        throw vl::ArchiveError(vl::ArchiveErrorKind::wrong_class, "The root module is no module");
    owned.release();
    std::unique_ptr<CDocOb> new_root(read_root);

    // Files of versions 11 to 15 carry one more text after the root. It is read to get past it and
    // its value is dropped.
    constexpr int32_t kTrailingTextAfter = 10, kTrailingTextBefore = 16;
    if (version > kTrailingTextAfter && version < kTrailingTextBefore)
        ar.read_text();
    // Nothing the records made may stay referenced without an owner once the archive is gone.
    ar.require_all_owned();
    return new_root;
}

EngineEditHooks* CVelostrumDocBase::EngineHooks() {
    return app_;
}

const vl::ArchiveClassRegistry* CVelostrumDocBase::ArchiveClasses() const {
    return &services_.ArchiveClasses();
}

vl::ArchiveContext* CVelostrumDocBase::ArchiveContext() {
    return services_.ArchiveContext();
}

std::string CVelostrumDocBase::AppFolder() const {
    return app_ != nullptr ? app_->AppFolder() : std::string();
}

std::unique_ptr<CContainer> CVelostrumDocBase::ReadProjectToMerge(const std::string& path) {
    try {
        vl::Archive ar = vl::Archive::reading_file(path, services_.ArchiveClasses());
        ar.set_context(services_.ArchiveContext());
        const std::optional<int32_t> read_version = read_project_version(ar);
        if (!read_version)
            return nullptr;
        const int32_t version = *read_version;
        // The header is read into a copy that is thrown away, so settings_ stays untouched.
        ProjectSettings dropped = settings_;
        MergeHeaderServices header_services(services_);
        ProjectHeader::Read(ar, dropped, true, header_services);
        std::unique_ptr<CDocOb> root = ReadRootRecord(ar, version);
        // The cast is made while root still owns the object: if it fails, returning deletes the
        // object. After it succeeds, ownership moves to the narrower pointer.
        auto* container = dynamic_cast<CContainer*>(root.get());
        if (container == nullptr) {
            vl::post_message("The project's root module is not a container.");
            return nullptr;
        }
        root.release();
        std::unique_ptr<CContainer> merged(container);
        if (version < vl::Archive::kCurrentFileVersion)
            merged->UpgradeFromVersion(version);
        merged->AfterLoad();
        return merged;
    } catch (const std::exception& error) {
        vl::post_message("Can't merge " + path + ": " + error.what());
    }
    return nullptr;
}

// Writes the root alone, with no version or header. RestoreSnapshot depends on that when it starts
// straight with the root record.
void CVelostrumDocBase::SaveSnapshot(std::vector<uint8_t>& bytes) const {
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(services_.ArchiveContext());
    ar.write_object(root_.get());
    bytes = ar.take_bytes();
}

bool CVelostrumDocBase::RestoreSnapshot(const std::vector<uint8_t>& bytes) {
    if (root_ == nullptr)
        return false;
    std::unique_ptr<CDocOb> restored;
    try {
        // Snapshots carry no header: they hold the current layout.
        vl::Archive ar = vl::Archive::reading(bytes, services_.ArchiveClasses());
        ar.set_context(services_.ArchiveContext());
        // Passing the current version means no upgrade step follows.
        restored = ReadRootRecord(ar, vl::Archive::kCurrentFileVersion);
    } catch (const std::exception& error) {
        // A damaged snapshot never replaces the project the user has.
        vl::post_message(std::string("The earlier state could not be restored: ") + error.what());
        return false;
    }
    // Until DeleteRoot below, a failure returns with the current root and its view unchanged.
    ShellContainer* view = services_.ContainerView(*restored);
    if (view == nullptr)
        return false;
    view->SetDocument(this);
    auto* container = dynamic_cast<CContainer*>(restored.get());
    if (container != nullptr)
        container->RestoreWrittenOrder();
    // The written order is put back before AfterLoad runs, so its steps meet the modules in that
    // order.
    restored->AfterLoad();
    DeleteRoot();
    root_ = std::move(restored);
    root_view_ = view;
    // Views are reopened last, when root_ and root_view_ already name the restored root.
    if (container != nullptr)
        container->ReopenViews();
    return true;
}

// LoadPluginProject calls this before it reads, so the old and the new root do not exist side by
// side, and a failed load leaves the document without a root. The answer is not used there.
bool CVelostrumDocVST::ReleaseRoot() {
    DeleteRoot();
    return false;
}
