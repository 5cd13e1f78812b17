// The list and text controls on the panel: a List Entry shown as a combo box follows the routes
// of the switch its "Choice" output feeds and writes the chosen route's value; a Text Entry
// shows an edit field, with the browse button beside it while it feeds a file-name input.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/control_look_factory.h"
#include "gui/visual/paint_object.h"
#include "gui/widgets/control_looks.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_text.h"
#include "tests/gui/widgets/widget_rig.h"
#include "tests/module_docs/module_docs_project_rig.h"

namespace {

using namespace editor_test;

// Routes "a" to "d" as a switch's targets, and a file-name input a Text Entry can feed.
class looks_probe_unit : public ug_base {
public:
    float* in_[4] = {};
    std::string file_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        for (const char* name : {"a", "b", "c", "d"})
            pins.emplace_back(nullptr, name, DR_IN, DT_AUDIO, "0", "", 0u, "", &in_[pins.size()]);
        pins.emplace_back(&file_, "File", DR_IN, DT_TEXT, "", "wav", IO_FILENAME, "Sample file");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<looks_probe_unit>();
    }
    std::string_view unit_class_name() const override { return "looks_probe_unit"; }
};

Module_Registry::Options looks_registry_options() {
    Module_Registry::Options options = editor_registry_options();
    std::erase_if(options.unit_classes,
                  [](const UnitClassRow& row) { return row.row == kRouteProbeRow; });
    options.unit_classes.push_back({kRouteProbeRow, &make_unit<looks_probe_unit>});
    // The real list and text documents in place of the tests' own.
    for (const DocumentClassRow& row : controls_document_classes()) {
        std::erase_if(options.document_classes,
                      [&](const DocumentClassRow& own) { return own.row == row.row; });
        options.document_classes.push_back(row);
    }
    return options;
}

const vl::ArchiveClassRegistry& looks_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        return r;
    }();
    return registry;
}

// A module's paint object: it holds the widgets its control adds.
class ModulePaint : public CPaintObject {
public:
    ModulePaint() { rect_ = {10, 10, 200, 60}; }
    ~ModulePaint() override { Close(); }
    ChildList* Children() override { return &children_; }

private:
    ChildList children_;
};

class ListTextLooks : public doc_project::DocumentProject {
protected:
    ListTextLooks() : DocumentProject(looks_registry_options(), looks_classes()) {
        ControlLookFactory::install(&vl::gui::ControlLooks::instance());
    }
    ~ListTextLooks() override { ControlLookFactory::install(nullptr); }

    template <class Widget>
    std::vector<Widget*> widgets() {
        std::vector<Widget*> found;
        for (CVisualOb* child : *paint->Children())
            if (auto* widget = dynamic_cast<Widget*>(child))
                found.push_back(widget);
        return found;
    }

    widget_rig::Surface surface{240, 200};
    ModulePaint* paint = surface.add(new ModulePaint());
};

TEST_F(ListTextLooks, AComboBoxListEntryFollowsItsSwitchsRoutesAndWritesTheChosenOne) {
    CUG* fan_out = Add("Switch (1->Many)", "Switch");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<Ctl_Combo>("List Entry", "List");
    ASSERT_NE(list, nullptr);
    Wire(list, "Choice", fan_out, "Choice");
    for (const char* target : {"a", "b", "c"})
        Wire(fan_out, "Spare Output", probe, target);
    list->AddPanelVisuals(paint);
    surface.open();
    EXPECT_TRUE(paint->HasFlags(VF_SIZE_GRIP));
    ASSERT_EQ(widgets<CMyCombobox>().size(), 1u);
    CMyCombobox* combo = widgets<CMyCombobox>()[0];
    auto names = [&] {
        std::string text;
        for (const CMyCombobox::Entry& entry : combo->Entries())
            text += entry.name + "=" + std::to_string(entry.value) + " ";
        return text;
    };
    EXPECT_EQ(names(), "a=0 b=1 c=2 ");
    // A fourth route: the box refills with it.
    Wire(fan_out, "Spare Output", probe, "d");
    EXPECT_EQ(names(), "a=0 b=1 c=2 d=3 ");
    // The third route, chosen from the open list, becomes the control's value.
    const vl::ui::Rect box = combo->GetRect();
    surface.click(box.left + 10 + 10, box.top + 10 + 5);
    ASSERT_TRUE(combo->IsDroppedDown());
    const vl::ui::Rect open = combo->DropListRect();
    const int row = (open.height() - 2) / 4;
    surface.click(open.left + 10, open.top + 1 + 2 * row + row / 2);
    EXPECT_EQ(list->get_text(), "2");
    EXPECT_EQ(combo->SelectedIndex(), 2);
    surface.write_png("list_entry_combo.png");
}

TEST_F(ListTextLooks, AnotherAppearanceOfTheListAsksTheContainerToRebuildInstead) {
    CUG* fan_out = Add("Switch (1->Many)", "Switch");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<Ctl_Combo>("List Entry", "List");
    Plug(list, "Appearance")->set_text("3");
    Wire(list, "Choice", fan_out, "Choice");
    Wire(fan_out, "Spare Output", probe, "a");
    list->AddPanelVisuals(paint);
    EXPECT_TRUE(widgets<CMyCombobox>().empty());
    struct Listener : Notifiable {
        void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
            if (code == NC_STRUCTURE_CHANGED)
                rebuilt.push_back(argument);
        }
        std::vector<intptr_t> rebuilt;
    } listener;
    root().AddListener(&listener);
    Wire(fan_out, "Spare Output", probe, "b");
    root().RemoveListener(&listener);
    const intptr_t own = reinterpret_cast<intptr_t>(static_cast<CDocOb*>(list));
    EXPECT_NE(std::find(listener.rebuilt.begin(), listener.rebuilt.end(), own),
              listener.rebuilt.end());
}

TEST_F(ListTextLooks, ATextEntryFeedingAFileNameInputGetsABrowseButtonBesideItsEdit) {
    CUG* probe = Add("SV Filter", "Targets");
    auto* text = Add<Ctl_Text>("Text Entry", "Sample");
    ASSERT_NE(text, nullptr);
    text->AddPanelVisuals(paint);
    EXPECT_EQ(widgets<CMyEdit>().size(), 1u);
    EXPECT_TRUE(widgets<CMyBrowseButton>().empty());
    paint->DeleteOwnedChildren();
    Wire(text, "Text Out", probe, "File");
    EXPECT_TRUE(text->is_file_name());
    text->AddPanelVisuals(paint);
    surface.open();
    ASSERT_EQ(widgets<CMyEdit>().size(), 1u);
    ASSERT_EQ(widgets<CMyBrowseButton>().size(), 1u);
    CMyEdit* edit = widgets<CMyEdit>()[0];
    CMyBrowseButton* browse = widgets<CMyBrowseButton>()[0];
    EXPECT_EQ(browse->GetRect().left, edit->GetRect().right);
    EXPECT_EQ(browse->FileExtension(), "wav");
    // Typed into and left: the Text Entry holds the text.
    edit->SetFocus();
    surface.type("kick.wav");
    surface.top.SetFocus();
    EXPECT_EQ(text->get_text(), "kick.wav");
}

}  // namespace
