// One skin: its name, its font categories (from its "global.txt", then those the project archive
// carried) and the cache of its pictures: the archive's first, then loaded from the skin's folder
// or the "default" folder on first use. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/skin_font_info.h"
#include "gui/skins/anim_bitmap.h"

namespace vl::gui {

class SkinManager;

class SkinInfo {
public:
    // An empty name (a skin about to take an archived record) reads the skins root's own
    // "global.txt".
    SkinInfo(SkinManager& manager, std::string name, int32_t index);

    // What an archived skin record carries: its name, its pictures (appended to the cache) and
    // its font categories (after those already read).
    void AdoptArchived(std::string name, std::vector<std::shared_ptr<CAnimBitmap>> pictures,
                       std::vector<SkinFontInfo> categories);

    const std::string& name() const { return name_; }
    SkinManager& manager() { return manager_; }
    int32_t index() const { return index_; }

    // The cached picture of that name and mode, else (for a tint map) one derived from an
    // archived ordinary picture of that name, else loaded from disk; none when neither the
    // skin's folder nor "default" has it (reported once, then not looked for again).
    std::shared_ptr<CAnimBitmap> GetBitmap(const std::string& image_name, int32_t mode);
    // The first category of exactly that name, else the shared fallback category.
    const SkinFontInfo& FindFontCategory(std::string_view category) const;
    std::shared_ptr<ui::Font> GetFont(std::string_view category);
    // Skins live as long as the manager; a container letting go changes nothing.
    void Release() {}

    std::vector<SkinFontInfo>& font_categories() { return font_categories_; }
    const std::vector<std::shared_ptr<CAnimBitmap>>& pictures() const { return pictures_; }

private:
    SkinManager& manager_;
    std::string name_;
    int32_t index_ = 0;
    std::vector<std::shared_ptr<CAnimBitmap>> pictures_;
    std::vector<SkinFontInfo> font_categories_;
    std::set<std::pair<std::string, int32_t>> missing_pictures_;
};

}  // namespace vl::gui
