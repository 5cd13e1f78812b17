#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/font_faces.h"

namespace vl::ui {

namespace {

// Made on first use (the first caller waits for it) and given back when the last face made from
// it and the process's or the unloaded plug-in's own reference are gone, so that a host unloading
// us keeps nothing of it.
struct FreeTypeHolder {
    FT_Library library = nullptr;
    FreeTypeHolder() {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FreeTypeHolder() {
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

std::shared_ptr<FreeTypeHolder> freetype() {
    static const std::shared_ptr<FreeTypeHolder> holder = std::make_shared<FreeTypeHolder>();
    return holder;
}

// Characters 0x80-0x9F of Windows-1252; the rest of the code page matches Latin-1.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Scaled from font units to whole pixels, rounded half up.
int scale_units(long units, long units_per_em, int pixels) {
    if (units_per_em <= 0)
        return 0;
    return int((units * pixels * 2 + units_per_em) / (units_per_em * 2));
}

constexpr int kLargestHeightPixels = 256;

}  // namespace

char32_t code_point_of(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

std::shared_ptr<Font> Font::create(const FontRequest& request) {
    return std::shared_ptr<Font>(new Font(request));
}

Font::Font(const FontRequest& request)
    : face_(request.face),
      height_pixels_(std::clamp(request.height_pixels, 1, kLargestHeightPixels)) {
    const ResolvedFace resolved = resolve_face(face_);
    family_ = resolved.family;
    std::shared_ptr<FreeTypeHolder> holder = freetype();
    FT_Library library = holder->library;
    if (library == nullptr || resolved.file.empty())
        return;
    FT_Face face = nullptr;
    if (FT_New_Face(library, resolved.file.c_str(), resolved.index, &face) != 0)
        return;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(height_pixels_)) != 0) {
        FT_Done_Face(face);
        return;
    }
    ft_face_ = face;
    library_ = std::move(holder);
    measure();
}

Font::~Font() {
    if (ft_face_ != nullptr)
        FT_Done_Face(static_cast<FT_Face>(ft_face_));
}

void Font::measure() {
    auto* face = static_cast<FT_Face>(ft_face_);
    const long em = face->units_per_EM;
    long ascender = face->ascender;
    long descender = -face->descender;
    long average = 0;
    // The platform's cell comes from the face's Windows ascent and descent where it has them.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        average = os2->xAvgCharWidth;
    }
    metrics_.ascent = scale_units(ascender, em, height_pixels_);
    metrics_.descent = scale_units(descender, em, height_pixels_);
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internal_leading = std::max(0, metrics_.height - height_pixels_);
    metrics_.average_char_width =
        average > 0 ? scale_units(average, em, height_pixels_) : glyph('x').advance;
}

const Glyph& Font::glyph(unsigned char byte) {
    if (auto found = glyphs_.find(byte); found != glyphs_.end())
        return found->second;
    Glyph& made = glyphs_[byte];
    auto* face = static_cast<FT_Face>(ft_face_);
    if (face == nullptr)
        return made;
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code_point_of(byte)));
    // Light hinting fits glyphs vertically only, so advances stay those of the face's design
    // and extents do not depend on the hinter.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0)
        return made;
    made.advance = int((face->glyph->linearHoriAdvance + 0x8000) >> 16);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return made;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    made.left = face->glyph->bitmap_left;
    made.top = face->glyph->bitmap_top;
    made.width = int(bitmap.width);
    made.rows = int(bitmap.rows);
    made.coverage.resize(size_t(made.width) * size_t(made.rows));
    for (int y = 0; y < made.rows; ++y) {
        const unsigned char* source = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        std::copy(source, source + made.width, made.coverage.begin() + ptrdiff_t(y) * made.width);
    }
    return made;
}

Size Font::text_extent(std::string_view text) {
    int width = 0;
    for (char c : text)
        width += glyph(static_cast<unsigned char>(c)).advance;
    return {width, metrics_.height};
}

}  // namespace vl::ui
