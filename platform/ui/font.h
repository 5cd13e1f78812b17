// One created font: a face at a character height in pixels, measured the way the platform
// measures text (cell height from the face's own ascent and descent, whole-pixel advances), with
// its glyphs rendered on first use. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/geometry.h"

namespace vl::ui {

struct FontRequest {
    std::string face;
    int height_pixels = 12;  // character height (the em), as a negative platform height asks
};

struct TextMetrics {
    int height = 0;  // ascent + descent: the height of a text extent
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;  // height - character height
    int average_char_width = 0;
};

struct Glyph {
    int advance = 0;  // whole pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, 0..255
};

class Font {
public:
    // Never null: a face that cannot be loaded leaves a font that measures and draws nothing.
    static std::shared_ptr<Font> create(const FontRequest& request);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& face() const { return face_; }
    const std::string& family() const { return family_; }
    int height_pixels() const { return height_pixels_; }
    bool loaded() const { return ft_face_ != nullptr; }
    const TextMetrics& metrics() const { return metrics_; }

    // Width of the text and the cell height; texts are the project's 8-bit (Windows-1252) text.
    Size text_extent(std::string_view text);
    const Glyph& glyph(unsigned char byte);

private:
    explicit Font(const FontRequest& request);
    void measure();

    std::string face_;
    std::string family_;
    int height_pixels_ = 0;
    // The FreeType library the face belongs to, kept while the face lives.
    std::shared_ptr<void> library_;
    void* ft_face_ = nullptr;  // FT_Face, kept out of this header
    TextMetrics metrics_;
    std::unordered_map<unsigned char, Glyph> glyphs_;
};

// The Unicode character a byte of Windows-1252 text stands for.
char32_t code_point_of(unsigned char byte);

}  // namespace vl::ui
