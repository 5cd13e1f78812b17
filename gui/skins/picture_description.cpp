/*
 * Reads the line-based text description of a skin picture into a PictureDescription and derives
 * the paths of a picture's companion files. read_picture_description starts from the given
 * geometry and passes each line through description_tokens to apply, which overwrites the fields
 * its key names, so a later line wins over an earlier one. Lines that apply refuses are collected
 * in the result.
 */
#include "gui/skins/picture_description.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text_number.h"

namespace vl::gui {

namespace {

// Clamps before narrowing, so an oversized number ends at the nearest 32-bit limit instead of
// changing sign.
int32_t number(std::string_view text) {
    const long long value = parse_int(text);
    return int32_t(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

std::string_view drop_leading_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// The first letter of a response word; -1 for a letter the table does not list.
int32_t response_code_of(std::string_view word) {
    // An empty word is mapped to '\0' and so to -1. Only lower-case letters are listed: "true"
    // gives 0, "True" gives -1.
    switch (word.empty() ? '\0' : word.front()) {
        case 'f':
        case 'h':
            return 1;
        case 't':
            return 0;
        case 'c':
            return 2;
        case 's':
            return 4;
        case 'r':
            return 3;
        default:
            return -1;
    }
}

// Applies one line; false when its key lacks a value it reads (or its frame size is unusable).
bool apply(const std::vector<std::string_view>& tokens, PictureDescription& d) {
    // Needs at least one token; the caller skips lines that have none.
    const std::string_view key = tokens.front();
    const size_t values = tokens.size() - 1;
    // Index 0 is the first token after the key. It does no bounds check, so each branch compares
    // the count in values before calling it.
    auto value = [&](size_t i) { return number(tokens[i + 1]); };
    AnimGeometry& g = d.geometry;
    if (key == "type") {
        if (values < 1)
            return false;
        // An unlisted word leaves the type unchanged, yet the line still counts as applied.
        const std::string_view word = tokens[1];
        if (word == "slider")
            g.type = int32_t(PictureType::slider);
        else if (word == "knob" || word == "animated")
            g.type = int32_t(PictureType::knob);
        else if (word == "button")
            g.type = int32_t(PictureType::button);
        else if (word == "bargraph")
            g.type = int32_t(PictureType::bar_graph);
    } else if (key == "frame_size") {
        // A size of 0 or less would divide the picture by nothing: the whole picture stays
        // one frame.
        if (values < 2 || value(0) <= 0 || value(1) <= 0)
            return false;
        // Written only once both numbers are known to be positive, so a refused line leaves the
        // earlier size and the flag untouched.
        g.frame_width = value(0);
        g.frame_height = value(1);
        d.frame_size_described = true;
    } else if (key == "handle_rect") {
        if (values < 4)
            return false;
        g.handle_rect = {value(0), value(1), value(2), value(3)};
    } else if (key == "handle_range" || key == "segment") {
        if (values < 2)
            return false;
        // Both keys write the same pair: "handle_range 0 10" followed by "segment 2 8" leaves 2
        // and 8.
        g.first_range = value(0);
        g.second_range = value(1);
    } else if (key == "orientation" || key == "tiled" || key == "mouse_response") {
        if (values < 1)
            return false;
        // These three keys share one code. A word with an unlisted first letter keeps the code set
        // before.
        if (const int32_t code = response_code_of(tokens[1]); code >= 0)
            g.response_code = code;
    } else if (key == "line_end_length" || key == "segment_count") {
        if (values < 1)
            return false;
        g.segment_count = value(0);
    } else if (key == "transparent_pixel") {
        if (values < 2)
            return false;
        d.transparent_pixel = {value(0), value(1)};
    }
    // An unknown key also ends here, so it is ignored without being listed as skipped.
    return true;
}

}  // namespace

// The tokens are views into the line, so its text must outlive them.
std::vector<std::string_view> description_tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::string_view rest = line;
    while (!rest.empty()) {
        const size_t separator = rest.find_first_of(" ,");
        std::string_view token = rest;
        // A separator at the very front ends the splitting: "size,,5" gives "size" and then ",5"
        // as the last token.
        if (separator != std::string_view::npos && separator > 0) {
            token = rest.substr(0, separator);
            rest = drop_leading_blanks(rest.substr(separator + 1));
        } else {
            rest = {};
        }
        // The token holds at least one character here, since rest was not empty and a separator at
        // position 0 is not cut at, so front() is valid.
        if (token.front() == ';')
            break;
        tokens.push_back(token);
    }
    return tokens;
}

PictureDescription read_picture_description(std::string_view text, const AnimGeometry& start) {
    PictureDescription d;
    d.geometry = start;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Left in place, the '\r' would join the last token, and "knob\r" would match no type.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> tokens = description_tokens(line);
        if (tokens.empty())
            continue;
        // The line is copied into a string, so the result does not depend on the caller's text
        // staying alive.
        if (!apply(tokens, d))
            d.skipped_lines.emplace_back(line);
    }
    return d;
}

std::string description_path(std::string_view picture_path) {
    // Counts characters without looking for a dot; a path shorter than three characters gives just
    // "txt".
    const size_t keep = picture_path.size() >= 3 ? picture_path.size() - 3 : 0;
    return std::string(picture_path.substr(0, keep)) + "txt";
}

std::string mask_path(std::string_view picture_path) {
    // Without a dot rfind returns npos and the whole path is kept: "knob" becomes "knob_mask.bmp".
    const size_t dot = picture_path.rfind('.');
    return std::string(picture_path.substr(0, dot)) + "_mask.bmp";
}

}  // namespace vl::gui
