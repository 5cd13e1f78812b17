// The panel as the editor's test driver writes it: a PNG in the test's scratch folder, kept under
// test_output/plugin/ for a look, and read back (an empty surface when the driver wrote none).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/png_file.h"
#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "plugin/editor/editor_driver.h"

namespace plugin_test {

inline vl::ui::PixelSurface driver_png(vl::AEffect* effect, const std::string& path,
                                       const std::string& kept_name) {
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    EXPECT_EQ(effect->dispatcher(effect, vl::PLUG_VENDOR_SPECIFIC, vl::kEditorDriverIndex,
                                 vl::EDITOR_DRIVER_WRITE_PNG, text.data(), 0.0f),
              1);
    namespace fs = std::filesystem;
    const fs::path kept =
        fs::path(VELOSTRUM_BINARY_DIR) / "test_output" / "plugin" / (kept_name + ".png");
    fs::create_directories(kept.parent_path());
    std::error_code ignored;
    fs::copy_file(path, kept, fs::copy_options::overwrite_existing, ignored);
    std::optional<vl::ui::PixelSurface> read = vl::ui::read_png(path);
    return read ? std::move(*read) : vl::ui::PixelSurface();
}

}  // namespace plugin_test
