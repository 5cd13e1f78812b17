/*
 * Reads and writes the picture records, with one Serialize per class serving both directions. The
 * order of the io calls is the stored layout, so moving one changes the format. CAnimBitmap
 * handles its base record first and then its own fields. Only the pixel words are split by
 * direction, because reading must check their count against the picture's size first.
 */
#include "document/skin_bitmap.h"

#include "platform/archive.h"
#include "platform/text_number.h"

namespace {

constexpr size_t kWordBytes = 4;

void serialize_rect(vl::Archive& ar, DocRect& rect) {
    ar.io(rect.left);
    ar.io(rect.top);
    ar.io(rect.right);
    ar.io(rect.bottom);
}

}  // namespace

const vl::ArchiveClass& CSkinBitmap::archive_class() {
    static const vl::ArchiveClass record("CSkinBitmap", 1, vl::SchemaRule::exact,
                                         &vl::CObject::archive_class(),
                                         vl::archive_factory<CSkinBitmap>());
    return record;
}

void CSkinBitmap::Serialize(vl::Archive& ar) {
    // Height comes before width here, the reverse of SetPicture's parameters.
    ar.io(height_);
    ar.io(width_);
    ar.io(file_name_);
    ar.io(stored_count_);
    ar.io(blend_flag_);
    if (ar.is_storing()) {
        for (uint32_t word : words_)
            ar.write_u32(word);
        return;
    }
    words_.clear();
    // The count is kept as read, even when negative, so writing the record again gives the same
    // count with no words after it.
    if (stored_count_ <= 0)
        return;
    // In 32 bits, 65536 x 65537 would wrap to 65536 and match a stored count of 65536.
    const int64_t pixels = static_cast<int64_t>(width_) * static_cast<int64_t>(height_);
    // The sign tests matter because -2 x -3 would otherwise match a count of 6.
    if (width_ <= 0 || height_ <= 0 || pixels != stored_count_) {
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed,
                               "Skin picture \"" + file_name_ + "\" of " + vl::format_int(width_) +
                                   " x " + vl::format_int(height_) + " pixels stores " +
                                   vl::format_int(stored_count_) + " pixel words");
    }
    ar.require_elements(static_cast<uint64_t>(stored_count_), kWordBytes);
    words_.resize(static_cast<size_t>(stored_count_));
    for (uint32_t& word : words_)
        word = ar.read_u32();
}

void CSkinBitmap::SetPicture(std::string file_name, int32_t width, int32_t height,
                             std::vector<uint32_t> words, bool transparency) {
    file_name_ = std::move(file_name);
    width_ = width;
    height_ = height;
    words_ = std::move(words);
    // Counted from the member, as the parameter has been moved from. Unless words is empty, its
    // size must equal width x height, or Serialize will refuse the record when it is read back.
    stored_count_ = static_cast<int32_t>(words_.size());
    blend_flag_ = transparency ? 1 : 0;
}

const vl::ArchiveClass& CAnimBitmap::archive_class() {
    static const vl::ArchiveClass record("CAnimBitmap", 1, vl::SchemaRule::exact,
                                         &CSkinBitmap::archive_class(),
                                         vl::archive_factory<CAnimBitmap>());
    return record;
}

void CAnimBitmap::Serialize(vl::Archive& ar) {
    CSkinBitmap::Serialize(ar);
    ar.io(segment_count);
    ar.io(response_code);
    ar.io(second_range);
    ar.io(first_range);
    serialize_rect(ar, handle_rect);
    ar.io(frame_width);
    ar.io(frame_height);
    ar.io(last_frame);
    ar.io(type);
}
