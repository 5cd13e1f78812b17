/*
 * Loads and saves a module's programs, one at a time or as a whole bank, as fxp and fxb files.
 * Commands arrive without a path, so a file dialog supplies one, and the registry may complete it.
 * Saving asks the module for its chunk, wraps it in a header and writes the file; loading checks
 * the file in full before handing the chunk back. The chunk operations here hold no data, so a
 * derived class must supply them, and one whose programs are not chunks is sent to the fallback
 * operations instead.
 */
#include "document/cug_with_patches.h"

#include <utility>

#include "document/module_registry.h"
#include "document/notification_codes.h"
#include "document/panel_dialog_hooks.h"
#include "document/program_file_dialog.h"
#include "document/project_document.h"
#include "document/view_kinds.h"
#include "platform/archive.h"
#include "platform/file_bytes.h"
#include "platform/fx_file.h"
#include "platform/message_sink.h"

namespace {

// A program or bank file of the project is a header and one chunk: far below this.
constexpr uint64_t kMaxProgramFileBytes = 256u << 20;

const char* extension_for(bool is_program) {
    return is_program ? "fxp" : "fxb";
}

}  // namespace

CUG_with_patches::CUG_with_patches(Module_Info* type) : CUG(type) {}

CUG_with_patches::~CUG_with_patches() = default;

const vl::ArchiveClass& CUG_with_patches::archive_class() {
    static const vl::ArchiveClass record("CUG_with_patches", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<CUG_with_patches>());
    return record;
}

void CUG_with_patches::OnCommand(int hint, int command_id) {
    switch (command_id) {
        case CMD_PROGRAM_COPY_DIALOG:
            // The "Patch Copy" dialog belongs to the panel GUI; it calls CopyProgramRange.
            if (PanelDialogHooks* dialogs = PanelDialogHooks::installed())
                dialogs->ShowProgramCopyDialog(*this);
            return;
        // In this and the next three cases the flag chooses one program (true) or the whole bank
        // (false), and the empty path makes ProgramFilePath open the dialog.
        case CMD_LOAD_BANK:
            LoadProgramFile(false, {});
            return;
        case CMD_SAVE_BANK:
            SaveProgramFile(false, {});
            return;
        case CMD_LOAD_PROGRAM:
            LoadProgramFile(true, {});
            return;
        case CMD_SAVE_PROGRAM:
            SaveProgramFile(true, {});
            return;
        default:
            CUG::OnCommand(hint, command_id);
            return;
    }
}

void CUG_with_patches::OpenPanelView() {
    if (ProjectDocument* document = GetDocument())
        document->OpenObjectView(*this, VIEW_PANEL, GetTitle());
}

// Size 0 with a null pointer means that there is no chunk; EncodeFxFile then returns no bytes and
// SaveFxFile reports that saving is disabled.
int32_t CUG_with_patches::GetChunk(void** data, bool) {
    if (data != nullptr)
        *data = nullptr;
    return 0;
}

int32_t CUG_with_patches::SetChunk(const void*, int32_t, bool) {
    // Zero means not taken, and LoadFxFile turns it into false.
    return 0;
}

int32_t CUG_with_patches::KeepChunk(std::vector<uint8_t> bytes, void** data) {
    // The module keeps the bytes so that the pointer handed out outlives the call; it holds only
    // until the buffer is next replaced. An empty chunk gives null rather than a pointer to
    // nothing.
    chunk_buffer_ = std::move(bytes);
    if (data != nullptr)
        *data = chunk_buffer_.empty() ? nullptr : chunk_buffer_.data();
    return static_cast<int32_t>(chunk_buffer_.size());
}

void CUG_with_patches::ProgramsChanged() {
    Notify(NC_CONTENT_CHANGED, 0);
}

// ---- Program files ----------------------------------------------------------------------------

bool CUG_with_patches::LoadProgramFile(bool is_program, const std::string& path) {
    bool taken = false;
    if (ProgramsAreChunks()) {
        taken = LoadFxFile(is_program, path);
    } else {
        LoadProgramFallback(is_program, path);
    }
    // Runs on both paths and also after a refused or cancelled load, so an override cannot take it
    // as a sign that something was loaded.
    AfterProgramLoad();
    return taken;
}

bool CUG_with_patches::SaveProgramFile(bool is_program, const std::string& path) {
    if (!ProgramsAreChunks()) {
        SaveProgramFallback(is_program, path);
        // The fallback reports no result, so true is answered only when an fx file was written.
        return false;
    }
    return SaveFxFile(is_program, path);
}

std::string CUG_with_patches::ProgramFilePath(bool is_program, const std::string& path,
                                              bool for_reading) {
    std::string chosen = path;
    // A given path skips the dialog. With no dialog installed, or none chosen, the result is
    // empty, and the callers stop without a message.
    if (chosen.empty()) {
        ProgramFileDialog* dialog = ProgramFileDialog::installed();
        if (dialog == nullptr)
            return {};
        chosen = dialog->ChooseFile(extension_for(is_program), for_reading);
        if (chosen.empty())
            return {};
    }
    // Without a registry the path is used just as it was chosen.
    if (auto* registry = dynamic_cast<Module_Registry*>(lookup_for(nullptr)))
        return registry->DefaultPath(chosen, extension_for(is_program));
    return chosen;
}

bool CUG_with_patches::AcceptsFxId(int32_t file_fx_id) const {
    // The project's own id acts as a wildcard on either side: a file that carries it fits every
    // module, and a module that has it takes every file. Otherwise the two ids must be equal.
    return file_fx_id == FxId() || file_fx_id == kProjectFxId || FxId() == kProjectFxId;
}

std::vector<uint8_t> CUG_with_patches::EncodeFxFile(bool is_program) {
    void* data = nullptr;
    const int32_t size = GetChunk(&data, is_program);
    if (size <= 0 || data == nullptr)
        return {};
    vl::FxFile file;
    file.kind = is_program ? vl::FxFile::Kind::kChunkProgram : vl::FxFile::Kind::kChunkBank;
    file.version = 1;
    file.fx_id = FxId();
    file.fx_version = FxVersion();
    file.num_programs = is_program ? 1 : NumPrograms();
    if (is_program)
        file.chunk_program_name = GetProgramName();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copied, because the memory behind data belongs to whoever answered GetChunk and may change
    // with the next call.
    file.chunk.assign(bytes, bytes + size);
    vl::FxEncodeOptions options;
    options.byte_size = false;
    options.name_chars = kFileNameChars;
    return vl::encode_fx_file(file, options);
}

bool CUG_with_patches::SaveFxFile(bool is_program, const std::string& path) {
    const std::string target = ProgramFilePath(is_program, path, false);
    if (target.empty())
        return false;
    // The chunk is asked for before the file is touched: an empty chunk leaves a file that
    // exists as it was.
    const std::vector<uint8_t> bytes = EncodeFxFile(is_program);
    if (bytes.empty()) {
        vl::post_message(kSaveDisabledMessage);
        return false;
    }
    // An ArchiveError from opening, writing or closing ends in the same message and a false
    // result.
    try {
        // Written beside the target and renamed over it: a failed write keeps the old file.
        vl::Archive file = vl::Archive::writing_file(target);
        file.write_bytes(bytes.data(), bytes.size());
        file.close();
    } catch (const vl::ArchiveError&) {
        vl::post_message(kCouldNotOpenFileMessage);
        return false;
    }
    return true;
}

bool CUG_with_patches::LoadFxFile(bool is_program, const std::string& path) {
    const std::string source = ProgramFilePath(is_program, path, true);
    if (source.empty())
        return false;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!vl::read_file_bytes(source, kMaxProgramFileBytes, bytes, error)) {
        vl::post_message(kCouldNotOpenFileMessage);
        return false;
    }
    // A file of the other kind, a chunk size beyond the file's end or a foreign fx id: refused
    // as a whole, before anything changes.
    vl::FxFile file;
    const vl::FxFile::Kind wanted =
        is_program ? vl::FxFile::Kind::kChunkProgram : vl::FxFile::Kind::kChunkBank;
    if (!vl::parse_fx_file(bytes.data(), bytes.size(), file, error) || file.kind != wanted ||
        !AcceptsFxId(file.fx_id)) {
        vl::post_message(kFileNotCompatibleMessage);
        return false;
    }
    // The cast keeps the value: the file is read with a limit of 256 << 20 = 268,435,456 bytes,
    // well below the 2,147,483,647 that int32_t can hold.
    const auto size = static_cast<int32_t>(file.chunk.size());
    // Asked before the name is set, so a chunk that the module refuses leaves the current program
    // name alone.
    if (!CanTakeChunk(file.chunk.data(), size, is_program)) {
        vl::post_message(kFileNotCompatibleMessage);
        return false;
    }
    // EncodeFxFile stores a name only in program files, so a bank load leaves the name to the
    // chunk.
    if (is_program)
        SetProgramName(file.chunk_program_name);
    return SetChunk(file.chunk.data(), size, is_program) != 0;
}
