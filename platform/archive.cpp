/*
 * Stores and loads object graphs as a flat byte stream. Writing fills a growing buffer and gives
 * each class and object a number the first time it appears; later uses write only that number.
 * Loading rebuilds the same numbering in loaded_, which also records who owns each object until
 * adopt hands it over. Both directions must therefore add their entries in the same order. Bad
 * data throws ArchiveError, while calling the archive the wrong way throws logic_error.
 */
#include "platform/archive.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/text_number.h"

namespace vl {
namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The deleter closes the file on every way out, including a throw; a failed open gives an empty
// handle, for which unique_ptr does not call fclose.
FileHandle open_file(const std::string& path, const char* mode) {
    return FileHandle(std::fopen(path.c_str(), mode), &std::fclose);
}

// Class names come from the data: show them without control bytes and not at any length.
std::string printable_name(std::string_view name) {
    constexpr size_t kShown = 64;
    std::string shown;
    // A name of 70 characters shows its first 64 and then three dots; bytes outside 0x20 to 0x7E
    // become question marks.
    for (size_t i = 0; i < name.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (name.size() > kShown)
        shown += "...";
    return shown;
}

std::string at_offset(size_t offset) {
    return " at offset " + format_int(static_cast<long long>(offset));
}

// Restores the nesting depth and the current object's schema however the record ends.
class RecordScope {
public:
    // Keeps references into the archive, so the archive must not be moved or destroyed while a
    // record is open. A nested record saves the outer schema here and its destructor puts it back,
    // even when Serialize throws.
    RecordScope(int& depth, uint16_t& schema, uint16_t new_schema)
        : depth_(depth), schema_(schema), saved_schema_(schema) {
        ++depth_;
        schema_ = new_schema;
    }
    ~RecordScope() {
        --depth_;
        schema_ = saved_schema_;
    }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

private:
    int& depth_;
    uint16_t& schema_;
    uint16_t saved_schema_;
};

}  // namespace

// ---- Making archives ------------------------------------------------------------------------

Archive::Archive(bool loading) : loading_(loading) {
    // Entry 0 is a placeholder, so real entries start at 1 and index 0 is free to mean a null
    // object.
    if (loading_)
        loaded_.push_back({nullptr, nullptr, 0, Ownership::owned, false});
}

// The read pointers stay valid after the move even when they point into owned_input_, because
// moving a vector hands over its buffer without copying it.
Archive::Archive(Archive&& other) noexcept
    : loading_(other.loading_),
      file_version_(other.file_version_),
      depth_(other.depth_),
      max_depth_(other.max_depth_),
      object_schema_(other.object_schema_),
      context_(other.context_),
      begin_(std::exchange(other.begin_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      owned_input_(std::move(other.owned_input_)),
      classes_(other.classes_),
      loaded_(std::move(other.loaded_)),
      out_buffer_(std::move(other.out_buffer_)),
      out_cursor_(std::exchange(other.out_cursor_, nullptr)),
      out_end_(std::exchange(other.out_end_, nullptr)),
      stored_objects_(std::move(other.stored_objects_)),
      stored_classes_(std::move(other.stored_classes_)),
      next_store_index_(other.next_store_index_),
      file_path_(std::move(other.file_path_)),
      closed_(other.closed_) {
    // The emptied archive must not delete objects that now belong to the new one, nor write the
    // file if it is closed.
    other.loaded_.clear();
    other.file_path_.clear();
}

// Borrows the bytes and the registry: both must outlive the archive.
Archive Archive::reading(std::span<const uint8_t> bytes, const ArchiveClassRegistry& classes) {
    Archive archive(true);
    archive.begin_ = bytes.data();
    archive.cursor_ = archive.begin_;
    archive.end_ = archive.begin_ + bytes.size();
    archive.classes_ = &classes;
    return archive;
}

Archive Archive::reading_owned(std::vector<uint8_t> bytes, const ArchiveClassRegistry& classes) {
    Archive archive(true);
    // The vector is moved in before the pointers are taken, so they refer to the archive's own
    // buffer.
    archive.owned_input_ = std::move(bytes);
    archive.begin_ = archive.owned_input_.data();
    archive.cursor_ = archive.begin_;
    archive.end_ = archive.begin_ + archive.owned_input_.size();
    archive.classes_ = &classes;
    return archive;
}

// Reads the whole file into memory first, so the file is closed again before any object is loaded
// from it.
Archive Archive::reading_file(const std::string& path, const ArchiveClassRegistry& classes) {
    const FileHandle file = open_file(path, "rb");
    if (!file)
        throw ArchiveError(ArchiveErrorKind::io, "Can't open file \"" + path + "\"");
    std::vector<uint8_t> bytes;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        throw ArchiveError(ArchiveErrorKind::io, "Can't read file \"" + path + "\"");
    }
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        throw ArchiveError(ArchiveErrorKind::io, "Can't read file \"" + path + "\"");
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and gives an archive with no bytes; the first value asked of it
    // then fails as truncated.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        throw ArchiveError(ArchiveErrorKind::io, "Can't read file \"" + path + "\"");
    }
    return reading_owned(std::move(bytes), classes);
}

Archive Archive::writing() {
    return Archive(false);
}

// Nothing reaches the disk until close is called; the destructor does not write the file.
Archive Archive::writing_file(std::string path) {
    Archive archive(false);
    archive.file_path_ = std::move(path);
    return archive;
}

Archive::~Archive() {
    // Later objects refer to earlier ones more often than the other way round: go backwards.
    for (size_t i = loaded_.size(); i-- > 1;) {
        LoadedEntry& entry = loaded_[i];
        if (entry.object != nullptr && entry.ownership != Ownership::owned) {
            CObject* object = entry.object;
            entry.object = nullptr;
            delete object;
        }
    }
}

// Does nothing for a loading archive, one without a path, or one already closed. After a failure
// closed_ stays false, so the call can be repeated.
void Archive::close() {
    if (loading_ || file_path_.empty() || closed_)
        return;
    // The data goes to a temporary file first, so a failed write leaves the existing file as it
    // was.
    const std::string temporary = file_path_ + ".tmp";
    {
        const FileHandle file = open_file(temporary, "wb");
        if (!file)
            throw ArchiveError(ArchiveErrorKind::io, "Can't create file \"" + temporary + "\"");
        const std::span<const uint8_t> data = bytes();
        const bool written =
            data.empty() || std::fwrite(data.data(), 1, data.size(), file.get()) == data.size();
        // Flushing here brings out errors in bytes still buffered, while the temporary can still
        // be given up. The block then ends and closes the file before it is renamed.
        if (!written || std::fflush(file.get()) != 0) {
            std::remove(temporary.c_str());
            throw ArchiveError(ArchiveErrorKind::io, "Can't write file \"" + temporary + "\"");
        }
    }
    if (std::rename(temporary.c_str(), file_path_.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw ArchiveError(ArchiveErrorKind::io, "Can't replace file \"" + file_path_ + "\"");
    }
    closed_ = true;
}

// ---- File version ---------------------------------------------------------------------------

void Archive::set_file_version(int32_t version) {
    if (!loading_)
        throw std::logic_error("A storing archive always writes the current file version");
    file_version_ = version;
}

int32_t Archive::read_version_header() {
    // Taken before the read, so the message points at the version itself and not behind it.
    const size_t offset = position();
    const int32_t version = read_i32();
    if (version < 0) {
        throw ArchiveError(
            ArchiveErrorKind::malformed,
            "Archive file version " + format_int(version) + at_offset(offset) + " is not valid");
    }
    // Older versions are accepted and remembered in file_version_; a newer one gets its own error
    // kind, which carries the number for the caller.
    if (version > kCurrentFileVersion) {
        throw ArchiveError(ArchiveErrorKind::newer_version,
                           "Archive file version " + format_int(version) + " is newer than " +
                               format_int(kCurrentFileVersion),
                           version);
    }
    file_version_ = version;
    return version;
}

void Archive::write_version_header() {
    write_i32(kCurrentFileVersion);
}

// ---- Bounds -----------------------------------------------------------------------------------

void Archive::require_elements(uint64_t count, size_t min_bytes_each) const {
    // A minimum of zero bytes says nothing about the space needed, so no count can be refused.
    if (min_bytes_each == 0)
        return;
    // Dividing avoids the overflow that count times size could have. With 100 bytes left and at
    // least 30 for each element, 3 pass and 4 are refused.
    if (count > remaining() / min_bytes_each) {
        throw ArchiveError(ArchiveErrorKind::truncated,
                           "Archive count of " + format_int(static_cast<long long>(count)) +
                               " elements" + at_offset(position()) + " cannot fit in the " +
                               format_int(static_cast<long long>(remaining())) + " bytes left");
    }
}

// A storing archive that is asked to read gets the direction error instead of a report about
// missing bytes.
void Archive::fail_truncated(size_t needed) const {
    if (!loading_)
        fail_direction();
    throw ArchiveError(ArchiveErrorKind::truncated,
                       "Archive truncated: " + format_int(static_cast<long long>(needed)) +
                           " bytes needed" + at_offset(position()) + ", " +
                           format_int(static_cast<long long>(remaining())) + " left");
}

void Archive::fail_malformed(const std::string& what) const {
    throw ArchiveError(ArchiveErrorKind::malformed, "Archive malformed: " + what);
}

void Archive::fail_direction() {
    throw std::logic_error(
        "Archive used against its direction (reading a storing archive or writing a loading one)");
}

// ---- Texts, counts, blocks --------------------------------------------------------------------

size_t Archive::read_text_length() {
    const uint8_t first = read_u8();
    if (first != kLongTextByte)
        return first;
    const size_t offset = position();
    const uint16_t word = read_u16();
    if (word < kReservedTextWord)
        return word;
    if (word == kReservedTextWord)
        fail_malformed("text length form 0xFF 0xFFFE" + at_offset(offset));
    return read_u32();
}

void Archive::read_text(std::string& text) {
    const size_t length = read_text_length();
    // Checked before the text is assigned, so a damaged length of billions fails without
    // allocating that much.
    if (remaining() < length) {
        throw ArchiveError(ArchiveErrorKind::truncated,
                           "Archive text of " + format_int(static_cast<long long>(length)) +
                               " characters" + at_offset(position()) + " but only " +
                               format_int(static_cast<long long>(remaining())) + " bytes left");
    }
    text.assign(reinterpret_cast<const char*>(cursor_), length);
    cursor_ += length;
}

std::string Archive::read_text() {
    std::string text;
    read_text(text);
    return text;
}

void Archive::write_text(std::string_view text) {
    const size_t length = text.size();
    // Picks the shortest form that read_text_length understands. A length equal to a marker moves
    // on to the next form, since the reader would take it for the marker.
    if (length < kLongTextByte) {
        write_u8(static_cast<uint8_t>(length));
    } else if (length < kReservedTextWord) {
        write_u8(kLongTextByte);
        write_u16(static_cast<uint16_t>(length));
    } else {
        if (length > UINT32_MAX)
            throw ArchiveError(ArchiveErrorKind::malformed, "Text too long for an archive");
        write_u8(kLongTextByte);
        write_u16(kHugeTextWord);
        write_u32(static_cast<uint32_t>(length));
    }
    append(text.data(), length);
}

uint32_t Archive::read_count(size_t min_bytes_each) {
    const uint16_t word = read_u16();
    // The marker word announces a 32 bit count. The result is checked against the bytes left, so
    // callers can size their loops by it.
    const uint32_t count = word == kWideCountWord ? read_u32() : word;
    require_elements(count, min_bytes_each);
    return count;
}

void Archive::write_count(size_t count) {
    // Strictly below the marker: a count equal to it must take the wide form, or the reader would
    // expect four more bytes.
    if (count < kWideCountWord) {
        write_u16(static_cast<uint16_t>(count));
        return;
    }
    if (count > UINT32_MAX)
        throw ArchiveError(ArchiveErrorKind::malformed, "Count too large for an archive");
    write_u16(kWideCountWord);
    write_u32(static_cast<uint32_t>(count));
}

std::vector<std::string> Archive::read_text_array() {
    const uint32_t count = read_count(1);
    // Grown text by text: each text takes at least its length byte, so memory follows the data
    // actually read, not the count.
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < count; ++i) {
        texts.push_back(read_text());
    }
    return texts;
}

void Archive::write_text_array(std::span<const std::string> texts) {
    write_count(texts.size());
    for (const std::string& text : texts)
        write_text(text);
}

void Archive::read_bytes(void* destination, size_t size) {
    require(size);
    // An empty read may come with a null destination, which memcpy does not allow even for size
    // zero.
    if (size != 0)
        std::memcpy(destination, cursor_, size);
    cursor_ += size;
}

std::vector<uint8_t> Archive::read_block(size_t size) {
    // Comes before the vector is made, so the size is known to fit the input before memory is
    // taken for it.
    require(size);
    std::vector<uint8_t> block(cursor_, cursor_ + size);
    cursor_ += size;
    return block;
}

void Archive::grow(size_t needed) {
    if (loading_)
        fail_direction();
    constexpr size_t kFirstCapacity = 4096;
    const size_t used = position();
    const size_t capacity = static_cast<size_t>(out_end_ - out_buffer_.get());
    // Doubling keeps the copying cheap over many small writes, and the second term covers one
    // large write. With 4000 of 4096 bytes used, 200 more gives 8192, while 10000 more gives
    // 14000.
    const size_t new_capacity = std::max({capacity * 2, used + needed, kFirstCapacity});
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(new_capacity);
    if (used != 0)
        std::memcpy(buffer.get(), out_buffer_.get(), used);
    out_buffer_ = std::move(buffer);
    out_cursor_ = out_buffer_.get() + used;
    out_end_ = out_buffer_.get() + new_capacity;
}

// Returns a copy and empties the buffer, so later writes start at offset zero. The numbers given
// to objects and classes are kept, not restarted.
std::vector<uint8_t> Archive::take_bytes() {
    const std::span<const uint8_t> data = bytes();
    std::vector<uint8_t> taken(data.begin(), data.end());
    out_buffer_.reset();
    out_cursor_ = out_end_ = nullptr;
    return taken;
}

void Archive::write_bytes(const void* source, size_t size) {
    if (size != 0)
        append(source, size);
}

// ---- Objects: storing -------------------------------------------------------------------------

void Archive::write_index(uint32_t index, bool is_class) {
    if (index < kBigIndexTag) {
        write_u16(static_cast<uint16_t>(is_class ? (kClassTagBit | index) : index));
    } else {
        write_u16(kBigIndexTag);
        write_u32(is_class ? (kBigClassBit | index) : index);
    }
}

// Writes null, a back reference or a full record. Objects are recognized by address, so they must
// stay alive until the archive is done; another object at a reused address would be written as a
// reference to the first.
void Archive::write_object(const CObject* object) {
    if (loading_)
        fail_direction();
    if (object == nullptr) {
        write_u16(kNullTag);
        return;
    }
    if (const uint32_t found = stored_objects_.find(object); found != 0) {
        write_index(found, false);
        return;
    }
    // One call can use two numbers, for the class and for the object; stopping at kMaxIndex leaves
    // the last number for the object.
    if (next_store_index_ >= kMaxIndex) {
        throw ArchiveError(ArchiveErrorKind::malformed, "Too many objects for one archive");
    }
    const ArchiveClass& record = object->GetRuntimeClass();
    if (const uint32_t found = stored_classes_.find(&record); found != 0) {
        write_index(found, true);
    } else {
        const std::string& name = record.name();
        if (name.empty() || name.size() > UINT16_MAX) {
            throw std::logic_error("Archive class name of unusable length: \"" + name + "\"");
        }
        write_u16(kNewClassTag);
        write_u16(record.schema());
        write_u16(static_cast<uint16_t>(name.size()));
        append(name.data(), name.size());
        // The class takes its number before the object does, the same order in which the loader
        // adds its entries.
        stored_classes_.insert(&record, next_store_index_++);
    }
    // Entered before its record, so objects inside the record can refer back to it.
    stored_objects_.insert(object, next_store_index_++);
    if (depth_ >= max_depth_) {
        throw ArchiveError(ArchiveErrorKind::too_deep, "Objects nested too deeply to archive");
    }
    RecordScope scope(depth_, object_schema_, record.schema());
    // Serialize is one non-const method for both directions, hence the cast.
    const_cast<CObject*>(object)->Serialize(*this);
}

// ---- Objects: loading -------------------------------------------------------------------------

void Archive::check_kind(const ArchiveClass& actual, const ArchiveClass& expected) const {
    if (!actual.is_derived_from(expected)) {
        throw ArchiveError(ArchiveErrorKind::wrong_class,
                           "Archive holds an object of class " + actual.name() +
                               " where one of class " + expected.name() + " belongs" +
                               at_offset(position()));
    }
}

// The index must be that of an object entry; a class entry has no object whose class could be
// named.
void Archive::fail_not_a(uint32_t index, const ArchiveClass& expected) const {
    throw ArchiveError(ArchiveErrorKind::wrong_class,
                       "Archive object " + format_int(index) + " of class " +
                           loaded_[index].object->GetRuntimeClass().name() + " is not a " +
                           expected.name());
}

// Reads schema, name length and name, then enters the class in the table. The offset is that of
// the tag in front, for the messages.
const ArchiveClass& Archive::read_new_class(size_t offset) {
    const uint16_t schema = read_u16();
    const uint16_t length = read_u16();
    if (length == 0)
        fail_malformed("empty class name" + at_offset(offset));
    require(length);
    // The view points straight into the input; it is used for the lookup and the message only.
    const std::string_view name(reinterpret_cast<const char*>(cursor_), length);
    cursor_ += length;
    const ArchiveClass* record = classes_ != nullptr ? classes_->find(name) : nullptr;
    if (record == nullptr) {
        throw ArchiveError(
            ArchiveErrorKind::unknown_class,
            "Archive names an unknown class \"" + printable_name(name) + "\"" + at_offset(offset));
    }
    // A versionable class may come with another schema, which its objects then see while they
    // load; other classes must match exactly.
    if (!record->is_versionable() && schema != record->schema()) {
        throw ArchiveError(ArchiveErrorKind::wrong_schema,
                           "Archive class " + record->name() + " has schema " + format_int(schema) +
                               ", this program reads schema " + format_int(record->schema()) +
                               at_offset(offset));
    }
    if (loaded_.size() > kMaxIndex)
        fail_malformed("too many objects");
    // A null object with a record marks a class entry; object entries have it the other way round.
    // The schema from the data is kept for later objects of this class.
    loaded_.push_back({nullptr, record, schema, Ownership::owned, false});
    return *record;
}

uint32_t Archive::read_new_object(const ArchiveClass& record, uint16_t schema,
                                  const ArchiveClass& expected) {
    // Class, table size and depth are all checked before create, so refused data makes no object.
    check_kind(record, expected);
    if (!record.can_create())
        fail_malformed("class " + record.name() + " cannot be read" + at_offset(position()));
    if (loaded_.size() > kMaxIndex)
        fail_malformed("too many objects");
    if (depth_ >= max_depth_) {
        throw ArchiveError(
            ArchiveErrorKind::too_deep,
            "Archive objects nested deeper than " + format_int(max_depth_) + at_offset(position()));
    }
    std::unique_ptr<CObject> made(record.create());
    if (!made)
        fail_malformed("class " + record.name() + " made no object");
    const auto index = static_cast<uint32_t>(loaded_.size());
    // The entry comes before Serialize so that objects inside the record can refer back to this
    // one. Until push_back has succeeded the unique_ptr still holds the object, so a failed
    // allocation does not leak it.
    loaded_.push_back({made.get(), nullptr, 0, Ownership::pending, true});
    CObject* object = made.release();  // from here on the table keeps it
    {
        RecordScope scope(depth_, object_schema_, schema);
        object->Serialize(*this);
    }
    // Looked up again by index, because nested objects may have grown the table and moved its
    // entries. If Serialize throws, the entry stays pending and the destructor deletes the object.
    loaded_[index].reading = false;
    return index;
}

// Returns the table index of the object, or 0 for null. A new class is followed by its first
// object: in a fresh archive the class becomes entry 1, that object 2, and a second object of the
// class 3.
uint32_t Archive::read_object_index(const ArchiveClass& expected) {
    if (!loading_)
        fail_direction();
    const size_t offset = position();
    const uint16_t tag = read_u16();
    if (tag == kNullTag)
        return 0;
    if (tag == kNewClassTag) {
        const ArchiveClass& record = read_new_class(offset);
        // The schema is passed by value and the record is not part of the table, so both survive
        // the table growing during the read.
        return read_new_object(record, loaded_.back().schema, expected);
    }
    uint32_t index = 0;
    bool is_class = false;
    if (tag == kBigIndexTag) {
        const uint32_t value = read_u32();
        is_class = (value & kBigClassBit) != 0;
        index = value & ~kBigClassBit;
    } else {
        is_class = (tag & kClassTagBit) != 0;
        index = tag & ~kClassTagBit;
    }
    // References only go backwards. A table of 4 counts the placeholder, so 1 to 3 are valid and
    // the message speaks of 3 entries.
    if (index == 0 || index >= loaded_.size()) {
        fail_malformed("reference to entry " + format_int(index) + " of a table of " +
                       format_int(static_cast<long long>(loaded_.size() - 1)) + at_offset(offset));
    }
    // A class number means another object of a known class follows here, not a reference to an
    // existing one.
    if (is_class) {
        const ArchiveClass* record = loaded_[index].record;
        if (record == nullptr)
            fail_malformed("class reference to an object entry" + at_offset(offset));
        return read_new_object(*record, loaded_[index].schema, expected);
    }
    const CObject* object = loaded_[index].object;
    if (object == nullptr)
        fail_malformed("object reference to a class entry" + at_offset(offset));
    // An object that was fine where it was first read may be of the wrong class for this place, so
    // references are checked too.
    check_kind(object->GetRuntimeClass(), expected);
    return index;
}

// The pointer still belongs to the archive, which deletes the object on destruction unless adopt
// is called for it.
CObject* Archive::read_object(const ArchiveClass& expected) {
    const uint32_t index = read_object_index(expected);
    return index == 0 ? nullptr : loaded_[index].object;
}

void Archive::take_ownership(uint32_t index) {
    LoadedEntry& entry = loaded_[index];
    // A second owner would delete the object twice. A dropped object may still be taken, since
    // only the owned state is refused.
    if (entry.ownership == Ownership::owned) {
        fail_malformed("object of class " + entry.object->GetRuntimeClass().name() +
                       " has two owners");
    }
    // An object inside a record that is still being read cannot own the object of that record: the
    // two would hold each other in a circle.
    if (entry.reading) {
        fail_malformed("object of class " + entry.object->GetRuntimeClass().name() +
                       " owned from its own record");
    }
    entry.ownership = Ownership::owned;
}

void Archive::adopt(const CObject* object) {
    // Goes from the newest entry back, which finds recently read objects sooner.
    for (size_t i = loaded_.size(); i-- > 1;) {
        if (loaded_[i].object == object) {
            take_ownership(static_cast<uint32_t>(i));
            return;
        }
    }
    throw std::logic_error("Archive asked to hand over an object it did not read");
}

// Marks an object that nobody will own on purpose: require_all_owned then lets it pass and the
// destructor deletes it. Owned objects and unknown pointers are left alone.
void Archive::drop(const CObject* object) {
    // Class entries hold a null object, so a null pointer would match one of them in the search.
    if (object == nullptr)
        return;
    for (size_t i = loaded_.size(); i-- > 1;) {
        if (loaded_[i].object == object) {
            if (loaded_[i].ownership == Ownership::pending)
                loaded_[i].ownership = Ownership::dropped;
            return;
        }
    }
}

// Counts objects still pending; dropped ones are not included.
size_t Archive::unowned_count() const {
    size_t count = 0;
    for (size_t i = 1; i < loaded_.size(); ++i) {
        if (loaded_[i].object != nullptr && loaded_[i].ownership == Ownership::pending)
            ++count;
    }
    return count;
}

// Belongs after the last adopt or drop, because an object still waiting for its owner is reported
// as an error. It stops at the first one found.
void Archive::require_all_owned() const {
    for (size_t i = 1; i < loaded_.size(); ++i) {
        if (loaded_[i].object != nullptr && loaded_[i].ownership == Ownership::pending) {
            fail_malformed("object of class " + loaded_[i].object->GetRuntimeClass().name() +
                           " is referred to but has no owner");
        }
    }
}

}  // namespace vl
