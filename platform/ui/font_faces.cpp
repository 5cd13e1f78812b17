#include "platform/ui/font_faces.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <set>

namespace vl::ui {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One configuration for the process, loaded on first use (the first caller waits for it) and
// handed back to fontconfig at exit or unload. The library's global state is left alone: a host
// that uses fontconfig itself outlives us, and tearing it down under it aborts the host.
struct FontConfigHolder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~FontConfigHolder() {
        if (config != nullptr)
            FcConfigDestroy(config);
    }
};

FcConfig* font_config() {
    static FontConfigHolder holder;
    return holder.config;
}

struct Match {
    std::string family;
    std::string file;
    int index = 0;
};

Match match_family(const std::string& family, bool bold) {
    Match result;
    FcConfig* config = font_config();
    if (config == nullptr)
        return result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &outcome);
    if (found != nullptr) {
        FcChar8* name = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
            result.family = reinterpret_cast<const char*>(name);
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            result.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
            result.index = index;
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

const std::vector<FaceSubstitute>& face_substitutes() {
    // fonts-liberation2 has the metrics of the three core faces; fonts-urw-base35 those of the
    // chancery script. The decorative face and the raster "System" font have no metric twin:
    // they get a fixed serif and a bold sans.
    static const std::vector<FaceSubstitute> table = {
        {"Arial", "Liberation Sans", false},
        {"Helvetica", "Liberation Sans", false},
        {"MS Sans Serif", "Liberation Sans", false},
        {"Microsoft Sans Serif", "Liberation Sans", false},
        {"System", "Liberation Sans", true},
        {"Times New Roman", "Liberation Serif", false},
        {"Times", "Liberation Serif", false},
        {"Courier New", "Liberation Mono", false},
        {"Courier", "Liberation Mono", false},
        {"Zapf-Chancery", "Z003", false},
        {"Western", "DejaVu Serif", false},
        {"serif", "Liberation Serif", false},
        {"sans-serif", "Liberation Sans", false},
        {"monospace", "Liberation Mono", false},
        {"cursive", "Z003", false},
        {"fantasy", "DejaVu Serif", false},
    };
    return table;
}

ResolvedFace resolve_face(std::string_view face) {
    ResolvedFace resolved{std::string(face), false, {}, 0};
    for (const FaceSubstitute& entry : face_substitutes()) {
        if (same_name(face, entry.asked)) {
            resolved.family = entry.family;
            resolved.bold = entry.bold;
            break;
        }
    }
    Match match = match_family(resolved.family, resolved.bold);
    // fontconfig always answers something; a face that is not installed must not depend on
    // what else a machine happens to have.
    if (!same_name(match.family, resolved.family)) {
        resolved.family = kDefaultFamily;
        match = match_family(resolved.family, resolved.bold);
    }
    resolved.file = match.file;
    resolved.index = match.index;
    return resolved;
}

std::vector<std::string> installed_font_families() {
    std::set<std::string> names;
    FcConfig* config = font_config();
    if (config == nullptr)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, fields);
    if (fonts != nullptr) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
                names.insert(reinterpret_cast<const char*>(name));
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
}

}  // namespace vl::ui
