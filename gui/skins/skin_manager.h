// The one registry of skins and of the fonts every skin shares, counted by its users: the
// application acquires it at start-up and the last release deletes it. While it lives it is the
// containers' skin catalogue, so their "Skin" choices are its skins. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/skin_catalogue.h"
#include "gui/font_cache_list.h"
#include "gui/skins/skin_info.h"

class StoredSkinList;

namespace vl::gui {

class SkinManager : public SkinCatalogue {
public:
    static SkinManager& Acquire();
    static void Release();
    // The manager while acquired, else none.
    static SkinManager* instance();

    // The skin of that name without regard to case; otherwise the "default" skin, else the
    // first; none when there are no skins. A miss builds the notice "Can't find skin '%1'.
    // Using %2" once per missing name in a row.
    SkinInfo* FindSkin(std::string_view name);
    // The skin at a 0-based position; any other position gives FindSkin("default").
    SkinInfo* SkinAt(int position);
    const FontCache& FindFont(const SkinFontInfo& category) {
        return fonts_.find(category.face, category.size);
    }
    std::string SkinsRoot() const { return skins_root_; }
    void set_skins_root(std::string root) { skins_root_ = std::move(root); }

    // Appends a skin unless one of the same name (without regard to case) is already listed,
    // in which case the new one is dropped; returns the skin kept.
    SkinInfo& AddSkin(std::unique_ptr<SkinInfo> skin);
    // The skins a project archive carried, appended in their order: each starts with the
    // categories of the root's "global.txt" (or "default"'s), then takes the record's name,
    // pictures and categories. One whose name is already listed is dropped.
    void LoadSkins(const StoredSkinList& stored);
    // In list order: the container's "Skin" choices.
    std::vector<std::string> skin_names() const;
    std::vector<std::string> SkinNames() const override { return skin_names(); }
    void AdoptStoredSkins(const StoredSkinList& stored) override { LoadSkins(stored); }
    const std::string& last_notice() const { return last_notice_; }
    FontCacheList& fonts() { return fonts_; }

private:
    SkinManager() = default;
    ~SkinManager() override = default;

    std::vector<std::unique_ptr<SkinInfo>> skins_;
    FontCacheList fonts_;
    std::string last_missing_name_;
    std::string last_notice_;
    std::string skins_root_;
};

}  // namespace vl::gui
