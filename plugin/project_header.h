// The project-level settings that precede the root module in a project archive, each field
// present from the file version that introduced it. The reader applies a file's fields to the
// settings it is given; fields a file does not carry take their defaults or keep what they had,
// as each row says; with keep_settings the fields marked so are read and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl {
class Archive;
class CObject;
}  // namespace vl

class ProjectLoadServices;
class StoredSkinList;

struct ProjectSettings {
    std::string header_text;               // kept
    bool flag1 = false;                    // kept
    bool editable = true;                  // kept
    bool copy_plugin_before_load = false;  // kept; for the hosting side's option
    std::string id_text;
    std::string text2;  // kept
    bool flag3 = false;
    std::string about_text;
    bool can_mono = true;
    int32_t panel_width = 0;
    int32_t panel_height = 0;
    uint32_t plugin_flags = 0;  // bit 0 synth, bit 1 stereo output pairs
    int32_t program_count = 16;
    std::string vendor_text;
    std::string text4;
    std::string product_text;
    int32_t skins_stored = 0;
};

inline constexpr uint32_t kPluginFlagSynth = 0x1;
inline constexpr uint32_t kPluginFlagStereoOutputs = 0x2;

class ProjectHeader {
public:
    // The versions that introduced or retired fields.
    static constexpr int32_t kEmbeddedFilesAfter = 82;
    static constexpr int32_t kFlag1After = 8;
    static constexpr int32_t kEditableAfter = 19;
    static constexpr int32_t kCopyPluginAfter = 44;
    static constexpr int32_t kProjectFieldsAfter = 55;  // rows 9 to 19
    static constexpr int32_t kIdTextAfter = 55;
    static constexpr int32_t kPanelSizeAfter = 56;
    static constexpr int32_t kAboutAfter = 57;
    static constexpr int32_t kText2After = 61;
    static constexpr int32_t kCanMonoAfter = 63;
    static constexpr int32_t kPluginFlagsAfter = 68;
    static constexpr int32_t kVendorAfter = 70;
    static constexpr int32_t kText4After = 85;
    static constexpr int32_t kDroppedTextBefore = 94400;
    static constexpr int32_t kOldTextAfter = 15, kOldTextBefore = 49;
    static constexpr int32_t kOldBlocksAfter = 20, kOldBlocksBefore = 48;
    static constexpr size_t kOldBlockBytes = 60;
    static constexpr int kOldBlockCount = 3;

    // Reads every field after the version (which the caller has read and made the archive's
    // file version). Embedded files go to services.AdoptEmbeddedFiles, stored skins to
    // services.LoadSkins. Archive errors pass through.
    static void Read(vl::Archive& ar, ProjectSettings& settings, bool keep_settings,
                     ProjectLoadServices& services);

    // Writes a header of the given version, fields gated as a reader of that version expects:
    // the version, the embedded files (written as object references), then the fields. When
    // skins_stored is not 0 the skins block follows it (the given skins, else none). For test
    // fixtures and tools that make projects, and for the current version everywhere else.
    static void Write(vl::Archive& ar, const ProjectSettings& settings, int32_t version,
                      const std::vector<const vl::CObject*>& embedded_files = {},
                      const StoredSkinList* skins = nullptr);
};
