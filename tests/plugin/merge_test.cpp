// Merging another project file and inserting a prefab project: the file's objects arrive
// selected, wired as they were and placed at the point given, and the file's header changes
// nothing of the document (its identity, panel size and vendor stay).
#include "editing_app.h"
#include "platform/archive.h"
#include "plugin/project_header.h"
#include "plugin_test_support.h"

namespace plugin_test {
namespace {

class Merge : public EditingApp {
protected:
    // A project of its own: X (gain 4) feeding Y, at (10, 10) and (50, 30), under a header
    // that differs from the document's in every field a merge could take.
    void WriteOtherProject(const std::string& path) {
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        auto* other = dynamic_cast<CContainer*>(made.get());
        ASSERT_NE(other, nullptr);
        CUG* x = Add(*other, "Level Adj", "X");
        CUG* y = Add(*other, "Level Adj", "Y");
        Plug(x, "Gain")->SetValueText("4");
        x->SetRect(VIEW_STRUCTURE, DocRect{10, 10, 30, 30});
        y->SetRect(VIEW_STRUCTURE, DocRect{50, 30, 70, 50});
        Wire(x, "Out", y, "In");
        ProjectSettings settings;
        settings.id_text = "Othr";
        settings.panel_width = 999;
        settings.vendor_text = "Other Vendor";
        settings.program_count = 3;
        vl::Archive ar = vl::Archive::writing_file(path);
        ar.set_context(&registry_);
        ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion);
        ar.write_object(other);
        ar.close();
    }
    std::vector<CUG*> Selected() {
        std::vector<CUG*> selected;
        for (CUG* module : Root().ChildModules()) {
            if (module->IsSelected())
                selected.push_back(module);
        }
        return selected;
    }
    void ExpectMergedAt(int32_t x, int32_t y) {
        const std::vector<CUG*> merged = Selected();
        ASSERT_EQ(merged.size(), 2u);
        CUG* gain_4 = merged[0]->GetTitle() == "X" ? merged[0] : merged[1];
        CUG* fed = gain_4 == merged[0] ? merged[1] : merged[0];
        EXPECT_EQ(Plug(gain_4, "Gain")->ValueText(), "4");
        EXPECT_EQ(Plug(gain_4, "Out")->ConnectedPlug(), Plug(fed, "In"));
        const DocRect a = gain_4->GetRect(VIEW_STRUCTURE);
        const DocRect b = fed->GetRect(VIEW_STRUCTURE);
        EXPECT_EQ((a.left + b.left) / 2, x);
        EXPECT_EQ((a.top + b.top) / 2, y);
        EXPECT_EQ(b.left - a.left, 40);
    }

    Scratch scratch_;
};

TEST_F(Merge, MergeFileAddsTheFilesObjectsAndNoneOfItsHeader) {
    Document().MutableSettings().id_text = "Mine";
    Document().MutableSettings().panel_width = 400;
    Document().MutableSettings().vendor_text = "Orbelion";
    Add(Root(), "Level Adj", "Already here")->SetSelected(true, false);
    const std::string path = scratch_.Path("other.vl1");
    WriteOtherProject(path);

    ASSERT_TRUE(Root().MergeFile(VIEW_STRUCTURE, path, 300, 200));

    ExpectMergedAt(300, 200);
    EXPECT_EQ(Document().Settings().id_text, "Mine");
    EXPECT_EQ(Document().Settings().panel_width, 400);
    EXPECT_EQ(Document().Settings().vendor_text, "Orbelion");
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(Merge, AFileThatCannotBeReadMergesNothing) {
    const size_t children = Root().Children().size();
    messages_.clear();
    EXPECT_FALSE(Root().MergeFile(VIEW_STRUCTURE, scratch_.Path("missing.vl1"), 10, 10));
    EXPECT_EQ(Root().Children().size(), children);
    EXPECT_EQ(messages_.all().size(), 1u);
}

TEST_F(Merge, InsertingAPrefabMergesItAndAnswersNone) {
    ASSERT_TRUE(app_->InitInstance(scratch_.Path("VelostrumTest.so")));
    const std::string prefabs = scratch_.Path("prefabs");
    ASSERT_EQ(run_program("mkdir -p '" + prefabs + "'"), 0);
    WriteOtherProject(prefabs + "/chain.vl1");
    registry_.AddFile("", "chain.vl1", prefabs + "/chain.vl1");
    CUG* copied = Add(Root(), "Level Adj", "Copied before");
    copied->SetSelected(true, false);
    ASSERT_TRUE(Root().CopySelection());
    copied->SetSelected(false, false);
    const int entry = registry_.TypeCount() + 1 + static_cast<int>(registry_.FileList().size()) - 1;

    EXPECT_EQ(Root().InsertModule(VIEW_STRUCTURE, entry, 120, 80), nullptr);

    ExpectMergedAt(120, 80);
    // The prefab went through the copy buffer: a paste now brings the prefab's objects.
    Root().PasteObjects(0, 0, VIEW_STRUCTURE);
    ExpectMergedAt(0, 0);
}

}  // namespace
}  // namespace plugin_test
