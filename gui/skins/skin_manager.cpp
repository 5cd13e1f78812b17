#include "gui/skins/skin_manager.h"

#include <strings.h>

namespace vl::gui {

namespace {

SkinManager* g_manager = nullptr;
int g_users = 0;

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

SkinManager& SkinManager::Acquire() {
    if (g_manager == nullptr)
        g_manager = new SkinManager();
    ++g_users;
    return *g_manager;
}

void SkinManager::Release() {
    if (g_users == 0)
        return;
    if (--g_users == 0) {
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
        if (first == nullptr)
            first = skin.get();
        if (default_skin == nullptr && same_name(skin->name(), "default"))
            default_skin = skin.get();
    }
    SkinInfo* fallback = default_skin != nullptr ? default_skin : first;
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
    return *skins_.back();
}

std::vector<std::string> SkinManager::skin_names() const {
    std::vector<std::string> names;
    for (const auto& skin : skins_)
        names.push_back(skin->name());
    return names;
}

}  // namespace vl::gui
