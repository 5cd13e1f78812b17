#include "gui/skins/skin_info.h"

#include <optional>

#include "gui/skins/font_categories.h"
#include "gui/skins/skin_manager.h"
#include "platform/case_insensitive_path.h"
#include "platform/file_bytes.h"
#include "platform/message_sink.h"
#include "platform/ui/font_faces.h"

namespace vl::gui {

namespace {

constexpr uint64_t kLargestGlobalDescriptionBytes = 1 << 20;

std::optional<std::string> read_text(const std::string& stored_path) {
    const std::optional<std::string> found = find_file_ignoring_case(stored_path);
    if (!found)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(*found, kLargestGlobalDescriptionBytes, bytes, error))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

SkinInfo::SkinInfo(SkinManager& manager, std::string name, int32_t index)
    : manager_(manager), name_(std::move(name)), index_(index) {
    const std::string root = manager_.SkinsRoot();
    // Without a name the folder part goes too: a bare "\global.txt" would name the file
    // system's root rather than the skins root.
    std::optional<std::string> text =
        read_text(name_.empty() ? root + "global.txt" : root + name_ + "\\global.txt");
    if (!text)
        text = read_text(root + "default\\global.txt");
    if (text)
        font_categories_ = read_font_categories(*text, ui::installed_font_families());
}

void SkinInfo::AdoptArchived(std::string name, std::vector<std::shared_ptr<CAnimBitmap>> pictures,
                             std::vector<SkinFontInfo> categories) {
    name_ = std::move(name);
    for (auto& picture : pictures)
        pictures_.push_back(std::move(picture));
    for (SkinFontInfo& category : categories)
        font_categories_.push_back(std::move(category));
}

std::shared_ptr<CAnimBitmap> SkinInfo::GetBitmap(const std::string& image_name, int32_t mode) {
    // Keyed by name and by being a tint map or not: a tint map and an ordinary picture of one
    // name are different pictures, but the other modes share one (the panel asks for its
    // background in mode 1, and an archived background is an ordinary picture).
    const bool tint_map = mode == kPictureModeTintMap;
    for (const auto& picture : pictures_)
        if (picture->GetFileName() == image_name &&
            (picture->mode() == kPictureModeTintMap) == tint_map)
            return picture;
    // A picture that was not found is not looked for again, nor reported again.
    if (missing_pictures_.contains({image_name, mode}))
        return nullptr;
    // Skins travel in the project: a tinted control may name a picture only the archive
    // carries, as an ordinary picture.
    if (mode == kPictureModeTintMap)
        for (const auto& picture : pictures_)
            if (picture->from_archive() && picture->mode() == kPictureModeNormal &&
                picture->GetFileName() == image_name && !picture->picture().empty()) {
                pictures_.push_back(CAnimBitmap::TintMapOf(*picture));
                return pictures_.back();
            }
    auto picture = std::make_shared<CAnimBitmap>(image_name, mode);
    std::string folder = name_;
    const std::string root = manager_.SkinsRoot();
    while (true) {
        std::string file = root;
        if (folder != "global")
            file += folder + "\\";
        if (image_name.find(':') != std::string::npos)
            file = image_name;
        else
            file += image_name;
        if (file.find(".bmp") == std::string::npos)
            file += ".bmp";
        if (!picture->LoadDescription(file)) {
            pictures_.push_back(picture);
            return picture;
        }
        if (folder == "default") {
            MessageSink::instance().post("Error Loading Image.  Check this file exists: " + file);
            missing_pictures_.insert({image_name, mode});
            return nullptr;
        }
        folder = "default";
    }
}

const SkinFontInfo& SkinInfo::FindFontCategory(std::string_view category) const {
    for (const SkinFontInfo& info : font_categories_)
        if (info.category == category)
            return info;
    return fallback_font_category();
}

std::shared_ptr<ui::Font> SkinInfo::GetFont(std::string_view category) {
    return manager_.FindFont(FindFontCategory(category)).font();
}

}  // namespace vl::gui
