// The program-selection row above a container's panel: the flow that wraps its widgets into
// 24-pixel lines at the panel's width, what it holds with and without a channel, where its
// widgets land at two widths (and show there), and what each button does to the container.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/cug_with_patches.h"
#include "document/panel_dialog_hooks.h"
#include "document/program_file_dialog.h"
#include "document/project_document.h"
#include "gui/gui_view_factory.h"
#include "gui/menus/choice_menu.h"
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/program_row/parameter_widget.h"
#include "gui/program_row/patch_sel_decorator.h"
#include "gui/program_row/program_row_button.h"
#include "gui/program_row/program_row_text_button.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/modifier_keys.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/widget_look.h"
#include "platform/ui/png_file.h"

namespace {

namespace look = vl::gui::widget_look;
using Rect = vl::ui::Rect;
using Size = vl::ui::Size;

class FakeDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override {}
    bool IsEditable() const override { return false; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
};

// A panel control the container publishes as its "Channel".
class ChannelControl : public CDocOb, public generic_parameter {
public:
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return text_; }
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        notify_value_changed();
    }
    // parameter_named finds the control in the container by this name, and the row builds its
    // channel group for it.
    std::string get_name() const override { return "Channel"; }
    void set_name(std::string_view) override {}
    int datatype() const override { return DT_ENUM; }
    std::string choice_list() const override {
        // Only the first entry states its value; the others count on from -1. The entry "1"
        // therefore stands for 0 and "3" for 2, which is why choosing "3" later reads back as "2".
        return "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

private:
    std::string text_ = "-1";
};

class RecordingDialogs : public PanelDialogHooks {
public:
    void ShowProgramCopyDialog(CUG_with_patches& owner) override {
        program_copies.push_back(&owner);
    }
    void ShowPatternCopyDialog(pattern_sequencer_target&) override {}
    std::vector<CUG_with_patches*> program_copies;
};

class ScriptedFileDialog : public ProgramFileDialog {
public:
    std::string ChooseFile(std::string_view extension, bool for_reading) override {
        // Extension and direction go into one string, so a request to read an fxp file is kept as
        // "fxp read".
        asked.push_back(std::string(extension) + (for_reading ? " read" : " write"));
        return path;
    }
    std::vector<std::string> asked;
    std::string path;
};

class ProgramRow : public ::testing::Test {
protected:
    // The container gets its document, channel and program names before the decorator is made from
    // it, and the root has its display and size before Open(). A test may call this again for
    // another width, provided it has closed the root first.
    void open(int width, bool channel = true) {
        // The name and channel widgets are the parameters' default widgets, as the editor's
        // factory makes them.
        GuiViewFactory::Install();
        container.SetDocument(&document);
        if (channel)
            container.AddChild(std::make_unique<ChannelControl>());
        for (int program = 0; program < 128; ++program)
            container.SetProgramNameAt(program, "Sound " + std::to_string(program));
        display = std::make_unique<vl::gui::HeadlessDisplay>(width, 120);
        // The clock stands still, so nothing that depends on elapsed time can differ between runs.
        display->set_clock([] { return int64_t(5000); });
        root.SetDocument(&container);
        root.SetDisplay(display.get());
        root.SetRect({0, 0, width, 120});
        decorator = new CPatchSelDecorator(container);
        panel = new CMyView();
        panel->SetContainer(&container);
        decorator->AddItem(panel, CPatchSelDecorator::kPanel, 0);
        root.AdoptChild(decorator, true);
        root.Open();
        display->paint_all();
    }
    void TearDown() override {
        GuiViewFactory::Uninstall();
        PanelDialogHooks::install(nullptr);
        ProgramFileDialog::install(nullptr);
        vl::gui::ModifierKeys::set(false, false);
    }
    std::vector<CVisualOb*> row() const { return decorator->RowWidgets(); }
    // Returns the first row button with exactly this caption, or null when there is none.
    ProgramRowButton* button(const std::string& caption) {
        for (CVisualOb* widget : row())
            if (auto* b = dynamic_cast<ProgramRowButton*>(widget);
                b != nullptr && b->Caption() == caption)
                return b;
        return nullptr;
    }
    // The text must match to the character: the copy button is found as " COPY" with its leading
    // blank.
    ProgramRowTextButton* text_button(const std::string& text) {
        for (CVisualOb* widget : row())
            if (auto* b = dynamic_cast<ProgramRowTextButton*>(widget);
                b != nullptr && b->Text() == text)
                return b;
        return nullptr;
    }
    // A click in the middle of a row widget, in the editor's coordinates.
    void click(CVisualOb* widget) {
        // A row widget's rectangle is relative to the decorator, so the decorator's corner is
        // added. With the decorator at 0, a widget from 16 to 32 is clicked at x = 24.
        const Rect r = widget->GetRect();
        const int x = decorator->GetRect().left + (r.left + r.right) / 2;
        const int y = decorator->GetRect().top + (r.top + r.bottom) / 2;
        display->press(x, y, 0);
        display->release(x, y, 0);
    }
    void write_png(const std::string& name) {
        // Lets waiting painting happen first, so that the saved picture shows the latest state.
        display->idle();
        const auto folder = std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        vl::ui::write_png(display->surface(), (folder / name).string());
    }

    // Members are destroyed in reverse order: the root goes before the display and the container
    // it points to, and the container before its document.
    FakeDocument document;
    CContainer container;
    std::unique_ptr<vl::gui::HeadlessDisplay> display;
    CVelostrumViewVST root;
    // Plain pointers into the view tree, which the fixture never deletes. Both are stale once the
    // root has dropped the decorator, until open() sets them again.
    CPatchSelDecorator* decorator = nullptr;
    CMyView* panel = nullptr;
};

TEST(ProgramRowFlow, WidgetsFitOneLineAtFourHundredAndWrapAtTwoHundred) {
    const std::vector<int> widths{16, 16, 120, 16, 80, 30, 40};
    std::vector<Size> sizes;
    for (int w : widths)
        sizes.push_back({w, 20});
    // The widths add up to 318, so everything fits in 400 and each left edge is the sum of the
    // widths before it. A 20 pixel high item in a 24 pixel line starts at (24 - 20) / 2 = 2.
    const auto wide = CPatchSelDecorator::FlowLayout(sizes, 400, 0, 0);
    std::vector<int> lefts;
    for (const Rect& r : wide.rects) {
        EXPECT_EQ(r.top, 2);
        lefts.push_back(r.left);
    }
    EXPECT_EQ(lefts, (std::vector<int>{0, 16, 32, 152, 168, 248, 278}));
    EXPECT_EQ(wide.bottom, 22);

    // The first four items end at 168. The fifth would reach 168 + 80 = 248, past 200, so it opens
    // the second line at x = 0 and top 24 + 2 = 26; the last two follow it at 80 and 110.
    const auto narrow = CPatchSelDecorator::FlowLayout(sizes, 200, 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(narrow.rects[size_t(i)].top, 2) << i;
    EXPECT_EQ(narrow.rects[4], (Rect{0, 26, 80, 46}));
    EXPECT_EQ(narrow.rects[5].left, 80);
    EXPECT_EQ(narrow.rects[6].left, 110);
    EXPECT_EQ(narrow.bottom, 46);
}

TEST(ProgramRowFlow, AnItemWiderThanTheLineStartsANewOneEvenFirstAndCentresByHeight) {
    const auto flow = CPatchSelDecorator::FlowLayout({{50, 11}, {30, 24}}, 40, 0, 0);
    EXPECT_EQ(flow.rects[0], (Rect{0, 24 + 6, 50, 24 + 17}));
    EXPECT_EQ(flow.rects[1], (Rect{0, 48, 30, 72}));
    EXPECT_EQ(flow.bottom, 72);
}

TEST_F(ProgramRow, HoldsArrowsNameListChannelFileAndCopyInKeyboardOrder) {
    open(600);
    const std::vector<CVisualOb*> widgets = row();
    ASSERT_EQ(widgets.size(), 7u);
    EXPECT_EQ(dynamic_cast<ProgramRowButton*>(widgets[0])->Caption(), "<");
    EXPECT_EQ(dynamic_cast<ProgramRowButton*>(widgets[1])->Caption(), ">");
    auto* name = dynamic_cast<CMyEdit*>(widgets[2]);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->WindowText(), "Sound 0");
    EXPECT_EQ(dynamic_cast<ProgramRowButton*>(widgets[3])->Caption(), "v");
    // The channel: a black "Chan" and its list side by side in a group of their own.
    auto* channel = dynamic_cast<CGroup*>(widgets[4]);
    ASSERT_NE(channel, nullptr);
    const std::vector<CVisualOb*> pair = *channel->Children();
    ASSERT_EQ(pair.size(), 2u);
    auto* chan = dynamic_cast<CMyTextLabel*>(pair[0]);
    ASSERT_NE(chan, nullptr);
    EXPECT_EQ(chan->Text(), "Chan");
    EXPECT_EQ(chan->TextColour(), 0u);
    EXPECT_TRUE(chan->Style() & vl::gui::label_style::transparent);
    auto* list = dynamic_cast<CMyCombobox*>(pair[1]);
    ASSERT_NE(list, nullptr);
    // The + 1 allows the label's right edge to equal the list's left edge: they may touch but not
    // overlap.
    EXPECT_LT(chan->GetRect().right, list->GetRect().left + 1);
    for (CVisualOb* item : pair)
        EXPECT_TRUE(item->HasFlags(VF_OWNED));
    EXPECT_EQ(list->Entries().front().name, "All");
    // FILE and COPY: transparent text in olive.
    for (int i : {5, 6}) {
        auto* text = dynamic_cast<ProgramRowTextButton*>(widgets[size_t(i)]);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(text->Text(), i == 5 ? "FILE" : " COPY");
        EXPECT_EQ(text->TextColour(), vl::ui::rgb(100, 100, 0));
        EXPECT_TRUE(text->Style() & vl::gui::label_style::transparent);
    }
    // The tab index equals the place in the row, so stepping through by keyboard follows the order
    // in which the flow lays the widgets out.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(widgets[size_t(i)]->TabIndex(), i);
        EXPECT_TRUE(widgets[size_t(i)]->HasFlags(VF_OWNED));
        EXPECT_FALSE(widgets[size_t(i)]->HasFlags(VF_UNLINK_ON_DESTROY));
    }
    EXPECT_EQ(decorator->TabIndex(), 1);
}

TEST_F(ProgramRow, WithoutAChannelTheRowHasNoChannelGroupButFileAndCopy) {
    open(600, false);
    const std::vector<CVisualOb*> widgets = row();
    ASSERT_EQ(widgets.size(), 6u);
    for (CVisualOb* widget : widgets)
        EXPECT_EQ(dynamic_cast<CGroup*>(widget), nullptr);
    EXPECT_NE(text_button("FILE"), nullptr);
    EXPECT_NE(text_button(" COPY"), nullptr);
}

// Where the widgets are at a width: one line when it is wide, more when it is not; the panel
// always starts under the lowest widget, and each widget shows its face where it stands.
TEST_F(ProgramRow, AtAWidePanelOneLineAtANarrowOneTheRowWrapsAndThePanelMovesDown) {
    struct Case {
        int width;
        bool wraps;
    };
    for (const Case c : {Case{600, false}, Case{150, true}}) {
        SCOPED_TRACE(c.width);
        // Each width starts from a clean state: global settings are reset and the root is closed
        // before its old decorator is replaced, and only then does open() build the next row.
        TearDown();
        root.Close();
        root.AdoptChild(new CMyView(), true);  // the old decorator goes
        open(c.width);
        int bottom = 0;
        int lowest_line = 0;
        int x_end = 0;
        for (CVisualOb* widget : row()) {
            const Rect r = widget->GetRect();
            // Whole division gives the line number from the top edge. A 20 pixel high widget on
            // the second line has top 26: 26 / 24 = 1, and the remaining 2 is its centring offset.
            const int line = r.top / CPatchSelDecorator::kLineHeight;
            EXPECT_EQ(r.top - line * 24, (24 - r.height()) / 2);
            // On the same line a widget may not begin before the previous one ends; on a new line
            // it must begin at the left edge.
            if (line == lowest_line)
                EXPECT_GE(r.left, x_end);
            else
                EXPECT_EQ(r.left, 0);
            lowest_line = line;
            x_end = r.right;
            // Only a widget that stands first on its line may run past the panel's width, since
            // wrapping cannot help it.
            EXPECT_TRUE(r.right <= c.width || r.left == 0);
            bottom = std::max(bottom, r.bottom);
        }
        EXPECT_EQ(lowest_line > 0, c.wraps);
        // The panel gets what is left between the lowest widget and the display's height of 120.
        EXPECT_EQ(panel->GetRect(), (Rect{0, bottom, c.width, 120}));
        const Size preferred = decorator->GetPreferredSize();
        // The preferred height adds the panel's own 3000 to a row flowed at the panel's preferred
        // width of 3000, so it does not depend on the width now shown.
        EXPECT_EQ(preferred.height, 3000 + decorator->FlowRow(3000).bottom);
        // The buttons' faces, just inside their edges, where the flow put them.
        for (const char* caption : {"<", ">", "v"}) {
            // The row's coordinates serve directly as surface coordinates here, because the
            // decorator begins at the root's corner.
            const Rect r = button(caption)->GetRect();
            display->idle();
            EXPECT_EQ(display->surface().colour_at(r.left + 2, r.bottom - 3), look::face())
                << caption;
        }
        write_png("program_row_" + std::to_string(c.width) + ".png");
    }
}

TEST_F(ProgramRow, TheArrowsStepTheProgramOnReleaseWithinItsRange) {
    open(600);
    click(button(">"));
    EXPECT_EQ(container.CurrentProgram(), 1);
    EXPECT_EQ(dynamic_cast<CMyEdit*>(row()[2])->WindowText(), "Sound 1");
    // The first click goes from 1 back to 0; the second has nowhere to go and must not wrap round
    // to 127.
    click(button("<"));
    click(button("<"));
    EXPECT_EQ(container.CurrentProgram(), 0);
    // 127 is the last of the 128 programs, so the next click must leave it there.
    container.SetCurrentProgram(127);
    click(button(">"));
    EXPECT_EQ(container.CurrentProgram(), 127);
    // The press alone does nothing yet.
    const Rect r = button("<")->GetRect();
    display->press(r.left + 4, r.top + 4, 0);
    EXPECT_EQ(container.CurrentProgram(), 127);
    display->release(r.left + 4, r.top + 4, 0);
    EXPECT_EQ(container.CurrentProgram(), 126);
}

TEST_F(ProgramRow, TheDropDownListsEveryProgramAndTheChoiceSelectsIt) {
    open(600);
    click(button("v"));
    ASSERT_TRUE(root.Menu().has_value());
    const auto& items = root.Menu()->items();
    ASSERT_EQ(items.size(), 128u);
    EXPECT_EQ(items[0].text, "Sound 0");
    EXPECT_EQ(items[127].text, "Sound 127");
    // A menu id is the first choice command plus the program's index, which is how the choice
    // finds its program again.
    EXPECT_EQ(items[127].id, vl::gui::kFirstChoiceCommand + 127);
    ASSERT_TRUE(root.ChooseMenuItem(vl::gui::kFirstChoiceCommand + 127));
    EXPECT_EQ(container.CurrentProgram(), 127);
    EXPECT_EQ(dynamic_cast<CMyEdit*>(row()[2])->WindowText(), "Sound 127");
}

TEST_F(ProgramRow, FileOffersTheBankAndInstrumentMenuWhoseItemsReachTheContainer) {
    open(600);
    ScriptedFileDialog files;
    ProgramFileDialog::install(&files);
    click(text_button("FILE"));
    ASSERT_TRUE(root.Menu().has_value());
    std::vector<std::string> texts;
    std::vector<int> ids;
    for (const CMenu::Item& item : root.Menu()->items()) {
        texts.push_back(item.text);
        ids.push_back(item.id);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Load Bank", "Save Bank", "Load Inst", "Save Inst"}));
    EXPECT_EQ(ids, (std::vector<int>{34909, 34910, 34911, 34912}));
    ASSERT_TRUE(root.ChooseMenuItem(34911));
    // Choosing an item uses up the menu, so it is opened again for the second choice.
    click(text_button("FILE"));
    ASSERT_TRUE(root.ChooseMenuItem(34910));
    // Load Inst asks to read an fxp file and Save Bank asks to write an fxb file, in the order the
    // items were chosen.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"fxp read", "fxb write"}));
}

TEST_F(ProgramRow, CopyAsksForTheContainersProgramCopyDialog) {
    open(600);
    RecordingDialogs dialogs;
    PanelDialogHooks::install(&dialogs);
    click(text_button(" COPY"));
    EXPECT_EQ(dialogs.program_copies, std::vector<CUG_with_patches*>{&container});
}

TEST_F(ProgramRow, FocusingTheRowFocusesTheFirstWidgetOrWithShiftTheLast) {
    open(600);
    decorator->SetFocus();
    EXPECT_EQ(CVisualOb::focusObject, button("<"));
    // The first argument is the shift key. The same SetFocus() call now goes to the other end of
    // the row, and TearDown releases the key again.
    vl::gui::ModifierKeys::set(true, false);
    decorator->SetFocus();
    EXPECT_EQ(CVisualOb::focusObject, text_button(" COPY"));
}

// The name and the channel are the parameters' default widgets: the name an edit field made 15
// characters wide, the channel the list of its choices 6 wide (its longest entry as written,
// "All=-1"). A typed name and a chosen channel reach the container, and both show where the row
// put them.
TEST_F(ProgramRow, TheNameIsAFifteenCharacterEditAndTheChannelAListBothWritingTheContainer) {
    open(600);
    auto* name = dynamic_cast<CMyEdit*>(row()[2]);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->WidthInChars(), 15);
    auto* channel = dynamic_cast<CGroup*>(row()[4]);
    ASSERT_NE(channel, nullptr);
    auto* list = dynamic_cast<CMyCombobox*>(channel->Children()->back());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->WidthInChars(), 6);
    EXPECT_TRUE(list->HasFlags(VF_FILL_WIDTH));
    EXPECT_GT(name->GetRect().width(), 2 * list->GetRect().width());
    click(name);
    display->key_down(35, 0);  // End
    // The length is taken once, before the text shrinks: "Sound 0" needs 7 backspaces, and
    // comparing with the current size would stop about halfway.
    for (size_t i = 0, shown = name->WindowText().size(); i < shown; ++i)
        display->character(8, 0);  // backspace
    for (char c : std::string("Bass"))
        display->character(c, 0);
    display->character(VK_TAB, 0);  // the edit commits as the focus moves on
    EXPECT_EQ(container.ProgramName(0), "Bass");
    EXPECT_EQ(container.ProgramName(1), "Sound 1");
    list->Choose(3);  // "3", channel 3 counted from 1
    generic_parameter* chosen = vl::gui::parameter_named(container, "Channel");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->get_text(), "2");
    display->idle();
    // The name's field in the window colour with the name's text in it, the list's face beside
    // its arrow.
    const Rect field = name->WindowRect();
    int background = 0;
    int text = 0;
    for (int y = field.top + 2; y < field.bottom - 2; ++y)
        for (int x = field.left + 2; x < field.right - 2; ++x) {
            const vl::ui::ColourRef c = display->surface().colour_at(x, y);
            background += c == look::window_background() ? 1 : 0;
            text += c == look::window_text() ? 1 : 0;
        }
    // The loops leave out a border of 2 pixels on each side, so the product is exactly the number
    // of pixels visited, and more than half must be plain background.
    EXPECT_GT(background, (field.width() - 4) * (field.height() - 4) / 2);
    EXPECT_GT(text, 10);
    EXPECT_EQ(name->WindowText(), "Bass");
    write_png("program_row_widgets.png");
}

TEST(ProgramRowAlone, WithoutItsPanelItMeasuresAgainstNothing) {
    CContainer container;
    CPatchSelDecorator decorator(container);
    const Size size = decorator.GetPreferredSize();
    EXPECT_EQ(size.width, 0);
    // Every widget alone on a line of its own.
    EXPECT_EQ(size.height, decorator.FlowRow(0).bottom);
    EXPECT_GT(size.height, 24 * 4);
}

}  // namespace
