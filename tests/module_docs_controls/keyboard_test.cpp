// The panel keyboard: which note a point of its display and a computer key give, and the notes
// that presses, releases and latch mode send through its engine unit to a MIDI sink. Also its
// record and the old keyboard class of earlier projects.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "module_docs/controls/ctl_keyboard.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "modules/control/midi/midi_unit_classes.h"
#include "tests/engine/test_units.h"
#include "tests/module_docs_controls/controls_rig.h"

namespace controls_test {
namespace {

// Plays the panel keyboard by mouse and computer key and checks the MIDI that arrives at a sink.
// SetUp wires the keyboard to the sink and builds the engine, so a press travels from the document
// object through its engine unit and along the wire. Received runs the engine to move waiting
// messages on, then empties the sink, so each check covers only what happened since the previous
// call. The geometry tests call static functions and need no project.
constexpr int kMidiSinkRow = 30;  // "MIDI Out"

Module_Registry::Options keyboard_registry_options() {
    Module_Registry::Options options = controls_registry_options();
    add_family(options.unit_classes, midi_unit_classes());
    // Puts a test unit behind the "MIDI Out" row, so that a project using that module delivers
    // into a list the tests can read.
    options.unit_classes.push_back({kMidiSinkRow, &make_unit<engine_test::test_midi_sink>});
    return options;
}

class KeyboardProject : public doc_project::DocumentProject {
protected:
    KeyboardProject() : DocumentProject(keyboard_registry_options(), controls_classes()) {}

    void SetUp() override {
        keyboard_ = Add<Ctl_Keyboard2>("KeyBoard");
        ASSERT_NE(keyboard_, nullptr);
        CUG* sink = Add("MIDI Out", "Sink");
        Wire(keyboard_, "MIDI Out", sink, "MIDI In");
        ASSERT_TRUE(Build()) << failure_.message;
        // The unit can only be fetched after Build has made it, and the wire has to exist before
        // Build.
        sink_ = UnitOf<engine_test::test_midi_sink>(sink);
        ASSERT_NE(sink_, nullptr);
    }
    // The messages the sink received since the last call, as (status, note, velocity).
    std::vector<std::array<int, 3>> Received() {
        // Presses only queue work for the engine, so it has to run before the sink's list is read.
        // Each message packs status, note and velocity from the low byte up: 0x5A3C90 becomes
        // 0x90, 60, 90.
        Run(kBlock * 2);
        std::vector<std::array<int, 3>> notes;
        for (const auto& [time, message] : sink_->received_)
            notes.push_back({static_cast<int>(message & 0xFF),
                             static_cast<int>((message >> 8) & 0xFF),
                             static_cast<int>((message >> 16) & 0xFF)});
        sink_->received_.clear();
        return notes;
    }

    Ctl_Keyboard2* keyboard_ = nullptr;
    // Belongs to the built engine, so neither it nor Received may be used once engine_ has been
    // reset.
    engine_test::test_midi_sink* sink_ = nullptr;
};

using Notes = std::vector<std::array<int, 3>>;

TEST(KeyboardGeometry, PointsOfTheDisplayGiveTheirKeys) {
    struct Case {
        int x, y, note;
    };
    // The default 120 x 19 display: white keys 6 pixels wide from note 36.
    const Case cases[] = {
        {0, 15, 36},  {6, 15, 38}, {12, 15, 40},  {18, 15, 41},  {41, 15, 47},
        {42, 15, 48}, {4, 2, 37},  {8, 2, 37},    {16, 2, 40},   {20, 2, 41},
        {40, 2, 47},  {44, 2, 47}, {119, 15, 69}, {-50, 15, 22},
    };
    // Low on the display only white keys count: x 42 is key 42 / 6 = 7, one octave above 36, so
    // 48. Near the top, x 4 and x 8 both give black key 37, which straddles the border at x 6,
    // while x 16 stays on 40 because no black key lies between 40 and 41.
    for (const Case& c : cases)
        EXPECT_EQ(Ctl_Keyboard2::NoteAt(120, 19, c.x, c.y), c.note) << c.x << "," << c.y;
    // Points far outside the display are clamped to the MIDI note range, 0 to 127.
    EXPECT_EQ(Ctl_Keyboard2::NoteAt(120, 19, -100000, 15), 0);
    EXPECT_EQ(Ctl_Keyboard2::NoteAt(120, 19, 100000, 15), 127);
}

TEST(KeyboardGeometry, ComputerKeysMapByUpperAndLowerCaseCodes) {
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('Z'), 48);
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('z'), 48);
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('2'), 61);
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('P'), 76);
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('p'), 76);  // also the code of F1
    // Keys without a note give nullopt and not a number, since 0 is itself a valid note.
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('A'), std::nullopt);
    EXPECT_EQ(Ctl_Keyboard2::KeyToNote('1'), std::nullopt);
}

TEST_F(KeyboardProject, KeysPlayAndReleaseTheirNotes) {
    keyboard_->OnKeyDown('Q', 0);
    // The held state changes with the press itself, before the engine has run.
    EXPECT_TRUE(keyboard_->IsHeld(60));
    EXPECT_EQ(Received(), (Notes{{0x90, 60, 90}}));
    // An auto-repeat does not retrigger; Shift or Ctrl plays nothing.
    keyboard_->OnKeyDown('Q', Ctl_Keyboard2::kKeyRepeatFlag);
    keyboard_->OnKeyDown('W', 0, true);
    EXPECT_EQ(Received(), Notes{});
    keyboard_->OnKeyUp('Q');
    EXPECT_FALSE(keyboard_->IsHeld(60));
    // A release is sent as a real note-off, status 0x80 with velocity 64, and not as a note-on
    // with velocity 0.
    EXPECT_EQ(Received(), (Notes{{0x80, 60, 64}}));
}

TEST_F(KeyboardProject, TheMousePlaysOneNoteAfterAnotherAcrossTheKeys) {
    keyboard_->OnLButtonDown(0, 15);
    keyboard_->OnMouseMove(6, 15);
    keyboard_->OnLButtonUp();
    // Moving from 36 to 38 starts the new note before it ends the old one, so the two overlap.
    // Letting the button go ends only 38.
    EXPECT_EQ(Received(), (Notes{{0x90, 36, 90}, {0x90, 38, 90}, {0x80, 36, 64}, {0x80, 38, 64}}));
    EXPECT_FALSE(keyboard_->IsHeld(36));
    EXPECT_FALSE(keyboard_->IsHeld(38));
}

TEST_F(KeyboardProject, LatchHoldsNotesUntilPressedAgainOrTurnedOff) {
    // This point belongs to the latch switch and not to a key, so no note for it appears in the
    // messages below.
    keyboard_->OnLButtonDown(2, 2);  // the "T" corner
    EXPECT_TRUE(keyboard_->Latch());
    keyboard_->OnKeyDown('Q', 0);
    // With latch on, letting the key go sends nothing, and note 60 goes on sounding.
    keyboard_->OnKeyUp('Q');
    keyboard_->OnKeyDown('E', 0);
    keyboard_->OnKeyDown('E', 0);  // a second press of a held key releases it
    EXPECT_EQ(Received(), (Notes{{0x90, 60, 90}, {0x90, 64, 90}, {0x80, 64, 64}}));
    EXPECT_TRUE(keyboard_->IsHeld(60));
    // Turning latch off has to release what it was holding, or note 60 would never get its
    // note-off.
    keyboard_->SetLatch(false);
    EXPECT_EQ(Received(), (Notes{{0x80, 60, 64}}));
    EXPECT_FALSE(keyboard_->IsHeld(60));
}

TEST_F(KeyboardProject, WithoutAnEngineNothingPlaysAndReleasingTheMouseSaysWhy) {
    engine_.reset();
    EXPECT_EQ(keyboard_->Unit(), nullptr);
    // The message sink is shared by the whole process, so it is cleared first. Otherwise last()
    // could return text from an earlier test.
    vl::MessageSink::instance().clear();
    keyboard_->OnLButtonDown(30, 15);
    keyboard_->OnLButtonUp();
    EXPECT_EQ(vl::MessageSink::instance().last(), "Press 'Play' button before using the keyboard.");
    // With no unit to play through, a press must not mark its key as held either.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(keyboard_->IsHeld(note));
}

TEST_F(KeyboardProject, ItsRecordKeepsThePanelRectangle) {
    auto* keyboard = Add<Ctl_Keyboard2>("KeyBoard");  // unwired: its record stands alone
    keyboard->SetRect(Ctl_Keyboard2::kPanelView, DocRect{5, 6, 125, 25});
    const std::vector<uint8_t> bytes = RecordOf(*keyboard);
    std::unique_ptr<Ctl_Keyboard2> read = ReadRecord<Ctl_Keyboard2>(bytes, 94790);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRect(Ctl_Keyboard2::kPanelView), (DocRect{5, 6, 125, 25}));
    // Writing the read object again must give the same bytes, which also covers record fields that
    // are not compared one by one.
    EXPECT_EQ(RecordOf(*read), bytes);
}

TEST_F(KeyboardProject, TheOldKeyboardClassReadsAndWritesItsControlRecord) {
    // Made directly from its registry row and never added to a project, so only the record itself
    // is tested.
    Ctl_Keyboard old(registry_.TypeAtPosition(64));
    EXPECT_EQ(old.datatype(), DT_ENUM);
    const std::vector<uint8_t> bytes = RecordOf(old);
    std::unique_ptr<Ctl_Keyboard> read = ReadRecord<Ctl_Keyboard>(bytes, 94790);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RecordOf(*read), bytes);
}

}  // namespace
}  // namespace controls_test
