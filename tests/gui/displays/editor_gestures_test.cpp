// What the editors do with scripted gestures: envelope points dragged within their limits (the
// unit gets each move's table, the stored shape follows the release), panning, held zoom and
// edge scrolling on idle steps, keys and the point menu; wave-shaper points dragged within their
// neighbours and the display, reaching the unit's curve table; keyboard notes from clicks, drags
// and computer keys without retrigger on auto-repeat; the SoundFont display's switch, pop-up
// choices, file chooser and menu; the evolver's clicks.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gui/displays/display_file_chooser.h"
#include "gui/displays/env_edit_display.h"
#include "gui/displays/keyboard_display.h"
#include "gui/displays/soundfont_display.h"
#include "gui/displays/wave_shape_display.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_edit.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "module_docs/envelope/ctl_env_edit.h"
#include "module_docs/evolver/ctl_genprog.h"
#include "module_docs/soundfont/cosc_sf.h"
#include "module_docs/soundfont/ctl_sample_play2.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"
#include "modules/signal/filters/ug_wave_shaper.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "tests/gui/displays/displays_rig.h"

namespace displays_gui_test {
namespace {

using vl::ui::rgb;

// ---- Envelope editor ------------------------------------------------------------------------

class EnvelopeGestures : public DisplayPanel {
protected:
    static constexpr int kW = 200;
    static constexpr int kH = 100;
    void SetUp() override {
        envelope_ = Add<Ctl_Env_Edit>("Multistage Env", "Env");
        ASSERT_NE(envelope_, nullptr);
        ASSERT_TRUE(Build()) << failure_.message;
        Show(*envelope_, {kW, kH});
        display_of_ = dynamic_cast<EnvEditDisplay*>(&window_->Display());
        ASSERT_NE(display_of_, nullptr);
    }
    // Where a point of the default view (3 s across, no scroll) is drawn.
    static vl::ui::Point PointAt(double time, double level) {
        return {static_cast<int>(time * kW / 3.0), static_cast<int>(kH / 2 - level * kH * 0.5)};
    }
    const env_segment_record& UnitRecord(int i) {
        return envelope_->current_segment_table()->records[i];
    }
    float Time(int i) { return envelope_->Segments()[static_cast<size_t>(i)].time; }
    float Level(int i) { return envelope_->Segments()[static_cast<size_t>(i)].level; }

    Ctl_Env_Edit* envelope_ = nullptr;
    EnvEditDisplay* display_of_ = nullptr;
};

TEST_F(EnvelopeGestures, APointDraggedStopsAtItsNeighboursAndTheUnitGetsEveryMove) {
    const vl::ui::Point p = PointAt(0.4, 0.8);
    Press(p.x, p.y);
    EXPECT_EQ(envelope_->CurrentSegment(), 1);
    // Down by a tenth of the height: the level drops by 0.2; past the next point's time it
    // stops there.
    Move(150, p.y + 10);
    EXPECT_FLOAT_EQ(Time(1), 1.0f);
    EXPECT_NEAR(Level(1), 0.6f, 1e-6);
    // The unit plays the moved point already: level 0.6 reached from 1.0 over 0.9 s.
    EXPECT_FLOAT_EQ(UnitRecord(1).level, Level(1));
    EXPECT_NEAR(UnitRecord(1).rate, 0.4 / 0.9, 1e-5);
    // Left of the previous point it stops at that point's time.
    Move(5, p.y + 10);
    EXPECT_FLOAT_EQ(Time(1), 0.1f);
    const std::string before = envelope_->FormatProgramValue(-1);
    Move(40, p.y + 10);
    EXPECT_EQ(envelope_->FormatProgramValue(-1), before);  // stored only when released
    Release(40, p.y + 10);
    EXPECT_EQ(envelope_->FormatProgramValue(-1),
              "(0.100000,1.000000)S(" + vl::format_fixed(40 * 3.0 / kW, 6) + "," +
                  vl::format_fixed(Level(1), 6) + ")(1.000000,0.000000)");
}

// On the panel the display has a row of edit fields under it: the current segment's position,
// its rate ("T") and its level ("L"). A point chosen on the display shows its values there, and a
// level typed and committed moves that point and reaches the unit.
TEST_F(EnvelopeGestures, TheSegmentRowShowsAndEditsTheCurrentSegment) {
    GuiViewFactory::Install();
    Show(*envelope_, {kW, kH});
    CGroup* row = nullptr;
    for (CVisualOb* child : *frame_->Children())
        if (auto* group = dynamic_cast<CGroup*>(child))
            row = group;
    ASSERT_NE(row, nullptr);
    std::vector<CMyEdit*> edits;
    std::vector<std::string> labels;
    for (CVisualOb* child : *row->Children()) {
        if (auto* edit = dynamic_cast<CMyEdit*>(child))
            edits.push_back(edit);
        if (auto* label = dynamic_cast<CMyTextLabel*>(child))
            labels.push_back(label->Text());
    }
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(labels, (std::vector<std::string>{"T", "L"}));
    EXPECT_EQ(edits[0]->TabIndex(), 1);
    EXPECT_EQ(edits[2]->TabIndex(), 3);
    // The second point becomes the current segment.
    envelope_->SelectSegment(1);
    EXPECT_EQ(edits[0]->WindowText(), "1");
    EXPECT_NEAR(std::stod(edits[2]->WindowText()), envelope_->CurrentSegmentVolts(), 0.01);
    edits[2]->SetWindowText("2.5");
    edits[2]->CommitNow();
    EXPECT_NEAR(envelope_->CurrentSegmentVolts(), 2.5, 1e-4);
    EXPECT_NEAR(UnitRecord(1).level, Level(1), 1e-6);
    GuiViewFactory::Uninstall();
}

TEST_F(EnvelopeGestures, TheLastPointKeepsLevelZeroAndLevelsStayWithinOne) {
    const vl::ui::Point last = PointAt(1.0, 0.0);
    Press(last.x, last.y);
    Move(last.x + 30, last.y - 30);
    EXPECT_FLOAT_EQ(Level(2), 0.0f);
    EXPECT_NEAR(Time(2), (last.x + 30) * 3.0 / kW, 1e-5);
    Release(last.x + 30, last.y - 30);
    const vl::ui::Point first = PointAt(0.1, 1.0);
    Press(first.x, first.y);
    Move(first.x, first.y - 40);  // above the top
    EXPECT_FLOAT_EQ(Level(0), 1.0f);
    Move(first.x, first.y + 150);  // far below the bottom
    EXPECT_FLOAT_EQ(Level(0), -1.0f);
    Release(first.x, first.y + 150);
}

TEST_F(EnvelopeGestures, PanningStopsWithTimeZeroTenPixelsFromTheLeftEdge) {
    Press(150, 85);
    Move(130, 85);
    EXPECT_NEAR(display_of_->Offset(), -20 * 3.0 / kW, 1e-6);
    Move(190, 85);
    EXPECT_NEAR(display_of_->Offset(), 3.0 * 10 / kW, 1e-6);
    Release(190, 85);
    // The points are drawn where the view puts them now.
    display_.idle();
    const int x = static_cast<int>((1.0 + display_of_->Offset()) * kW / 3.0);
    EXPECT_EQ(At(x + 2, kH / 2 + 2), rgb(0, 255, 0));
}

TEST_F(EnvelopeGestures, AHeldZoomButtonZoomsOnEveryIdleStepUntilReleased) {
    Press(kW - 5, 5);  // the minus magnifier: more seconds across
    EXPECT_FLOAT_EQ(display_of_->Span(), 3.0f * 1.1f);
    Idle(EnvEditDisplay::kRepeatMs);
    Idle(EnvEditDisplay::kRepeatMs);
    EXPECT_FLOAT_EQ(display_of_->Span(), 3.0f * 1.1f * 1.1f * 1.1f);
    Release(kW - 5, 5);
    Idle(10 * EnvEditDisplay::kRepeatMs);
    EXPECT_FLOAT_EQ(display_of_->Span(), 3.0f * 1.1f * 1.1f * 1.1f);
    Press(kW - 18, 5);  // the plus magnifier
    Release(kW - 18, 5);
    EXPECT_FLOAT_EQ(display_of_->Span(), 3.0f * 1.1f * 1.1f * 1.1f * 0.9090909f);
}

TEST_F(EnvelopeGestures, TheZoomStopsAtItsLimitsSoTheGridStaysFinite) {
    Press(kW - 5, 5);
    for (int i = 0; i < 200; ++i)
        Idle(EnvEditDisplay::kRepeatMs);
    EXPECT_FLOAT_EQ(display_of_->Span(), EnvEditDisplay::kLongestSpan);
    Release(kW - 5, 5);
    Press(kW - 18, 5);
    for (int i = 0; i < 200; ++i)
        Idle(EnvEditDisplay::kRepeatMs);
    EXPECT_FLOAT_EQ(display_of_->Span(), EnvEditDisplay::kShortestSpan);
    Release(kW - 18, 5);
    display_.paint_all();
}

TEST_F(EnvelopeGestures, APointHeldAtTheRightEdgeScrollsTheViewWithIt) {
    const vl::ui::Point last = PointAt(1.0, 0.0);
    Press(last.x, last.y);
    Move(kW - 5, last.y);
    const float reached = Time(2);
    EXPECT_NEAR(reached, (kW - 5) * 3.0 / kW, 1e-5);
    EXPECT_EQ(display_of_->Action(), EnvEditDisplay::IdleAction::scroll_right);
    const float step = 3.0f * 5.0f / kW;
    Idle(EnvEditDisplay::kRepeatMs);
    Idle(EnvEditDisplay::kRepeatMs);
    EXPECT_NEAR(Time(2), reached + 2 * step, 1e-5);
    EXPECT_NEAR(display_of_->Offset(), -2 * step, 1e-5);
    // Back inside: the scrolling stops.
    Move(100, last.y);
    EXPECT_EQ(display_of_->Action(), EnvEditDisplay::IdleAction::none);
    const float offset = display_of_->Offset();
    Idle(5 * EnvEditDisplay::kRepeatMs);
    EXPECT_FLOAT_EQ(display_of_->Offset(), offset);
    Release(100, last.y);
}

TEST_F(EnvelopeGestures, KeysMoveBetweenPointsAndNudgeTheCurrentOneByAPixel) {
    const vl::ui::Point p = PointAt(0.4, 0.8);
    Press(p.x, p.y);
    Release(p.x, p.y);
    const float time = Time(1);
    const float level = Level(1);
    constexpr int kRepeat = EnvEditDisplay::kKeyRepeatFlag;
    display_.key_down(EnvEditDisplay::VK_RIGHT, 0);
    display_.key_down(EnvEditDisplay::VK_RIGHT, kRepeat);  // auto-repeat: ignored
    display_.key_down(EnvEditDisplay::VK_UP, 0);
    EXPECT_NEAR(Time(1), time + 3.0 / kW, 1e-6);
    EXPECT_NEAR(Level(1), level + 1.0 / (kH * 0.5), 1e-6);
    display_.key_down(VK_TAB, 0);
    EXPECT_EQ(envelope_->CurrentSegment(), 2);
    display_.key_down(VK_TAB, 0);
    EXPECT_EQ(envelope_->CurrentSegment(), 2);  // stays at the end
    display_.key_down(VK_SHIFT, 0);
    display_.key_down(VK_TAB, 0);
    display_.key_up(VK_SHIFT, 0);
    EXPECT_EQ(envelope_->CurrentSegment(), 1);
}

TEST_F(EnvelopeGestures, ThePointMenuDeletesInsertsAndMarksSegments) {
    const vl::ui::Point sustain = PointAt(0.4, 0.8);
    display_.context_click(kOrigin.x + sustain.x, kOrigin.y + sustain.y, 0);
    const auto& menu = root_view_->Menu();
    ASSERT_TRUE(menu.has_value());
    ASSERT_GE(menu->items().size(), 3u);
    EXPECT_EQ(menu->items()[0].text, "Del Segment");
    EXPECT_EQ(menu->items()[1].text, "Ins Segment");
    EXPECT_EQ(menu->items()[2].text, "Sustain Seg");
    EXPECT_TRUE(menu->items()[2].checked);
    EXPECT_TRUE(root_view_->ChooseMenuItem(Ctl_Env_Edit::kCmdInsertSegment));
    ASSERT_EQ(envelope_->Segments().size(), 4u);
    EXPECT_NEAR(Time(1), 0.25f, 1e-6);
    EXPECT_NEAR(Level(1), 0.9f, 1e-6);
    EXPECT_EQ(envelope_->current_segment_table()->record_count, 5);
    // The last point offers no deletion.
    const vl::ui::Point last = PointAt(1.0, 0.0);
    display_.context_click(kOrigin.x + last.x, kOrigin.y + last.y, 0);
    ASSERT_TRUE(root_view_->Menu().has_value());
    EXPECT_FALSE(root_view_->Menu()->has_item(Ctl_Env_Edit::kCmdDeleteSegment));
    EXPECT_FALSE(root_view_->Menu()->items()[1].checked);
    root_view_->DismissMenu();
    // Nothing under the point: no item of the display.
    display_.context_click(kOrigin.x + 150, kOrigin.y + 90, 0);
    EXPECT_FALSE(root_view_->Menu().has_value() &&
                 root_view_->Menu()->has_item(Ctl_Env_Edit::kCmdInsertSegment));
}

// ---- Wave shaper ----------------------------------------------------------------------------

class WaveShaperGestures : public DisplayPanel {
protected:
    void SetUp() override {
        shaper_ = Add<Ctl_WaveShape>("WaveShaper", "Shape");
        ASSERT_NE(shaper_, nullptr);
        ASSERT_TRUE(Build()) << failure_.message;
        Run(2 * kBlock);
        Show(*shaper_, {100, 100});
    }
    Ctl_WaveShape::Point PointOf(int i) { return shaper_->Points()[static_cast<size_t>(i)]; }
    void Drag(vl::ui::Point from, vl::ui::Point to) {
        Press(from.x, from.y);
        Move(to.x, to.y);
        Release(to.x, to.y);
    }
    Ctl_WaveShape* shaper_ = nullptr;
};

TEST_F(WaveShaperGestures, AMiddlePointStopsOnePixelShortOfItsNeighbourAndReachesTheUnit) {
    Press(50, 50);
    Move(80, 20);
    EXPECT_EQ(PointOf(5), (Ctl_WaveShape::Point{59, 20}));
    // Stored at once, during the drag.
    EXPECT_NE(shaper_->FormatProgramValue(-1).find("(-1.0,-1.0)(0.9,3.0)(1.0,1.0)"),
              std::string::npos);
    Release(80, 20);
    Run(2 * kBlock);
    auto* unit = UnitOf<ug_wave_shaper>(shaper_);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->curve_data(), nullptr);
    // The segment from (40, 60) to (59, 20) ends at entry 59 x 5.12, which the next segment
    // starts from: output 3 V.
    EXPECT_NEAR(unit->curve_data()[302], 0.3f, 1e-4);
    EXPECT_NEAR(unit->curve_data()[256], (50 - (60 + (256 - 204) / (302.08 - 204) * -40)) * 0.01,
                1e-4);
}

TEST_F(WaveShaperGestures, EndPointsMoveOnlyUpAndDownAndNoPointLeavesTheDisplay) {
    // The bottom-left point, pressed inside the display (its last row is 99).
    Drag({0, 98}, {30, 70});
    EXPECT_EQ(PointOf(0), (Ctl_WaveShape::Point{0, 72}));
    Drag({98, 1}, {60, -40});
    EXPECT_EQ(PointOf(10), (Ctl_WaveShape::Point{100, 0}));
    Drag({30, 70}, {40, 200});
    EXPECT_EQ(PointOf(3), (Ctl_WaveShape::Point{39, 100}));
    EXPECT_EQ(shaper_->FormatProgramValue(-1).substr(0, 11), "(-5.0,-2.2)");
    // A press beside every point selects none and changes nothing.
    const std::string text = shaper_->FormatProgramValue(-1);
    Drag({25, 10}, {60, 60});
    EXPECT_EQ(shaper_->FormatProgramValue(-1), text);
}

TEST_F(WaveShaperGestures, TheDraggedPointShowsItsVoltsWhileHeld) {
    Press(50, 50);
    Move(52, 45);
    display_.idle();
    EXPECT_GT(CountIn({0, 0, 40, 12}, rgb(255, 255, 255)), 10);
    Release(52, 45);
    display_.idle();
    EXPECT_EQ(CountIn({0, 0, 40, 12}, rgb(255, 255, 255)), 0);
}

TEST_F(DisplayPanel, TheFormulaShaperTakesNoDragsSoItsFormulaStays) {
    auto* shaper = Add<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_NE(shaper, nullptr);
    Show(*shaper, {100, 100});
    Press(50, 50);
    Move(80, 20);
    Release(80, 20);
    EXPECT_EQ(shaper->FormatProgramValue(-1), "5 * sin(x/PI)");
}

// On the panel the formula shaper's formula is typed into an edit field beside its plot: the
// field shows the program's formula, and a formula typed and committed becomes the program's
// text, which the plot and the unit evaluate.
TEST_F(DisplayPanel, TheFormulaIsTypedIntoAFieldBesideThePlot) {
    auto* shaper = Add<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_NE(shaper, nullptr);
    GuiViewFactory::Install();
    Show(*shaper, {100, 100});
    CMyEdit* field = nullptr;
    for (CVisualOb* child : *frame_->Children())
        if (auto* edit = dynamic_cast<CMyEdit*>(child))
            field = edit;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->WindowText(), "5 * sin(x/PI)");
    field->SetWindowText("x * 2");
    field->CommitNow();
    EXPECT_EQ(shaper->FormatProgramValue(-1), "x * 2");
    EXPECT_DOUBLE_EQ(shaper->EvaluateAt(shaper->FormatProgramValue(-1), 1.5), 3.0);
    GuiViewFactory::Uninstall();
}

// ---- Keyboard -------------------------------------------------------------------------------

class KeyboardGestures : public DisplayPanel {
protected:
    void SetUp() override {
        keyboard_ = Add<Ctl_Keyboard2>("KeyBoard");
        ASSERT_NE(keyboard_, nullptr);
        CUG* sink = Add("MIDI Out", "Sink");
        Wire(keyboard_, "MIDI Out", sink, "MIDI In");
        ASSERT_TRUE(Build()) << failure_.message;
        sink_ = UnitOf<engine_test::test_midi_sink>(sink);
        ASSERT_NE(sink_, nullptr);
        Show(*keyboard_, {120, 19});
    }
    // (status, note) of the messages the sink received since the last call.
    std::vector<std::array<int, 2>> Received() {
        Run(kBlock * 2);
        std::vector<std::array<int, 2>> notes;
        for (const auto& [time, message] : sink_->received_) {
            const int status = static_cast<int>(message & 0xF0);
            const int velocity = static_cast<int>((message >> 16) & 0xFF);
            // A note-on at velocity 0 is a release.
            notes.push_back({status == 0x90 && velocity == 0 ? 0x80 : status,
                             static_cast<int>((message >> 8) & 0xFF)});
        }
        sink_->received_.clear();
        return notes;
    }
    using Notes = std::vector<std::array<int, 2>>;

    Ctl_Keyboard2* keyboard_ = nullptr;
    engine_test::test_midi_sink* sink_ = nullptr;
};

TEST_F(KeyboardGestures, AClickAndADragAcrossTheKeysPlayOneNoteAfterAnother) {
    Press(14, 15);  // the third white key: E
    EXPECT_EQ(Received(), (Notes{{0x90, 40}}));
    display_.idle();
    EXPECT_EQ(At(15, 15), KeyboardDisplay::kHeldColour);
    Move(20, 15);  // F
    EXPECT_EQ(Received(), (Notes{{0x90, 41}, {0x80, 40}}));
    Move(22, 15);  // still F
    EXPECT_TRUE(Received().empty());
    Release(22, 15);
    EXPECT_EQ(Received(), (Notes{{0x80, 41}}));
    display_.idle();
    EXPECT_EQ(At(21, 15), rgb(255, 255, 255));
}

TEST_F(KeyboardGestures, ComputerKeysPlayWithoutRetriggerOnAutoRepeatWhereverTheFocusIs) {
    // Nothing has the focus: the keys reach the keyboard as the panel's key listener.
    display_.key_down('Q', 0);
    display_.key_down('Q', Ctl_Keyboard2::kKeyRepeatFlag);
    display_.key_down('Q', Ctl_Keyboard2::kKeyRepeatFlag);
    EXPECT_EQ(Received(), (Notes{{0x90, 60}}));
    display_.idle();
    EXPECT_EQ(At(4 * 6 * 3 + 2 * 6 + 2, 15), KeyboardDisplay::kHeldColour);  // C, 14th white key
    display_.key_up('Q', 0);
    EXPECT_EQ(Received(), (Notes{{0x80, 60}}));
    // With Shift held a note key plays nothing.
    display_.key_down(VK_SHIFT, 0);
    display_.key_down('W', 0);
    display_.key_up('W', 0);
    display_.key_up(VK_SHIFT, 0);
    EXPECT_TRUE(Received().empty());
}

TEST_F(KeyboardGestures, TheLatchCornerHoldsKeysUntilLatchGoesOff) {
    Press(2, 2);
    Release(2, 2);
    EXPECT_TRUE(keyboard_->Latch());
    display_.idle();
    EXPECT_GT(CountIn({0, 0, 11, 11}, KeyboardDisplay::kLatchOnColour), 3);
    Press(14, 15);
    Release(14, 15);
    EXPECT_EQ(Received(), (Notes{{0x90, 40}}));
    Press(2, 2);
    Release(2, 2);
    EXPECT_EQ(Received(), (Notes{{0x80, 40}}));
    display_.idle();
    EXPECT_GT(CountIn({0, 0, 11, 11}, KeyboardDisplay::kLatchOffColour), 3);
}

TEST_F(KeyboardGestures, OfTwoKeyboardsOnlyTheOneShownLastTakesComputerKeys) {
    auto* second = Add<Ctl_Keyboard2>("KeyBoard");
    ASSERT_NE(second, nullptr);
    CUG* sink = Add("MIDI Out", "Second sink");
    Wire(second, "MIDI Out", sink, "MIDI In");
    ASSERT_TRUE(Build()) << failure_.message;
    sink_ = UnitOf<engine_test::test_midi_sink>(Titled("Sink"));
    auto* second_sink = UnitOf<engine_test::test_midi_sink>(sink);
    ASSERT_NE(second_sink, nullptr);
    Show(*keyboard_, {120, 19});
    CMyOwnerDrawn* first_window = window_;
    // The second display, made later in another module frame of the same panel.
    auto* frame = new ModuleFrame(*second, {10, 120, 130, 139});
    frame->SetFlags(VF_OWNED, true);
    CMyOwnerDrawn* second_window = vl::gui::AddOwnerDrawnDisplay(*second, frame);
    ASSERT_NE(second_window, nullptr);
    dynamic_cast<CMyView*>(root_view_->Child())->AdoptChild(frame, false);
    frame->Open();
    EXPECT_EQ(CVisualOb::keyListener, second_window);
    EXPECT_NE(first_window, second_window);
    display_.key_down('Z', 0);
    display_.key_up('Z', 0);
    EXPECT_TRUE(Received().empty());
    ASSERT_EQ(second_sink->received_.size(), 2u);
    EXPECT_EQ((second_sink->received_[0].second >> 8) & 0xFF, 48u);
}

// ---- SoundFont controls ---------------------------------------------------------------------

const std::string kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class FakeChooser : public vl::gui::DisplayFileChooser {
public:
    void ChooseFileToOpen(CVisualOb&, std::string_view file_type, const std::string& start_path,
                          Chosen chosen) override {
        asked.push_back(std::string(file_type) + " from '" + start_path + "'");
        pending = std::move(chosen);
    }
    std::vector<std::string> asked;
    Chosen pending;
};

class SoundfontGestures : public DisplayPanel {
protected:
    void SetUp() override {
        vl::gui::DisplayFileChooser::install(&chooser_);
        player_ = Add<Ctl_SamplePlay2>("Soundfont Player");
        ASSERT_NE(player_, nullptr);
        Show(*player_, {100, 56});
    }
    void TearDown() override { vl::gui::DisplayFileChooser::install(nullptr); }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
        display_.idle();
    }
    FakeChooser chooser_;
    Ctl_SamplePlay2* player_ = nullptr;
};

TEST_F(SoundfontGestures, LoadAsksTheChooserAndTheChosenFileBecomesTheValue) {
    EXPECT_EQ(player_->Bank(), nullptr);
    Click(5, 48);
    ASSERT_EQ(chooser_.asked, (std::vector<std::string>{"sf2 from ''"}));
    ASSERT_TRUE(chooser_.pending);
    chooser_.pending(kBankPath);
    ASSERT_NE(player_->Bank(), nullptr);
    EXPECT_EQ(player_->FileName(), kBankPath);
    EXPECT_EQ(player_->FormatProgramValue(-1).substr(0, kBankPath.size()), kBankPath);
    display_.idle();
    SavePng("soundfont_player");
    // "CH  1" and "[ON ]" on the top row, bank and preset below.
    EXPECT_GT(CountIn({0, 0, 38, 12}, rgb(255, 255, 255)), 10);
    EXPECT_GT(CountIn({0, 24, 90, 36}, rgb(255, 255, 255)), 10);
    // An answer after the display has gone is dropped.
    Click(5, 48);
    Close();
    chooser_.pending("/nowhere/else.sf2");
    EXPECT_EQ(player_->FileName(), kBankPath);
}

TEST_F(SoundfontGestures, ThePlayerHasThreeArrowRowsAndTheirMenusChoose) {
    player_->set_text(kBankPath);
    ASSERT_NE(player_->Bank(), nullptr);
    display_.idle();
    for (int y : {3, 15, 27})
        EXPECT_EQ(At(96, y + 1), SoundfontDisplay::kArrowBrush) << y;
    // The channel row: 16 channels.
    Click(96, 5);
    ASSERT_TRUE(root_view_->Menu().has_value());
    EXPECT_EQ(root_view_->Menu()->items().size(), 16u);
    EXPECT_EQ(root_view_->Menu()->items()[2].text, "Chan  3");
    EXPECT_TRUE(root_view_->ChooseMenuItem(Ctl_Soundfont_base::kFirstChoice + 2));
    EXPECT_EQ(player_->CurrentChannel(), 2);
    // The patch row offers the bank's playable presets; one chosen lands in the value.
    Click(96, 29);
    ASSERT_TRUE(root_view_->Menu().has_value());
    ASSERT_TRUE(root_view_->Menu()->has_item(Ctl_Soundfont_base::kFirstChoice + 5));
    EXPECT_TRUE(root_view_->ChooseMenuItem(Ctl_Soundfont_base::kFirstChoice + 5));
    EXPECT_EQ(player_->Choice(2).preset, 5);
    EXPECT_EQ(player_->FormatProgramValue(-1).substr(kBankPath.size() + 16, 8), ",  0   5");
}

TEST_F(SoundfontGestures, TheSwitchTurnsTheChannelOffInRedAndTheMenuUnloads) {
    player_->set_text(kBankPath);
    ASSERT_NE(player_->Bank(), nullptr);
    Click(45, 5);
    EXPECT_FALSE(player_->Bank()->channel_enabled(0));
    EXPECT_GT(CountIn({40, 0, 80, 12}, SoundfontDisplay::kOffColour), 5);
    display_.context_click(kOrigin.x + 50, kOrigin.y + 40, 0);
    ASSERT_TRUE(root_view_->Menu().has_value());
    ASSERT_TRUE(root_view_->Menu()->has_item(Ctl_Soundfont_base::kUnloadCommand));
    EXPECT_TRUE(root_view_->ChooseMenuItem(Ctl_Soundfont_base::kUnloadCommand));
    EXPECT_EQ(player_->Bank(), nullptr);
    EXPECT_EQ(player_->FormatProgramValue(-1), "");
    // Without a bank the arrows open nothing.
    Click(96, 17);
    EXPECT_FALSE(root_view_->Menu().has_value());
}

TEST_F(DisplayPanel, TheSoundfontOscillatorHasNoChannelRow) {
    auto* oscillator = Add<Cosc_sf>("Soundfont Oscillator");
    ASSERT_NE(oscillator, nullptr);
    Show(*oscillator, {100, 56});
    EXPECT_NE(At(96, 4), SoundfontDisplay::kArrowBrush);
    EXPECT_EQ(At(96, 16), SoundfontDisplay::kArrowBrush);
    EXPECT_EQ(At(96, 28), SoundfontDisplay::kArrowBrush);
    // "NOT LOADED" and "[LOAD]".
    EXPECT_GT(CountIn({0, 0, 90, 12}, rgb(255, 255, 255)), 10);
    EXPECT_GT(CountIn({0, 44, 60, 56}, rgb(255, 255, 255)), 10);
}

// ---- Patch evolver --------------------------------------------------------------------------

TEST_F(DisplayPanel, EvolverClicksSetTheBandCycleTheViewsAndStop) {
    auto& evolver = Keep<Ctl_GenProg>();
    Show(evolver, {128, 100});
    Press(40, 50);
    Release(40, 50);
    EXPECT_EQ(evolver.CursorBand(), 128);
    std::vector<int> modes;
    for (int i = 0; i < 4; ++i) {
        Press(100, 20);
        Release(100, 20);
        modes.push_back(evolver.DisplayMode());
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 3, 0, 1}));
    EXPECT_FALSE(evolver.Stopped());
    Press(100, 95);
    Release(100, 95);
    EXPECT_TRUE(evolver.Stopped());
}

}  // namespace
}  // namespace displays_gui_test
