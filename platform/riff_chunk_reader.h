// Reads chosen chunks of a RIFF file in one pass. The caller lists the chunks it wants as
// requests (the form or LIST type that must enclose the chunk, its four-character id, and where
// its data, element count and data offset go), opens the reader over a file, checks the form
// type and walks once; every request the walk meets is filled.
//
// Every size read from the file is checked against the chunk that encloses it and against the
// file's length before anything is read or allocated: a chunk that claims more bytes than there
// are ends the walk with an error text, never with a read outside the data. Such a chunk still
// fills a request that asks only for its position and size (the owner reads the bytes present).
//
// Runs on whatever thread loads the file (never the audio thread: it allocates and reads).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The bytes a RIFF reader walks: a file on disk, a file in memory, or any file object with the
// same four operations (see RiffFileInput).
class RiffInput {
public:
    virtual ~RiffInput() = default;
    // Reads up to `size` bytes at the position and moves past them; answers the count read.
    virtual size_t read(void* destination, size_t size) = 0;
    // Moves to an absolute position; false (and no move) beyond the end.
    virtual bool seek(uint64_t position) = 0;
    virtual uint64_t position() const = 0;
    virtual uint64_t length() const = 0;
    // The whole content when the bytes are in memory; empty otherwise.
    virtual std::span<const uint8_t> memory_bytes() const { return {}; }
};

// A view of bytes in memory; the bytes must outlive it.
class RiffMemoryInput : public RiffInput {
public:
    explicit RiffMemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t read(void* destination, size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t position() const override { return position_; }
    uint64_t length() const override { return bytes_.size(); }
    std::span<const uint8_t> memory_bytes() const override { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
    uint64_t position_ = 0;
};

// A file on disk opened for reading (binary).
class RiffDiskInput : public RiffInput {
public:
    // None when the path cannot be opened for reading or is not a regular file.
    static std::unique_ptr<RiffDiskInput> open(const std::string& path);
    ~RiffDiskInput() override;
    RiffDiskInput(const RiffDiskInput&) = delete;
    RiffDiskInput& operator=(const RiffDiskInput&) = delete;

    size_t read(void* destination, size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t position() const override;
    uint64_t length() const override { return length_; }

private:
    RiffDiskInput(std::FILE* file, uint64_t length) : file_(file), length_(length) {}
    std::FILE* file_;
    uint64_t length_;
};

// Adapts any file object with Read, Seek, Position, Length and MemoryBytes (such as the files
// the module registry opens) without this library knowing its class. The file must outlive it.
template <class File>
class RiffFileInput : public RiffInput {
public:
    explicit RiffFileInput(File& file) : file_(file) {}
    size_t read(void* destination, size_t size) override { return file_.Read(destination, size); }
    bool seek(uint64_t position) override { return file_.Seek(position); }
    uint64_t position() const override { return file_.Position(); }
    uint64_t length() const override { return file_.Length(); }
    std::span<const uint8_t> memory_bytes() const override { return file_.MemoryBytes(); }

private:
    File& file_;
};

// The four-character code of a text: its first four characters, the first in the lowest byte;
// a shorter text is filled up with blanks.
constexpr uint32_t riff_code(std::string_view text) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
        code |= static_cast<uint32_t>(c) << (8 * i);
    }
    return code;
}

// The text of a four-character code (for messages).
std::string riff_code_text(uint32_t code);

inline constexpr uint32_t kRiffId = riff_code("RIFF");
inline constexpr uint32_t kListId = riff_code("LIST");

class CRiffFile {
public:
    // One request. Whoever asks for a destination owns what it receives.
    struct riff_match {
        riff_match(std::string_view description, std::string_view parent_type,
                   std::string_view chunk_id, std::vector<uint8_t>* destination, uint32_t* count,
                   uint32_t element_size, int64_t* data_offset = nullptr);

        std::string description;  // a label for people; the walk does not use it
        uint32_t parent_type;     // form or LIST type that must enclose the chunk
        uint32_t chunk_id;
        std::vector<uint8_t>* destination;  // receives the whole chunk; none: data skipped
        uint32_t* count;                    // receives chunk size / element size
        uint32_t element_size;
        int64_t* data_offset;  // receives the position of the chunk's data in the file
    };

    // LIST levels the walk enters below the form; a deeper LIST is skipped as a whole.
    static constexpr int kMaxDepth = 8;

    CRiffFile() = default;
    CRiffFile(const CRiffFile&) = delete;
    CRiffFile& operator=(const CRiffFile&) = delete;

    void AddMatch(riff_match request);
    // Opens the reader over the input (kept, not owned, until the walk ends) and reads the form
    // type. 0 = opened and a RIFF form; 1 = failed. form_type is 0 unless opened.
    int OpenCFile(RiffInput& input, uint32_t& form_type);
    // The same over a file opened by name.
    int OpenFile(const std::string& name, uint32_t& form_type);
    // Level 0 := the first chunk of the input; 1 when it is not "RIFF".
    int ReadFormType(uint32_t& form_type);
    // The walk. 0 when it went through the whole form; 1 when it ended at a damaged chunk
    // (error() says which). Requests it did not reach keep what their owners put there.
    // Releases the input.
    int ReadMatches();

    // Why opening or the walk failed; empty when nothing did.
    const std::string& error() const { return error_; }

private:
    struct level {
        uint32_t type;  // form or LIST type
        uint64_t end;   // first byte after the chunk's data
        uint64_t next;  // header of the next chunk inside
    };

    bool read_header(uint64_t at, uint32_t& id, uint32_t& size);
    bool read_exact(uint64_t at, void* destination, size_t size);
    const riff_match* find_match(uint32_t parent, uint32_t id) const;
    bool take_chunk(const riff_match& request, uint64_t data_start, uint32_t size);
    void fail(std::string text);

    RiffInput* input_ = nullptr;
    std::unique_ptr<RiffDiskInput> own_input_;
    std::vector<riff_match> requests_;
    int depth_ = 0;
    level levels_[kMaxDepth + 1] = {};
    std::string error_;
};
