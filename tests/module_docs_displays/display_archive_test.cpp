// Display records: the self-drawing base record, nothing of their own, in every file version.
#include "module_docs/displays/ctl_freq_an.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "module_docs/displays/ctl_scope.h"
#include "module_docs/displays/ctl_tty.h"
#include "tests/module_docs_displays/displays_rig.h"

namespace {

using displays_test::DisplaysProject;

class DisplayArchive : public DisplaysProject {};

TEST_F(DisplayArchive, EachClassComesBackAsItselfWithItsTitleAndPanelRectangle) {
    struct Case {
        std::string_view type_id;
        std::string_view class_name;
    };
    // Two type ids lead to the same document class, so the checks compare the runtime class name
    // and not the id.
    const Case cases[] = {
        {"Monitor", "Ctl_tty"},
        {"MIDI Monitor", "Ctl_tty"},
        {"Scope", "Ctl_Scope"},
        {"Freq Analyser", "Ctl_FreqAn"},
        {"Freq Response Test", "Ctl_FreqResp"},
    };
    for (const Case& c : cases) {
        auto* made = Add<CControl>(c.type_id, "Shown");
        ASSERT_NE(made, nullptr) << c.type_id;
        EXPECT_EQ(made->GetRuntimeClass().name(), c.class_name);
        // Four different coordinates, so a record that swapped two of them would fail the
        // comparison below.
        made->SetRect(128, DocRect{3, 4, 53, 84});
        const std::vector<uint8_t> bytes = RecordOf(*made);
        // Starts at 1 so that the zero expected below has to come from ReadRecord.
        size_t left_over = 1;
        // Read through the base type on purpose: the concrete class has to come from the record
        // itself, and the class name check below proves that it did.
        std::unique_ptr<CControl> back =
            ReadRecord<CControl>(bytes, vl::Archive::kCurrentFileVersion, &left_over);
        ASSERT_NE(back, nullptr) << c.type_id;
        EXPECT_EQ(left_over, 0u);
        EXPECT_EQ(back->GetRuntimeClass().name(), c.class_name);
        EXPECT_EQ(back->GetTitle(), "Shown");
        EXPECT_EQ(back->GetRect(128), (DocRect{3, 4, 53, 84}));
        // The record is exactly the base's: written again it is the same bytes.
        EXPECT_EQ(RecordOf(*back), bytes) << c.type_id;
    }
}

}  // namespace
