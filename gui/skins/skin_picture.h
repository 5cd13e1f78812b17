// The pixels of one skin picture and how they draw: a blend array (premultiplied colour with a
// transparency per pixel, from a mask file, a colour key or opaque) or a tint map (the opacity
// with which a colour covers the background), drawn with the skins' own integer arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ui/device_context.h"
#include "platform/ui/pixel_surface.h"

namespace vl::gui {

// One blend word: t in bits 0-7 (0 opaque, 255 transparent), then red, green and blue each
// scaled by (256 - t) / 256.
uint32_t blend_word(ui::ColourRef colour, uint8_t transparency);

class SkinPicture {
public:
    SkinPicture() = default;

    // Every pixel opaque.
    static SkinPicture opaque(const ui::PixelSurface& picture);
    // t = the red component of the mask's pixel at the same place; a mask smaller than the
    // picture leaves the rest opaque.
    static SkinPicture with_mask(const ui::PixelSurface& picture, const ui::PixelSurface& mask);
    // t = 255 where a pixel has the colour of the key pixel, 0 elsewhere; a key outside the
    // picture keys nothing.
    static SkinPicture colour_keyed(const ui::PixelSurface& picture, int key_x, int key_y);
    // The tint map: (red + green + blue) / 3 per pixel.
    static SkinPicture tint_map(const ui::PixelSurface& picture);
    // The tint map of a blend-state picture, from the colours its words hold: (red + green +
    // blue) / 3 per word. Anything else gives an empty picture.
    static SkinPicture tint_map_of_words(const SkinPicture& blend);
    // Words as an archive record holds them (count = width x height, checked by the caller).
    static SkinPicture from_words(int width, int height, std::vector<uint32_t> words,
                                  bool real_transparency);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return words_.empty() && tint_.empty(); }
    bool is_tint_map() const { return !tint_.empty(); }
    // False for pictures without real transparency, which store their words with flag 0.
    bool real_transparency() const { return real_transparency_; }
    std::span<const uint32_t> words() const { return words_; }
    std::span<const uint8_t> tint() const { return tint_; }

    // The w x h rectangle of the picture at (sx, sy) drawn with its top-left at (x, y), clipped
    // to the context's clip box and to the picture. An empty or tint-map picture draws nothing
    // (an empty one reports once).
    void Draw(ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy) const;
    // The colour painted through the tint map's opacity; a picture without a tint map draws as
    // Draw does.
    void DrawTinted(ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy,
                    ui::ColourRef colour) const;

private:
    template <typename PerPixel>
    void for_each_visible(ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy,
                          PerPixel per_pixel) const;
    void report_empty() const;

    int width_ = 0;
    int height_ = 0;
    bool real_transparency_ = false;
    std::vector<uint32_t> words_;
    std::vector<uint8_t> tint_;
    mutable bool empty_reported_ = false;
};

}  // namespace vl::gui
