/*
 * Holds a file as a path and a block of bytes, and moves it between the disk and the project
 * archive. The bytes come in through a constructor or through Serialize; only the constructor that
 * reads from disk replaces the marker word, so archived bytes come back as they were stored. On
 * the way out, extract takes just the last part of the stored path and lets the copy on disk
 * decide whether to write at all.
 */
#include "document/imbedded_file.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/replacing_file.h"
#include "platform/text_number.h"

namespace {

// The length test keeps substr in range. The three letters need no dot before them, and case does
// not count.
bool ends_with_vlp(std::string_view path) {
    return path.size() >= 3 && vl::to_lower(path.substr(path.size() - 3)) == "vlp";
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* file = vl::open_regular_file_stream(path);
    if (file == nullptr)
        return false;
    // Collected apart, so that a read error leaves the caller's vector as it was.
    std::vector<uint8_t> content;
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof(buffer), file);
        content.insert(content.end(), buffer, buffer + count);
        // A short read means end of file or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read, which returns 0.
        if (count < sizeof(buffer)) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (ok)
        bytes = std::move(content);
    return ok;
}

// A library that is mapped by a running instance must never be truncated in place: the new
// bytes go to a file of their own that replaces the name in one step.
bool write_through_temporary(const std::string& target, std::span<const uint8_t> bytes) {
    vl::replacing_file file;
    if (!file.open(target))
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        return false;  // abandoned with the file
    return file.commit();
}

}  // namespace

bool is_safe_file_name(std::string_view name) {
    if (!vl::is_bare_file_name(name))
        return false;
    // The cast matters where char is signed: bytes above 0x7F in a UTF-8 name would be negative
    // there and count as control characters.
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

imbedded_file::imbedded_file(std::string_view path) : path_(path) {
    if (path_.empty())
        return;
    if (!read_whole_file(path_, bytes_)) {
        vl::post_message("Can't find/open imbeded file: " + path_);
        return;
    }
    if (ends_with_vlp(path_))
        PatchModuleMarker(bytes_);
}

imbedded_file::imbedded_file(std::string path, std::vector<uint8_t> bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)) {}

const vl::ArchiveClass& imbedded_file::archive_class() {
    static const vl::ArchiveClass record("imbedded_file", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<imbedded_file>());
    return record;
}

void imbedded_file::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        ar.write_text(path_);
        ar.write_i32(Size());
        ar.write_bytes(bytes_.data(), bytes_.size());
        return;
    }
    ar.read_text(path_);
    const int32_t size = ar.read_i32();
    if (size < 0) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "Embedded file with a negative size (" + vl::format_int(size) + ")",
                               size);
    }
    // read_block refuses a size beyond the bytes left before allocating anything.
    bytes_ = ar.read_block(static_cast<size_t>(size));
}

std::string imbedded_file::FileName() const {
    return vl::file_name_only(path_);
}

void imbedded_file::PatchModuleMarker(std::vector<uint8_t>& bytes) {
    // Adding 4 to the offset, instead of taking 4 from the size, avoids unsigned wrap-around when
    // there are fewer than four bytes.
    for (size_t offset = 0; offset + 4 <= bytes.size(); ++offset) {
        // Lowest byte first: 4C 50 4C 56 gives 0x564C504C, which is kModuleMarkerA, and the loop
        // below turns it into 7B 50 4C 56.
        const uint32_t word = static_cast<uint32_t>(bytes[offset]) |
                              static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                              static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                              static_cast<uint32_t>(bytes[offset + 3]) << 24;
        if (word == kModuleMarkerA || word == kModuleMarkerB) {
            for (int i = 0; i < 4; ++i)
                bytes[offset + static_cast<size_t>(i)] =
                    static_cast<uint8_t>(kModuleMarkerLoaded >> (8 * i));
            return;
        }
    }
}

std::string imbedded_file::extract(const std::string& folder, FileTime reference_time) const {
    const std::string name = FileName();
    if (!is_safe_file_name(name))
        return {};
    const std::string target = vl::join_path(folder, name);

    std::error_code error;
    // symlink_status does not follow a link, so a link is refused below even when it leads to a
    // regular file.
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status))
            return {};  // a folder or a link of that name: never written through
        // If the time cannot be read, the copy counts as out of date and is replaced.
        const FileTime disk_time = std::filesystem::last_write_time(target, error);
        if (!error && !(disk_time < reference_time))
            return target;
    }
    if (!write_through_temporary(target, bytes_))
        return {};
    return target;
}
