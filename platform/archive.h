// Reader and writer of the persistent-object archive format: little-endian numbers, texts with a
// length prefix, counts, and object references that name each object's class the first time it
// appears and refer back to objects already read.
//
// One Archive object either loads or stores; a record's Serialize asks which (is_loading) and
// reads or writes the same fields in the same order. Reading never trusts the data: every field
// is checked against the bytes left, a count or a length is refused before anything is
// allocated for it, and every failure is one ArchiveError.
//
// The file version that records compare their thresholds with belongs to the archive: a storing
// archive always writes the current layout (kCurrentFileVersion); a loading archive expects the
// current layout until the reader sets the version it found in the file.
//
// Objects made while loading: every object the reader creates is entered in the archive's table
// before its record is read (records refer to each other in cycles). The archive keeps each new
// object until someone takes it with read_owned (or adopt); a back-reference to an object not yet
// owned can take it, so an object first met as a reference can later be owned by its real owner.
// Objects nobody took are deleted, last-made first, when the archive goes away, so a load that
// fails half-way leaks nothing. A reader that must not leave objects referenced but unowned calls
// require_all_owned() once its top object is read.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/archive_class.h"
#include "platform/archive_class_registry.h"
#include "platform/archive_context.h"
#include "platform/archive_error.h"
#include "platform/archive_object.h"
#include "platform/archive_pointer_index.h"

namespace vl {

class Archive {
public:
    // The layout every storing archive writes; files above it are refused.
    static constexpr int32_t kCurrentFileVersion = 94790;
    // Objects nested in one another's records; real projects stay far below.
    static constexpr int kDefaultMaxDepth = 1000;

    // Object reference tags: the 16-bit word that begins every object reference.
    static constexpr uint16_t kNullTag = 0x0000;
    static constexpr uint16_t kNewClassTag = 0xFFFF;
    static constexpr uint16_t kClassTagBit = 0x8000;
    static constexpr uint16_t kBigIndexTag = 0x7FFF;
    static constexpr uint32_t kBigClassBit = 0x80000000u;
    static constexpr uint32_t kMaxIndex = 0x7FFFFFFFu;
    // Text length prefixes and the count escape.
    static constexpr uint8_t kLongTextByte = 0xFF;
    static constexpr uint16_t kReservedTextWord = 0xFFFE;
    static constexpr uint16_t kHugeTextWord = 0xFFFF;
    static constexpr uint16_t kWideCountWord = 0xFFFF;

    // ---- Making archives ------------------------------------------------------------------
    // Loads from bytes the caller keeps alive while the archive exists.
    static Archive reading(std::span<const uint8_t> bytes, const ArchiveClassRegistry& classes);
    // A temporary buffer would be gone before the archive is read: use reading_owned.
    static Archive reading(std::vector<uint8_t>&& bytes,
                           const ArchiveClassRegistry& classes) = delete;
    // Loads from bytes the archive keeps.
    static Archive reading_owned(std::vector<uint8_t> bytes, const ArchiveClassRegistry& classes);
    // Loads a whole file (ArchiveError io when it cannot be read).
    static Archive reading_file(const std::string& path, const ArchiveClassRegistry& classes);
    // Stores into memory: bytes() / take_bytes().
    static Archive writing();
    // Stores into a file: nothing reaches the file until close(), which writes a temporary file
    // beside it and renames it over the target, so a failed save leaves the old file whole.
    static Archive writing_file(std::string path);

    // The moved-from archive is left empty: it owns nothing and points at nothing.
    Archive(Archive&& other) noexcept;
    Archive& operator=(Archive&&) = delete;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // Deletes the objects the reader made that nobody took. A file archive that was not closed
    // writes nothing.
    ~Archive();

    bool is_loading() const { return loading_; }
    bool is_storing() const { return !loading_; }

    // ---- File version -----------------------------------------------------------------------
    int32_t file_version() const { return file_version_; }
    // Loading only (std::logic_error on a storing archive, which always writes the current one).
    void set_file_version(int32_t version);
    // Reads the 32-bit version that heads a project, refuses a negative one (malformed) and one
    // above kCurrentFileVersion (newer_version, value() = the version), and makes it the
    // archive's file version.
    int32_t read_version_header();
    // Writes kCurrentFileVersion.
    void write_version_header();

    // ---- Position and bounds (loading) -------------------------------------------------------
    size_t position() const {
        return static_cast<size_t>(loading_ ? cursor_ - begin_ : out_cursor_ - out_buffer_.get());
    }
    size_t remaining() const { return static_cast<size_t>(end_ - cursor_); }
    bool at_end() const { return cursor_ == end_; }
    // Refuses (truncated) when fewer than `bytes` are left.
    void require(size_t bytes) const {
        if (remaining() < bytes)
            fail_truncated(bytes);
    }
    // Refuses (truncated) a count of elements that cannot fit in the bytes left when each takes
    // at least `min_bytes_each`; records call it before allocating for a count of their own.
    void require_elements(uint64_t count, size_t min_bytes_each) const;

    // ---- Numbers ------------------------------------------------------------------------------
    uint8_t read_u8() { return read_scalar<uint8_t>(); }
    int8_t read_i8() { return read_scalar<int8_t>(); }
    uint16_t read_u16() { return read_scalar<uint16_t>(); }
    int16_t read_i16() { return read_scalar<int16_t>(); }
    uint32_t read_u32() { return read_scalar<uint32_t>(); }
    int32_t read_i32() { return read_scalar<int32_t>(); }
    uint64_t read_u64() { return read_scalar<uint64_t>(); }
    int64_t read_i64() { return read_scalar<int64_t>(); }
    float read_float() { return read_scalar<float>(); }
    double read_double() { return read_scalar<double>(); }

    void write_u8(uint8_t v) { write_scalar(v); }
    void write_i8(int8_t v) { write_scalar(v); }
    void write_u16(uint16_t v) { write_scalar(v); }
    void write_i16(int16_t v) { write_scalar(v); }
    void write_u32(uint32_t v) { write_scalar(v); }
    void write_i32(int32_t v) { write_scalar(v); }
    void write_u64(uint64_t v) { write_scalar(v); }
    void write_i64(int64_t v) { write_scalar(v); }
    void write_float(float v) { write_scalar(v); }
    void write_double(double v) { write_scalar(v); }

    // Reads or writes one field by the archive's direction: any integer or floating type in its
    // own width, or a std::string as a text. (Flags are stored in the width their record names:
    // give them as that integer type.)
    template <class T>
    void io(T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (loading_) {
                read_text(value);
            } else {
                write_text(value);
            }
        } else {
            static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>,
                          "archive fields are integers or floating values of a stated width");
            if (loading_) {
                value = read_scalar<T>();
            } else {
                write_scalar(value);
            }
        }
    }

    // ---- Texts, counts, blocks ----------------------------------------------------------------
    std::string read_text();
    void read_text(std::string& text);
    // Prefix: one byte below 255; 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits.
    void write_text(std::string_view text);

    // A count of list elements or texts: 16 bits below 0xFFFF, else 0xFFFF and 32 bits. Refused
    // when the elements, at `min_bytes_each` each, cannot fit in the bytes left.
    uint32_t read_count(size_t min_bytes_each = 1);
    void write_count(size_t count);

    std::vector<std::string> read_text_array();
    void write_text_array(std::span<const std::string> texts);

    void read_bytes(void* destination, size_t size);
    std::vector<uint8_t> read_block(size_t size);
    void write_bytes(const void* source, size_t size);

    // ---- Objects ------------------------------------------------------------------------------
    // Writes a reference: none, a back-reference to an object already written, or the object's
    // class (by name the first time) followed by its record.
    void write_object(const CObject* object);
    // Reads a reference to an object of the expected class (or one derived from it by record).
    // None for a null reference. The result is not owned by the caller.
    CObject* read_object(const ArchiveClass& expected);

    // Typed forms; T names its record with T::archive_class().
    template <class T>
    T* read_reference() {
        const uint32_t index = read_object_index(T::archive_class());
        return index == 0 ? nullptr : checked_cast<T>(index);
    }
    // The caller owns the result. Refused (malformed) when the object already has an owner or
    // would be owned from inside its own record.
    template <class T>
    std::unique_ptr<T> read_owned() {
        const uint32_t index = read_object_index(T::archive_class());
        if (index == 0)
            return nullptr;
        T* object = checked_cast<T>(index);
        take_ownership(index);
        return std::unique_ptr<T>(object);
    }
    // The caller takes over an object it read as a reference.
    void adopt(const CObject* object);
    // An object read only to be skipped: the archive deletes it when it ends, unless someone
    // takes it in the meantime, and require_all_owned() does not count it.
    void drop(const CObject* object);
    // Refuses (malformed) when an object the reader made has neither an owner nor was dropped.
    void require_all_owned() const;
    size_t unowned_count() const;

    // Lists: a count, then each element as an object reference, head to tail.
    template <class T>
    std::vector<T*> read_reference_list() {
        const uint32_t count = read_count(kMinReferenceBytes);
        std::vector<T*> list;
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(read_reference<T>());
        return list;
    }
    template <class T>
    std::vector<std::unique_ptr<T>> read_owned_list() {
        const uint32_t count = read_count(kMinReferenceBytes);
        std::vector<std::unique_ptr<T>> list;
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(read_owned<T>());
        return list;
    }
    // Any range of pointers (raw or smart) to archived objects.
    template <class Range>
    void write_object_list(const Range& objects) {
        write_count(static_cast<size_t>(std::size(objects)));
        for (const auto& object : objects)
            write_object(std::to_address(object));
    }

    // Schema number the file gave the class of the object whose record is being read (the
    // class's own schema while storing); for versionable classes.
    uint16_t object_schema() const { return object_schema_; }

    // ---- Setting ------------------------------------------------------------------------------
    const ArchiveClassRegistry* classes() const { return classes_; }
    ArchiveContext* context() const { return context_; }
    void set_context(ArchiveContext* context) { context_ = context; }
    void set_max_depth(int depth) { max_depth_ = depth; }

    // ---- Results of storing -------------------------------------------------------------------
    // The bytes written so far (valid until the next write).
    std::span<const uint8_t> bytes() const {
        return {out_buffer_.get(), static_cast<size_t>(out_cursor_ - out_buffer_.get())};
    }
    // A copy of the bytes written; the archive is empty afterwards.
    std::vector<uint8_t> take_bytes();
    // A file archive writes its bytes (ArchiveError io on failure); a memory archive does nothing.
    void close();

private:
    static constexpr size_t kMinReferenceBytes = 2;

    enum class Ownership : uint8_t { pending, owned, dropped };
    struct LoadedEntry {
        CObject* object;             // none for a class entry
        const ArchiveClass* record;  // the class of a class entry
        uint16_t schema;             // schema the file gave a class entry
        Ownership ownership;
        bool reading;  // its record is being read
    };

    explicit Archive(bool loading);

    template <class T>
    static T from_little_endian(T value) {
        if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
            return value;
        } else {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
            std::memcpy(&value, bytes, sizeof(T));
            return value;
        }
    }

    template <class T>
    T read_scalar() {
        require(sizeof(T));
        T value;
        std::memcpy(&value, cursor_, sizeof(T));
        cursor_ += sizeof(T);
        return from_little_endian(value);
    }
    template <class T>
    void write_scalar(T value) {
        const T le = from_little_endian(value);
        append(&le, sizeof(T));
    }
    // A loading archive has no output buffer, so writing to it ends in grow(), which refuses.
    void append(const void* data, size_t size) {
        if (static_cast<size_t>(out_end_ - out_cursor_) < size)
            grow(size);
        std::memcpy(out_cursor_, data, size);
        out_cursor_ += size;
    }
    void grow(size_t needed);

    template <class T>
    T* checked_cast(uint32_t index) {
        CObject* object = loaded_[index].object;
        // An object whose record is T's own is a T (or a C++ subclass that kept T's record).
        if (&object->GetRuntimeClass() == &T::archive_class())
            return static_cast<T*>(object);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr)
            fail_not_a(index, T::archive_class());
        return typed;
    }

    size_t read_text_length();
    uint32_t read_object_index(const ArchiveClass& expected);
    uint32_t read_new_object(const ArchiveClass& record, uint16_t schema,
                             const ArchiveClass& expected);
    // offset: where the reference began, for messages.
    const ArchiveClass& read_new_class(size_t offset);
    void write_index(uint32_t index, bool is_class);
    void take_ownership(uint32_t index);
    void check_kind(const ArchiveClass& actual, const ArchiveClass& expected) const;
    void enter_record(CObject& object, uint16_t schema, bool storing);

    [[noreturn]] void fail_truncated(size_t needed) const;
    [[noreturn]] void fail_malformed(const std::string& what) const;
    [[noreturn]] void fail_not_a(uint32_t index, const ArchiveClass& expected) const;
    [[noreturn]] static void fail_direction();

    bool loading_;
    int32_t file_version_ = kCurrentFileVersion;
    int depth_ = 0;
    int max_depth_ = kDefaultMaxDepth;
    uint16_t object_schema_ = 0;
    ArchiveContext* context_ = nullptr;

    // Loading.
    const uint8_t* begin_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    const uint8_t* end_ = nullptr;
    std::vector<uint8_t> owned_input_;
    const ArchiveClassRegistry* classes_ = nullptr;
    std::vector<LoadedEntry> loaded_;  // index 0 is never used: indices start at 1

    // Storing.
    std::unique_ptr<uint8_t[]> out_buffer_;
    uint8_t* out_cursor_ = nullptr;
    uint8_t* out_end_ = nullptr;
    ArchivePointerIndex stored_objects_;
    ArchivePointerIndex stored_classes_;
    uint32_t next_store_index_ = 1;
    std::string file_path_;
    bool closed_ = false;
};

}  // namespace vl
