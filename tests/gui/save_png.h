// Where the panel tests leave what they drew, for a person to look at.
#pragma once

#include <filesystem>
#include <string>

#include "platform/ui/pixel_surface.h"
#include "platform/ui/png_file.h"

namespace vl::test {

inline void save_png(const ui::PixelSurface& surface, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
    std::filesystem::create_directories(folder);
    ui::write_png(surface, (folder / name).string());
}

}  // namespace vl::test
