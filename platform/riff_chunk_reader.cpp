/*
 * Walks the chunks of a RIFF form and hands the requested ones to their owners. Callers add
 * requests, open an input, which reads the form type into level 0, and then call ReadMatches()
 * once per opening. The walk keeps a stack of levels, one for the form and one for each LIST it is
 * inside, each with its end and the position of its next header. Reads go through read_exact(),
 * which seeks first, so no step depends on where an earlier one left the input.
 */
#include "platform/riff_chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/regular_file.h"
#include "platform/text_number.h"

namespace {

constexpr uint64_t kHeaderBytes = 8;  // id and size
constexpr uint64_t kTypeBytes = 4;    // the form or LIST type at the start of the data

// Put together byte by byte, so the result depends on neither the machine's byte order nor the
// alignment of the data.
uint32_t little_endian_32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

std::string riff_code_text(uint32_t code) {
    std::string text(4, ' ');
    for (size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<char>((code >> (8 * i)) & 0xFF);
        // A damaged file can hold any bytes as an id; those outside printable ASCII become '?' so
        // that error texts stay readable.
        text[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// --- inputs ---

size_t RiffMemoryInput::read(void* destination, size_t size) {
    if (position_ >= bytes_.size()) {
        return 0;
    }
    const size_t available = static_cast<size_t>(bytes_.size() - position_);
    // A request past the end is cut short, not refused; read_exact() notices the smaller count and
    // treats it as a failure.
    const size_t count = std::min(size, available);
    std::memcpy(destination, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool RiffMemoryInput::seek(uint64_t position) {
    // The position just after the last byte is allowed; a read there returns 0.
    if (position > bytes_.size()) {
        return false;
    }
    position_ = position;
    return true;
}

std::unique_ptr<RiffDiskInput> RiffDiskInput::open(const std::string& path) {
    std::FILE* file = vl::open_regular_file_stream(path);
    if (!file) {
        return nullptr;
    }
    // The length is measured by seeking to the end, and the file is then rewound for the first
    // read.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {  // a folder answers -1 here
        std::fclose(file);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<RiffDiskInput>(new RiffDiskInput(file, static_cast<uint64_t>(length)));
}

RiffDiskInput::~RiffDiskInput() {
    std::fclose(file_);
}

size_t RiffDiskInput::read(void* destination, size_t size) {
    return std::fread(destination, 1, size, file_);
}

bool RiffDiskInput::seek(uint64_t position) {
    if (position > length_) {
        return false;
    }
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

uint64_t RiffDiskInput::position() const {
    const long at = std::ftell(file_);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

// --- reader ---

CRiffFile::riff_match::riff_match(std::string_view description_text, std::string_view parent,
                                  std::string_view id, std::vector<uint8_t>* destination_copy,
                                  uint32_t* count_out, uint32_t element_bytes,
                                  int64_t* data_offset_out)
    : description(description_text),
      parent_type(riff_code(parent)),
      chunk_id(riff_code(id)),
      destination(destination_copy),
      count(count_out),
      element_size(element_bytes),
      data_offset(data_offset_out) {}

void CRiffFile::AddMatch(riff_match request) {
    requests_.push_back(std::move(request));
}

int CRiffFile::OpenCFile(RiffInput& input, uint32_t& form_type) {
    form_type = 0;
    // Only the pointer is kept, so the input must stay alive until ReadMatches() has returned.
    input_ = &input;
    return ReadFormType(form_type);
}

int CRiffFile::OpenFile(const std::string& name, uint32_t& form_type) {
    form_type = 0;
    // own_input_ keeps the file open while input_ points at it; both are released together when
    // the walk ends.
    own_input_ = RiffDiskInput::open(name);
    if (!own_input_) {
        fail("cannot open " + name);
        return 1;
    }
    return OpenCFile(*own_input_, form_type);
}

void CRiffFile::fail(std::string text) {
    // Only the first failure is kept, since it is the one nearest to the cause.
    if (error_.empty()) {
        error_ = std::move(text);
    }
}

bool CRiffFile::read_exact(uint64_t at, void* destination, size_t size) {
    return input_ && input_->seek(at) && input_->read(destination, size) == size;
}

bool CRiffFile::read_header(uint64_t at, uint32_t& id, uint32_t& size) {
    uint8_t header[kHeaderBytes];
    if (!read_exact(at, header, sizeof header)) {
        return false;
    }
    id = little_endian_32(header);
    size = little_endian_32(header + 4);
    return true;
}

int CRiffFile::ReadFormType(uint32_t& form_type) {
    depth_ = 0;
    if (!input_) {
        fail("no file");
        return 1;
    }
    uint32_t id = 0;
    uint32_t size = 0;
    uint8_t type[kTypeBytes];
    // The size counts the form type as well, so a form with fewer than 4 bytes cannot be valid.
    if (!read_header(0, id, size) || id != kRiffId || size < kTypeBytes ||
        !read_exact(kHeaderBytes, type, sizeof type)) {
        fail("not a RIFF file");
        input_ = nullptr;
        own_input_.reset();
        return 1;
    }
    // A form longer than the file is tolerated as far as its chunks fit: they are checked one by
    // one against the bytes that are really there.
    const uint64_t declared_end = kHeaderBytes + size;
    // If a file of 60 bytes declares a size of 100, the end is min(108, 60) = 60. The first chunk
    // header is expected at byte 12, after the RIFF header and the form type.
    levels_[0] = {little_endian_32(type), std::min(declared_end, input_->length()),
                  kHeaderBytes + kTypeBytes};
    form_type = levels_[0].type;
    return 0;
}

const CRiffFile::riff_match* CRiffFile::find_match(uint32_t parent, uint32_t id) const {
    // Searches from the newest request back, so when two name the same parent and id, the later
    // one is filled and the earlier one is not.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->parent_type == parent && it->chunk_id == id) {
            return &*it;
        }
    }
    return nullptr;
}

bool CRiffFile::take_chunk(const riff_match& request, uint64_t data_start, uint32_t size) {
    if (request.destination) {
        // A destination is only filled for chunks already found to fit their level, so the size
        // allocated here is bounded by the length of the input. Reading into a local copy first
        // leaves the owner's vector as it was when the read fails.
        std::vector<uint8_t> copy(size);
        if (size != 0 && !read_exact(data_start, copy.data(), size)) {
            fail("cannot read chunk '" + riff_code_text(request.chunk_id) + "'");
            return false;
        }
        *request.destination = std::move(copy);
    }
    // Counts whole elements only: 10 bytes in elements of 4 give 2. An element size of 0 gives 0
    // instead of a division by zero.
    if (request.count) {
        *request.count = request.element_size != 0 ? size / request.element_size : 0;
    }
    if (request.data_offset) {
        *request.data_offset = static_cast<int64_t>(data_start);
    }
    return true;
}

int CRiffFile::ReadMatches() {
    bool damaged = false;
    while (input_) {
        level& current = levels_[depth_];
        uint32_t id = 0;
        uint32_t size = 0;
        const uint64_t at = current.next;
        // Fewer bytes than a header at the end of a level: the level is done (a missing pad
        // byte or trailing bytes are no chunk).
        if (at + kHeaderBytes > current.end || !read_header(at, id, size)) {
            if (depth_ == 0) {
                break;
            }
            // The parent's next was moved past this LIST before the walk went in, so the parent
            // carries on with the chunk after it.
            --depth_;
            continue;
        }
        const uint64_t data_start = at + kHeaderBytes;
        // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap round and pass
        // the check below. For a header at 12 with size 5, the data runs from 20 to 25 and the
        // next header is at 26, after the pad byte.
        const uint64_t data_end = data_start + size;
        if (data_end > current.end) {
            // A chunk whose owner reads the data itself (only its position and size are asked
            // for) may run past the file: a truncated recording, or a stream that never went
            // back to write its sizes. Its owner is told the size claimed and reads what is
            // there; nothing can follow it.
            const riff_match* request = find_match(current.type, id);
            // A LIST is left out, and so is a request with a destination, since its copy would
            // need bytes that are not there.
            if (request != nullptr && request->destination == nullptr && id != kListId)
                take_chunk(*request, data_start, size);
            // The remaining count cannot go below zero, because the header was found to fit in the
            // level above.
            fail("chunk '" + riff_code_text(id) + "' at byte " +
                 vl::format_int(static_cast<int64_t>(at)) + " claims " + vl::format_int(size) +
                 " bytes, but only " +
                 vl::format_int(static_cast<int64_t>(current.end - data_start)) + " remain");
            damaged = true;
            break;
        }
        // The pad byte after an odd size may be missing at the very end.
        current.next = std::min(data_end + (size & 1u), current.end);

        // Going in only below kMaxDepth keeps depth_ within levels_, which has one entry more than
        // that. A deeper LIST falls through to the request lookup like an ordinary chunk.
        if (id == kListId && depth_ < kMaxDepth) {
            uint8_t type[kTypeBytes];
            if (size < kTypeBytes || !read_exact(data_start, type, sizeof type)) {
                fail("LIST chunk at byte " + vl::format_int(static_cast<int64_t>(at)) +
                     " has no type");
                damaged = true;
                break;
            }
            ++depth_;
            // The LIST has been checked against its parent's end, so by using data_end as its own
            // limit each level stays within the one around it.
            levels_[depth_] = {little_endian_32(type), data_end, data_start + kTypeBytes};
            continue;
        }
        // A chunk that nobody asked for is passed over without reading its data.
        if (const riff_match* request = find_match(current.type, id)) {
            if (!take_chunk(*request, data_start, size)) {
                damaged = true;
                break;
            }
        }
    }
    // Released after a damaged walk as well as a complete one, which closes a file opened by name.
    // The requests and the error text stay.
    input_ = nullptr;
    own_input_.reset();
    depth_ = 0;
    return damaged ? 1 : 0;
}
