/*
 * Owns the list of skins behind a use count and finds them by name or position. The first Acquire
 * creates the manager and installs it as the skin catalogue; the Release that brings the count to
 * zero withdraws and deletes it. LoadSkins turns stored records into skins and passes them to
 * AddSkin, which keeps names unique without regard to case, and FindSkin relies on the same
 * comparison.
 */
#include "gui/skins/skin_manager.h"

#include <strings.h>

#include "document/skin_info.h"

namespace vl::gui {

namespace {

// Set exactly while g_users is above zero. Neither is locked, so calls must stay on one thread.
SkinManager* g_manager = nullptr;
int g_users = 0;

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The record's words draw with their transparency when it says they carry it, else opaque; a
// record without words gives an empty picture (its word count was checked as it was read).
std::shared_ptr<CAnimBitmap> picture_of(const ::CAnimBitmap& record) {
    AnimGeometry geometry;
    geometry.segment_count = record.segment_count;
    geometry.response_code = record.response_code;
    geometry.second_range = record.second_range;
    geometry.first_range = record.first_range;
    geometry.handle_rect = {record.handle_rect.left, record.handle_rect.top,
                            record.handle_rect.right, record.handle_rect.bottom};
    geometry.frame_width = record.frame_width;
    geometry.frame_height = record.frame_height;
    geometry.last_frame = record.last_frame;
    geometry.type = record.type;
    return CAnimBitmap::Archived(record.FileName(),
                                 SkinPicture::from_words(record.Width(), record.Height(),
                                                         record.Words(), record.HasTransparency()),
                                 geometry);
}

}  // namespace

SkinManager& SkinManager::Acquire() {
    if (g_manager == nullptr) {
        g_manager = new SkinManager();
        SkinCatalogue::install(g_manager);
    }
    // Every call counts, so each Acquire needs its own Release.
    ++g_users;
    return *g_manager;
}

void SkinManager::Release() {
    // A Release with no user left is ignored, which keeps the count from going negative.
    if (g_users == 0)
        return;
    if (--g_users == 0) {
        // Withdrawn before the delete so the catalogue does not keep a dangling pointer, and only
        // if no other catalogue has been installed since.
        if (SkinCatalogue::installed() == g_manager)
            SkinCatalogue::install(nullptr);
        // Skins go with the manager, so pointers from FindSkin and SkinAt end here.
        delete g_manager;
        g_manager = nullptr;
    }
}

SkinManager* SkinManager::instance() {
    return g_manager;
}

SkinInfo* SkinManager::FindSkin(std::string_view name) {
    SkinInfo* first = nullptr;
    SkinInfo* default_skin = nullptr;
    for (const auto& skin : skins_) {
        if (same_name(skin->name(), name))
            return skin.get();
        // Fallbacks are gathered during the search but used only when the whole list has no match.
        if (first == nullptr)
            first = skin.get();
        if (default_skin == nullptr && same_name(skin->name(), "default"))
            default_skin = skin.get();
    }
    SkinInfo* fallback = default_skin != nullptr ? default_skin : first;
    // Misses of A, A, B, A build notices for A, B and A again. The remembered name starts empty,
    // so an empty name asked for first builds none.
    if (fallback != nullptr && !same_name(name, last_missing_name_)) {
        last_notice_ = "Can't find skin '" + std::string(name) + "'. Using " + fallback->name();
        last_missing_name_ = std::string(name);
    }
    return fallback;
}

SkinInfo* SkinManager::SkinAt(int position) {
    if (position >= 0 && position < int(skins_.size()))
        return skins_[size_t(position)].get();
    return FindSkin("default");
}

SkinInfo& SkinManager::AddSkin(std::unique_ptr<SkinInfo> skin) {
    for (const auto& listed : skins_)
        if (same_name(listed->name(), skin->name()))
            return *listed;
    skins_.push_back(std::move(skin));
    // The list holds pointers, so this reference stays valid when later additions make the vector
    // grow.
    return *skins_.back();
}

void SkinManager::LoadSkins(const StoredSkinList& stored) {
    for (const auto& record : stored.Skins()) {
        std::vector<std::shared_ptr<CAnimBitmap>> pictures;
        for (const auto& picture : record->Pictures())
            if (picture)
                pictures.push_back(picture_of(*picture));
        std::vector<SkinFontInfo> categories;
        // These land after the categories read from file, and lookup takes the first match, so a
        // file category hides a stored one of the same name.
        for (const auto& font : record->FontCategories())
            if (font)
                categories.push_back({font->category, font->face, font->size, font->colour});
        // The constructor reads the settings file at once, so the skins root must be set before
        // this runs.
        auto skin = std::make_unique<SkinInfo>(*this, std::string(), 0);
        // Must come before AddSkin, which compares names; until then the skin's name is empty.
        skin->AdoptArchived(record->Name(), std::move(pictures), std::move(categories));
        AddSkin(std::move(skin));
    }
}

std::vector<std::string> SkinManager::skin_names() const {
    std::vector<std::string> names;
    for (const auto& skin : skins_)
        names.push_back(skin->name());
    return names;
}

}  // namespace vl::gui
