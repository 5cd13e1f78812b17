// A skin picture with its frame geometry: what knobs, sliders, buttons and bar graphs draw from.
// Loaded from a ".bmp" beside its ".txt" description and optional "_mask.bmp", or built from a
// picture record of the project archive. Shared by holders through a shared pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "gui/skins/anim_geometry.h"
#include "gui/skins/skin_picture.h"

namespace vl::gui {

// Transparency modes a picture is made with.
inline constexpr int32_t kPictureModeNormal = 0;
inline constexpr int32_t kPictureModeTintMap = 2;

class CAnimBitmap {
public:
    CAnimBitmap(std::string file_name, int32_t mode);

    // An ordinary picture (mode 0) that a project archive carried, with its record's geometry.
    static std::shared_ptr<CAnimBitmap> Archived(std::string file_name, SkinPicture picture,
                                                 const AnimGeometry& geometry);
    // The tint map of an archived ordinary picture, from the colours of its words, for tinted
    // controls that ask for a name only the archive carries.
    static std::shared_ptr<CAnimBitmap> TintMapOf(const CAnimBitmap& archived);

    // Reads the description beside the picture, then the picture with its transparency.
    // True on failure (missing or unreadable picture), false on success, as skins expect.
    bool LoadDescription(const std::string& picture_path);
    // The picture with its mask file, else its colour key (key x >= 0), else opaque; a tint
    // map in mode 2. True on failure.
    bool Load(const std::string& picture_path, int key_x, int key_y);
    // The picture opaque. True on failure.
    bool LoadPlain(const std::string& picture_path);

    std::pair<int32_t, int32_t> GetHandleRange() const {
        return {geometry.first_range, geometry.second_range};
    }
    const std::string& GetFileName() const { return file_name_; }
    int32_t mode() const { return mode_; }
    bool from_archive() const { return from_archive_; }
    const SkinPicture& picture() const { return picture_; }
    // Why the last load failed, for the skin's report.
    const std::string& last_error() const { return last_error_; }

    AnimGeometry geometry;

private:
    std::string file_name_;
    int32_t mode_ = kPictureModeNormal;
    bool from_archive_ = false;
    SkinPicture picture_;
    std::string last_error_;
};

}  // namespace vl::gui
