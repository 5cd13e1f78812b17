// The widgets of a real step and drum sequencer's panel, as the editor's view factory makes them
// from the sequencer's parameters: the settings' edit boxes 2 or 3 characters wide (with a spin
// button for the step, the bar and the pattern), the "Mode" list 8 wide, the "Beat" LED and the
// "Slide" button, the drum steps' buttons and the drum rows' text buttons. A typed value, a list
// choice, a spin step and a pressed drum row reach the sequencer, and the panels are drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/view_kinds.h"
#include "gui/controls/bitmap_control.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group.h"
#include "gui/panel/text_button.h"
#include "gui/sequencer/ctl_step_seq.h"
#include "gui/skinned_panel.h"
#include "gui/skins/skin_manager.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "gui/widgets/widget_look.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "module_docs/sequencer/parameter_sequencer.h"
#include "module_docs/sequencer/sequencer_document_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "platform/message_sink.h"
#include "platform/ui/png_file.h"
#include "tests/support/document_project.h"

namespace {

namespace look = vl::gui::widget_look;
using vl::ui::ColourRef;
using vl::ui::Rect;
using vl::ui::rgb;

// Adds a real sequencer to a test project, has the view factory build its panel and operates that
// panel on a headless display. SetUp must come first, because the skin and the factory have to be
// in place when Show() asks the sequencer for its visual. Show() hangs the panel in a view under
// the root, opens it and paints it. The tests then look up widgets by the parameter they are bound
// to, not by position, and act on them with clicks, typed keys or direct calls. Results are read
// from the sequencer, from the widgets and from the painted pixels.
constexpr int kEnd = 35;
constexpr int kBackspace = 8;

Module_Registry::Options registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : panel_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    // This assignment replaces the whole list, so it has to stand before the loop that appends the
    // sequencer classes.
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : sequencer_document_classes())
        options.document_classes.push_back(row);
    return options;
}

const vl::ArchiveClassRegistry& archive_classes() {
    // Built on the first call and kept until the program ends, so the reference handed to each
    // test's project stays valid.
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_sequencer_archive_classes(r);
        return r;
    }();
    return registry;
}

// What a widget is, by its class; for a group its cells in column order.
std::string kind_of(CVisualOb* widget) {
    // dynamic_cast also accepts derived classes, so the first matching test decides the answer and
    // the order of these tests matters.
    if (dynamic_cast<CMyEdit*>(widget) != nullptr)
        return "edit";
    if (dynamic_cast<CMySpinButtonCtrl*>(widget) != nullptr)
        return "spin";
    if (dynamic_cast<CMyCombobox*>(widget) != nullptr)
        return "list";
    if (auto* button = dynamic_cast<CMyTextButton*>(widget))
        return "text " + button->Text();
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(widget))
        return "bitmap " + bitmap->ImageName();
    if (auto* group = dynamic_cast<CGroup*>(widget)) {
        std::string cells;
        // Goes through the children once for each column, so the text follows the columns and not
        // the order in which children were added: an edit in column 0 and a spin button in column
        // 1 always give "edit+spin". Cells beyond column 1 are left out.
        for (int column = 0; column < 2; ++column)
            for (CVisualOb* item : *group->Children()) {
                int r = 0, c = 0;
                // The column counts only when CellOf reports that the item has a cell.
                if (group->CellOf(item, r, c) && c == column)
                    cells += (cells.empty() ? "" : "+") + kind_of(item);
            }
        return cells;
    }
    return "other";
}

// The edit or list of a widget (the edit of an edit and its spin button) and its width.
int width_in_chars(CVisualOb* widget) {
    // A group without an edit falls through to the casts below and ends at 0.
    if (auto* group = dynamic_cast<CGroup*>(widget))
        for (CVisualOb* item : *group->Children())
            if (auto* edit = dynamic_cast<CMyEdit*>(item))
                return edit->WidthInChars();
    if (auto* edit = dynamic_cast<CMyEdit*>(widget))
        return edit->WidthInChars();
    if (auto* list = dynamic_cast<CMyCombobox*>(widget))
        return list->WidthInChars();
    // Anything without an edit or a list has no width in characters; the Beat and Slide rows
    // expect this 0.
    return 0;
}

class SequencerWidgets : public doc_project::DocumentProject {
protected:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 200;

    SequencerWidgets() : DocumentProject(registry_options(), archive_classes()) {}

    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::gui::SkinManager& manager = vl::gui::SkinManager::Acquire();
        // This folder does not exist, so the pictures the widgets use are the ones adopted below
        // and not files on the disk.
        manager.set_skins_root("/nonexistent-skins-root/");
        auto skin = std::make_unique<vl::gui::SkinInfo>(manager, "default", 0);
        std::vector<std::shared_ptr<vl::gui::CAnimBitmap>> pictures =
            skinned_panel::test_pictures();
        // Added to the common test pictures because the Slide button asks for an image of this
        // name.
        pictures.push_back(skinned_panel::strip("button_sm", 6, 2, 2));
        skin->AdoptArchived("default", std::move(pictures),
                            {{"control_edit", "Arial", 13, rgb(0, 0, 0)},
                             {"control_label", "Arial", 13, skinned_panel::kLabelColour}});
        // The skin is handed over complete, with its pictures and fonts already adopted.
        manager.AddSkin(std::move(skin));
        GuiViewFactory::Install();
        display_.set_clock([] { return int64_t(5000); });
    }
    void TearDown() override {
        // The views close and let go of the display while the skin manager is still held.
        // Release() comes last and pairs with the Acquire() in SetUp.
        root_view_.Close();
        root_view_.SetDisplay(nullptr);
        GuiViewFactory::Uninstall();
        vl::gui::SkinManager::Release();
    }

    // The sequencer's panel, as its document asks the factory for it, open on a panel.
    void Show(CPattSeq& sequencer) {
        // The place is set on the document before CreateVisual, which makes the visual from the
        // document.
        sequencer.SetRect(VIEW_PANEL, {10, 10, 11, 11});
        panel_ = dynamic_cast<ctl_step_seq*>(sequencer.CreateVisual(VIEW_PANEL));
        ASSERT_NE(panel_, nullptr);
        root_view_.SetDocument(&root());
        root_view_.SetDisplay(&display_);
        root_view_.SetRect({0, 0, kWidth, kHeight});
        auto* view = new CMyView();
        view->SetContainer(&root());
        view->AdoptChild(panel_, false);
        root_view_.AdoptChild(view, true);
        root_view_.Open();
        display_.paint_all();
    }
    // The item of the panel's groups that shows the parameter.
    CVisualOb* WidgetOf(generic_parameter* parameter) { return WidgetIn(panel_, parameter); }
    // Searches depth first and tests a child before looking inside it. An edit with its spin
    // button is therefore returned as their group and not as the edit alone. Returns null when
    // nothing below is bound to the parameter.
    static CVisualOb* WidgetIn(CVisualOb* under, generic_parameter* parameter) {
        CVisualOb::ChildList* children = under->Children();
        // A widget that cannot hold others has no child list at all.
        if (children == nullptr)
            return nullptr;
        for (CVisualOb* child : *children) {
            if (BoundTo(child, parameter))
                return child;
            if (CVisualOb* found = WidgetIn(child, parameter))
                return found;
        }
        return nullptr;
    }
    // A widget bound to the parameter itself, through its mapper, or a default widget's group
    // of two whose first cell is.
    static bool BoundTo(CVisualOb* widget, generic_parameter* parameter) {
        ParamWatcher* watcher = dynamic_cast<ParamWatcher*>(widget);
        // A bitmap control is judged by its mapper, which replaces whatever the first cast found.
        if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(widget))
            watcher = dynamic_cast<ParamWatcher*>(bitmap->Mapper());
        // Once there is a watcher its parameter settles the matter; the group test is only for
        // widgets that watch nothing themselves.
        if (watcher != nullptr)
            return watcher->parameter() == parameter;
        // Only a group of exactly two with an edit in front counts as one widget. Larger groups
        // fail here, so WidgetIn goes on into their children.
        if (auto* group = dynamic_cast<CGroup*>(widget);
            group != nullptr && group->Children()->size() == 2 &&
            dynamic_cast<CMyEdit*>(group->Children()->front()))
            return BoundTo(group->Children()->front(), parameter);
        return false;
    }
    // Picks the part of the wanted class: for StepNum, whose widget is a group, CMyEdit gives the
    // edit and CMySpinButtonCtrl the button beside it. A widget that is no group is cast directly,
    // and the result is null when the class does not match.
    template <class Widget>
    Widget* Find(generic_parameter* parameter) {
        CVisualOb* widget = WidgetOf(parameter);
        if (auto* group = dynamic_cast<CGroup*>(widget))
            for (CVisualOb* item : *group->Children())
                if (auto* found = dynamic_cast<Widget*>(item))
                    return found;
        return dynamic_cast<Widget*>(widget);
    }
    void Click(CVisualOb* widget) {
        // WindowRect is already in the display's coordinates, so no parent offsets are added.
        const Rect r = widget->WindowRect();
        display_.press((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
        display_.release((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    }
    // Replaces an edit's text by typing and moves the focus on, which commits it.
    void Type(CMyEdit* edit, const std::string& text) {
        // The click gives the edit the focus, and End puts the caret behind the text so that each
        // backspace removes one character.
        Click(edit);
        display_.key_down(kEnd, 0);
        // Counted before the loop, because the text gets shorter with each backspace.
        const size_t shown = edit->WindowText().size();
        for (size_t i = 0; i < shown; ++i)
            display_.character(kBackspace, 0);
        for (char c : text)
            display_.character(c, 0);
        display_.character(VK_TAB, 0);
    }
    void WritePng(const std::string& name) {
        display_.idle();
        const auto folder = std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        vl::ui::write_png(display_.surface(), (folder / name).string());
    }
    // Pixels in a rectangle of the editor that are close to a colour.
    int PixelsLike(const Rect& r, ColourRef colour) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const ColourRef c = display_.surface().colour_at(x, y);
                // Each channel may differ by up to 39, which lets in the blended edges of letters.
                // For rgb(255, 30, 30) that means red from 216 up and green and blue up to 69.
                if (std::abs(vl::ui::red_of(c) - vl::ui::red_of(colour)) < 40 &&
                    std::abs(vl::ui::green_of(c) - vl::ui::green_of(colour)) < 40 &&
                    std::abs(vl::ui::blue_of(c) - vl::ui::blue_of(colour)) < 40)
                    ++count;
            }
        return count;
    }

    // Declared before the root view, so it is destroyed after it.
    vl::gui::HeadlessDisplay display_{kWidth, kHeight};
    CVelostrumViewVST root_view_;
    ctl_step_seq* panel_ = nullptr;
};

TEST_F(SequencerWidgets, TheStepSequencerShowsEachSettingInItsWidgetAtItsWidth) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    ASSERT_NE(steps, nullptr);
    Show(*steps);
    struct Case {
        const char* name;
        const char* kind;
        int width;
    };
    // Kind and width are checked on the same widget: "edit+spin" is a group, and its width is that
    // of the edit inside.
    for (const Case& c :
         {Case{"BPM", "edit", 3}, Case{"StepNum", "edit+spin", 2}, Case{"StepCount", "edit", 3},
          Case{"Bar", "edit+spin", 2}, Case{"Pattern", "edit+spin", 3}, Case{"Note", "edit", 3},
          Case{"Velocity", "edit", 3}, Case{"Modulation", "edit", 3}, Case{"Mode", "list", 8},
          Case{"Beat", "bitmap led", 0}, Case{"Slide", "bitmap button_sm", 0}}) {
        SCOPED_TRACE(c.name);
        CVisualOb* widget = WidgetOf(steps->SequencerParameter(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(kind_of(widget), c.kind);
        EXPECT_EQ(width_in_chars(widget), c.width);
        EXPECT_TRUE(widget->HasFlags(VF_OWNED));
    }
    // Two characters measure less than three, three less than the list's eight.
    const int two = Find<CMyEdit>(steps->SequencerParameter("StepNum"))->GetPreferredSize().width;
    const int three = Find<CMyEdit>(steps->SequencerParameter("BPM"))->GetPreferredSize().width;
    const int eight =
        Find<CMyCombobox>(steps->SequencerParameter("Mode"))->GetPreferredSize().width;
    EXPECT_LT(two, three);
    EXPECT_LT(three, eight);
    // Each edit shows its value in the edit's window colour where the layout put it.
    CMyEdit* bpm = Find<CMyEdit>(steps->SequencerParameter("BPM"));
    EXPECT_EQ(bpm->WindowText(), steps->SequencerParameter("BPM")->get_text());
    const Rect at = bpm->WindowRect();
    display_.idle();
    // A third is enough, since the border and the digits also take up part of the rectangle.
    EXPECT_GT(PixelsLike(at, look::window_background()), at.width() * at.height() / 3);
    EXPECT_GT(PixelsLike(at, rgb(0, 0, 0)), 3);  // the value's digits
    WritePng("step_sequencer_widgets.png");
}

TEST_F(SequencerWidgets, ATypedTempoAndNoteAListChoiceAndASpinStepReachTheSequencer) {
    auto* steps = Add<CStepSeq2>("Step Sequencer");
    ASSERT_NE(steps, nullptr);
    Show(*steps);
    Type(Find<CMyEdit>(steps->SequencerParameter("BPM")), "140");
    EXPECT_FLOAT_EQ(steps->Tempo(), 140.0f);
    // The edit does not keep what was typed: after the commit it shows the parameter's own text,
    // with one decimal.
    EXPECT_EQ(Find<CMyEdit>(steps->SequencerParameter("BPM"))->WindowText(), "140.0");
    Type(Find<CMyEdit>(steps->SequencerParameter("Note")), "D4");
    EXPECT_EQ(steps->SequencerParameter("Note")->get_text(), "D4");
    auto* mode = Find<CMyCombobox>(steps->SequencerParameter("Mode"));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->Entries().size(), 2u);
    EXPECT_EQ(mode->Entries()[1].name, "Song Mode");
    EXPECT_FALSE(steps->SongMode());
    mode->Choose(1);
    EXPECT_TRUE(steps->SongMode());
    auto* spin = Find<CMySpinButtonCtrl>(steps->SequencerParameter("StepNum"));
    ASSERT_NE(spin, nullptr);
    // The starting step is read and not assumed, so the check is only that one spin step adds 1.
    const std::string before = steps->SequencerParameter("StepNum")->get_text();
    spin->Step(1);
    EXPECT_EQ(steps->SequencerParameter("StepNum")->get_text(),
              std::to_string(std::stoi(before) + 1));
    // Only the spin button was touched, so the edit beside it must have followed the parameter.
    EXPECT_EQ(Find<CMyEdit>(steps->SequencerParameter("StepNum"))->WindowText(),
              steps->SequencerParameter("StepNum")->get_text());
}

TEST_F(SequencerWidgets, TheDrumRowsAreTextButtonsThatSelectTheirRowInRed) {
    auto* drums = Add<CDrumSeq>("Drum Sequencer");
    ASSERT_NE(drums, nullptr);
    Show(*drums);
    std::vector<CMyTextButton*> rows;
    // Other cells of the grid are passed over. The buttons are gathered in cell order, and the
    // check of their names below makes the index in rows the drum's number.
    for (const auto& cell : panel_->Steps()->Cells())
        if (auto* button = dynamic_cast<CMyTextButton*>(cell.item))
            rows.push_back(button);
    ASSERT_EQ(rows.size(), size_t(CDrumSeq::kDrumCount));
    for (int row = 0; row < CDrumSeq::kDrumCount; ++row)
        EXPECT_EQ(rows[size_t(row)]->Text(), CDrumSeq::DrumShortName(row)) << row;
    int steps = 0;
    // Every cell here must be a button picture, and there must be 16 of them in all.
    for (const auto& cell : panel_->DrumSteps()->Cells()) {
        EXPECT_EQ(kind_of(cell.item), "bitmap button");
        ++steps;
    }
    EXPECT_EQ(steps, 16);
    const ColourRef red = rgb(255, 30, 30);
    CMyTextButton* snare = rows[2];
    // Checked before the click, so the red found afterwards is the work of the selection.
    EXPECT_NE(snare->TextColour(), red);
    Click(snare);
    EXPECT_EQ(drums->SelectedDrum(), 2);
    EXPECT_EQ(snare->TextColour(), red);
    display_.idle();
    EXPECT_GT(PixelsLike(snare->WindowRect(), red), 3);
    // The row next to it was not selected and may not hold a single reddish pixel, which also
    // shows that the red text stays within its own button.
    EXPECT_EQ(PixelsLike(rows[1]->WindowRect(), red), 0);
    WritePng("drum_sequencer_widgets.png");
}

}  // namespace
