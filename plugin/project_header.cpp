/*
 * Reads and writes the settings block ahead of the root module, one field after another with no
 * tags or lengths. The file version alone decides which fields are present, so Read and Write must
 * test the same bounds in the same order; one field too many or too few shifts everything behind
 * it, the root included. Read also hands embedded files, the copy option and skins to the services
 * as it meets them.
 */
#include "plugin/project_header.h"

#include <array>

#include "document/skin_info.h"
#include "platform/archive.h"
#include "plugin/project_load_services.h"

namespace {

using H = ProjectHeader;

// A 32-bit field that stands for a flag.
bool read_flag(vl::Archive& ar) {
    return ar.read_i32() != 0;
}

std::vector<std::unique_ptr<vl::CObject>> read_embedded_files(vl::Archive& ar) {
    const vl::ArchiveClassRegistry* classes = ar.classes();
    const vl::ArchiveClass* record = classes != nullptr ? classes->find("imbedded_file") : nullptr;
    // Without a registry or a registered record class, the base class is the one expected.
    const vl::ArchiveClass& expected = record != nullptr ? *record : vl::CObject::archive_class();
    const uint32_t count = ar.read_count(2);
    std::vector<std::unique_ptr<vl::CObject>> files;
    for (uint32_t i = 0; i < count; ++i) {
        vl::CObject* file = ar.read_object(expected);
        // Null entries are skipped, so the result can be shorter than the stored count.
        if (file == nullptr)
            continue;
        ar.adopt(file);
        files.emplace_back(file);
    }
    return files;
}

}  // namespace

void ProjectHeader::Read(vl::Archive& ar, ProjectSettings& s, bool keep,
                         ProjectLoadServices& services) {
    const int32_t v = ar.file_version();
    // Fields marked "kept" in ProjectSettings are read and dropped when keep is set.
    const auto store_text = [&](std::string& field) {
        // Read even when keep is set, since the archive has to move past the text either way.
        std::string text = ar.read_text();
        if (!keep)
            field = std::move(text);
    };
    const auto store_flag = [&](bool& field, bool value) {
        if (!keep)
            field = value;
    };

    if (v > kEmbeddedFilesAfter)
        services.AdoptEmbeddedFiles(read_embedded_files(ar));
    if (v > kOldTextAfter && v < kOldTextBefore)
        ar.read_text();
    // Versions 21 to 47 hold three blocks of 60 bytes, 180 in all, read only to get past them.
    if (v > kOldBlocksAfter && v < kOldBlocksBefore)
        for (int i = 0; i < kOldBlockCount; ++i)
            ar.read_block(kOldBlockBytes);
    store_text(s.header_text);
    store_flag(s.flag1, v > kFlag1After ? read_flag(ar) : false);
    // Files up to version 19 have no such field and count as editable.
    store_flag(s.editable, v > kEditableAfter ? read_flag(ar) : true);
    const bool copy_plugin = v > kCopyPluginAfter ? read_flag(ar) : false;
    store_flag(s.copy_plugin_before_load, copy_plugin);
    // Also called with false for files too old to carry the option, so an earlier project's choice
    // does not linger.
    if (!keep)
        services.SetCopyPluginBeforeLoad(copy_plugin);

    // Rows 9 to 14 get their defaults when the file does not carry them; the panel size, the
    // texts inside row 14 and the skins keep what they had.
    s.id_text.clear();
    if (!keep)
        s.text2.clear();
    s.flag3 = false;
    s.about_text.clear();
    s.can_mono = true;
    s.plugin_flags = 0;
    s.program_count = 16;
    // Up to version 55 the header ends here; skins_stored then keeps its earlier value too.
    if (v <= kProjectFieldsAfter)
        return;

    s.id_text = ar.read_text();
    // The tests follow file order, not the order in which versions added fields: a version 60 file
    // has no text2 here but does have the about text that follows.
    if (v > kText2After)
        store_text(s.text2);
    if (v > kAboutAfter) {
        s.flag3 = read_flag(ar);
        s.about_text = ar.read_text();
    }
    if (v > kCanMonoAfter)
        s.can_mono = read_flag(ar);
    if (v > kPanelSizeAfter) {
        s.panel_width = ar.read_i32();
        s.panel_height = ar.read_i32();
    }
    if (v > kPluginFlagsAfter) {
        s.plugin_flags = ar.read_u32();
        s.program_count = ar.read_i32();
        if (v > kVendorAfter)
            s.vendor_text = ar.read_text();
        if (v > kText4After)
            s.text4 = ar.read_text();
        // Version 69 has this text and product_text but neither vendor_text nor text4; from 94400
        // on, the dropped text is gone.
        if (v < kDroppedTextBefore)
            ar.read_text();
        s.product_text = ar.read_text();
    }
    s.skins_stored = ar.read_i32();
    // The root comes right after the skins block, so an override of LoadSkins must consume exactly
    // that block.
    if (s.skins_stored != 0)
        services.LoadSkins(ar);
}

void ProjectHeader::Write(vl::Archive& ar, const ProjectSettings& s, int32_t v,
                          const std::vector<const vl::CObject*>& embedded_files,
                          const StoredSkinList* skins) {
    const auto flag = [&](bool value) { ar.write_i32(value ? 1 : 0); };
    // Read does not take this value itself; its caller has already done so.
    ar.write_i32(v);
    if (v > kEmbeddedFilesAfter)
        ar.write_object_list(embedded_files);
    // Empty placeholders keep the layout for fields whose contents Read throws away.
    if (v > kOldTextAfter && v < kOldTextBefore)
        ar.write_text("");
    if (v > kOldBlocksAfter && v < kOldBlocksBefore) {
        const std::array<uint8_t, kOldBlockBytes> zeros{};
        for (int i = 0; i < kOldBlockCount; ++i)
            ar.write_bytes(zeros.data(), zeros.size());
    }
    ar.write_text(s.header_text);
    if (v > kFlag1After)
        flag(s.flag1);
    if (v > kEditableAfter)
        flag(s.editable);
    if (v > kCopyPluginAfter)
        flag(s.copy_plugin_before_load);
    if (v <= kProjectFieldsAfter)
        return;
    ar.write_text(s.id_text);
    if (v > kText2After)
        ar.write_text(s.text2);
    if (v > kAboutAfter) {
        flag(s.flag3);
        ar.write_text(s.about_text);
    }
    if (v > kCanMonoAfter)
        flag(s.can_mono);
    if (v > kPanelSizeAfter) {
        ar.write_i32(s.panel_width);
        ar.write_i32(s.panel_height);
    }
    if (v > kPluginFlagsAfter) {
        ar.write_u32(s.plugin_flags);
        ar.write_i32(s.program_count);
        if (v > kVendorAfter)
            ar.write_text(s.vendor_text);
        if (v > kText4After)
            ar.write_text(s.text4);
        if (v < kDroppedTextBefore)
            ar.write_text("");
        ar.write_text(s.product_text);
    }
    ar.write_i32(s.skins_stored);
    if (s.skins_stored == 0)
        return;
    // A non-zero skins_stored tells the reader that a block follows, so one is written even when
    // no list is given.
    if (skins != nullptr)
        skins->WriteBlock(ar);
    else
        StoredSkinList().WriteBlock(ar);
}
