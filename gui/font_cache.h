// One created font of the skins' shared font cache: the face and size a font category asks for,
// the platform font made for it and its average character size.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/font.h"

namespace vl::gui {

class FontCache {
public:
    FontCache(std::string face, int size);

    // What the cache is looked up by: the face as asked for (before generic names are
    // replaced) and the size.
    const std::string& face() const { return face_; }
    int size() const { return size_; }

    // The face handed to the platform and its pitch-and-family value.
    const std::string& face_used() const { return face_used_; }
    int pitch_and_family() const { return pitch_and_family_; }

    const std::shared_ptr<ui::Font>& font() const { return font_; }
    int average_char_width() const { return average_char_width_; }
    int average_char_height() const { return average_char_height_; }

private:
    std::string face_;
    int size_ = 0;
    std::string face_used_;
    int pitch_and_family_ = 0;
    std::shared_ptr<ui::Font> font_;
    int average_char_width_ = 0;
    int average_char_height_ = 0;
};

// The generic family names a category may give, with the face and pitch-and-family value that
// stand for them; any other face is used as it is, with pitch-and-family 0.
struct GenericFace {
    std::string_view face;
    int pitch_and_family;
};
GenericFace generic_face(std::string_view asked);

// The platform's font description holds this many characters of a face name.
inline constexpr size_t kLongestFaceName = 31;

}  // namespace vl::gui
