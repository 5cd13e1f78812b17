// The texts of a skin as the skins read them: the description beside a picture (over a picture's
// default geometry and over a described one) and the skin's global description with its font
// categories, matched against a list of installed families.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/skins/font_categories.h"
#include "gui/skins/picture_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vl::gui::PictureDescription plain = vl::gui::read_picture_description(text);
    vl::gui::AnimGeometry start;
    start.frame_width = 20;
    start.frame_height = 20;
    const vl::gui::PictureDescription described = vl::gui::read_picture_description(text, start);
    // A frame size of 0 or less changes nothing, so tiling by the frame always advances.
    for (const auto* d : {&plain, &described})
        if (d->frame_size_described &&
            (d->geometry.frame_width <= 0 || d->geometry.frame_height <= 0))
            __builtin_trap();
    const std::vector<std::string> families = {"Liberation Sans", "DejaVu Serif", "Z003"};
    const std::vector<vl::gui::SkinFontInfo> categories =
        vl::gui::read_font_categories(text, families);
    (void)categories;
    return 0;
}
