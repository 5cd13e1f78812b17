/*
 * Converts between surfaces and 8-bit RGB PNG by way of a packed buffer of three bytes per pixel.
 * Both writers refuse an empty surface, pack its pixels and describe them with the same image
 * header. The reader works the other way round and checks the size in the header before it
 * allocates anything for the pixels.
 */
#include "platform/ui/png_file.h"

#include <png.h>

namespace vl::ui {

namespace {

// libpng's simplified interface works on one packed RGB buffer and reports errors by result,
// not by long jumps over our destructors.
std::vector<png_byte> packed_rgb(const PixelSurface& surface) {
    std::vector<png_byte> bytes(size_t(surface.width()) * size_t(surface.height()) * 3);
    size_t at = 0;
    for (int y = 0; y < surface.height(); ++y) {
        const Pixel* row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            // Red comes first: pixel 0x00112233 becomes the bytes 0x11, 0x22, 0x33, and the top
            // byte is left out.
            bytes[at++] = png_byte((row[x] >> 16) & 0xFF);
            bytes[at++] = png_byte((row[x] >> 8) & 0xFF);
            bytes[at++] = png_byte(row[x] & 0xFF);
        }
    }
    return bytes;
}

png_image rgb_image(const PixelSurface& surface) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(surface.width());
    image.height = png_uint_32(surface.height());
    image.format = PNG_FORMAT_RGB;
    return image;
}

}  // namespace

bool write_png(const PixelSurface& surface, const std::string& path) {
    if (surface.width() <= 0 || surface.height() <= 0)
        return false;
    const std::vector<png_byte> bytes = packed_rgb(surface);
    png_image image = rgb_image(surface);
    // A row stride of 0 tells libpng the rows are packed without padding, as packed_rgb lays them
    // out.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

std::vector<uint8_t> encode_png(const PixelSurface& surface) {
    if (surface.width() <= 0 || surface.height() <= 0)
        return {};
    const std::vector<png_byte> bytes = packed_rgb(surface);
    png_image image = rgb_image(surface);
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the encoded size; the second call writes the
    // bytes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr) == 0)
        return {};
    std::vector<uint8_t> encoded(size);
    if (png_image_write_to_memory(&image, encoded.data(), &size, 0, bytes.data(), 0, nullptr) == 0)
        encoded.clear();
    encoded.resize(size);
    png_image_free(&image);
    return encoded;
}

std::optional<PixelSurface> read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return std::nullopt;
    // The limit also bounds the buffer below: 16384 x 16384 x 3 is 805306368 bytes, which fits in
    // 32 bits.
    if (image.width == 0 || image.height == 0 || image.width > kLargestPngSide ||
        image.height > kLargestPngSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Set after the header is read, which fills in the file's own format; libpng then converts
    // grey, palette or 16-bit pictures to RGB while reading.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    PixelSurface surface(int(image.width), int(image.height));
    size_t at = 0;
    for (int y = 0; y < surface.height(); ++y) {
        Pixel* row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x, at += 3)
            row[x] = (Pixel(bytes[at]) << 16) | (Pixel(bytes[at + 1]) << 8) | Pixel(bytes[at + 2]);
    }
    return surface;
}

}  // namespace vl::ui
