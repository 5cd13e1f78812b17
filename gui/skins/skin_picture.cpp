/*
 * Builds skin pictures in one of two forms and paints them over a device context. Blend words
 * carry a colour already scaled by its opacity plus a transparency byte; tint maps carry one
 * strength per pixel for a colour given when drawing. The factories fill one form and leave the
 * other empty, and Draw and DrawTinted look at which is filled to decide what to do. Both paint
 * through for_each_visible, which does the clipping and the indexing.
 */
#include "gui/skins/skin_picture.h"

#include <algorithm>

#include "platform/message_sink.h"

namespace vl::gui {

namespace {

// With t = 128, a colour of 200 was stored as 100; over 100 the result is 100 + 50 = 150. Words
// from blend_word keep the sum within 255; for others the mask keeps the low byte.
uint8_t blend_channel(uint32_t premultiplied, uint8_t under, uint32_t t) {
    return uint8_t((premultiplied + ((uint32_t(under) * t) >> 8)) & 255);
}

// How strongly a picture's colour lets a tint through: the mean of its three components.
uint8_t tint_of(uint32_t red, uint32_t green, uint32_t blue) {
    // Rounds down, so only pure white reaches 255, the value DrawTinted paints as the full colour.
    return uint8_t((red + green + blue) / 3);
}

// g is the colour's share out of 256: with g = 128, 200 over 100 gives (25600 + 12800) >> 8 = 150.
uint8_t tint_channel(uint8_t colour, uint8_t under, uint32_t g) {
    return uint8_t((g * colour + (256 - g) * under) >> 8);
}

// Words are stored row by row from the top, the order for_each_visible assumes when it computes y
// * width + x.
SkinPicture from_transparency(const ui::PixelSurface& picture, bool real_transparency,
                              auto transparency_at) {
    std::vector<uint32_t> words;
    words.reserve(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            words.push_back(blend_word(picture.colour_at(x, y), transparency_at(x, y)));
    return SkinPicture::from_words(picture.width(), picture.height(), std::move(words),
                                   real_transparency);
}

}  // namespace

uint32_t blend_word(ui::ColourRef colour, uint8_t t) {
    // Counting from 256 lets t = 0 keep a component exactly, as 200 * 256 >> 8 is 200, while t =
    // 255 reduces every component to 0.
    const uint32_t keep = 256u - t;
    const uint32_t r = (ui::red_of(colour) * keep) >> 8;
    const uint32_t g = (ui::green_of(colour) * keep) >> 8;
    const uint32_t b = (ui::blue_of(colour) * keep) >> 8;
    // Transparency sits in the low byte with red, green and blue above it; Draw and
    // tint_map_of_words unpack this same order.
    return uint32_t(t) | (r << 8) | (g << 16) | (b << 24);
}

SkinPicture SkinPicture::opaque(const ui::PixelSurface& picture) {
    return from_transparency(picture, false, [](int, int) { return uint8_t(0); });
}

SkinPicture SkinPicture::with_mask(const ui::PixelSurface& picture, const ui::PixelSurface& mask) {
    return from_transparency(picture, true, [&](int x, int y) {
        // The mask's red component is the transparency: 0 is opaque, 255 see-through. Pixels
        // beyond a smaller mask are opaque.
        return mask.bounds().contains({x, y}) ? ui::red_of(mask.colour_at(x, y)) : uint8_t(0);
    });
}

SkinPicture SkinPicture::colour_keyed(const ui::PixelSurface& picture, int key_x, int key_y) {
    // A key point outside the picture, such as -1, -1, means no key colour, and every pixel stays
    // opaque.
    const bool has_key = picture.bounds().contains({key_x, key_y});
    const ui::ColourRef key = has_key ? picture.colour_at(key_x, key_y) : 0;
    return from_transparency(picture, true, [&](int x, int y) {
        return has_key && picture.colour_at(x, y) == key ? uint8_t(255) : uint8_t(0);
    });
}

// Fills only the tint values; words_ stays empty, which is how Draw recognises a tint map.
SkinPicture SkinPicture::tint_map(const ui::PixelSurface& picture) {
    SkinPicture result;
    result.width_ = picture.width();
    result.height_ = picture.height();
    result.tint_.reserve(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const ui::ColourRef c = picture.colour_at(x, y);
            result.tint_.push_back(tint_of(ui::red_of(c), ui::green_of(c), ui::blue_of(c)));
        }
    return result;
}

SkinPicture SkinPicture::tint_map_of_words(const SkinPicture& blend) {
    SkinPicture result;
    if (blend.words_.empty())
        return result;
    result.width_ = blend.width_;
    result.height_ = blend.height_;
    result.tint_.reserve(blend.words_.size());
    // The components are already scaled by opacity, so a pixel blend_word made with t = 255 has
    // strength 0 and lets no tint through.
    for (const uint32_t word : blend.words_)
        result.tint_.push_back(tint_of((word >> 8) & 255, (word >> 16) & 255, word >> 24));
    return result;
}

SkinPicture SkinPicture::from_words(int width, int height, std::vector<uint32_t> words,
                                    bool real_transparency) {
    SkinPicture result;
    // Signs are checked before the casts, since a negative size would turn into a huge unsigned
    // one. A count that does not match gives an empty picture, so later indexing can rely on width
    // * height words.
    if (width <= 0 || height <= 0 || words.size() != size_t(width) * size_t(height))
        return result;
    result.width_ = width;
    result.height_ = height;
    result.real_transparency_ = real_transparency;
    result.words_ = std::move(words);
    // Without real transparency every word is opaque, whatever its t byte held.
    if (!real_transparency)
        for (uint32_t& word : result.words_)
            word &= ~uint32_t(0xFF);
    return result;
}

template <typename PerPixel>
void SkinPicture::for_each_visible(ui::DeviceContext& dc, int x, int y, int w, int h, int sx,
                                   int sy, PerPixel per_pixel) const {
    // The source rectangle is kept inside the picture (moving the destination with it), so
    // numbers from a description or a value can never read outside the pixels.
    const ui::Rect source = ui::Rect{sx, sy, sx + w, sy + h}.intersect({0, 0, width_, height_});
    // Moves the clipped source to its destination. With x = 10, sx = -5 and w = 20, columns -5 to
    // 15 are cut to 0 to 15 and land at 15 to 30.
    const ui::Rect wanted = source.offset(x - sx, y - sy);
    const ui::Rect visible = wanted.intersect(dc.clip_box());
    if (visible.empty())
        return;
    // The rectangles are in the context's own coordinates; the origin is added on each access to
    // reach the surface.
    const ui::Point origin = dc.viewport_origin();
    ui::PixelSurface& surface = dc.surface();
    for (int ly = visible.top; ly < visible.bottom; ++ly) {
        ui::Pixel* row = surface.row(ly + origin.y);
        // Undoes the offset above. As visible lies within the moved source, the row is not
        // negative and the cast is exact.
        const size_t source_row = size_t(ly - y + sy) * size_t(width_);
        for (int lx = visible.left; lx < visible.right; ++lx) {
            ui::Pixel& pixel = row[lx + origin.x];
            const size_t index = source_row + size_t(lx - x + sx);
            // The old pixel is read before it is overwritten, because the callback blends with
            // what lies beneath.
            pixel = ui::pixel_from_colour(per_pixel(index, ui::colour_from_pixel(pixel)));
        }
    }
}

void SkinPicture::report_empty() const {
    // Once per picture: the paint that found it empty must not block or repeat itself.
    if (!empty_reported_) {
        // Set before posting, so a repaint triggered by the message would not post again.
        empty_reported_ = true;
        MessageSink::instance().post("ERROR: trying to draw non initialised bmp");
    }
}

void SkinPicture::Draw(ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy) const {
    if (words_.empty()) {
        // A tint map drawn without a colour paints nothing and is not an error; only a picture
        // with neither form is reported.
        if (tint_.empty())
            report_empty();
        return;
    }
    for_each_visible(dc, x, y, w, h, sx, sy, [&](size_t index, ui::ColourRef under) {
        const uint32_t word = words_[index];
        const uint32_t t = word & 255;
        // Shifting out the transparency byte leaves red in the lowest byte, ready to use as a
        // colour.
        if (t == 0)
            return ui::ColourRef(word >> 8);
        // Returned as it is, because the blend would darken it slightly: 200 * 255 >> 8 is 199.
        if (t == 255)
            return under;
        return ui::rgb(blend_channel((word >> 8) & 255, ui::red_of(under), t),
                       blend_channel((word >> 16) & 255, ui::green_of(under), t),
                       blend_channel((word >> 24) & 255, ui::blue_of(under), t));
    });
}

void SkinPicture::DrawTinted(ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy,
                             ui::ColourRef colour) const {
    // A picture without tint values is drawn in its own colours and the tint is ignored; an empty
    // one is reported by Draw.
    if (tint_.empty()) {
        Draw(dc, x, y, w, h, sx, sy);
        return;
    }
    for_each_visible(dc, x, y, w, h, sx, sy, [&](size_t index, ui::ColourRef under) {
        const uint32_t g = tint_[index];
        // Gives the exact colour, where the formula would fall short: 200 over 0 would come out as
        // 199.
        if (g == 255)
            return colour;
        if (g == 0)
            return under;
        return ui::rgb(tint_channel(ui::red_of(colour), ui::red_of(under), g),
                       tint_channel(ui::green_of(colour), ui::green_of(under), g),
                       tint_channel(ui::blue_of(colour), ui::blue_of(under), g));
    });
}

}  // namespace vl::gui
