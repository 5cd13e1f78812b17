// Where the faces the panel names come from: each Windows face name the skins and dialogs use is
// drawn with a metric-compatible face of a Debian font package, so that text extents, and with
// them every layout, are the same on every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vl::ui {

struct FaceSubstitute {
    const char* asked;   // compared without regard to case
    const char* family;  // the installed family that draws it
    bool bold;
};

// The table, for tests and for the report of which packages the fonts come from.
const std::vector<FaceSubstitute>& face_substitutes();

// The installed family that draws a face: the substitute when the table has one, the face itself
// when it is installed, otherwise the sans-serif default.
struct ResolvedFace {
    std::string family;
    bool bold = false;
    std::string file;  // empty when fontconfig found no file at all
    int index = 0;
};
ResolvedFace resolve_face(std::string_view face);

// Family names of the installed fonts, one entry per family, sorted (fontconfig; no display).
std::vector<std::string> installed_font_families();

// Drawn when a face is unknown.
inline constexpr const char* kDefaultFamily = "Liberation Sans";

}  // namespace vl::ui
