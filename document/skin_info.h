// The skins a project archive carries: SkinInfo (a skin's name, its cached pictures and its font
// categories) and SkinFontInfo (one font category: name, face, size, colour), and the skins
// block of the project header that holds them. Records only: read, kept and written back
// unchanged; loading pictures from disk, fonts and drawing belong to the panel GUI.
//
// Archive records (schema 1 each): SkinFontInfo ("SkinFontInfo"): category name, face name,
// size (32 bits), colour (32 bits). SkinInfo ("SkinInfo"): name, then each picture as a
// CAnimBitmap reference, ended by a null reference, then the font categories as an object list.
// Skins block: a 32-bit count (0 or less: nothing follows), then count SkinInfo records, each
// without a class tag; a skin whose name (without regard to case) is already in the list is
// read whole and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/skin_bitmap.h"
#include "platform/archive_object.h"

class SkinFontInfo : public vl::CObject {
public:
    SkinFontInfo() = default;
    SkinFontInfo(std::string category, std::string face, int32_t size, uint32_t colour)
        : category(std::move(category)), face(std::move(face)), size(size), colour(colour) {}

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    std::string category;
    std::string face;
    int32_t size = 12;
    uint32_t colour = 0;
};

class SkinInfo : public vl::CObject {
public:
    SkinInfo() = default;
    explicit SkinInfo(std::string name) : name_(std::move(name)) {}

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<CAnimBitmap>>& Pictures() const { return pictures_; }
    const std::vector<std::unique_ptr<SkinFontInfo>>& FontCategories() const { return fonts_; }
    void AddPicture(std::unique_ptr<CAnimBitmap> picture) {
        pictures_.push_back(std::move(picture));
    }
    void AddFontCategory(std::unique_ptr<SkinFontInfo> font) { fonts_.push_back(std::move(font)); }

private:
    std::string name_;
    std::vector<std::unique_ptr<CAnimBitmap>> pictures_;
    // May hold empty entries a file listed; they are written back as they were.
    std::vector<std::unique_ptr<SkinFontInfo>> fonts_;
};

// The project's skins in the order the archive gave them.
class StoredSkinList {
public:
    // Reads a skins block; skins whose names are already listed are dropped.
    void ReadBlock(vl::Archive& ar);
    void WriteBlock(vl::Archive& ar) const;
    // Case-insensitive.
    const SkinInfo* Find(std::string_view name) const;
    void Add(std::unique_ptr<SkinInfo> skin);
    const std::vector<std::unique_ptr<SkinInfo>>& Skins() const { return skins_; }
    void Clear() {
        skins_.clear();
        dropped_.clear();
    }

private:
    std::vector<std::unique_ptr<SkinInfo>> skins_;
    // Skins dropped for their names: their pictures stay alive while the list does, since a
    // later reference in the same archive may still name them.
    std::vector<std::unique_ptr<SkinInfo>> dropped_;
};
