// The skins a container's panel can use, as containers see them: names in list order (choice i
// is skin i). The panel GUI installs its skin list here, and the plug-in's project reader hands
// it the skins a project carries; without one (headless) there is the single skin "default".
// GUI thread.
#pragma once

#include <string>
#include <vector>

class StoredSkinList;

inline constexpr const char* kDefaultSkinName = "default";

class SkinCatalogue {
public:
    virtual ~SkinCatalogue() = default;

    static SkinCatalogue* installed();
    // Installs a catalogue (none removes it); the caller keeps it alive while installed.
    static void install(SkinCatalogue* catalogue);
    // The installed catalogue's names, or {"default"} without one.
    static std::vector<std::string> Names();

    virtual std::vector<std::string> SkinNames() const = 0;
    // The skins of the project being read, as its archive carried them.
    virtual void AdoptStoredSkins(const StoredSkinList&) {}
    // A container stopped using the skin of that name (the skin list may free its images).
    virtual void ReleaseSkin(const std::string&) {}
};
