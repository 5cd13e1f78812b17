/*
 * Converts between FxFile and the bytes of program and bank files. Parsing runs through a Reader
 * that moves forward over the data: the common header comes first, its fxMagic selects one of four
 * layouts, and the result is handed over only when the whole layout was read. Encoding appends the
 * same fields in the same order and fills in the byte-size words afterwards, when the lengths are
 * known. Parameter banks nest complete program records, each with its own header, while chunk
 * files carry one opaque block behind a size word.
 */
#include "platform/fx_file.h"

#include <algorithm>
#include <cstring>

#include "platform/file_bytes.h"

namespace vl {

namespace {

constexpr int32_t kChunkMagic = kFxChunkMagic;
constexpr int32_t kParamsProgramMagic = kFxParamsProgramMagic;
constexpr int32_t kChunkProgramMagic = kFxChunkProgramMagic;
constexpr int32_t kParamsBankMagic = kFxParamsBankMagic;
constexpr int32_t kChunkBankMagic = kFxChunkBankMagic;

// Seven words of four bytes each.
constexpr size_t kCommonHeaderBytes = 28;  // magic, size, fxMagic, version, id, fxVersion, count
constexpr size_t kNameBytes = kFxNameBytes;
constexpr size_t kProgramHeaderBytes = kCommonHeaderBytes + kNameBytes;  // 56
constexpr size_t kBankReservedBytes = 128;
constexpr size_t kBankHeaderBytes = kCommonHeaderBytes + kBankReservedBytes;  // 156
constexpr size_t kMaxFileBytes = 256u << 20;
static_assert(kProgramHeaderBytes == kFxProgramChunkSizeOffset);
static_assert(kBankHeaderBytes == kFxBankChunkSizeOffset);

// A forward cursor over bytes it does not own. Its read methods make no bounds check, so callers
// must ask Has for the full amount before they read or skip.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Written as a subtraction because pos_ + n could wrap for a huge n; it holds as long as pos_
    // never passes size_.
    bool Has(size_t n) const { return n <= size_ - pos_; }
    int32_t Int() {
        const uint8_t* p = data_ + pos_;
        pos_ += 4;
        return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                    (uint32_t{p[2]} << 8) | p[3]);
    }
    float Float() {
        const uint32_t u = static_cast<uint32_t>(Int());
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    // Consumes the whole 28-byte field but keeps the text up to the first zero, or all 28
    // characters when there is none.
    std::string Name() {
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        pos_ += kNameBytes;
        return std::string(p, strnlen(p, kNameBytes));
    }
    void Skip(size_t n) { pos_ += n; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Highest byte first whatever the host's byte order: 156 is written as 00 00 00 9C.
void put_int(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}
void put_float(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    put_int(out, static_cast<int32_t>(u));
}
void put_name(std::vector<uint8_t>& out, const std::string& name, size_t name_chars) {
    char field[kNameBytes] = {};
    // At most 27 characters are copied, so the field always ends in a zero. With name_chars 24, a
    // 30-character name keeps 24 characters followed by four zeros.
    std::memcpy(field, name.data(), std::min({name.size(), name_chars, kNameBytes - 1}));
    out.insert(out.end(), field, field + kNameBytes);
}
// Overwrites the size word of the record that begins at start, so the record must be complete and
// last in out. A program with two parameters takes 56 + 8 = 64 bytes and gets the size 56.
void patch_size(std::vector<uint8_t>& out, size_t start) {
    // byteSize counts what follows the magic and the size word.
    const auto size = static_cast<int32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i)
        out[start + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
}

// One 'FxCk' program record; the common header has been read up to its fxMagic.
bool read_params_program(Reader& in, FxProgram& program, std::string& error) {
    // Four words and the name; with the 12 bytes already read they make up the 56-byte program
    // header.
    if (!in.Has(kNameBytes + 16))
        return (error = "program cut off", false);
    in.Int();  // version
    in.Int();  // fx id (checked once, for the file)
    in.Int();  // fx version
    const int32_t count = in.Int();
    program.name = in.Name();
    // Dividing the bytes left avoids an overflow in count * 4 and rejects a false count before
    // anything is allocated for it. With 40 bytes left, at most 10 parameters pass.
    if (count < 0 || static_cast<size_t>(count) > in.Remaining() / 4)
        return (error = "parameter count larger than the file", false);
    program.params.resize(static_cast<size_t>(count));
    for (float& v : program.params)
        v = in.Float();
    return true;
}

}  // namespace

bool parse_fx_file(const uint8_t* data, size_t size, FxFile& out, std::string& error) {
    Reader in(data, size);
    // Has must come first: its short-circuit keeps Int from reading past the end of a short file.
    if (!in.Has(kCommonHeaderBytes) || in.Int() != kChunkMagic) {
        error = "not a program or bank file";
        return false;
    }
    in.Int();  // byteSize: not trusted, the file's own length is
    const int32_t magic = in.Int();
    // Filled apart from out, so that every early return leaves the caller's file as it was.
    FxFile file;
    file.version = in.Int();
    file.fx_id = in.Int();
    file.fx_version = in.Int();
    const int32_t count = in.Int();
    if (magic == kParamsProgramMagic || magic == kChunkProgramMagic) {
        file.num_programs = 1;
        if (!in.Has(kNameBytes))
            return (error = "program name cut off", false);
        const std::string name = in.Name();
        // The header's count is the number of parameters here; a chunk program does not use it.
        if (magic == kParamsProgramMagic) {
            file.kind = FxFile::Kind::kParamsProgram;
            if (count < 0 || static_cast<size_t>(count) > in.Remaining() / 4)
                return (error = "parameter count larger than the file", false);
            FxProgram program{name, std::vector<float>(static_cast<size_t>(count))};
            for (float& v : program.params)
                v = in.Float();
            file.programs.push_back(std::move(program));
        } else {
            file.kind = FxFile::Kind::kChunkProgram;
            file.chunk_program_name = name;
            if (!in.Has(4))
                return (error = "chunk size cut off", false);
            const int32_t chunk_size = in.Int();
            // The sign is tested before the cast, since a negative size would turn into a huge
            // size_t.
            if (chunk_size < 0 || static_cast<size_t>(chunk_size) > in.Remaining())
                return (error = "chunk larger than the file", false);
            file.chunk.assign(in.Here(), in.Here() + chunk_size);
        }
    } else if (magic == kParamsBankMagic || magic == kChunkBankMagic) {
        if (!in.Has(kBankReservedBytes))
            return (error = "bank header cut off", false);
        file.num_programs = count;
        // The first of the 128 reserved bytes hold the current program from version 2 on. Both
        // branches move on by 128 bytes in total, so what follows starts at offset 156.
        if (file.version >= 2) {
            file.current_program = in.Int();
            in.Skip(kBankReservedBytes - 4);
        } else {
            in.Skip(kBankReservedBytes);
        }
        if (count < 0)
            return (error = "negative program count", false);
        if (magic == kParamsBankMagic) {
            file.kind = FxFile::Kind::kParamsBank;
            // Each program record is at least its own header long.
            if (static_cast<size_t>(count) > in.Remaining() / kProgramHeaderBytes)
                return (error = "program count larger than the file", false);
            for (int32_t p = 0; p < count; ++p) {
                // The record's magic, size and fxMagic; read_params_program continues from there
                // and checks the rest itself.
                if (!in.Has(12))
                    return (error = "program cut off", false);
                if (in.Int() != kChunkMagic)
                    return (error = "program record without its magic", false);
                in.Int();
                if (in.Int() != kParamsProgramMagic)
                    return (error = "bank holds a foreign record", false);
                FxProgram program;
                if (!read_params_program(in, program, error))
                    return false;
                file.programs.push_back(std::move(program));
            }
        } else {
            file.kind = FxFile::Kind::kChunkBank;
            if (!in.Has(4))
                return (error = "chunk size cut off", false);
            const int32_t chunk_size = in.Int();
            if (chunk_size < 0 || static_cast<size_t>(chunk_size) > in.Remaining())
                return (error = "chunk larger than the file", false);
            file.chunk.assign(in.Here(), in.Here() + chunk_size);
        }
    } else {
        error = "unknown program or bank kind";
        return false;
    }
    // Reached only after a complete parse. Bytes left over behind the last field are ignored.
    out = std::move(file);
    return true;
}

bool read_fx_file(const std::string& path, FxFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    // Files above 256 MiB are refused here, before parsing.
    if (!read_file_bytes(path, kMaxFileBytes, bytes, error))
        return false;
    return parse_fx_file(bytes.data(), bytes.size(), out, error);
}

std::vector<uint8_t> encode_fx_file(const FxFile& file, const FxEncodeOptions& options) {
    std::vector<uint8_t> out;
    // Writes 0 as the byte size, to be patched once the record is complete.
    auto header = [&](int32_t magic, int32_t count) {
        put_int(out, kChunkMagic);
        put_int(out, 0);
        put_int(out, magic);
        put_int(out, file.version);
        put_int(out, file.fx_id);
        put_int(out, file.fx_version);
        put_int(out, count);
    };
    auto params_program = [&](const FxProgram& program) {
        // Remembers where this record begins, because inside a bank it does not stand at offset 0.
        const size_t start = out.size();
        header(kParamsProgramMagic, static_cast<int32_t>(program.params.size()));
        put_name(out, program.name, options.name_chars);
        for (float v : program.params)
            put_float(out, v);
        if (options.byte_size)
            patch_size(out, start);
    };
    switch (file.kind) {
        case FxFile::Kind::kParamsProgram:
            // Without any program the result is an empty vector, not a header alone.
            if (!file.programs.empty())
                params_program(file.programs.front());
            return out;
        case FxFile::Kind::kChunkProgram:
            header(kChunkProgramMagic, 1);
            put_name(out, file.chunk_program_name, options.name_chars);
            break;
        case FxFile::Kind::kParamsBank:
        case FxFile::Kind::kChunkBank: {
            const bool chunk = file.kind == FxFile::Kind::kChunkBank;
            // A parameter bank counts the programs it really writes, whatever num_programs says. A
            // chunk bank cannot look into its block and relies on num_programs.
            header(chunk ? kChunkBankMagic : kParamsBankMagic,
                   chunk ? file.num_programs : static_cast<int32_t>(file.programs.size()));
            put_int(out, file.current_program);
            // The current program took four of the 128 reserved bytes; zeros fill the other 124.
            out.insert(out.end(), kBankReservedBytes - 4, 0);
            if (!chunk) {
                for (const FxProgram& program : file.programs)
                    params_program(program);
                // The outer size comes last because it covers the nested records. Two programs of
                // three parameters give 156 + 2 * 68 = 292 bytes and the size 284.
                if (options.byte_size)
                    patch_size(out, 0);
                return out;
            }
            break;
        }
    }
    // Only the two chunk kinds get here, with out ending at offset 56 for a program or 156 for a
    // bank. A program with a 10-byte chunk ends up 56 + 4 + 10 = 70 bytes long, with a byte size
    // of 62.
    put_int(out, static_cast<int32_t>(file.chunk.size()));
    out.insert(out.end(), file.chunk.begin(), file.chunk.end());
    if (options.byte_size)
        patch_size(out, 0);
    return out;
}

}  // namespace vl
