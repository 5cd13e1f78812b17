// The text description beside a skin picture: frame size, type, mouse response, handle
// rectangle and range, segment count and the transparent pixel, one key per line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/skins/anim_geometry.h"
#include "platform/ui/geometry.h"

namespace vl::gui {

struct PictureDescription {
    AnimGeometry geometry;
    ui::Point transparent_pixel{-1, -1};
    bool frame_size_described = false;
    // Lines whose key lacked a value, or whose frame size was not positive; they changed nothing.
    std::vector<std::string> skipped_lines;
};

// Reads the description's text over the given geometry (a new picture's defaults).
PictureDescription read_picture_description(std::string_view text, const AnimGeometry& start = {});

// The tokens of one line as the description reads them: space and comma separate, leading
// blanks of the rest are dropped, a token starting with ";" ends the line.
std::vector<std::string_view> description_tokens(std::string_view line);

// "knob.bmp" -> "knob.txt": the path without its last three characters, then "txt".
std::string description_path(std::string_view picture_path);
// "knob.bmp" -> "knob_mask.bmp": the path cut before its last ".", then "_mask.bmp".
std::string mask_path(std::string_view picture_path);

}  // namespace vl::gui
