// A whole file carried inside a project (the class name is spelled so in project files): the
// path it had when it was embedded, and its bytes. The module registry takes a loaded project's
// files over, writes the module libraries among them back into the plug-in's data folder and
// lets the modules open the others from memory when the disk has no copy.
//
// Archive record ("imbedded_file", schema 1): path (text), size (32-bit), the bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive_object.h"

class imbedded_file : public vl::CObject {
public:
    using FileTime = std::filesystem::file_time_type;

    // Marker words a library of our own module format carries, and the word embedding puts in
    // place of the first of them (what a loaded module descriptor presents).
    static constexpr uint32_t kModuleMarkerA = 0x564C504C;
    static constexpr uint32_t kModuleMarkerB = 0x4C504C56;
    static constexpr uint32_t kModuleMarkerLoaded = 0x564C507B;

    // Empty (the archive fills it).
    imbedded_file() = default;
    // Reads the file at the path; when it cannot be opened, shows "Can't find/open imbeded
    // file: <path>" and stays empty. A "vlp" file gets its first marker word replaced.
    explicit imbedded_file(std::string_view path);
    // For tests and for files made in memory.
    imbedded_file(std::string path, std::vector<uint8_t> bytes);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    const std::string& Path() const { return path_; }
    int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
    std::span<const uint8_t> Bytes() const { return bytes_; }
    // The last component of the stored path ('/' and '\' both separate).
    std::string FileName() const;

    // Writes the file into the folder under its file name when no file of that name is there
    // or the one there was last written before the reference time (equal times count as
    // current). Writing goes to a temporary file that is then renamed over the target, so a
    // failed write leaves any old copy whole. Answers the target path, also when the copy there
    // is current; empty when nothing could be written or the name is not a plain file name (the
    // stored path decides nothing but the name: the file lands in the folder or nowhere).
    std::string extract(const std::string& folder, FileTime reference_time) const;

    // Replaces the first marker word at any offset, aligned or not.
    static void PatchModuleMarker(std::vector<uint8_t>& bytes);

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
};

// True for a name that may be created inside a folder: a bare file name without control
// characters.
bool is_safe_file_name(std::string_view name);
