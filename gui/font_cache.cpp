/*
 * Turns a requested face and size into a measured platform font. The constructor replaces a
 * generic family name through the table here, while face_ keeps the requested name, so a later
 * lookup for "serif" still matches.
 */
#include "gui/font_cache.h"

#include <array>

namespace vl::gui {

namespace {

struct GenericFamily {
    std::string_view asked;
    GenericFace used;
};

constexpr std::array<GenericFamily, 5> kGenericFamilies = {{
    {"serif", {"Times New Roman", 16}},
    {"sans-serif", {"Arial", 32}},
    {"cursive", {"Zapf-Chancery", 64}},
    {"fantasy", {"Western", 80}},
    {"monospace", {"Courier New", 48}},
}};

}  // namespace

// For an unlisted face the result views the caller's characters, so it must not outlive them.
GenericFace generic_face(std::string_view asked) {
    for (const GenericFamily& family : kGenericFamilies)
        if (family.asked == asked)
            return family.used;
    return {asked, 0};
}

FontCache::FontCache(std::string face, int size) : face_(std::move(face)), size_(size) {
    const GenericFace used = generic_face(face_);
    // Longer names would not fit the platform's description; the cut is what it would have
    // kept.
    face_used_ = std::string(used.face.substr(0, kLongestFaceName));
    pitch_and_family_ = used.pitch_and_family;
    font_ = ui::Font::create({face_used_, size_});
    const ui::Size eight = font_->text_extent("8");
    const ui::Size em = font_->text_extent("M");
    // Integer division rounds down: widths 7 and 12 give 9.
    average_char_width_ = (eight.width + em.width) / 2;
    average_char_height_ = (em.height + eight.height) / 2;
}

}  // namespace vl::gui
