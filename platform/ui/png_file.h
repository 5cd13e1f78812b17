// PNG output of any surface (and input, so tests can compare with stored pictures).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/pixel_surface.h"

namespace vl::ui {

// 8-bit RGB; false when the file cannot be written.
bool write_png(const PixelSurface& surface, const std::string& path);
std::vector<uint8_t> encode_png(const PixelSurface& surface);

// Any PNG libpng reads, its alpha dropped; none when the file is missing or not a PNG, or larger
// than kLargestPngSide on a side.
std::optional<PixelSurface> read_png(const std::string& path);

inline constexpr int kLargestPngSide = 16384;

}  // namespace vl::ui
