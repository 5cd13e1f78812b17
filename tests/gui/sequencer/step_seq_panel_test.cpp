// The step and drum sequencer panel: the cells and tab order of its groups as laid out for the
// step and the drum layout, the buttons that clear and copy the pattern on their release, the
// panel's place taken from and given back to the sequencer, and a step edited through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/control_mapper.h"
#include "document/doc_ob.h"
#include "document/generic_parameter.h"
#include "document/it_parameter_list.h"
#include "gui/controls/bitmap_control.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/text_label.h"
#include "gui/sequencer/ctl_step_seq.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "platform/ui/png_file.h"

namespace {

using Rect = vl::ui::Rect;

// Parameter kept in memory that hands back the texts it was built with. Nothing checks a written
// text against the type or the choice list, so a test sees exactly what a widget wrote.
class NamedParameter : public generic_parameter {
public:
    NamedParameter(std::string name, int type, std::string choices, std::string text)
        : name_(std::move(name)),
          type_(type),
          choices_(std::move(choices)),
          text_(std::move(text)) {}
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return text_; }
    // The text is stored and logged before the notification, so a watcher that calls get_text()
    // from inside it reads the new value. Writing the same text again still adds an entry and
    // notifies.
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        writes.push_back(text_);
        notify_value_changed();
    }
    std::string get_name() const override { return name_; }
    void set_name(std::string_view) override {}
    int datatype() const override { return type_; }
    std::string choice_list() const override { return choices_; }
    std::string description() const override { return name_; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }
    // Texts passed to set_text(), oldest first. The constructor's starting text is not among them,
    // so the list stays empty until something is written.
    std::vector<std::string> writes;

private:
    std::string name_;
    int type_;
    std::string choices_;
    std::string text_;
};

// Document object and pattern target in one, which is what the panel is built on. It owns its
// parameters and keeps what the panel asks of it: the place it was given, the refresh flag of each
// clear and the number of copy requests.
class FakeSequencer : public CDocOb, public pattern_sequencer_target {
public:
    // Builds 11 parameters for the step layout, or 40 for the drum layout: 7 shared ones, 16 "DB"
    // and 17 "BB". Names in missing are compared exactly, and one entry drops every parameter of
    // that name.
    explicit FakeSequencer(bool drums, std::vector<std::string> missing = {}) {
        auto add = [&](const char* name, int type, const char* choices, const char* text) {
            // The return below leaves the lambda alone, so a missing name skips one parameter and
            // the constructor goes on with the next.
            for (const std::string& m : missing)
                if (m == name)
                    return;
            parameters.push_back(std::make_unique<NamedParameter>(name, type, choices, text));
        };
        add("BPM", DT_DOUBLE, "", "120");
        add("StepNum", DT_ENUM, "range 1,32", "1");
        add("StepCount", DT_ENUM, "range 1,32", "16");
        add("Bar", DT_ENUM, "range 0,99", "0");
        add("Pattern", DT_ENUM, "range 0,31", "0");
        if (!drums) {
            add("Note", DT_TEXT, "", "C4");
            add("Velocity", DT_ENUM, "range 0,127", "100");
            add("Modulation", DT_ENUM, "range 0,127", "0");
        }
        add("Mode", DT_ENUM, "Pattern,Song", "0");
        add("Beat", DT_DOUBLE, "", "0");
        if (!drums)
            add("Slide", DT_BOOL, "Off=0,On=1", "0");
        if (drums) {
            // These share one name, so parameter("DB") reaches only the first of them; the others
            // differ by their position in the list. The counts 16 and 17 match the cells the drum
            // test expects in DrumSteps() and Steps().
            for (int i = 0; i < 16; ++i)
                add("DB", DT_BOOL, "Off=0,On=1", "0");
            for (int i = 0; i < 17; ++i)
                add("BB", DT_BOOL, "Off=0,On=1", "0");
        }
    }
    // The iterator walks the sequencer's own parameters without taking them over, so it must not
    // outlive the sequencer.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
        return std::make_unique<it_parameter_list>(parameters);
    }
    // Only view 128 has a place here. Other views read an empty rectangle, and SetRect() ignores
    // them, so panel_rect changes only through the view the panel is expected to use.
    DocRect GetRect(int view) override { return view == 128 ? panel_rect : DocRect{}; }
    void SetRect(int view, const DocRect& rect) override {
        if (view == 128)
            panel_rect = rect;
    }
    void ClearPattern(bool refresh) override { clears.push_back(refresh); }
    void ShowPatternCopyDialog() override { ++copy_dialogs; }
    // Gives the first parameter of that name, or null if it was left out. The cast holds because
    // the constructor puts nothing but NamedParameter objects in the list.
    NamedParameter* parameter(const std::string& name) {
        for (auto& p : parameters)
            if (p->get_name() == name)
                return static_cast<NamedParameter*>(p.get());
        return nullptr;
    }

    std::vector<std::unique_ptr<generic_parameter>> parameters;
    // Starts one pixel wide and high, so a panel that opens larger has taken only the left and top
    // from here and its size from its own preference.
    DocRect panel_rect{30, 40, 31, 41};
    std::vector<bool> clears;
    int copy_dialogs = 0;
};

// Opens the panel in a headless editor and finds its widgets by parameter, caption or cell. A test
// builds its sequencer first and calls open() before it uses any helper, since panel is null until
// then.
class StepSeqPanel : public ::testing::Test {
protected:
    ~StepSeqPanel() override { GuiViewFactory::Uninstall(); }
    // The factory has to be installed before the panel is built, as the panel's widgets come from
    // it. The tests pass kind 0 with a step sequencer and kind 1 with a drum sequencer; the two
    // must agree.
    void open(FakeSequencer& sequencer, int kind) {
        // The widgets are the parameters' default widgets, as the editor's factory makes them.
        GuiViewFactory::Install();
        // The clock stands still at 5000, so nothing that reads the time depends on how fast the
        // test runs.
        display.set_clock([] { return int64_t(5000); });
        root.SetDisplay(&display);
        root.SetRect({0, 0, 640, 400});
        auto* view = new CMyView();
        panel = new ctl_step_seq(sequencer, kind);
        view->AdoptChild(panel, false);
        root.AdoptChild(view, true);
        root.Open();
        display.paint_all();
    }
    // The first widget under a visual that is bound to the parameter, itself or through its
    // mapper.
    static CVisualOb* bound_widget(CVisualOb* under, generic_parameter* parameter) {
        // Parameters are matched by address, not by name, so drum steps that share a name are
        // still told apart. A null parameter would match the first watcher that is bound to
        // nothing, so pass only one that exists.
        ParamWatcher* watcher = dynamic_cast<ParamWatcher*>(under);
        // For a bitmap control the mapper's binding replaces whatever the first cast found. If the
        // mapper is no watcher the result is null, and the search goes on to the children.
        if (auto* bitmap = dynamic_cast<CMyBmpCtrl*>(under))
            watcher = dynamic_cast<ParamWatcher*>(bitmap->Mapper());
        if (watcher != nullptr && watcher->parameter() == parameter)
            return under;
        // Depth first: a visual is tested before its children, and the first hit ends the search.
        // Children() may be null for a visual that holds none.
        if (CVisualOb::ChildList* children = under->Children())
            for (CVisualOb* child : *children)
                if (CVisualOb* found = bound_widget(child, parameter))
                    return found;
        return nullptr;
    }
    // The widget bound to a parameter, searched through the groups; with a grid, the item of
    // that grid that holds it (the widget, or the group of an edit and its spin button).
    CVisualOb* widget_of(generic_parameter* parameter, CVisualOb* grid = nullptr) {
        CVisualOb* found = bound_widget(grid == nullptr ? panel : grid, parameter);
        // Climbs from the widget to the direct child of the grid, because CellOf() and the tab
        // index are asked of that item. An edit inside a group inside the grid thus yields the
        // group; a chain that never meets the grid ends at null.
        if (grid != nullptr)
            while (found != nullptr && found->Parent() != grid)
                found = found->Parent();
        return found;
    }
    // An empty result means that no label was found in the cell, whether the cell is free or holds
    // another kind of widget. A label with no text looks the same.
    std::string label_at(CGroup* grid, int row, int column) {
        for (const CGroup::Cell& cell : grid->Cells())
            if (cell.row == row && cell.column == column)
                if (auto* label = dynamic_cast<CMyTextLabel*>(cell.item))
                    return label->Text();
        return {};
    }
    // Looks exactly one group deep in the settings, where Clear and Copy sit. A button placed
    // directly in the settings grid would not be found.
    CMyButton* button(const std::string& caption) {
        for (const CGroup::Cell& cell : panel->Settings()->Cells())
            if (auto* buttons = dynamic_cast<CGroup*>(cell.item))
                for (const CGroup::Cell& inner : buttons->Cells())
                    if (auto* b = dynamic_cast<CMyButton*>(inner.item);
                        b && b->Caption() == caption)
                        return b;
        return nullptr;
    }
    // A widget's rectangle in the editor's coordinates.
    Rect on_screen(CVisualOb* visual) {
        const Rect r = visual->WindowRect();
        return r;
    }
    // Presses and releases at the centre, so both land on the same visual. With left 10 and right
    // 31 the x is 41 / 2 = 20.
    void click(CVisualOb* visual) {
        const Rect r = on_screen(visual);
        display.press((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
        display.release((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    }
    // The picture is for looking at; no test compares it. Folders that already exist are left as
    // they are.
    void write_png(const std::string& name) {
        display.idle();
        const auto folder = std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        vl::ui::write_png(display.surface(), (folder / name).string());
    }

    // Declared before root, so it is destroyed after it: root was given this display's address and
    // must go first.
    vl::gui::HeadlessDisplay display{640, 400};
    CVelostrumViewVST root;
    ctl_step_seq* panel = nullptr;
};

TEST_F(StepSeqPanel, TheStepLayoutPutsSettingsButtonsAndTheStepWhereTheyBelong) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    EXPECT_FALSE(panel->IsDrumLayout());
    EXPECT_EQ(panel->DrumSteps(), nullptr);
    EXPECT_TRUE(panel->HasFlags(VF_OWNED | VF_DRAGGABLE | VF_SELECTABLE));
    EXPECT_FALSE(panel->HasFlags(VF_HIT_CHILDREN));
    EXPECT_EQ(panel->CellOf(panel->Settings())->row, 0);
    EXPECT_EQ(panel->CellOf(panel->Steps())->row, 1);
    EXPECT_EQ(panel->Settings()->TabIndex(), 1);
    EXPECT_EQ(panel->Steps()->TabIndex(), 2);
    // One expected widget: the parameter's name, the group that should hold it, its cell there and
    // its tab index.
    struct Place {
        const char* name;
        CGroup* grid;
        int row, column, tab;
    };
    CGroup* a = panel->Settings();
    CGroup* b = panel->Steps();
    // In the settings each label stands one column left of its widget, as with "BPM" at column 0
    // and its widget at column 1. Beat and Slide carry tab index -1, which keeps them out of the
    // tab order.
    for (const Place& p :
         {Place{"Beat", a, 0, 0, -1}, Place{"BPM", a, 1, 1, 1}, Place{"Bar", a, 1, 3, 2},
          Place{"Mode", a, 1, 4, 3}, Place{"Pattern", a, 2, 1, 4}, Place{"StepCount", a, 2, 3, 5},
          Place{"StepNum", b, 1, 1, 1}, Place{"Note", b, 1, 2, 2}, Place{"Velocity", b, 1, 3, 3},
          Place{"Modulation", b, 1, 4, 4}, Place{"Slide", b, 1, 5, -1}}) {
        // Names the parameter in a failure message; without it a failing row of the table could
        // not be told from the others.
        SCOPED_TRACE(p.name);
        CVisualOb* widget = widget_of(sequencer.parameter(p.name), p.grid);
        ASSERT_NE(widget, nullptr);
        const CGroup::Cell* cell = p.grid->CellOf(widget);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->row, p.row);
        EXPECT_EQ(cell->column, p.column);
        EXPECT_EQ(widget->TabIndex(), p.tab);
    }
    EXPECT_EQ(label_at(a, 1, 0), "BPM");
    EXPECT_EQ(label_at(a, 1, 2), "Bar");
    EXPECT_EQ(label_at(a, 2, 0), "Pattern");
    EXPECT_EQ(label_at(a, 2, 2), "Steps");
    EXPECT_EQ(label_at(b, 0, 2), "Note");
    EXPECT_EQ(label_at(b, 0, 3), "Vel");
    EXPECT_EQ(label_at(b, 0, 4), "Mod");
    EXPECT_EQ(label_at(b, 0, 5), "Slide");
    EXPECT_EQ(label_at(b, 1, 0), "Step");
    auto* clear = button("Clear");
    auto* copy = button("Copy");
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* buttons = dynamic_cast<CGroup*>(clear->Parent());
    EXPECT_EQ(a->CellOf(buttons)->row, 2);
    EXPECT_EQ(a->CellOf(buttons)->column, 4);
    // The button group takes tab index 6, after StepCount's 5. Inside the group the count starts
    // again at 1, so Clear and Copy come sixth and seventh in the walk.
    EXPECT_EQ(buttons->TabIndex(), 6);
    EXPECT_EQ(buttons->CellOf(copy)->column, 1);
    EXPECT_EQ(clear->TabIndex(), 1);
    EXPECT_EQ(copy->TabIndex(), 2);
    // The grid: columns as wide as their widest item, a row's items centred in it.
    const Rect bpm = widget_of(sequencer.parameter("BPM"), a)->GetRect();
    const Rect bar = widget_of(sequencer.parameter("Bar"), a)->GetRect();
    EXPECT_GT(bar.left, bpm.right);
    EXPECT_EQ((bpm.top + bpm.bottom) / 2, (bar.top + bar.bottom) / 2);
    write_png("step_sequencer_panel.png");
}

TEST_F(StepSeqPanel, TabWalksTheSettingsThenTheButtonsBeatAndSlideAreLeftOut) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    // Called without a grid, so it gives the bound widget itself and not a group around it; the
    // focus has to be on the widget for the comparison below to hold.
    widget_of(sequencer.parameter("BPM"))->SetFocus();
    std::vector<CVisualOb*> order{CVisualOb::focusObject};
    // Six tabs after the starting entry give seven entries, from BPM to Copy.
    for (int i = 0; i < 6; ++i) {
        display.character(VK_TAB, 0);
        order.push_back(CVisualOb::focusObject);
    }
    EXPECT_EQ(order,
              (std::vector<CVisualOb*>{
                  widget_of(sequencer.parameter("BPM")), widget_of(sequencer.parameter("Bar")),
                  widget_of(sequencer.parameter("Mode")), widget_of(sequencer.parameter("Pattern")),
                  widget_of(sequencer.parameter("StepCount")), button("Clear"), button("Copy")}));
}

TEST_F(StepSeqPanel, TheDrumLayoutPutsNineDrumsOnTopEightUnderAndTheStepsBelowOverlapping) {
    FakeSequencer sequencer(true);
    open(sequencer, 1);
    EXPECT_TRUE(panel->IsDrumLayout());
    ASSERT_NE(panel->DrumSteps(), nullptr);
    EXPECT_EQ(panel->CellOf(panel->DrumSteps())->row, 2);
    EXPECT_EQ(panel->DrumSteps()->TabIndex(), 3);
    EXPECT_EQ(panel->DrumSteps()->ColumnGap(), -2);
    EXPECT_EQ(panel->DrumSteps()->RowGap(), 0);
    std::vector<std::pair<int, int>> drums;
    for (const CGroup::Cell& cell : panel->Steps()->Cells()) {
        drums.push_back({cell.row, cell.column});
        // The size is read after the push, so the expected index is that of the current cell: 0 to
        // 16 for the drums, while the steps further down count from 1.
        EXPECT_EQ(cell.item->TabIndex(), int(drums.size()) - 1);
    }
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 9; ++i)
        expected.push_back({0, i});
    // The second row starts at column 1, so the place under the first drum stays free: 9 + 8 = 17
    // drums.
    for (int i = 1; i <= 8; ++i)
        expected.push_back({1, i});
    EXPECT_EQ(drums, expected);
    const auto& steps = panel->DrumSteps()->Cells();
    ASSERT_EQ(steps.size(), 16u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].column, int(i));
        EXPECT_EQ(steps[i].item->TabIndex(), int(i) + 1);
        if (i > 0) {
            // The column gap of -2 makes neighbours overlap by two pixels: if one step ends at 20,
            // the next begins at 18.
            EXPECT_EQ(steps[i].item->GetRect().left, steps[i - 1].item->GetRect().right - 2);
        }
    }
    // No labels of the step layout: the drum rows alone.
    EXPECT_EQ(label_at(panel->Steps(), 0, 2), "");
    EXPECT_EQ(label_at(panel->Steps(), 1, 0), "");
    write_png("drum_sequencer_panel.png");
}

TEST_F(StepSeqPanel, ClearActsOnReleaseAndCopyAsksForThePatternCopyDialog) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    const Rect r = on_screen(button("Clear"));
    display.press(r.left + 3, r.top + 3, 0);
    // Checked between press and release: a button that acted on the press would already have left
    // an entry here.
    EXPECT_TRUE(sequencer.clears.empty());
    display.release(r.left + 3, r.top + 3, 0);
    // One entry holding true means a single call that asked for a refresh.
    EXPECT_EQ(sequencer.clears, std::vector<bool>{true});
    click(button("Copy"));
    EXPECT_EQ(sequencer.copy_dialogs, 1);
}

TEST_F(StepSeqPanel, ThePanelOpensAtTheSequencersPlaceAtItsPreferredSizeAndGivesItsPlaceBack) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    const vl::ui::Size size = panel->GetPreferredSize();
    EXPECT_EQ(panel->GetRect(), (Rect{30, 40, 30 + size.width, 40 + size.height}));
    EXPECT_EQ(sequencer.panel_rect, (DocRect{30, 40, 30 + size.width, 40 + size.height}));
    // Twenty pixels more than the preferred width is accepted as given; only a size below the
    // preferred one is raised.
    panel->SetRect({50, 60, 50 + size.width + 20, 60 + size.height});
    EXPECT_EQ(sequencer.panel_rect, (DocRect{50, 60, 50 + size.width + 20, 60 + size.height}));
    // Never smaller than it prefers.
    panel->SetRect({5, 5, 10, 10});
    // The asked rectangle was 5 by 5. Left and top are kept, and right and bottom move out to the
    // preferred size.
    EXPECT_EQ(sequencer.panel_rect, (DocRect{5, 5, 5 + size.width, 5 + size.height}));
}

TEST_F(StepSeqPanel, DraggedElsewhereTheWidgetsMoveWithThePanelAndTheSequencerKeepsThePlace) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    CVisualOb* note = widget_of(sequencer.parameter("Note"));
    CVisualOb* clear = button("Clear");
    const Rect note_before = note->WindowRect();
    const Rect clear_before = clear->WindowRect();
    const Rect note_in_row = note->GetRect();
    const Rect placed = panel->GetRect();
    // Shifts by 25 and 7 without changing the size, so any difference in the widgets comes from
    // the move alone.
    panel->SetRect({placed.left + 25, placed.top + 7, placed.right + 25, placed.bottom + 7});
    EXPECT_EQ(sequencer.panel_rect,
              (DocRect{placed.left + 25, placed.top + 7, placed.right + 25, placed.bottom + 7}));
    // GetRect() is relative to the parent and stays put, while WindowRect() carries the shift of
    // the panel.
    EXPECT_EQ(note->GetRect(), note_in_row);
    EXPECT_EQ(note->WindowRect(), (Rect{note_before.left + 25, note_before.top + 7,
                                        note_before.right + 25, note_before.bottom + 7}));
    EXPECT_EQ(clear->WindowRect(), (Rect{clear_before.left + 25, clear_before.top + 7,
                                         clear_before.right + 25, clear_before.bottom + 7}));
}

TEST_F(StepSeqPanel, AStepIsEditedThroughItsWidgets) {
    FakeSequencer sequencer(false);
    open(sequencer, 0);
    auto* note = dynamic_cast<CMyEdit*>(widget_of(sequencer.parameter("Note")));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->WindowText(), "C4");
    click(note);
    // Home puts the caret in front of the "C"; otherwise the "D" would land wherever the click had
    // set it.
    display.key_down(36, 0);  // Home
    display.character('D', 0);
    display.character(VK_TAB, 0);  // the edit commits as the focus moves on
    // Only the first character is checked, so the test does not depend on what the edit does with
    // the rest of "C4".
    EXPECT_EQ(sequencer.parameter("Note")->writes.back().front(), 'D');
    auto* mode = dynamic_cast<CMyCombobox*>(widget_of(sequencer.parameter("Mode")));
    ASSERT_NE(mode, nullptr);
    // Picks the second entry of "Pattern,Song", which reaches the parameter as the index "1" and
    // not as the word.
    mode->Choose(1);
    EXPECT_EQ(sequencer.parameter("Mode")->get_text(), "1");
}

TEST_F(StepSeqPanel, AMissingParameterLeavesItsPlaceEmpty) {
    FakeSequencer sequencer(false, {"Mode", "Slide"});
    open(sequencer, 0);
    // Row 1, column 4 is Mode's cell in the full layout. It must stay empty, with no other widget
    // moving up into it.
    for (const CGroup::Cell& cell : panel->Settings()->Cells())
        EXPECT_FALSE(cell.row == 1 && cell.column == 4);
    // The heading is there even though the Slide widget is not, so labels do not depend on their
    // parameter.
    EXPECT_EQ(label_at(panel->Steps(), 0, 5), "Slide");
    EXPECT_NE(widget_of(sequencer.parameter("Note")), nullptr);
}

}  // namespace
