// The dialogs as overlays over the editor: the program copy dialog's opening range, the copies it
// makes (program names and control values) for the ranges of its table, its integer and range
// checks with their messages; the pattern copy dialog that stays open between copies; the debug
// options; the folder chooser's folder; and the box itself (on top, modal, keys, pixels).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control_mapper.h"
#include "document/cug_with_patches.h"
#include "document/it_parameter_list.h"
#include "document/panel_control.h"
#include "document/project_document.h"
#include "gui/dialogs/dialog_fields.h"
#include "gui/dialogs/dir_dialog.h"
#include "gui/dialogs/dlg_debug_options.h"
#include "gui/dialogs/dlg_patch_mgr.h"
#include "gui/dialogs/dlg_pattern_copy.h"
#include "gui/dialogs/editor_dialogs.h"
#include "gui/visual/headless_display.h"
#include "gui/widgets/file_chooser_hook.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "gui/widgets/virtual_keys.h"
#include "gui/widgets/widget_font.h"
#include "gui/widgets/widget_look.h"
#include "platform/ui/png_file.h"

namespace {

using namespace vl::gui;
using Rect = vl::ui::Rect;

// Stands in for the project document and does nothing: notifications, idle requests and view
// requests are swallowed, and IsEditable answers false. The container gets a document to call
// without any effect that a test would have to account for.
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

// A panel control holding "v<program>" in every program.
class ValueControl : public CDocOb, public PanelControl {
public:
    // The starting texts all differ, so a program other than 4 that later reads "v4" must have
    // been copied from program 4.
    ValueControl() {
        for (int p = 0; p < 128; ++p)
            values[size_t(p)] = "v" + std::to_string(p);
    }
    std::string FormatProgramValue(int program) const override { return values[size_t(program)]; }
    void SetProgramText(int program, std::string_view text) override {
        values[size_t(program)] = std::string(text);
    }
    // Takes zero-based programs with both ends included. The end is held at 127, the last element
    // of the array, while first and source are used as given; a range whose first lies past its
    // last copies nothing.
    void CopyProgramRange(int source, int first, int last) override {
        for (int p = first; p <= std::min(last, 127); ++p)
            values[size_t(p)] = values[size_t(source)];
    }
    std::array<std::string, 128> values;
};

// The editor below the dialog: a window with one button that counts its presses.
class Editor : public CWndOb {
public:
    explicit Editor(HeadlessDisplay& display) : display_(display) {}
    // Closes here, while the object is still an Editor: once the base destructor runs, virtual
    // calls no longer reach this class.
    ~Editor() override { Close(); }
    // The top window is made on the display first, then the base class opens the visual. The
    // fixture sets the rectangle before calling this.
    void Open() override {
        CreateTopWindow(display_);
        CVisualOb::Open();
    }
    void HandlePress() { ++presses; }
    // Presses count and other mouse messages are dropped, so a full click with its release adds
    // one. A test can thus read from the counter whether input got past a dialog.
    void OnWindowMouse(MouseMessage message, int, Point, int) override {
        if (message == MouseMessage::press)
            ++presses;
    }
    // A plain colour over the whole window serves as a marker: a pixel of this colour beside a
    // dialog shows that the editor is what is drawn there.
    void DrawBackground(DC& dc) override {
        dc.fill_solid_rect(GetBounds(), vl::ui::rgb(0, 96, 64));
    }
    int presses = 0;

private:
    HeadlessDisplay& display_;
};

// Holds a container with one control, an editor that fills the display, and the dialogs shown over
// it. Tests open a dialog through dialogs, work it through the helpers below, then call
// dialogs.Idle(), which takes an ended dialog away. The helpers use shown() without a null check,
// so a dialog has to be up when they are called.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        container.SetDocument(&document);
        // The container takes ownership; control is a borrowed pointer for looking at the values
        // and is good as long as the container keeps its child.
        control = static_cast<ValueControl*>(container.AddChild(std::make_unique<ValueControl>()));
        for (int p = 0; p < 128; ++p)
            container.SetProgramNameAt(p, "Sound " + std::to_string(p));
        // The clock stands still at one value, so no time passes between the presses and keys of a
        // test.
        display.set_clock([] { return int64_t(5000); });
        // The same size as the display, so a point outside a dialog's box lies on the editor.
        editor.SetRect({0, 0, 400, 300});
        editor.Open();
        display.paint_all();
    }
    DialogOverlay* shown() { return dialogs.Shown(); }
    // Presses and releases at the middle of the control, in display coordinates. The rectangle is
    // read once before the press, so both events land on the same point.
    void click(int id) {
        const Rect r = shown()->ControlRect(id);
        display.press((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
        display.release((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    }
    // Replaces the whole text directly, without focus or key events. The keyboard test sends
    // characters through the display instead.
    void set_field(int id, const std::string& text) { shown()->Edit(id)->SetWindowText(text); }
    std::string field(int id) { return shown()->Edit(id)->WindowText(); }
    // Sends the key going down and up but no character. Typed text and Tab go through
    // display.character.
    void key(int code) {
        display.key_down(code, 0);
        display.key_up(code, 0);
    }
    void write_png(const std::string& name) {
        // Pending painting is done first, so that the picture shows the dialog's present state and
        // not the one before the last change.
        display.idle();
        const auto folder = std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        vl::ui::write_png(display.surface(), (folder / name).string());
    }
    std::vector<std::string> names(int first, int last) {
        std::vector<std::string> out;
        for (int p = first; p <= last; ++p)
            out.push_back(container.ProgramName(p));
        return out;
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // dialogs go before the editor and the display they were given, and the container goes before
    // the document it points to.
    FakeDocument document;
    CContainer container;
    ValueControl* control = nullptr;
    HeadlessDisplay display{400, 300};
    Editor editor{display};
    EditorDialogs dialogs{display};
};

TEST(DialogFields, AnIntegerIsDigitsWithLeadingBlanksAndASignAndNothingAfter) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Blanks are accepted before the number but not after it, and a sign needs a digit. Both ends
    // of the 32-bit range parse, and one past the upper end gives no value instead of wrapping.
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    for (const Case c :
         {Case{"5", 5}, Case{"  12", 12}, Case{"-3", -3}, Case{"+7", 7}, Case{"", std::nullopt},
          Case{"abc", std::nullopt}, Case{"5x", std::nullopt}, Case{"5 ", std::nullopt},
          Case{"-", std::nullopt}, Case{"2147483647", 2147483647}, Case{"2147483648", std::nullopt},
          Case{"-2147483648", -2147483647 - 1}, Case{"99999999999999", std::nullopt}})
        EXPECT_EQ(parse_dialog_int(c.text), c.value) << c.text;
    // A text that is a number but out of range gets the message with the bounds; a text that is no
    // number gets the one without. The bounds themselves are accepted, as 128 shows.
    EXPECT_EQ(check_int_field("129", 1, 128).message, "Please enter an integer between 1 and 128.");
    EXPECT_EQ(check_int_field("x", 1, 128).message, "Please enter an integer.");
    EXPECT_EQ(check_int_field("128", 1, 128).value, 128);
}

TEST_F(Dialogs, ProgramCopyOpensOnTheProgramAfterTheCurrentOneWithTheTemplatesTexts) {
    // Programs count from 0 in the container and from 1 in the dialog. Current program 4 is
    // therefore "5" to the user, and the program after it makes both fields open on "6".
    container.SetCurrentProgram(4);
    // What the row's " COPY" sends reaches the installed dialogs and returns at once.
    PanelDialogHooks::install(&dialogs);
    container.OnCommand(128, 32788);
    // The hook is shared by the whole process and holds a pointer to a member of this fixture, so
    // it is cleared before the test can end. The dialog it has already opened stays up.
    PanelDialogHooks::install(nullptr);
    ASSERT_NE(dynamic_cast<dlg_patch_mgr*>(shown()), nullptr);
    EXPECT_EQ(shown()->Caption(), "Patch Copy");
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "6");
    EXPECT_EQ(field(dlg_patch_mgr::kIdLast), "6");
    EXPECT_EQ(shown()->Spin(dlg_patch_mgr::kIdFirstArrow)->Position(), 6);
    EXPECT_EQ(shown()->Spin(dlg_patch_mgr::kIdLastArrow)->RangeHigh(), 128);
    EXPECT_EQ(shown()->Button(dlg_patch_mgr::kIdCopy)->Caption(), "Copy ->");
    EXPECT_EQ(shown()->Button(DialogOverlay::kIdCancel)->Caption(), "Cancel");
    EXPECT_EQ(shown()->StaticTexts(), (std::vector<std::string>{"To Range", "Copy Current Patch"}));
    EXPECT_EQ(CVisualOb::focusObject, shown()->Button(dlg_patch_mgr::kIdCopy));
    // The template's places: 186 x 86 dialog units of the dialog's font under a caption,
    // centred in the editor.
    const Rect box = shown()->BoxRect();
    // A dialog unit is a quarter of the average character's width across and an eighth of its
    // height down. With a base of 6 x 13, for example, the box is 186 x 6 / 4 = 279 wide and 86 x
    // 13 / 8 = 139 high, plus the caption. Multiplying before dividing matters, as integer
    // division drops the rest.
    const vl::ui::Size base = shown()->BaseUnits();
    EXPECT_EQ(base, widget_font(*shown()).average_char);
    EXPECT_EQ(box.width(), 186 * base.width / 4);
    EXPECT_EQ(box.height(), 86 * base.height / 8 + DialogOverlay::kCaptionHeight);
    EXPECT_EQ(box.left, (400 - box.width()) / 2);
    // The template's places count from below the caption, so the caption height is added to y and
    // not to x.
    const int x = box.left + 130 * base.width / 4;
    const int y = box.top + DialogOverlay::kCaptionHeight + 38 * base.height / 8;
    EXPECT_EQ(shown()->ControlRect(dlg_patch_mgr::kIdFirst),
              (Rect{x, y, x + 38 * base.width / 4, y + 12 * base.height / 8}));
    // Drawn over the editor: the face inside the box, the editor outside it.
    display.idle();
    // The first sample lies a few pixels inside the bottom left corner, clear of the border and
    // controls; the second lies just left of the box.
    EXPECT_EQ(display.surface().colour_at(box.left + 4, box.bottom - 4), widget_look::face());
    EXPECT_EQ(display.surface().colour_at(box.left - 3, box.top + 5), vl::ui::rgb(0, 96, 64));
    write_png("dialog_patch_copy.png");
}

// The table of the program copy: fields, then the names and values each program ends with.
TEST_F(Dialogs, ProgramCopyFillsTheRangeButTheCurrentProgram) {
    // first and last are typed as the user sees them, from 1; copied lists the programs that
    // change, from 0.
    struct Case {
        const char* first;
        const char* last;
        std::vector<int> copied;
    };
    // The order of the two fields does not matter: "7" and "3" mean programs 2 to 6, and leaving
    // out current program 4 gives 2, 3, 5, 6. "5" to "5" names just the current program, so
    // nothing is copied and the dialog still ends.
    for (const Case& c : {Case{"6", "6", {5}}, Case{"7", "3", {2, 3, 5, 6}}, Case{"5", "5", {}},
                          Case{"5", "9", {5, 6, 7, 8}}, Case{"1", "1", {0}}}) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        container.SetCurrentProgram(4);
        dialogs.ShowProgramCopyDialog(container);
        set_field(dlg_patch_mgr::kIdFirst, c.first);
        set_field(dlg_patch_mgr::kIdLast, c.last);
        click(dlg_patch_mgr::kIdCopy);
        // Copy marks the dialog as ended but leaves it in place, so it can still be asked here.
        // Idle then removes it, after which shown() is null.
        EXPECT_TRUE(shown()->IsEnded());
        dialogs.Idle();
        EXPECT_EQ(shown(), nullptr);
        std::vector<int> copied;
        for (int p = 0; p < 128; ++p)
            if (control->values[size_t(p)] == "v4" && p != 4)
                copied.push_back(p);
        EXPECT_EQ(copied, c.copied);
        // Each copy names its programs after the current one, counting from 1 per range.
        int counter = 0;
        for (size_t i = 0; i < c.copied.size(); ++i) {
            // Skipping the current program splits the range in two, and the count starts again
            // after the gap: for 2, 3, 5, 6 the numbers are 1, 2, 1, 2. The test on i comes first
            // so that the element before the first is not read.
            counter = i > 0 && c.copied[i] != c.copied[i - 1] + 1 ? 1 : counter + 1;
            EXPECT_EQ(container.ProgramName(c.copied[i]),
                      "(Copy " + std::to_string(counter) + ") Sound 4");
        }
        // The source keeps its own name and value, also when it lies inside the range.
        EXPECT_EQ(container.ProgramName(4), "Sound 4");
        EXPECT_EQ(control->values[4], "v4");
        container.SetCurrentProgram(0);
        // The next case starts from fresh names and values.
        for (int p = 0; p < 128; ++p) {
            // All the cases share one container and control, so copies left from one case would be
            // counted in the next.
            container.SetProgramNameAt(p, "Sound " + std::to_string(p));
            control->values[size_t(p)] = "v" + std::to_string(p);
        }
    }
}

TEST_F(Dialogs, ABadEntryShowsItsMessageTakesTheFocusAndCopiesNothing) {
    struct Case {
        const char* first;
        const char* last;
        int bad_field;
        const char* message;
    };
    // In each case one field is bad and the other good, which ties the message and the focus to
    // that field. An empty text and "6.5" count as no integer; 0 and 129 are integers just outside
    // the bounds.
    for (const Case& c :
         {Case{"abc", "6", dlg_patch_mgr::kIdFirst, "Please enter an integer."},
          Case{"6", "", dlg_patch_mgr::kIdLast, "Please enter an integer."},
          Case{"0", "6", dlg_patch_mgr::kIdFirst, "Please enter an integer between 1 and 128."},
          Case{"6", "129", dlg_patch_mgr::kIdLast, "Please enter an integer between 1 and 128."},
          Case{"6.5", "7", dlg_patch_mgr::kIdFirst, "Please enter an integer."}}) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        container.SetCurrentProgram(4);
        // Show takes ownership of the dialog and reports whether it was put up. The test stops if
        // it was not, as the lines below use shown() directly.
        ASSERT_TRUE(dialogs.Show(std::make_unique<dlg_patch_mgr>(container)));
        set_field(dlg_patch_mgr::kIdFirst, c.first);
        set_field(dlg_patch_mgr::kIdLast, c.last);
        click(dlg_patch_mgr::kIdCopy);
        EXPECT_EQ(shown()->Message(), c.message);
        EXPECT_EQ(CVisualOb::focusObject, shown()->Edit(c.bad_field));
        // A refused copy leaves the dialog open with the focus on the bad field, ready for
        // correction. The loop below checks all programs, so a copy made before the check failed
        // would be noticed.
        EXPECT_FALSE(shown()->IsEnded());
        for (int p = 0; p < 128; ++p) {
            EXPECT_EQ(control->values[size_t(p)], "v" + std::to_string(p));
            EXPECT_EQ(container.ProgramName(p), "Sound " + std::to_string(p));
        }
        // The cases with a bad first field write to the same name, so the picture that remains is
        // that of the last one, "6.5".
        if (c.bad_field == dlg_patch_mgr::kIdFirst)
            write_png("dialog_patch_copy_bad_entry.png");
        // The refused dialog is still up and would block the next case's Show, so it is cancelled
        // and then removed by Idle.
        click(DialogOverlay::kIdCancel);
        dialogs.Idle();
    }
}

TEST_F(Dialogs, AtTheLastProgramTheDialogOpensPastTheRangeAndRefusesUntilChanged) {
    container.SetCurrentProgram(127);
    dialogs.ShowProgramCopyDialog(container);
    // The opening value is the current program plus 2, here 127 + 2 = 129, and is not held at 128.
    // Pressing Copy at once therefore gives the range message.
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "129");
    click(dlg_patch_mgr::kIdCopy);
    EXPECT_EQ(shown()->Message(), "Please enter an integer between 1 and 128.");
    // The same dialog accepts corrected fields after a refusal. "127" is program 126, which takes
    // the value of current program 127.
    set_field(dlg_patch_mgr::kIdFirst, "127");
    set_field(dlg_patch_mgr::kIdLast, "127");
    click(dlg_patch_mgr::kIdCopy);
    EXPECT_TRUE(shown()->IsEnded());
    EXPECT_EQ(control->values[126], "v127");
}

TEST_F(Dialogs, TheKeysTabToAFieldTypeIntoItEnterCopiesEscapeCancels) {
    container.SetCurrentProgram(4);
    dialogs.ShowProgramCopyDialog(container);
    // Tab arrives as a character, as the platform sends it.
    display.character(VK_TAB, 0);
    // The focus starts on the Copy button, and the first Tab moves it to the first field.
    EXPECT_EQ(CVisualOb::focusObject, shown()->Edit(dlg_patch_mgr::kIdFirst));
    // The field held "6" and ends as "8", not "68": a character typed after tabbing in replaces
    // the old text. The next Tab goes on to the last field and passes over the arrows.
    display.character('8', 0);
    display.character(VK_TAB, 0);
    display.character('8', 0);
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "8");
    EXPECT_EQ(field(dlg_patch_mgr::kIdLast), "8");
    // Enter copies although the focus is in a field and not on the button.
    key(VK_RETURN);
    EXPECT_TRUE(shown()->IsEnded());
    EXPECT_EQ(control->values[7], "v4");
    // Program 5 is the "6" the fields opened with. That it is unchanged shows that the typed
    // numbers were used and not the opening ones.
    EXPECT_EQ(control->values[5], "v5");
    dialogs.Idle();

    dialogs.ShowProgramCopyDialog(container);
    key(keys::kEscape);
    EXPECT_TRUE(shown()->IsEnded());
    dialogs.Idle();
    EXPECT_EQ(control->values[5], "v5");
}

TEST_F(Dialogs, TheArrowsStepTheirFieldAndPressesBesideTheBoxReachNothing) {
    container.SetCurrentProgram(4);
    dialogs.ShowProgramCopyDialog(container);
    const Rect arrow = shown()->ControlRect(dlg_patch_mgr::kIdFirstArrow);
    // The upper half of the arrow control steps up and the lower half down: one press takes 6 to
    // 7, and the two further down take 7 to 5.
    display.press(arrow.left + 2, arrow.top + 2, 0);
    display.release(arrow.left + 2, arrow.top + 2, 0);
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "7");
    display.press(arrow.left + 2, arrow.bottom - 2, 0);
    display.release(arrow.left + 2, arrow.bottom - 2, 0);
    display.press(arrow.left + 2, arrow.bottom - 2, 0);
    display.release(arrow.left + 2, arrow.bottom - 2, 0);
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "5");
    // This point is on the editor, well outside the centred box. The count stays 0 because the
    // dialog takes the press while it is up.
    display.press(3, 3, 0);
    display.release(3, 3, 0);
    EXPECT_EQ(editor.presses, 0);
    // A second request while one is shown leaves the shown one.
    DialogOverlay* first = shown();
    dialogs.ShowProgramCopyDialog(container);
    EXPECT_EQ(shown(), first);
    click(DialogOverlay::kIdCancel);
    dialogs.Idle();
    // The same point reaches the editor once the dialog is gone, which shows that the earlier
    // press was held back by the dialog and not by its place.
    display.press(3, 3, 0);
    EXPECT_EQ(editor.presses, 1);
}

// A module with eight programs that records what it is asked to copy.
class EightPrograms : public CUG_with_patches {
public:
    // Supplies the module's current program as text: "2" in a list running from 0 to 7. The dialog
    // opens on the program after it, shown from 1 as "4". Setting the text has no effect, so the
    // current program stays 2 throughout.
    class ProgramParameter : public generic_parameter {
    public:
        std::string unit_label() const override { return {}; }
        bool is_per_program() const override { return false; }
        bool is_exposed() const override { return false; }
        bool is_editable() const override { return true; }
        std::string get_text() const override { return "2"; }
        void set_text(std::string_view) override {}
        std::string get_name() const override { return "Program"; }
        void set_name(std::string_view) override {}
        int datatype() const override { return DT_ENUM; }
        std::string choice_list() const override { return "range 0,7"; }
        std::string description() const override { return {}; }
        std::string file_extension() const override { return {}; }
        bool is_file_name() const override { return false; }
    };
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
        return std::make_unique<it_parameter_list>(parameters_);
    }
    int NumPrograms() const override { return 8; }
    // Both ends are recorded from 0 and as received, without clamping, so a request past program 7
    // would show up in the list.
    void CopyProgramRange(int first, int last) override { copies.push_back({first, last}); }
    std::vector<std::pair<int, int>> copies;

private:
    // Declared before the list below, so that the parameter exists when its address is taken.
    ProgramParameter program_;
    std::vector<generic_parameter*> parameters_{&program_};
};

TEST_F(Dialogs, AModuleWithFewerProgramsIsNeverAskedPastItsLast) {
    EightPrograms owner;
    dialogs.ShowProgramCopyDialog(owner);
    EXPECT_EQ(field(dlg_patch_mgr::kIdFirst), "4");
    set_field(dlg_patch_mgr::kIdFirst, "2");
    // The field check still allows up to 128 here; the end is cut to the module's last program
    // afterwards. "2" to "128" becomes 1 to 7, and leaving out current program 2 gives the two
    // requests 1 to 1 and 3 to 7.
    set_field(dlg_patch_mgr::kIdLast, "128");
    click(dlg_patch_mgr::kIdCopy);
    EXPECT_EQ(owner.copies, (std::vector<std::pair<int, int>>{{1, 1}, {3, 7}}));
}

// Records each copy as source, first and last, exactly as the dialog passes them. Tests set
// current before opening the dialog, which reads it for its opening fields.
class Sequencer : public pattern_sequencer_target {
public:
    void ClearPattern(bool) override {}
    int CurrentPatternIndex() const override { return current; }
    void CopyPatternRange(int source, int first, int last) override {
        copies.push_back({source, first, last});
    }
    int current = 2;
    std::vector<std::array<int, 3>> copies;
};

TEST_F(Dialogs, PatternCopyCopiesAsTypedAndStaysOpenUntilClose) {
    Sequencer sequencer;
    dialogs.ShowPatternCopyDialog(sequencer);
    EXPECT_EQ(shown()->Caption(), "Pattern Copy");
    EXPECT_EQ(shown()->StaticTexts(), (std::vector<std::string>{"To Pattern Range", "From Pat"}));
    EXPECT_EQ(shown()->Button(DialogOverlay::kIdOk)->Caption(), "Close");
    // Pattern numbers are shown from 0, unlike programs: current pattern 2 appears as "2", and the
    // range opens on the next one, 3.
    EXPECT_EQ(field(dlg_pattern_copy::kIdSource), "2");
    EXPECT_EQ(field(dlg_pattern_copy::kIdFirst), "3");
    EXPECT_EQ(field(dlg_pattern_copy::kIdLast), "3");
    // The last field still holds 3, so this asks for 5 to 3. The range is handed over in that
    // order and not sorted as the program copy does.
    set_field(dlg_pattern_copy::kIdFirst, "5");
    click(dlg_pattern_copy::kIdCopy);
    set_field(dlg_pattern_copy::kIdFirst, "0");
    set_field(dlg_pattern_copy::kIdLast, "31");
    click(dlg_pattern_copy::kIdCopy);
    EXPECT_FALSE(shown()->IsEnded());
    // The second range, 0 to 31, includes source 2 and still arrives as one request: leaving out
    // the source is not done by this dialog.
    EXPECT_EQ(sequencer.copies, (std::vector<std::array<int, 3>>{{2, 5, 3}, {2, 0, 31}}));
    // A bad field: the message, no copy, still open; Close checks the fields too.
    set_field(dlg_pattern_copy::kIdSource, "32");
    click(dlg_pattern_copy::kIdCopy);
    EXPECT_EQ(shown()->Message(), "Please enter an integer between 0 and 31.");
    EXPECT_EQ(CVisualOb::focusObject, shown()->Edit(dlg_pattern_copy::kIdSource));
    click(DialogOverlay::kIdOk);
    EXPECT_FALSE(shown()->IsEnded());
    EXPECT_EQ(sequencer.copies.size(), 2u);
    set_field(dlg_pattern_copy::kIdSource, "4");
    key(VK_RETURN);  // Close is the default button
    EXPECT_TRUE(shown()->IsEnded());
    // Close checks the fields but copies nothing, so the count is the same as before.
    EXPECT_EQ(sequencer.copies.size(), 2u);
}

TEST_F(Dialogs, PatternCopyWithoutACurrentPatternRefusesUntilASourceIsGiven) {
    Sequencer sequencer;
    // With -1 as the current index, the source field shows "-1" and the range opens on -1 + 1 = 0.
    // "-1" is a proper integer, so the refusal is the one with the bounds.
    sequencer.current = -1;
    dialogs.ShowPatternCopyDialog(sequencer);
    EXPECT_EQ(field(dlg_pattern_copy::kIdSource), "-1");
    EXPECT_EQ(field(dlg_pattern_copy::kIdFirst), "0");
    click(dlg_pattern_copy::kIdCopy);
    EXPECT_EQ(shown()->Message(), "Please enter an integer between 0 and 31.");
    EXPECT_TRUE(sequencer.copies.empty());
}

// Keeps the switches in plain members so that a test can compare them before and after OK. One
// flag bit starts set, so that both turning a bit on and turning one off can be seen.
class Switches : public DebugSwitches {
public:
    bool VoiceSuspensionDisabled() const override { return keep; }
    void SetVoiceSuspensionDisabled(bool disabled) override { keep = disabled; }
    bool HasDebugFlags(uint32_t bit) const override { return (flags & bit) != 0; }
    void SetDebugFlags(uint32_t bit, bool on) override { flags = on ? flags | bit : flags & ~bit; }
    int32_t TraceStart() const override { return start; }
    int32_t TraceEnd() const override { return end; }
    void SetTraceWindow(int32_t s, int32_t e) override { start = s, end = e; }
    bool keep = false;
    uint32_t flags = 4;
    int32_t start = 0;
    int32_t end = 2147483647;
};

TEST_F(Dialogs, DebugOptionsShowTheSwitchesAndOkSetsThemUnlessANumberIsBad) {
    Switches switches;
    ASSERT_TRUE(dialogs.Show(std::make_unique<dlg_debug_options>(switches)));
    auto* dialog = shown();
    EXPECT_FALSE(dialog->Check(dlg_debug_options::kIdKeepVoices)->Checked());
    EXPECT_TRUE(dialog->Check(1038)->Checked());  // bit 4
    EXPECT_EQ(field(dlg_debug_options::kIdTraceEnd), "2147483647");
    click(dlg_debug_options::kIdKeepVoices);
    // This box turns on bit 1 and the next one turns off bit 4, so the flags go from 4 to 1 when
    // OK succeeds.
    click(1034);
    click(1038);
    set_field(dlg_debug_options::kIdTraceStart, "x");
    click(DialogOverlay::kIdOk);
    EXPECT_EQ(dialog->Message(), "Please enter an integer.");
    // The clicked boxes were good, yet nothing was written: the bad number stops OK before any
    // switch is set.
    EXPECT_FALSE(switches.keep);
    EXPECT_EQ(switches.flags, 4u);
    set_field(dlg_debug_options::kIdTraceStart, "1000");
    // The boxes kept their clicks through the refusal, so correcting the number is enough for OK
    // to write everything.
    click(DialogOverlay::kIdOk);
    // The pointer taken at the start still serves here, since an ended dialog stays until Idle.
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_TRUE(switches.keep);
    EXPECT_EQ(switches.flags, 1u);
    EXPECT_EQ(switches.start, 1000);
    dialogs.Idle();
    ASSERT_TRUE(dialogs.Show(std::make_unique<dlg_debug_options>(switches)));
    click(1040);
    // Cancel drops the click on the box above, so the flags stay at the 1 that the earlier OK
    // left.
    click(DialogOverlay::kIdCancel);
    EXPECT_EQ(switches.flags, 1u);
}

class ScriptedChooser : public FileChooserHook {
public:
    // Answers before returning, with the answer and path set by the test. The callbacks have
    // therefore run by the time DirDialog::Run comes back.
    void ChooseFile(CVisualOb&, const FileRequest& r, Done done) override {
        requests.push_back(r);
        done(answer, path);
    }
    std::vector<FileRequest> requests;
    bool answer = true;
    std::string path;
};

TEST(FolderChooser, TheFolderIsThePathUpToItsLastSeparator) {
    // The separator stays on the folder, and both kinds of slash count. A bare file name has no
    // folder and gives an empty text.
    EXPECT_EQ(DirDialog::FolderOf("D:\\a\\b.txt"), "D:\\a\\");
    EXPECT_EQ(DirDialog::FolderOf("C:\\Music\\Song.wav"), "C:\\Music\\");
    EXPECT_EQ(DirDialog::FolderOf("/home/me/song.wav"), "/home/me/");
    EXPECT_EQ(DirDialog::FolderOf("song.wav"), "");
    ScriptedChooser chooser;
    FileChooserHook::install(&chooser);
    chooser.path = "/data/takes/one.wav";
    CPaintObject requester;
    std::vector<std::string> folders;
    // The dialog is a temporary and the callback refers to a local list; this works because the
    // chooser answers within the call.
    DirDialog("Record into", "/data").Run(requester, [&](bool chosen, const std::string& folder) {
        folders.push_back((chosen ? "yes " : "no ") + folder);
    });
    // The chooser still hands over the same path, but a refusal reports an empty folder, which is
    // why the second entry is just "no ".
    chooser.answer = false;
    DirDialog("Record into", "/data/").Run(requester, [&](bool chosen, const std::string& folder) {
        folders.push_back((chosen ? "yes " : "no ") + folder);
    });
    // The chooser is a local object, so the shared hook is cleared before it goes out of scope.
    FileChooserHook::install(nullptr);
    EXPECT_EQ(folders, (std::vector<std::string>{"yes /data/takes/", "no "}));
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_FALSE(chooser.requests[0].open);
    EXPECT_EQ(chooser.requests[0].path, "/data/*.*");
    EXPECT_EQ(chooser.requests[1].path, "/data/*.*");
    EXPECT_EQ(chooser.requests[0].extension, "");
}

}  // namespace
