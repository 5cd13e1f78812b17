/*
 * Turns BMP bytes into a PixelSurface, checking first and drawing afterwards. decode_bmp gathers
 * the fields of either header family into a Header, validates size and encoding, loads the masks
 * or palette, and only then touches pixel data; the first failed check returns through fail. The
 * order matters because the byte readers and pixel loops do no bounds checks and lean on the
 * earlier tests. Run-length pictures pass through a buffer of palette indices, and the others are
 * converted straight from their rows. read_bmp_file puts file loading in front of the same path.
 */
#include "platform/ui/bmp_file.h"

#include <array>
#include <bit>
#include <vector>

#include "platform/file_bytes.h"

namespace vl::ui {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kLargestHeaderBytes = 124;
constexpr int kLargestSide = 16384;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Little-endian, whatever the host's byte order. The caller must already have shown that at + 1
// lies inside the span.
uint16_t u16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
uint32_t u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

// One colour channel of a bit-field pixel, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t largest = 0;

    explicit Channel(uint32_t m) : mask(m) {
        // An empty mask must stop here: countr_zero would give 32, and shifting a 32-bit value by
        // that much is undefined. largest stays 0, which makes of() return 0.
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        // The greatest value the field can hold, and so the divisor that maps to 255. Mask 0x03E0
        // gives shift 5 and largest 31.
        largest = mask >> shift;
    }
    uint8_t of(uint32_t pixel) const {
        if (largest == 0)
            return 0;
        // Held in 64 bits because a wide mask would overflow 32 bits when multiplied by 255.
        // Adding half the divisor rounds to nearest: 16 of 31 becomes (4080 + 15) / 31 = 132.
        const uint64_t value = (pixel & mask) >> shift;
        return uint8_t((value * 255 + largest / 2) / largest);
    }
};

struct Header {
    int width = 0;
    int height = 0;  // always positive here
    bool top_down = false;
    int bits = 0;
    uint32_t compression = kRgb;
    uint32_t colours_used = 0;
    uint32_t header_bytes = 0;
    // Red, green, blue. They stay 0 for palette and 24-bit pictures, whose pixels do not go
    // through a Channel.
    std::array<uint32_t, 3> masks{};
    bool core = false;
};

BmpResult fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

// RLE data decoded into palette indices; rows bottom-up as the file stores them.
bool decode_rle(std::span<const uint8_t> data, bool four_bit, int width, int height,
                std::vector<uint8_t>& indices, std::string& error) {
    int x = 0;
    int y = 0;
    size_t at = 0;
    // Pixels outside the picture are dropped, not wrapped onto the next row, but x still advances
    // so that a later move starts from where the data says it is.
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indices[size_t(y) * size_t(width) + size_t(x)] = index;
        ++x;
    };
    // Each turn consumes at least two bytes, so the loop ends even on data without an end mark.
    while (true) {
        if (at + 2 > data.size()) {
            error = "RLE data ends without an end-of-picture mark";
            return false;
        }
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            // In four-bit data the two nibbles alternate, high one first: count 5 with value 0x12
            // gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four_bit ? uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // move by (dx, dy)
            if (at + 2 > data.size()) {
                error = "RLE move runs past the data";
                return false;
            }
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // a run of literal indices, padded to a word
            // Five four-bit indices take three bytes, and one padding byte then brings the advance
            // to four. The bounds check covers the indices only; missing padding shows up at the
            // next turn's check.
            const size_t bytes = four_bit ? (size_t(value) + 1) / 2 : value;
            if (at + bytes > data.size()) {
                error = "RLE literal run goes past the data";
                return false;
            }
            for (int i = 0; i < value; ++i) {
                const uint8_t byte = data[at + size_t(four_bit ? i / 2 : i)];
                put(four_bit ? uint8_t(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += bytes + (bytes & 1);
        }
        if (y >= height)
            return true;  // whatever follows would fall outside the picture
    }
}

}  // namespace

BmpResult decode_bmp(std::span<const uint8_t> bytes) {
    // The extra four bytes hold the second header's own size, which is read before anything else
    // about it is known.
    if (bytes.size() < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return fail("not a BMP file");
    const uint32_t data_offset = u32(bytes, 10);
    Header h;
    h.header_bytes = u32(bytes, kFileHeaderBytes);
    if (h.header_bytes != kCoreHeaderBytes &&
        (h.header_bytes < kInfoHeaderBytes || h.header_bytes > kLargestHeaderBytes))
        return fail("unknown BMP header size");
    // With the accepted sizes, this one check covers the fixed header fields read below.
    if (kFileHeaderBytes + h.header_bytes > bytes.size())
        return fail("BMP header runs past the file");
    const size_t at = kFileHeaderBytes;
    // 64 bits wide so that the most negative 32-bit height can be negated without overflow; the
    // range check then rejects it.
    int64_t height = 0;
    if (h.header_bytes == kCoreHeaderBytes) {
        h.core = true;
        h.width = u16(bytes, at + 4);
        height = u16(bytes, at + 6);
        if (u16(bytes, at + 8) != 1)
            return fail("BMP planes not 1");
        h.bits = u16(bytes, at + 10);
    } else {
        h.width = int32_t(u32(bytes, at + 4));
        height = int32_t(u32(bytes, at + 8));
        if (u16(bytes, at + 12) != 1)
            return fail("BMP planes not 1");
        h.bits = u16(bytes, at + 14);
        h.compression = u32(bytes, at + 16);
        h.colours_used = u32(bytes, at + 32);
    }
    h.top_down = height < 0;
    height = height < 0 ? -height : height;
    if (h.width <= 0 || height <= 0 || h.width > kLargestSide || height > kLargestSide)
        return fail("BMP size out of range");
    h.height = int(height);
    // The side limits alone would let through 16384 x 16384. 16384 x 1024 meets the pixel cap
    // exactly and is accepted.
    if (int64_t(h.width) * h.height > kLargestBmpPixels)
        return fail("BMP picture too large");

    const bool palette_picture = h.bits == 1 || h.bits == 4 || h.bits == 8;
    if (!palette_picture && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return fail("unsupported BMP bit depth");
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (h.compression != kRgb && !rle && !fields)
        return fail("unsupported BMP compression");
    if ((h.compression == kRle8 && h.bits != 8) || (h.compression == kRle4 && h.bits != 4))
        return fail("BMP compression does not match its bit depth");
    if (rle && h.top_down)
        return fail("top-down BMP cannot be run-length coded");
    if (fields && h.bits != 16 && h.bits != 32)
        return fail("BMP bit fields need 16 or 32 bits");

    // Bit fields follow a 40-byte header, or sit inside a longer one.
    size_t after_header = kFileHeaderBytes + h.header_bytes;
    if (fields) {
        // Offset 54 serves both layouts: just after a 40-byte header, or the fields at that place
        // inside one of 52 bytes or more.
        size_t masks_at = kFileHeaderBytes + kInfoHeaderBytes;
        if (h.header_bytes == kInfoHeaderBytes) {
            // The fourth mask is stepped over but not read, since the surface takes no alpha from
            // the file.
            after_header += h.compression == kAlphaBitFields ? 16 : 12;
            if (after_header > bytes.size())
                return fail("BMP bit fields run past the file");
        } else if (h.header_bytes < kInfoHeaderBytes + 12) {
            return fail("BMP header too short for its bit fields");
        }
        for (size_t i = 0; i < 3; ++i)
            h.masks[i] = u32(bytes, masks_at + 4 * i);
    } else if (h.bits == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.bits == 32) {
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    }

    std::vector<ColourRef> palette;
    if (palette_picture) {
        const uint32_t largest = 1u << h.bits;
        // Zero means a full palette, 16 entries at 4 bits. The 12-byte header has no such field,
        // so it lands here too. Bounding count by largest and then by the file comes before the
        // reserve.
        const uint32_t count = h.colours_used == 0 ? largest : h.colours_used;
        if (count > largest)
            return fail("BMP palette larger than its bit depth allows");
        const size_t entry = h.core ? 3 : 4;
        if (after_header + size_t(count) * entry > bytes.size())
            return fail("BMP palette runs past the file");
        palette.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = after_header + size_t(i) * entry;
            // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
            palette.push_back(rgb(bytes[e + 2], bytes[e + 1], bytes[e]));
        }
    }
    // Pixels may not overlap the headers, masks or palette. An offset equal to the file size
    // passes and gives an empty span, which the RLE or length check then refuses.
    if (data_offset < after_header || data_offset > bytes.size())
        return fail("BMP pixel data outside the file");
    const std::span<const uint8_t> data = bytes.subspan(data_offset);

    PixelSurface picture(h.width, h.height);
    // Files normally store the bottom row first: with height 3, stored row 0 becomes picture row
    // 2.
    auto row_of = [&](int stored_row) {
        return h.top_down ? stored_row : h.height - 1 - stored_row;
    };
    // A palette may be shorter than the bit depth allows, so an index beyond it draws black
    // instead of reading past the vector.
    auto palette_colour = [&](uint32_t index) {
        return index < palette.size() ? palette[index] : ColourRef(0);
    };

    if (rle) {
        // Zero-filled, so pixels that the data skips by moves or early line ends take palette
        // entry 0.
        std::vector<uint8_t> indices(size_t(h.width) * size_t(h.height), 0);
        std::string error;
        if (!decode_rle(data, h.compression == kRle4, h.width, h.height, indices, error))
            return fail(error);
        for (int stored = 0; stored < h.height; ++stored)
            for (int x = 0; x < h.width; ++x)
                picture.set_colour(
                    x, row_of(stored),
                    palette_colour(indices[size_t(stored) * size_t(h.width) + size_t(x)]));
        return {std::move(picture), {}};
    }

    // Rows are padded to four bytes. Five 24-bit pixels are 120 bits, (120 + 31) / 32 = 3 after
    // the division is 4 words, hence 16 bytes.
    const size_t stride = ((size_t(h.width) * size_t(h.bits) + 31) / 32) * 4;
    // The row pointers and column indexing below rest on this check.
    if (stride * size_t(h.height) > data.size())
        return fail("BMP pixel data shorter than its picture");
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int stored = 0; stored < h.height; ++stored) {
        const uint8_t* row = data.data() + stride * size_t(stored);
        const int y = row_of(stored);
        for (int x = 0; x < h.width; ++x) {
            ColourRef colour = 0;
            switch (h.bits) {
                case 1:
                    // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
                    colour = palette_colour((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    colour = palette_colour((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
                    break;
                case 8:
                    colour = palette_colour(row[x]);
                    break;
                case 16: {
                    const uint32_t v = uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
                    colour = rgb(red.of(v), green.of(v), blue.of(v));
                    break;
                }
                case 24:
                    colour = rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                    break;
                // Only 32 bits can arrive here, as other depths were refused earlier.
                default: {
                    const uint32_t v = uint32_t(row[4 * x]) | (uint32_t(row[4 * x + 1]) << 8) |
                                       (uint32_t(row[4 * x + 2]) << 16) |
                                       (uint32_t(row[4 * x + 3]) << 24);
                    colour = rgb(red.of(v), green.of(v), blue.of(v));
                    break;
                }
            }
            picture.set_colour(x, y, colour);
        }
    }
    return {std::move(picture), {}};
}

// The size limit goes to the loader along with the path, and a loading failure comes back in the
// same form as a decoding failure.
BmpResult read_bmp_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, kLargestBmpFileBytes, bytes, error))
        return fail(error);
    return decode_bmp(bytes);
}

}  // namespace vl::ui
