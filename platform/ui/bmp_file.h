// Windows bitmap files read into a surface: every header size, palette, bit depth (1, 4, 8, 16,
// 24, 32 with or without bit fields), both row orders and RLE4/RLE8, each field checked against
// the file before it is used. A file that does not hold together gives a reason and no picture;
// no allocation is ever sized from the file before the size is checked against it and the cap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/ui/pixel_surface.h"

namespace vl::ui {

// Pictures larger than this many pixels (4096 x 4096) are refused.
inline constexpr int64_t kLargestBmpPixels = int64_t(4096) * 4096;
inline constexpr uint64_t kLargestBmpFileBytes = 80u << 20;

struct BmpResult {
    std::optional<PixelSurface> picture;
    std::string error;  // why there is no picture
};

BmpResult decode_bmp(std::span<const uint8_t> bytes);
BmpResult read_bmp_file(const std::string& path);

}  // namespace vl::ui
