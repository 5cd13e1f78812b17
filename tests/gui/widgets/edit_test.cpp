// The one-line edit: commit on focus loss only when something was typed (clicking elsewhere,
// Enter and Tab), nothing for a visit without typing, the read-only state, the 255-character
// cut, caret and selection keys, and its sizes and look.
#include <gtest/gtest.h>

#include "gui/widgets/my_edit.h"
#include "gui/widgets/widget_look.h"
#include "widget_rig.h"

namespace {

using widget_rig::RecordingParameter;
using widget_rig::Surface;
namespace look = vl::gui::widget_look;

// Windows virtual-key codes, sent through surface.key. Enter, Tab and backspace are sent as
// characters through display.character instead.
constexpr int kHome = 36;
constexpr int kEnd = 35;
constexpr int kLeft = 37;
constexpr int kDelete = 46;

class Edit : public ::testing::Test {
protected:
    // Tab indices 0 and 1 make the second field the next stop after the first. Each field has its
    // own parameter, so a commit that reached the wrong one would show.
    void SetUp() override {
        first = surface.add(new CMyEdit({10, 10, 130, 30}, DT_TEXT));
        second = surface.add(new CMyEdit({10, 40, 130, 60}, DT_TEXT));
        first->SetTabIndex(0);
        second->SetTabIndex(1);
        first->Watch(&parameter);
        second->Watch(&other);
        surface.open();
    }
    Surface surface;
    RecordingParameter parameter{DT_TEXT, "", "hello"};
    RecordingParameter other{DT_TEXT, "", "other"};
    CMyEdit* first = nullptr;
    CMyEdit* second = nullptr;
};

TEST_F(Edit, TypingAndClickingElsewhereCommitsTheText) {
    // The field spans x from 10 to 130, so this click lands past the end of the text and puts the
    // caret after the fifth letter of "hello"; the "!" is then appended.
    surface.click(120, 20);
    EXPECT_EQ(first->Caret(), 5u);
    surface.type("!");
    // Typing alone writes nothing; the write comes with the click into the second field, when the
    // focus leaves.
    EXPECT_TRUE(parameter.texts.empty());
    surface.click(60, 50);
    EXPECT_EQ(parameter.texts, std::vector<std::string>{"hello!"});
    EXPECT_FALSE(first->IsModified());
}

TEST_F(Edit, AVisitWithoutTypingWritesNothing) {
    surface.click(60, 20);
    surface.click(60, 50);
    // Moving the focus to the top widget ends the visit to the second field, so both fields have
    // been entered and left.
    surface.top.SetFocus();
    EXPECT_TRUE(parameter.texts.empty());
    EXPECT_TRUE(other.texts.empty());
}

TEST_F(Edit, EnterAndTabMoveTheFocusOnAndSoCommit) {
    struct Case {
        int key;
        const char* typed;
    };
    for (const Case& c : {Case{'\r', "abc"}, Case{'\t', "xyz"}}) {
        // On the second pass this brings the focus back from the second field; the text is then
        // "abc", and "xyz" replaces it because it is selected again.
        first->SetFocus();
        // Focusing selects the whole text: typing replaces it.
        EXPECT_EQ(first->SelectedText(), first->WindowText());
        surface.type(c.typed);
        surface.display.character(c.key, 0);
        EXPECT_EQ(CVisualOb::focusObject, second) << c.key;
        EXPECT_EQ(parameter.texts.back(), c.typed);
    }
    // One write for each pass: the key and the focus loss it causes do not both commit.
    EXPECT_EQ(parameter.texts.size(), 2u);
    // Enter and Tab are never typed into the text.
    EXPECT_EQ(first->WindowText(), "xyz");
}

TEST_F(Edit, AReadOnlyFieldTakesTheFocusAndSelectsButCannotBeTypedInto) {
    parameter.set_editable(false);
    EXPECT_TRUE(first->IsReadOnly());
    EXPECT_TRUE(first->HasFlags(VF_READ_ONLY));
    first->SetFocus();
    EXPECT_EQ(first->SelectedText(), "hello");
    // Three ways of changing the text are tried: typed characters, the Delete key and character 8,
    // the backspace.
    surface.type("zz");
    surface.key(kDelete);
    surface.display.character(8, 0);
    // The focus has to leave before the pixel below is read, since a focused field paints its
    // selection over that spot.
    second->SetFocus();
    EXPECT_EQ(first->WindowText(), "hello");
    EXPECT_TRUE(parameter.texts.empty());
    // Read-only fields show the face colour inside their border.
    EXPECT_EQ(surface.at(12, 12), look::face());
    parameter.set_editable(true);
    EXPECT_FALSE(first->IsReadOnly());
    EXPECT_EQ(surface.at(12, 12), look::window_background());
}

TEST_F(Edit, ACommitIsCutTo255Characters) {
    first->SetFocus();
    // Focusing has selected "hello", so the 300 letters replace it. Only the committed text is
    // checked for the cut, not what the field still shows.
    surface.type(std::string(300, 'q'));
    second->SetFocus();
    ASSERT_EQ(parameter.texts.size(), 1u);
    EXPECT_EQ(parameter.texts[0], std::string(255, 'q'));
}

TEST_F(Edit, CaretAndSelectionKeys) {
    first->SetFocus();
    surface.key(kHome);
    EXPECT_EQ(first->Caret(), 0u);
    EXPECT_EQ(first->SelectedText(), "");
    // Shift is held through the display around End, so the selection runs from 0 to 5. It has to
    // be released before Left, which would otherwise be a shifted key too.
    surface.display.key_down(VK_SHIFT, 0);
    surface.key(kEnd);
    surface.display.key_up(VK_SHIFT, 0);
    EXPECT_EQ(first->SelectedText(), "hello");
    // With a selection, Left drops it and puts the caret at its start, 0, not one character back
    // from 5. Delete then removes the "h".
    surface.key(kLeft);
    EXPECT_EQ(first->Caret(), 0u);
    surface.key(kDelete);
    EXPECT_EQ(first->WindowText(), "ello");
    surface.key(kEnd);
    // Backspace at the end turns "ello" into "ell"; the "p" makes it "ellp" with the caret at 4.
    surface.display.character(8, 0);
    surface.type("p");
    EXPECT_EQ(first->WindowText(), "ellp");
    EXPECT_EQ(first->Caret(), 4u);
    surface.write_png("edit_caret.png");
}

TEST_F(Edit, AValueFromTheParameterIsShownAndClearsModified) {
    first->SetFocus();
    surface.type("x");
    EXPECT_TRUE(first->IsModified());
    // The value arrives while the field is focused and holds an uncommitted "x", which is thrown
    // away.
    parameter.set_text("from host");
    EXPECT_FALSE(first->IsModified());
    EXPECT_EQ(first->WindowText(), "from host");
    second->SetFocus();
    // The single entry is the one set_text recorded; leaving the field adds none, because the
    // modified mark was cleared.
    EXPECT_EQ(parameter.texts, std::vector<std::string>{"from host"});
}

TEST_F(Edit, TheFocusedFieldShowsItsSelectionInTheHighlightColour) {
    first->SetFocus();
    int highlighted = 0;
    for (int x = 12; x < 30; ++x)
        highlighted += surface.at(x, 12) == look::selection_background();
    surface.write_png("edit_selected.png");
    // Columns 12 to 29 are 18 pixels and each one has to match, so the sampled row must pass clear
    // of the letters.
    EXPECT_EQ(highlighted, 18);
    second->SetFocus();
    highlighted = 0;
    for (int x = 12; x < 30; ++x)
        highlighted += surface.at(x, 12) == look::selection_background();
    EXPECT_EQ(highlighted, 0);
}

TEST(EditSizes, UnboundTextIsSixCharactersWideNumbersFourAndSetWidthsHold) {
    Surface surface;
    auto* text = surface.add(new CMyEdit(DT_TEXT));
    auto* number = surface.add(new CMyEdit(DT_DOUBLE));
    const vl::ui::Size average = text->Font().average_char;
    EXPECT_EQ(text->GetPreferredSize(), (vl::ui::Size{6 * average.width + 2, average.height}));
    EXPECT_EQ(number->GetPreferredSize(), (vl::ui::Size{4 * average.width + 2, average.height}));
    // A width set by hand replaces the 4 characters of a number field, while the extra 2 pixels
    // stay.
    number->SetWidthInChars(10);
    EXPECT_EQ(number->GetPreferredSize().width, 10 * average.width + 2);
    EXPECT_TRUE(text->HasFlags(VF_FILL_WIDTH));
    EXPECT_TRUE(number->HasFlags(VF_CENTRE));
}

TEST(EditSetters, ShowTheirFormatsAndAnUnboundCommitWritesNothing) {
    Surface surface;
    auto* edit = surface.add(new CMyEdit({0, 0, 80, 20}, DT_DOUBLE));
    surface.open();
    edit->SetInt(-42);
    EXPECT_EQ(edit->WindowText(), "-42");
    EXPECT_EQ(edit->GetInt(), -42);
    // Floats are shown with three decimals, so 1.5 reads "1.500".
    edit->SetFloat(1.5f);
    EXPECT_EQ(edit->WindowText(), "1.500");
    edit->SetEditable(false);
    EXPECT_TRUE(edit->IsReadOnly());
    // No parameter is watched here, so the commit has nowhere to write and must still leave the
    // field unmodified.
    edit->CommitNow();
    EXPECT_FALSE(edit->IsModified());
}

}  // namespace
