/*
 * Reads and writes the skins block and the records inside it. StoredSkinList handles the count and
 * has each SkinInfo serialize itself in place, with its pictures and fonts stored as archive
 * objects. Reading passes each skin through Add, which keeps it or sets it aside by name. Find and
 * WriteBlock look only at the kept skins, so a dropped duplicate is not written back.
 */
#include "document/skin_info.h"

#include <algorithm>
#include <cctype>

#include "platform/archive.h"

namespace {

// A skin record takes at least a one-byte name prefix, a null reference and a list count.
constexpr size_t kMinSkinRecordBytes = 5;

bool same_name(std::string_view a, std::string_view b) {
    // This form of std::equal also compares lengths, so "Blue" and "Blue2" differ. The casts are
    // needed because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const vl::ArchiveClass& SkinFontInfo::archive_class() {
    static const vl::ArchiveClass record("SkinFontInfo", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<SkinFontInfo>());
    return record;
}

void SkinFontInfo::Serialize(vl::Archive& ar) {
    ar.io(category);
    ar.io(face);
    ar.io(size);
    ar.io(colour);
}

const vl::ArchiveClass& SkinInfo::archive_class() {
    static const vl::ArchiveClass record("SkinInfo", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<SkinInfo>());
    return record;
}

void SkinInfo::Serialize(vl::Archive& ar) {
    ar.io(name_);
    if (ar.is_storing()) {
        for (const std::unique_ptr<CAnimBitmap>& picture : pictures_)
            ar.write_object(picture.get());
        // No picture count is stored, so this null is what ends the reading loop below. A null
        // entry within pictures_ would end it early and misplace all that follows.
        ar.write_object(nullptr);
        ar.write_object_list(fonts_);
        return;
    }
    pictures_.clear();
    while (std::unique_ptr<CAnimBitmap> picture = ar.read_owned<CAnimBitmap>())
        pictures_.push_back(std::move(picture));
    fonts_ = ar.read_owned_list<SkinFontInfo>();
}

void StoredSkinList::ReadBlock(vl::Archive& ar) {
    // Skins are added to those already listed; call Clear first to replace them.
    const int32_t count = ar.read_i32();
    if (count <= 0)
        return;
    ar.require_elements(static_cast<uint64_t>(count), kMinSkinRecordBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto skin = std::make_unique<SkinInfo>();
        // The whole record is read even for a duplicate, so that the archive stands at the start
        // of the next skin.
        skin->Serialize(ar);
        Add(std::move(skin));
    }
}

void StoredSkinList::WriteBlock(vl::Archive& ar) const {
    ar.write_i32(static_cast<int32_t>(skins_.size()));
    for (const std::unique_ptr<SkinInfo>& skin : skins_)
        skin->Serialize(ar);
}

const SkinInfo* StoredSkinList::Find(std::string_view name) const {
    for (const std::unique_ptr<SkinInfo>& skin : skins_) {
        // The pointer returned stays valid while the list grows, since the vector moves only the
        // owning pointers, not the skins.
        if (same_name(skin->Name(), name))
            return skin.get();
    }
    return nullptr;
}

void StoredSkinList::Add(std::unique_ptr<SkinInfo> skin) {
    // The skin must not be null. The first of a name wins: after "Blue", a skin named "blue" goes
    // to dropped_.
    if (Find(skin->Name()) == nullptr)
        skins_.push_back(std::move(skin));
    else
        dropped_.push_back(std::move(skin));
}
