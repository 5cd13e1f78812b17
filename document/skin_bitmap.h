// The skin pictures a project archive carries: CSkinBitmap (a picture's size, name and
// premultiplied blend words with their transparency) and CAnimBitmap (a picture with the frame
// geometry of knobs, sliders and bar graphs). Here they are records only: read, kept and
// written back unchanged; decoding and drawing belong to the panel GUI.
//
// Archive records (schema 1 each): CSkinBitmap ("CSkinBitmap"): height, width (32 bits each),
// file name, word count (32 bits), blend flag (32 bits), then count words of 32 bits when the
// count is above 0. CAnimBitmap ("CAnimBitmap", base "CSkinBitmap"): that record, then segment
// count, response code, second and first range values, the 16-byte handle rectangle, frame
// width and height, last frame and type (32 bits each).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_rect.h"
#include "platform/archive_object.h"

class CSkinBitmap : public vl::CObject {
public:
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // A stored word count other than width x height, or more words than the archive holds, is
    // refused (malformed) before anything is allocated.
    void Serialize(vl::Archive& ar) override;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::string& FileName() const { return file_name_; }
    const std::vector<uint32_t>& Words() const { return words_; }
    bool HasTransparency() const { return blend_flag_ != 0; }
    void SetPicture(std::string file_name, int32_t width, int32_t height,
                    std::vector<uint32_t> words, bool transparency);

private:
    int32_t height_ = 0;
    int32_t width_ = 0;
    std::string file_name_;
    int32_t stored_count_ = 0;
    int32_t blend_flag_ = 0;
    std::vector<uint32_t> words_;
};

class CAnimBitmap : public CSkinBitmap {
public:
    enum Type : int32_t { kSlider = 0, kKnob = 1, kButton = 2, kBarGraph = 3 };

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;

    int32_t segment_count = 5;
    int32_t response_code = 0;
    int32_t second_range = 50;
    int32_t first_range = 0;
    DocRect handle_rect{0, 0, 10, 10};
    int32_t frame_width = 10;
    int32_t frame_height = 10;
    int32_t last_frame = -1;
    int32_t type = kKnob;
};
