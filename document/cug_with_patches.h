// CUG_with_patches: a module that owns programs (128 by default): program names and selection,
// program data as an opaque chunk, and program (fxp) and bank (fxb) files of the VST 2 format
// that carry the chunk. The container (whose programs are the project's) and the hosted-plug-in
// module derive from it. The small self-drawn program display belongs to the panel GUI.
//
// Archive record ("CUG_with_patches", schema 1): the CUG record; no fields of its own.
//
// Files: header words big-endian, "CcnK", "FPCh" (program) or "FBCh" (bank), format version 1,
// FxId, FxVersion, number of programs, then the current program's name (at most 20 characters)
// and the chunk size at 56, or 128 zero bytes and the chunk size at 156, then the chunk. A file is
// read only when its fx id equals FxId, or either is `VLmx`.
//
// GUI thread (the host's chunk calls reach GetChunk/SetChunk on whatever thread the host uses).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/cug.h"

// Menu commands of modules with programs.
inline constexpr int CMD_PROGRAM_COPY_DIALOG = 32788;
inline constexpr int CMD_LOAD_BANK = 34909;
inline constexpr int CMD_SAVE_BANK = 34910;
inline constexpr int CMD_LOAD_PROGRAM = 34911;
inline constexpr int CMD_SAVE_PROGRAM = 34912;

// Messages of program and bank files.
inline constexpr const char* kCouldNotOpenFileMessage = "Couldn't open file.\n";
inline constexpr const char* kFileNotCompatibleMessage = "This file not compatible\n";
inline constexpr const char* kSaveDisabledMessage = "Save Disabled by plugin";

// The four characters `VLmx`, first in the highest byte: the fx id of the project's programs.
inline constexpr int32_t kProjectFxId = 0x564C6D78;

class CUG_with_patches : public CUG {
public:
    static constexpr int kDefaultProgramCount = 128;
    // Characters of the program name that a program file keeps.
    static constexpr size_t kFileNameChars = 20;

    explicit CUG_with_patches(Module_Info* type = nullptr);
    ~CUG_with_patches() override;

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // Program copy (a dialog of the panel GUI: nothing headless), load and save of banks and
    // programs with the file dialog; other ids as every module.
    void OnCommand(int hint, int command_id) override;

    // ---- Own operations, in slot order ------------------------------------------------------
    // After a program or bank file was read (or could not be): nothing.
    virtual void AfterProgramLoad() {}
    // True: programs travel as opaque chunks (else the fallbacks below read and write files).
    virtual bool ProgramsAreChunks() const { return true; }
    // Asks the document to open the module's panel view titled with the module's title.
    virtual void OpenPanelView();
    // Copies the current program over the programs first..last: nothing here.
    virtual void CopyProgramRange(int, int) {}
    virtual void SaveProgramFallback(bool, const std::string&) {}
    virtual void LoadProgramFallback(bool, const std::string&) {}
    virtual int32_t FxId() const { return 0; }
    virtual int32_t FxVersion() const { return 0; }
    virtual void SetProgramName(std::string_view) {}
    virtual std::string GetProgramName() { return {}; }
    virtual int NumPrograms() const { return kDefaultProgramCount; }
    // The chunk of the current program (program flag true) or of the bank: its size, with its
    // address in data; 0 for none. The bytes stay the module's until the next call.
    virtual int32_t GetChunk(void** data, bool is_program);
    // Takes a chunk (the bytes are neither kept nor freed). Answers nonzero when the chunk was
    // taken; a chunk that is refused changes nothing.
    virtual int32_t SetChunk(const void* data, int32_t size, bool is_program);
    // Whether SetChunk would take these bytes, checked before a program file renames the
    // current program. True here.
    virtual bool CanTakeChunk(const void*, int32_t, bool) { return true; }

    // ---- Program files ----------------------------------------------------------------------
    // Reads a program (true) or bank file, then AfterProgramLoad in every case. An empty path
    // asks the file dialog. Answers whether a chunk was taken.
    bool LoadProgramFile(bool is_program, const std::string& path);
    // Writes a program or bank file. An empty path asks the file dialog. Answers whether the
    // file was written.
    bool SaveProgramFile(bool is_program, const std::string& path);
    // The bytes SaveFxFile writes (empty when the chunk is empty).
    std::vector<uint8_t> EncodeFxFile(bool is_program);
    // Code 28: the program list (or the drawn program) changed.
    void ProgramsChanged();

protected:
    // Keeps the chunk bytes as the module's chunk buffer and answers its size and address.
    int32_t KeepChunk(std::vector<uint8_t> bytes, void** data);

private:
    bool LoadFxFile(bool is_program, const std::string& path);
    bool SaveFxFile(bool is_program, const std::string& path);
    // The path to use: the given one completed by the file-type table, or the dialog's choice
    // (empty when cancelled).
    std::string ProgramFilePath(bool is_program, const std::string& path, bool for_reading);
    bool AcceptsFxId(int32_t file_fx_id) const;

    std::vector<uint8_t> chunk_buffer_;
};
