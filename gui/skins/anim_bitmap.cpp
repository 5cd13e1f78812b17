/*
 * Holds one skin picture, its transparency and its frame geometry. LoadDescription is the full
 * path: it reads the text description, picks Load or LoadPlain, then fits the frames to the
 * picture's size. Archived and TintMapOf build the same object from a picture already in memory,
 * without reading files. The loaders return true on failure and leave the reason in last_error_.
 */
#include "gui/skins/anim_bitmap.h"

#include <optional>
#include <vector>

#include "gui/skins/picture_description.h"
#include "platform/case_insensitive_path.h"
#include "platform/file_bytes.h"
#include "platform/message_sink.h"
#include "platform/ui/bmp_file.h"

namespace vl::gui {

namespace {

// Descriptions are a few lines; anything larger is not one.
constexpr uint64_t kLargestDescriptionBytes = 64 * 1024;

// The search ignores case, but errors name the path as it was asked for, which is the one a skin
// refers to.
std::optional<ui::PixelSurface> read_picture(const std::string& stored_path, std::string& error) {
    const std::optional<std::string> found = find_file_ignoring_case(stored_path);
    if (!found) {
        error = "no file " + stored_path;
        return std::nullopt;
    }
    ui::BmpResult result = ui::read_bmp_file(*found);
    if (!result.picture)
        error = result.error + ": " + stored_path;
    return std::move(result.picture);
}

}  // namespace

CAnimBitmap::CAnimBitmap(std::string file_name, int32_t mode)
    : file_name_(std::move(file_name)), mode_(mode) {}

std::shared_ptr<CAnimBitmap> CAnimBitmap::Archived(std::string file_name, SkinPicture picture,
                                                   const AnimGeometry& geometry) {
    auto archived = std::make_shared<CAnimBitmap>(std::move(file_name), kPictureModeNormal);
    archived->from_archive_ = true;
    archived->picture_ = std::move(picture);
    archived->geometry = geometry;
    return archived;
}

std::shared_ptr<CAnimBitmap> CAnimBitmap::TintMapOf(const CAnimBitmap& archived) {
    auto tinted = std::make_shared<CAnimBitmap>(archived.file_name_, kPictureModeTintMap);
    tinted->from_archive_ = true;
    tinted->geometry = archived.geometry;
    // Works from the archived picture's pixels and leaves that object unchanged, so both can be in
    // use at once.
    tinted->picture_ = SkinPicture::tint_map_of_words(archived.picture_);
    return tinted;
}

bool CAnimBitmap::LoadDescription(const std::string& picture_path) {
    PictureDescription description;
    // The present geometry is the starting point, so a missing or unreadable description keeps it.
    description.geometry = geometry;
    if (const auto found = find_file_ignoring_case(description_path(picture_path))) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (read_file_bytes(*found, kLargestDescriptionBytes, bytes, error))
            description = read_picture_description(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                geometry);
        for (const std::string& line : description.skipped_lines)
            MessageSink::instance().post("Picture description " + *found +
                                         ": line ignored: " + line);
    }
    geometry = description.geometry;
    // Load is needed for a tint map, a mask file or a key pixel with x of 0 or more; otherwise the
    // picture is opaque and LoadPlain is enough.
    const bool has_mask = find_file_ignoring_case(mask_path(picture_path)).has_value();
    const bool failed =
        mode_ == kPictureModeTintMap || has_mask || description.transparent_pixel.x >= 0
            ? Load(picture_path, description.transparent_pixel.x, description.transparent_pixel.y)
            : LoadPlain(picture_path);
    if (failed)
        return true;
    // Must follow the load, since the frame count comes from the picture's real height.
    geometry.fit_frames(description.frame_size_described, {picture_.width(), picture_.height()});
    return false;
}

bool CAnimBitmap::Load(const std::string& picture_path, int key_x, int key_y) {
    // Cleared first, so a failed load leaves an empty picture and not the previous one.
    picture_ = {};
    const std::optional<ui::PixelSurface> image = read_picture(picture_path, last_error_);
    if (!image)
        return true;
    // A tint map returns before the mask and the key are considered.
    if (mode_ == kPictureModeTintMap) {
        picture_ = SkinPicture::tint_map(*image);
        return false;
    }
    // Kept apart from last_error_, because a missing mask is no failure. A mask that cannot be
    // read falls back to the key pixel, or to opaque when key_x is negative.
    std::string mask_error;
    if (const auto mask = read_picture(mask_path(picture_path), mask_error))
        picture_ = SkinPicture::with_mask(*image, *mask);
    else if (key_x < 0)
        picture_ = SkinPicture::opaque(*image);
    else
        picture_ = SkinPicture::colour_keyed(*image, key_x, key_y);
    return false;
}

// Looks at neither the mode nor a mask file.
bool CAnimBitmap::LoadPlain(const std::string& picture_path) {
    picture_ = {};
    const std::optional<ui::PixelSurface> image = read_picture(picture_path, last_error_);
    if (!image)
        return true;
    picture_ = SkinPicture::opaque(*image);
    return false;
}

}  // namespace vl::gui
