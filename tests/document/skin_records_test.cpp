// The skins a project carries: their records and the header's skins block read and written back
// byte for byte, duplicates dropped, and stored sizes that do not fit refused before anything is
// allocated for them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/document_archive_classes.h"
#include "document/skin_info.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"

namespace {

// Gives the reading archives the classes they need to recreate stored objects such as CAnimBitmap
// by name. The registry is built on the first call and kept until the program ends, so the
// returned reference stays valid.
const vl::ArchiveClassRegistry& skin_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        return r;
    }();
    return registry;
}

// Builds a skin with enough variety for a round trip: a filled picture, an empty one and two font
// categories. The skin takes ownership of each part.
std::unique_ptr<SkinInfo> make_skin(std::string name) {
    auto skin = std::make_unique<SkinInfo>(std::move(name));
    auto knob = std::make_unique<CAnimBitmap>();
    // The number of words has to match the size: 2 x 3 gives the six listed here.
    knob->SetPicture("knob_med", 2, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF, 0x12345678, 0},
                     true);
    knob->frame_width = 2;
    knob->frame_height = 1;
    knob->last_frame = 2;
    knob->handle_rect = {1, 2, 3, 4};
    skin->AddPicture(std::move(knob));
    skin->AddPicture(std::make_unique<CAnimBitmap>());  // an empty picture: count 0
    skin->AddFontCategory(std::make_unique<SkinFontInfo>("tty", "Courier New", 11, 0x00F000));
    skin->AddFontCategory(std::make_unique<SkinFontInfo>("tabbox", "Arial", 12, 0x7070FF));
    return skin;
}

std::vector<uint8_t> write_block(const StoredSkinList& list) {
    vl::Archive out = vl::Archive::writing();
    list.WriteBlock(out);
    return out.take_bytes();
}

// Reads one block and checks that it used up all the bytes, so each test calling this also proves
// that no record was cut short or left over.
StoredSkinList read_block(const std::vector<uint8_t>& bytes) {
    vl::Archive in = vl::Archive::reading(bytes, skin_classes());
    StoredSkinList list;
    list.ReadBlock(in);
    EXPECT_TRUE(in.at_end());
    in.require_all_owned();
    return list;
}

TEST(SkinRecords, TheSkinsBlockReadsBackWholeAndWritesTheSameBytes) {
    StoredSkinList list;
    list.Add(make_skin("metal"));
    list.Add(make_skin("default"));
    const std::vector<uint8_t> bytes = write_block(list);
    // A 32-bit count, then the records without class tags: the name text follows at once.
    ASSERT_GE(bytes.size(), 10u);
    // The count 2 takes four bytes with the lowest first, then comes the text length 5 and the
    // five letters of "metal": 4 + 1 + 5 = 10 bytes.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10)),
              (std::vector<uint8_t>{2, 0, 0, 0, 5, 'm', 'e', 't', 'a', 'l'}));

    const StoredSkinList read = read_block(bytes);
    ASSERT_EQ(read.Skins().size(), 2u);
    // Skin names are found without regard to case.
    const SkinInfo* metal = read.Find("METAL");
    ASSERT_NE(metal, nullptr);
    ASSERT_EQ(metal->Pictures().size(), 2u);
    const CAnimBitmap& knob = *metal->Pictures()[0];
    EXPECT_EQ(knob.FileName(), "knob_med");
    EXPECT_EQ(knob.Width(), 2);
    EXPECT_EQ(knob.Height(), 3);
    EXPECT_EQ(knob.Words()[4], 0x12345678u);
    EXPECT_TRUE(knob.HasTransparency());
    EXPECT_EQ(knob.last_frame, 2);
    EXPECT_EQ(knob.handle_rect, (DocRect{1, 2, 3, 4}));
    ASSERT_EQ(metal->FontCategories().size(), 2u);
    EXPECT_EQ(metal->FontCategories()[0]->face, "Courier New");
    EXPECT_EQ(metal->FontCategories()[1]->colour, 0x7070FFu);
    // Writing the read list again also covers the fields not compared above, such as the frame
    // size.
    EXPECT_EQ(write_block(read), bytes);
}

// The two names differ only in case, so they count as the same skin. The second record must still
// be read to its end, or the bytes after it would be misread; read_block() checks this.
TEST(SkinRecords, ASkinWhoseNameIsKnownIsReadWholeAndDropped) {
    StoredSkinList list;
    list.Add(make_skin("Metal"));
    vl::Archive out = vl::Archive::writing();
    out.write_i32(2);
    const std::unique_ptr<SkinInfo> first = make_skin("Metal"), second = make_skin("metal");
    first->Serialize(out);
    second->Serialize(out);
    const std::vector<uint8_t> bytes = out.take_bytes();
    const StoredSkinList read = read_block(bytes);
    ASSERT_EQ(read.Skins().size(), 1u);
    // The first record wins and keeps its own spelling.
    EXPECT_EQ(read.Skins()[0]->Name(), "Metal");
}

TEST(SkinRecords, StoredSizesThatDoNotFitAreFormatErrors) {
    struct Case {
        int32_t width, height, count;
    };
    // A count that is not width x height, a picture without pixels that claims words, and a
    // count far larger than the archive holds.
    for (const Case& c : {Case{2, 2, 5}, Case{0, 4, 4}, Case{40000, 50000, 2000000000}}) {
        vl::Archive out = vl::Archive::writing();
        out.write_i32(1);
        out.write_text("skin");
        out.write_u16(0xFFFF);
        out.write_u16(1);
        out.write_u16(11);
        // The 11 written before it is the length of this class name; the two must be changed
        // together.
        out.write_bytes("CAnimBitmap", 11);
        // The height is stored before the width.
        out.write_i32(c.height);
        out.write_i32(c.width);
        out.write_text("x");
        out.write_i32(c.count);
        out.write_i32(1);
        out.write_u32(0);  // one word only
        const std::vector<uint8_t> bytes = out.take_bytes();
        vl::Archive in = vl::Archive::reading(bytes, skin_classes());
        StoredSkinList list;
        EXPECT_THROW(list.ReadBlock(in), vl::ArchiveError) << c.width << "x" << c.height;
        // The failed read must not leave a partly read skin in the list.
        EXPECT_TRUE(list.Skins().empty());
    }
    // A skin count the archive cannot hold.
    vl::Archive out = vl::Archive::writing();
    // A million skins are announced and nothing follows.
    out.write_i32(1000000);
    const std::vector<uint8_t> bytes = out.take_bytes();
    vl::Archive in = vl::Archive::reading(bytes, skin_classes());
    StoredSkinList list;
    EXPECT_THROW(list.ReadBlock(in), vl::ArchiveError);
}

// A negative count is treated like zero and not as an error: the block is just its four bytes.
TEST(SkinRecords, ACountOfZeroOrLessIsAnEmptyBlock) {
    for (int32_t count : {0, -3}) {
        vl::Archive out = vl::Archive::writing();
        out.write_i32(count);
        const std::vector<uint8_t> bytes = out.take_bytes();
        EXPECT_TRUE(read_block(bytes).Skins().empty());
    }
}

}  // namespace
