// Skin pictures as the skins load them from disk: the BMP reader, then the picture made opaque,
// colour-keyed at its corner pixel and as a tint map, each drawn over a small panel from every
// corner of its source rectangle, as the bitmap controls draw frames.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/skins/skin_picture.h"
#include "platform/ui/bmp_file.h"
#include "platform/ui/device_context.h"
#include "platform/ui/pixel_surface.h"

namespace {

constexpr int kPanelSide = 48;

void draw_everywhere(const vl::gui::SkinPicture& picture, int width, int height) {
    vl::ui::PixelSurface panel(kPanelSide, kPanelSide);
    vl::ui::DeviceContext dc(panel);
    for (const int sx : {0, width / 2, width - 1, width + 3, -2})
        for (const int sy : {0, height / 2, height - 1, -5}) {
            picture.Draw(dc, -3, 2, width, height, sx, sy);
            picture.DrawTinted(dc, 7, -4, width / 2 + 1, height, sx, sy, vl::ui::rgb(10, 200, 30));
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vl::ui::BmpResult result = vl::ui::decode_bmp(std::span<const uint8_t>(data, size));
    if (!result.picture.has_value()) {
        if (result.error.empty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    const vl::ui::PixelSurface& picture = *result.picture;
    const int width = picture.width(), height = picture.height();
    if (width <= 0 || height <= 0 || int64_t(width) * height > vl::ui::kLargestBmpPixels)
        __builtin_trap();
    draw_everywhere(vl::gui::SkinPicture::opaque(picture), width, height);
    draw_everywhere(vl::gui::SkinPicture::colour_keyed(picture, 0, 0), width, height);
    draw_everywhere(vl::gui::SkinPicture::colour_keyed(picture, width, -1), width, height);
    const vl::gui::SkinPicture tint = vl::gui::SkinPicture::tint_map(picture);
    draw_everywhere(tint, width, height);
    draw_everywhere(vl::gui::SkinPicture::tint_map_of_words(tint), width, height);
    return 0;
}
