// The note step sequencer document: cleared patterns, the bar it builds (slides, rests, the
// mod wheel), step selection, its parameters' texts, and a module built from the registry playing
// its pattern at exact samples.
#include <gtest/gtest.h>

#include "module_docs/sequencer/cstep_seq.h"
#include "module_docs_sequencer/sequencer_rig.h"
#include "modules/control/panel/ug_step_sequencer.h"

namespace {

using sequencer_test::BuildBar;
using sequencer_test::BuiltBar;
using sequencer_test::Events;
using sequencer_test::Heard;
using sequencer_test::Msg;
using sequencer_test::SequencerProject;
using sequencer_test::Timed;

// The status byte is the lowest one: 0xB0, then controller number 1, then the value 0 in the third
// byte.
constexpr uint32_t kModZero = 0x0001B0;  // controller 1, value 0

// Gives each test a project with a step sequencer in it and two shortcuts: WithSteps() fills the
// pattern, Bar() builds it directly, without an engine. Only the registry test at the end goes
// through Build() and Run().
class StepSequencerDocument : public SequencerProject {
protected:
    // Pattern 1 of `steps`, given as {note, slide}; velocity 100, modulation 0.
    CStepSeq2* WithSteps(std::initializer_list<std::pair<int, bool>> steps) {
        CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
        int i = 0;
        for (const auto& [note, slide] : steps) {
            // A fresh SeqStep for each entry, so what the pair does not give keeps its default and
            // nothing carries over from the step before.
            SeqStep step;
            step.note = note;
            step.slide = slide;
            seq->SetStep(1, i++, step);
        }
        // SetStepCount() takes no pattern and works on the selected one. That is pattern 1 on a
        // new sequencer, the same one SetStep() has just filled; i now equals the number of steps.
        seq->SetStepCount(i);
        return seq;
    }
    static BuiltBar Bar(CStepSeq2& seq, int pattern = 1) { return BuildBar(seq, pattern); }
};

TEST_F(StepSequencerDocument, ANewOneHoldsClearedPatternsOfSixteenSteps) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    EXPECT_EQ(seq->CurrentPattern(), 1);
    EXPECT_EQ(seq->CurrentStep(), 0);
    EXPECT_EQ(seq->PanelKind(), 0);
    // The fields in order start with note and velocity; the fourth is the modulation and the last
    // the slide flag.
    const SeqStep cleared{48, 100, 1, 0, false};
    for (int p = 0; p < CPattSeq::kPatternCount; ++p) {
        EXPECT_EQ(seq->StepCount(p), 16) << p;
        // The loop runs past the 16 steps in use, because the steps beyond the count must be
        // cleared too: they come into play when the count is raised.
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ(seq->Step(p, s), cleared) << p << " " << s;
    }
    // Settings of the base, then the step parameters.
    std::vector<std::string> names;
    for (const auto& parameter : seq->Parameters())
        names.push_back(parameter->get_name());
    const std::vector<std::string> expected = {"BPM",      "StepCount",  "Bar",     "Pattern",
                                               "Mode",     "Beat",       "StepNum", "Note",
                                               "Velocity", "Modulation", "Slide"};
    // Compared from the end, so parameters that come before these eleven do not matter, but the
    // order of the eleven does.
    EXPECT_EQ(std::vector<std::string>(names.end() - 11, names.end()), expected);
}

// A step lasts six ticks and a plain note ends on its fifth, one tick before the next step: step 2
// starts at 12 and ends at 17. A slide holds the note to the next step's start instead.
TEST_F(StepSequencerDocument, BarsOfSlidesRestsAndNotes) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, bool>> steps;
        Events events;
        int32_t length;
    };
    // In the first case step 0 slides into the same note, so there is no end at 5 and no new start
    // at 6; the one note ends at 11, with step 1. In the third the last step starts at 6 and,
    // having nothing to slide into, ends at 12 + 1 = 13, which also lengthens the bar to 13. In
    // the last, any negative note counts as a rest.
    const Case cases[] = {
        {"a slide into the same note goes on, then a new note",
         {{48, true}, {48, false}, {48, false}},
         {{0, kModZero},
          {0, Msg(0x90, 48, 100)},
          {11, Msg(0x80, 48, 100)},
          {12, Msg(0x90, 48, 100)},
          {17, Msg(0x80, 48, 100)}},
         18},
        {"a slide into another note: the new note first, then the old one's end",
         {{48, true}, {52, false}},
         {{0, kModZero},
          {0, Msg(0x90, 48, 100)},
          {6, Msg(0x90, 52, 100)},
          {6, Msg(0x80, 48, 100)},
          {11, Msg(0x80, 52, 100)}},
         12},
        {"a last step that slides ends one tick after the bar",
         {{48, false}, {50, true}},
         {{0, kModZero},
          {0, Msg(0x90, 48, 100)},
          {5, Msg(0x80, 48, 100)},
          {6, Msg(0x90, 50, 100)},
          {13, Msg(0x80, 50, 100)}},
         13},
        {"a rest ends a slide",
         {{60, true}, {-1, false}, {-5, false}},
         {{0, kModZero}, {0, Msg(0x90, 60, 100)}, {6, Msg(0x80, 60, 100)}},
         18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStepSeq2* seq = WithSteps(c.steps);
        const BuiltBar bar = Bar(*seq);
        EXPECT_EQ(bar.events, c.events);
        EXPECT_EQ(bar.length, c.length);
    }
}

// All steps are rests, which shows that modulation goes out without a note. The bar opens with the
// value of step 0, and later steps add a message only where the value differs from the last one
// sent: step 2 at tick 12, step 3 at tick 18.
TEST_F(StepSequencerDocument, ModulationIsSentOnlyWhenItChanges) {
    CStepSeq2* seq = WithSteps({{-1, false}, {-1, false}, {-1, false}, {-1, false}});
    EXPECT_EQ(Bar(*seq).events, (Events{{0, kModZero}}));

    SeqStep step;
    step.note = -1;
    step.modulation = 64;
    seq->SetStep(1, 2, step);
    step.modulation = 300;  // out of the data byte's range: sent as 127
    seq->SetStep(1, 3, step);
    EXPECT_EQ(Bar(*seq).events,
              (Events{{0, kModZero}, {12, Msg(0xB0, 1, 64)}, {18, Msg(0xB0, 1, 127)}}));
    // No pattern and patterns out of range: an empty bar of six ticks.
    for (int pattern : {-1, 32}) {
        const BuiltBar empty = Bar(*seq, pattern);
        // Not even the modulation message that opens other bars is there.
        EXPECT_EQ(empty.raw.size(), 0u);
        EXPECT_EQ(empty.length, 6);
    }
}

// The step number is clamped to 0 up to the step count less one: 40 becomes 15 with sixteen steps,
// and -2 becomes 0.
TEST_F(StepSequencerDocument, TheEditedStepStaysWithinThePattern) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    seq->SetStepNum(40);
    EXPECT_EQ(seq->CurrentStep(), 15);
    seq->SetStepNum(10);
    // Shortening the pattern has to pull the edited step along: step 10 no longer exists among
    // four, so it moves to 3.
    seq->SetStepCount(4);
    EXPECT_EQ(seq->CurrentStep(), 3);
    EXPECT_EQ(seq->StepCount(1), 4);
    seq->SetStepNum(-2);
    EXPECT_EQ(seq->CurrentStep(), 0);
    // Selecting another pattern starts at its first step.
    seq->SetStepNum(2);
    seq->SetPattern(5);
    EXPECT_EQ(seq->CurrentStep(), 0);
}

// The step parameters hold no value of their own but go to the edited step of the selected
// pattern. StepNum is therefore set first, and the later texts land in step 3.
TEST_F(StepSequencerDocument, StepParametersReadAndWriteTheEditedStep) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    parameter_sequencer* note = seq->SequencerParameter("Note");
    parameter_sequencer* velocity = seq->SequencerParameter("Velocity");
    parameter_sequencer* slide = seq->SequencerParameter("Slide");
    parameter_sequencer* step_num = seq->SequencerParameter("StepNum");
    ASSERT_TRUE(note && velocity && slide && step_num);
    EXPECT_EQ(note->get_text(), "C4");
    step_num->set_text("3");
    // Blanks around the name and a lower-case letter are accepted; c#4 is 4 * 12 + 1 = 49.
    note->set_text("  c#4 ");
    // The fraction is cut off, not rounded: 77.9 gives 77.
    velocity->set_text("77.9");
    // A switch has two positions only, so 0.8 is taken as on and reads back as 1.0.
    slide->set_normalised(0.8f);
    EXPECT_EQ(seq->Step(1, 3), (SeqStep{49, 77, 1, 0, true}));
    EXPECT_EQ(note->get_text(), "C#4");
    EXPECT_EQ(velocity->get_text(), "77");
    EXPECT_EQ(slide->get_text(), "1");
    EXPECT_FLOAT_EQ(slide->get_normalised(), 1.0f);
    EXPECT_EQ(step_num->get_text(), "3");

    // No pattern: the step settings are read-only and show nothing.
    seq->SetPattern(-1);
    EXPECT_FALSE(note->is_editable());
    EXPECT_EQ(note->get_text(), "***");
    // This write must be dropped; step 3 of pattern 1 still holds the 49 set above.
    note->set_text("D4");
    EXPECT_EQ(seq->Step(1, 3).note, 49);
}

TEST_F(StepSequencerDocument, NoteNamesReadAndWrite) {
    // A note number is octave * 12 + semitone: G10 is 120 + 7 = 127. A missing octave counts as 0,
    // so B is 11. An unknown letter or a number below zero, as A#-1 would be with -2, gives -1,
    // the rest.
    const std::pair<const char*, int> texts[] = {
        {"C4", 48}, {"c#4", 49}, {"X3", -1}, {"G10", 127}, {"B", 11}, {"A#-1", -1}, {"", -1},
    };
    for (const auto& [text, number] : texts)
        EXPECT_EQ(parameter_sequencer::NoteFromText(text), number) << text;
    // Writing always adds the octave, so 11 comes back as B0 and not as the bare B that reading
    // accepts.
    const std::pair<int, const char*> names[] = {
        {48, "C4"}, {61, "C#5"}, {-1, "***"}, {11, "B0"}, {127, "G10"}};
    for (const auto& [number, text] : names)
        EXPECT_EQ(parameter_sequencer::NoteName(number), text) << number;
}

TEST_F(StepSequencerDocument, SettingParametersAndTheirTexts) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    parameter_sequencer* bpm = seq->SequencerParameter("BPM");
    parameter_sequencer* mode = seq->SequencerParameter("Mode");
    parameter_sequencer* bar = seq->SequencerParameter("Bar");
    parameter_sequencer* pattern = seq->SequencerParameter("Pattern");
    parameter_sequencer* beat = seq->SequencerParameter("Beat");
    ASSERT_TRUE(bpm && mode && bar && pattern && beat);
    EXPECT_EQ(bpm->get_text(), "120.0");
    EXPECT_EQ(bpm->datatype(), DT_DOUBLE);
    EXPECT_EQ(mode->choice_list(), "Patt Mode,Song Mode");
    EXPECT_EQ(pattern->choice_list(), "range -1,99");
    EXPECT_EQ(beat->datatype(), DT_BOOL);
    EXPECT_FALSE(bar->is_editable());
    EXPECT_FALSE(seq->is_editable());

    Heard heard;
    bar->AddListener(&heard);
    // Above one half means song mode; exactly 0.5 is still pattern mode. Bar can be edited in song
    // mode only, so the switch must tell the listeners of that parameter.
    mode->set_text("0.6");
    EXPECT_TRUE(seq->SongMode());
    EXPECT_TRUE(bar->is_editable());
    EXPECT_EQ(heard.Count(NC_EDITABLE_CHANGED), 1);
    mode->set_text("0.5");
    EXPECT_FALSE(seq->SongMode());
    // The listener is a local and ends before the fixture's document does, so it is taken off
    // first.
    bar->RemoveListener(&heard);

    // The tempo keeps its full value; only the text is cut to one decimal, where the tie of 97.25
    // goes to the even 97.2.
    bpm->set_text("97.25");
    EXPECT_FLOAT_EQ(seq->Tempo(), 97.25f);
    EXPECT_EQ(bpm->get_text(), "97.2");
    pattern->set_text("7.9");
    EXPECT_EQ(seq->CurrentPattern(), 7);
    EXPECT_EQ(pattern->get_text(), "7");

    // In song mode a selected pattern goes into the current bar.
    seq->SetSongMode(true);
    seq->SetBar(4);
    seq->SetPattern(9);
    EXPECT_EQ(seq->BarEntry(4), 9);
    // Moving to another bar selects the pattern entered there, so the 9 stays with bar 4.
    seq->SetBar(0);
    EXPECT_EQ(seq->CurrentPattern(), 1);
}

TEST_F(StepSequencerDocument, CopyingAndClearingPatterns) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    seq->SetStep(1, 2, SeqStep{60, 90, 5, 12, true});
    seq->SetStepCount(6);
    // Copies pattern 1 to 30 and 31, both ends included, step count and steps alike.
    seq->CopyPatternRange(1, 30, 31);
    EXPECT_EQ(seq->StepCount(31), 6);
    EXPECT_EQ(seq->Step(30, 2), (SeqStep{60, 90, 5, 12, true}));
    seq->ClearPattern(true);
    EXPECT_EQ(seq->StepCount(1), 16);
    EXPECT_EQ(seq->Step(1, 2), SeqStep{});
    // The copies are independent: clearing pattern 1 leaves them as they were.
    EXPECT_EQ(seq->Step(31, 2).note, 60);
}

TEST_F(StepSequencerDocument, AnOldStepSequencerConverts) {
    CStepSeq old;
    old.SetTitle("Old seq");
    old.step_counts[0] = 3;
    // The old step has its last two fields the other way round: the 7 here becomes the modulation,
    // the fourth field of the new step.
    old.steps[0][1] = {62, 80, 7, 2};
    old.bars[1] = 4;
    old.tempo = 90.0f;
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    seq->ConvertFromStepSeq(old);
    EXPECT_EQ(seq->GetTitle(), "Old seq");
    EXPECT_EQ(seq->StepCount(0), 3);
    // An old pattern without steps stays at 0 and does not get the sixteen of a new sequencer.
    EXPECT_EQ(seq->StepCount(1), 0);
    EXPECT_EQ(seq->Step(0, 1), (SeqStep{62, 80, 2, 7, false}));
    EXPECT_EQ(seq->BarEntry(0), -1);
    EXPECT_EQ(seq->BarEntry(1), 4);
    EXPECT_EQ(seq->CurrentPattern(), 0);
    EXPECT_FLOAT_EQ(seq->Tempo(), 120.0f);  // not taken over
}

// At 48000 Hz and the default 120 BPM a beat is 24000 samples. With 24 ticks to the beat a tick is
// 1000 samples and a step 6000, so a note that ends on tick 5 ends at sample 5000.
TEST_F(StepSequencerDocument, AModuleFromTheRegistryPlaysItsNotesAtExactSamples) {
    CStepSeq2* seq = AddWiredSequencer<CStepSeq2>("Step Sequencer");
    seq->SetStep(1, 1, SeqStep{50, 64, 1, 10, true});
    seq->SetStep(1, 2, SeqStep{55, 70, 1, 10, false});
    // A rest that still brings the modulation back from 10 to 0, heard at 18000.
    seq->SetStep(1, 3, SeqStep{-1, 0, 1, 0, false});
    seq->SetStepCount(4);
    ASSERT_TRUE(Build(48000.0)) << failure_.message;
    // Runs 2000 samples into the third bar, far enough for its opening messages at 48000 but not
    // for the note end at 53000. Each bar sends its first modulation value again, even when
    // unchanged.
    Run(50000);
    const std::vector<Timed> expected = {
        {0, kModZero},
        {0, Msg(0x90, 48, 100)},
        {5000, Msg(0x80, 48, 100)},
        {6000, Msg(0xB0, 1, 10)},
        {6000, Msg(0x90, 50, 64)},
        {12000, Msg(0x90, 55, 70)},
        {12000, Msg(0x80, 50, 64)},
        {17000, Msg(0x80, 55, 70)},
        {18000, kModZero},
        // The second bar (24 ticks later) repeats it.
        {24000, kModZero},
        {24000, Msg(0x90, 48, 100)},
        {29000, Msg(0x80, 48, 100)},
        {30000, Msg(0xB0, 1, 10)},
        {30000, Msg(0x90, 50, 64)},
        {36000, Msg(0x90, 55, 70)},
        {36000, Msg(0x80, 50, 64)},
        {41000, Msg(0x80, 55, 70)},
        {42000, kModZero},
        {48000, kModZero},
        {48000, Msg(0x90, 48, 100)},
    };
    EXPECT_EQ(Notes(), expected);
}

}  // namespace
