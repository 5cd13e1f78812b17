// Sequencer records: round trips of both document classes (record bytes and whole projects),
// records of older file versions, the old step sequencer's record, and stored counts beyond the
// arrays.
#include <gtest/gtest.h>

#include <cstring>

#include "module_docs/sequencer/cstep_seq.h"
#include "module_docs_sequencer/sequencer_rig.h"

namespace {

using sequencer_test::BuildBar;
using sequencer_test::Msg;
using sequencer_test::SequencerProject;

// The version given to ReadRecord for records this program writes itself; the tests of older
// layouts pass the writer's version instead.
constexpr int32_t kCurrent = vl::Archive::kCurrentFileVersion;

// Copies the four bytes out with memcpy because a record offset need not be aligned for an
// int32_t. The caller must keep at + 4 within the buffer.
int32_t I32At(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Writes the module and control parts as files older than version 37 laid them out (no
// document-object part, plugs, title, disabled flag), then the pattern-sequencer part of that
// version. The subclass part follows from the writers below.
struct OldLayout {
    // Must equal the version handed to ReadRecord: the record carries no version header, so a
    // mismatch would make the reader take the fields at the wrong places.
    int32_t version = kCurrent;
    float tempo = 133.0f;
    int32_t song_mode = 1;
    // Shorter than the module's own bar list on purpose, so a test can see that entries beyond the
    // stored ones keep their constructed values.
    std::vector<int32_t> bars = {3, 4, -1};
    int32_t stored_pattern = 6;

    // The order of the writes is the format. Subclasses call this first and then append their
    // patterns, since the reader finds each field only by its position.
    void WriteCommon(vl::Archive& ar) const {
        ar.write_count(0);  // no plugs
        ar.write_text("Old");
        ar.write_u16(0);
        DocRect rect{1, 2, 30, 40};
        // Both branches store an empty list of values, but in the form the version's reader
        // expects: a text array before the count was introduced, a plain count after.
        if (version < CControl::kFirstVersionWithCount) {
            ar.write_text_array(std::vector<std::string>{});
        } else {
            ar.write_i32(0);  // no values
        }
        archive_rect(ar, rect);
        // Four filler words that the reader has to skip. If it did not, the tempo and everything
        // after it would be read 16 bytes too early.
        if (version < CPattSeq::kFirstVersionWithoutPrefix) {
            for (int i = 0; i < 4; ++i)
                ar.write_i32(77);
        }
        // Matches the number of patterns the subclass writers append after the common part.
        ar.write_i32(32);
        ar.write_float(tempo);
        ar.write_i32(song_mode);
        ar.write_i32(static_cast<int32_t>(bars.size()));
        for (int32_t entry : bars)
            ar.write_i32(entry);
        // Older versions go straight from the bars to the patterns, so the loaded sequencer keeps
        // the current pattern it was constructed with.
        if (version >= CPattSeq::kFirstVersionWithCurrentPattern)
            ar.write_i32(stored_pattern);
    }
};

// Writes a CStepSeq2 record in an old layout by overriding only Serialize. Reading it back creates
// a plain CStepSeq2, so the real reading code is what gets tested.
class OldStepRecord : public CStepSeq2, public OldLayout {
public:
    // Pattern 0: {note, velocity, modulation, spare, slide} steps; other patterns 1 step.
    std::vector<std::array<int32_t, 5>> first = {{60, 90, 3, 1, 1}, {62, 91, 4, 1, 0}};
    void Serialize(vl::Archive& ar) override {
        WriteCommon(ar);
        for (int p = 0; p < kPatternCount; ++p) {
            const size_t count = p == 0 ? first.size() : 1;
            ar.write_i32(static_cast<int32_t>(count));
            for (size_t i = 0; i < count; ++i) {
                // The file order puts modulation before the spare value, while SeqStep holds them
                // the other way round: {60, 90, 3, 1, 1} here is expected back as SeqStep{60, 90,
                // 1, 3, true}. In the other patterns the note tells the pattern, so pattern 31
                // holds note 40 + 31 = 71.
                const auto step = p == 0 ? first[i] : std::array<int32_t, 5>{40 + p, 50, 0, 1, 1};
                for (int f = 0; f < 4; ++f)
                    ar.write_i32(step[static_cast<size_t>(f)]);
                if (version >= kFirstVersionWithSlide)
                    ar.write_i32(step[4]);
                // Written for exactly one version, not from it onwards, hence the equality test.
                // The reader must drop the word or the next step's note would be -55.
                if (version == kVersionWithExtraStepWord)
                    ar.write_i32(-55);
            }
        }
    }
};

// The drum counterpart of OldStepRecord: each pattern is a count followed by one 32-bit mask per
// step. Patterns other than 0 store a count of zero, which gives the tests a pattern without
// steps.
class OldDrumRecord : public CDrumSeq, public OldLayout {
public:
    std::vector<uint32_t> first = {0x3, 0x0, 0x801};
    void Serialize(vl::Archive& ar) override {
        WriteCommon(ar);
        for (int p = 0; p < kPatternCount; ++p) {
            const std::vector<uint32_t> masks = p == 0 ? first : std::vector<uint32_t>{};
            ar.write_i32(static_cast<int32_t>(masks.size()));
            for (uint32_t mask : masks)
                ar.write_u32(mask);
        }
    }
};

using SequencerArchive = SequencerProject;

// Checks the written bytes at computed offsets first and the loaded object second, so an error
// made alike in writing and reading still shows.
TEST_F(SequencerArchive, ADrumSequencerRecordRoundTrips) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetTempo(98.5f);
    // Must come before SetStepCount, which acts on the current pattern: it is pattern 7 that gets
    // three steps.
    drums->SetPattern(7);
    drums->SetStepCount(3);
    drums->SetMask(7, 1, 0x10005);
    drums->SetBarEntry(1, 7);
    drums->SetSongMode(true);
    const std::vector<uint8_t> bytes = RecordOf(*drums);

    // The tail: the pattern-sequencer part, then each pattern's count and masks.
    const size_t patterns_bytes = 32 * 4 + (31 * 16 + 3) * 4;
    // Four words (pattern number, tempo, song mode, bar count), 100 bars, the current pattern and
    // the patterns: 16 + 400 + 4 + 2124 = 2544 bytes. Measuring from the end keeps the offsets
    // independent of the module and control parts in front.
    const size_t tail = 4 * 4 + 100 * 4 + 4 + patterns_bytes;
    // Stops here if the record is too short, because the unsigned subtraction below would wrap
    // around.
    ASSERT_GT(bytes.size(), tail);
    const size_t at = bytes.size() - tail;
    EXPECT_EQ(I32At(bytes, at), 32);
    float tempo = 0;
    std::memcpy(&tempo, bytes.data() + at + 4, 4);
    EXPECT_FLOAT_EQ(tempo, 98.5f);
    EXPECT_EQ(I32At(bytes, at + 8), 1);
    EXPECT_EQ(I32At(bytes, at + 12), 100);
    EXPECT_EQ(I32At(bytes, at + 16), 1);        // bar 0
    EXPECT_EQ(I32At(bytes, at + 20), 7);        // bar 1
    EXPECT_EQ(I32At(bytes, at + 16 + 400), 7);  // current pattern
    // The patterns begin 420 bytes into the tail. Patterns 0 to 6 still have 16 steps, so each
    // takes 4 + 64 = 68 bytes and pattern 7 starts 476 bytes further on.
    const size_t pattern7 = at + 420 + 7 * (4 + 16 * 4);
    EXPECT_EQ(I32At(bytes, pattern7), 3);
    // Skips the step count and the mask of step 0 to reach step 1.
    EXPECT_EQ(I32At(bytes, pattern7 + 8), 0x10005);

    // Starts at a nonzero value so that the check for 0 passes only if ReadRecord really stored
    // the remaining byte count.
    size_t left = 1;
    const auto read = ReadRecord<CDrumSeq>(bytes, kCurrent, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_FLOAT_EQ(read->Tempo(), 98.5f);
    EXPECT_TRUE(read->SongMode());
    EXPECT_EQ(read->CurrentPattern(), 7);
    EXPECT_EQ(read->BarEntry(1), 7);
    EXPECT_EQ(read->StepCount(7), 3);
    EXPECT_EQ(read->Mask(7, 1), 0x10005u);
    EXPECT_EQ(read->Mask(2, 4), 0x6u);
    // Writing the loaded object again and comparing all bytes also covers the fields that have no
    // check of their own.
    EXPECT_EQ(RecordOf(*read), bytes);
}

TEST_F(SequencerArchive, AStepSequencerRecordRoundTrips) {
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    seq->SetPattern(3);
    seq->SetStepCount(2);
    // A note of -1 and a step without slide test the signed and the false values; the second step
    // has the opposite slide flag.
    seq->SetStep(3, 0, SeqStep{-1, 5, 9, 33, false});
    seq->SetStep(3, 1, SeqStep{70, 120, 2, 44, true});
    const std::vector<uint8_t> bytes = RecordOf(*seq);
    // Pattern 31 is last: 16 steps of five words.
    const size_t last = bytes.size() - (4 + 16 * 20);
    EXPECT_EQ(I32At(bytes, last), 16);
    EXPECT_EQ(I32At(bytes, last + 4), 48);
    EXPECT_EQ(I32At(bytes, last + 8), 100);
    // The words after the count are note, velocity, modulation, spare and slide, so the spare
    // value 1 is expected at offset 16 and not at 12.
    EXPECT_EQ(I32At(bytes, last + 12), 0);  // modulation before the spare value
    EXPECT_EQ(I32At(bytes, last + 16), 1);

    size_t left = 1;
    const auto read = ReadRecord<CStepSeq2>(bytes, kCurrent, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read->CurrentPattern(), 3);
    EXPECT_EQ(read->StepCount(3), 2);
    EXPECT_EQ(read->Step(3, 0), (SeqStep{-1, 5, 9, 33, false}));
    EXPECT_EQ(read->Step(3, 1), (SeqStep{70, 120, 2, 44, true}));
    EXPECT_EQ(RecordOf(*read), bytes);
}

// Saves through a version header and one root object, as a whole project, instead of the bare
// records used by the other tests.
TEST_F(SequencerArchive, AProjectWithBothSequencersSavesAndLoads) {
    CDrumSeq* drums = Add<CDrumSeq>("Drum Sequencer");
    drums->SetTitle("Beat");
    drums->SetMask(1, 3, 0x4);
    CStepSeq2* seq = Add<CStepSeq2>("Step Sequencer");
    seq->SetTitle("Line");
    seq->SetStep(1, 0, SeqStep{64, 99, 1, 7, true});

    vl::Archive out = vl::Archive::writing();
    out.set_context(&registry_);
    out.write_version_header();
    out.write_object(root_.get());
    const std::vector<uint8_t> bytes = out.take_bytes();
    // Destroys the original modules along with their container. The drums and seq pointers dangle
    // from here on, which is why the loaded modules are looked up by title.
    root_.reset();
    vl::Archive in = vl::Archive::reading(bytes, sequencer_test::sequencer_classes());
    in.set_context(&registry_);
    // Has to mirror write_version_header above: the header precedes the root object in the bytes.
    in.read_version_header();
    root_ = in.read_owned<CContainer>();
    in.require_all_owned();
    ASSERT_NE(root_, nullptr);
    // The loaded container gets its document before AfterLoad runs, the same document the fixture
    // gave the first root.
    root_->SetDocument(&document_);
    root_->AfterLoad();

    CDrumSeq* loaded_drums = nullptr;
    CStepSeq2* loaded_seq = nullptr;
    for (CUG* module : root_->ChildModules()) {
        if (module->GetTitle() == "Beat")
            loaded_drums = dynamic_cast<CDrumSeq*>(module);
        if (module->GetTitle() == "Line")
            loaded_seq = dynamic_cast<CStepSeq2*>(module);
    }
    ASSERT_NE(loaded_drums, nullptr);
    ASSERT_NE(loaded_seq, nullptr);
    EXPECT_EQ(loaded_drums->Mask(1, 3), 0x4u);
    EXPECT_EQ(loaded_seq->Step(1, 0), (SeqStep{64, 99, 1, 7, true}));
    EXPECT_NE(loaded_seq->FindPlug("MIDI Out"), nullptr);
}

// Each case writes a record in the layout of its version and reads it with the same version. The
// fields that version lacks must keep their constructed values.
TEST_F(SequencerArchive, OlderStepRecordsReadTheFieldsTheirVersionHolds) {
    struct Case {
        int32_t version;
        bool slides;        // from version 23
        int keeps_pattern;  // the current pattern after loading
    };
    // The list has a version on each side of two changes: 22 and 23 for the slide flag, 24 and 25
    // for the stored current pattern, which turns the expected pattern from 1 into 6.
    const Case cases[] = {{14, false, 1}, {17, false, 1}, {18, false, 1}, {22, false, 1},
                          {23, true, 1},  {24, true, 1},  {25, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldStepRecord writer;
        writer.version = c.version;
        size_t left = 1;
        const auto read = ReadRecord<CStepSeq2>(RecordOf(writer), c.version, &left);
        ASSERT_NE(read, nullptr);
        // No bytes left over means that the prefix words, the optional fields and the extra step
        // word were all consumed in the amounts this version wrote.
        EXPECT_EQ(left, 0u);
        EXPECT_FLOAT_EQ(read->Tempo(), 133.0f);
        EXPECT_TRUE(read->SongMode());
        EXPECT_EQ(read->BarEntry(0), 3);
        EXPECT_EQ(read->BarEntry(1), 4);
        EXPECT_EQ(read->BarEntry(2), -1);
        EXPECT_EQ(read->BarEntry(3), -1);  // not stored: as constructed
        EXPECT_EQ(read->CurrentPattern(), c.keeps_pattern);
        EXPECT_EQ(read->StepCount(0), 2);
        EXPECT_EQ(read->Step(0, 0), (SeqStep{60, 90, 1, 3, c.slides}));
        EXPECT_EQ(read->Step(0, 1), (SeqStep{62, 91, 1, 4, false}));
        EXPECT_EQ(read->StepCount(31), 1);
        EXPECT_EQ(read->Step(31, 0), (SeqStep{71, 50, 1, 0, c.slides}));
    }
}

TEST_F(SequencerArchive, OlderDrumRecordsAndPatternsOfNoSteps) {
    for (int32_t version : {17, 24, 25}) {
        SCOPED_TRACE(version);
        OldDrumRecord writer;
        writer.version = version;
        size_t left = 1;
        const auto read = ReadRecord<CDrumSeq>(RecordOf(writer), version, &left);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(read->CurrentPattern(), version >= 25 ? 6 : 1);
        EXPECT_EQ(read->StepCount(0), 3);
        EXPECT_EQ(read->Mask(0, 2), 0x801u);
        // A stored count of zero is taken as it is and replaces the constructed step count.
        EXPECT_EQ(read->StepCount(1), 0);
        // A drum pattern of no steps: no events, six ticks.
        const auto empty = BuildBar(*read, 1);
        EXPECT_TRUE(empty.events.empty());
        EXPECT_EQ(empty.length, 6);
        const auto first = BuildBar(*read, 0);
        // Three stored steps of six ticks each. Step 0 (0x3) sounds note 35 at tick 0, step 1
        // (0x0) is silent, and step 2 (0x801) sounds note 42 at tick 12.
        EXPECT_EQ(first.length, 18);
        ASSERT_EQ(first.events.size(), 4u);
        EXPECT_EQ(first.events[0], (std::pair<int32_t, uint32_t>{0, Msg(0x90, 35, 110)}));
        EXPECT_EQ(first.events[2], (std::pair<int32_t, uint32_t>{12, Msg(0x90, 42, 110)}));
    }
}

// Differs from the drum sequencer, where a pattern without steps still lasts six ticks; here the
// length is zero.
TEST_F(SequencerArchive, AStepPatternOfNoStepsIsABarOfNoTicks) {
    OldStepRecord writer;
    writer.version = 25;
    writer.first.clear();
    const auto read = ReadRecord<CStepSeq2>(RecordOf(writer), 25);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->StepCount(0), 0);
    const auto bar = BuildBar(*read, 0);
    EXPECT_TRUE(bar.events.empty());
    EXPECT_EQ(bar.length, 0);
}

TEST_F(SequencerArchive, CountsBeyondTheArraysAreReadPastOrRefused) {
    // 120 bars and a pattern of 40 steps: the surplus is read past.
    OldStepRecord writer;
    writer.version = 25;
    writer.bars.assign(120, 2);
    // Index 99 is the last bar the sequencer keeps, so its own value shows that the cut falls
    // after it and not before.
    writer.bars[99] = 9;
    writer.stored_pattern = 77;  // out of range: the last pattern
    writer.first.assign(40, {50, 60, 0, 1, 0});
    // Step 31 is the last one kept of the 40. The eight that follow must be read past, or pattern
    // 1 would begin in the middle of them.
    writer.first[31] = {51, 61, 0, 1, 1};
    size_t left = 1;
    const auto read = ReadRecord<CStepSeq2>(RecordOf(writer), 25, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read->BarEntry(99), 9);
    EXPECT_EQ(read->StepCount(0), 32);
    EXPECT_EQ(read->Step(0, 31), (SeqStep{51, 61, 1, 0, true}));
    EXPECT_EQ(read->CurrentPattern(), 31);

    // Negative counts and counts the data cannot hold are refused.
    OldStepRecord negative;
    negative.version = 25;
    // With no bar entries, the count stands directly before the current pattern, so its position
    // can be worked out from the end of the record.
    negative.bars.clear();
    std::vector<uint8_t> bytes = RecordOf(negative);
    // The bar count sits right before the current pattern and the patterns.
    const size_t patterns = 32 * 4 + (2 + 31) * 20;
    // The patterns take 128 bytes of counts and 33 steps of 20 bytes, 788 in all. Two more words
    // back, past the current pattern, lies the bar count.
    const size_t bar_count_at = bytes.size() - patterns - 4 - 4;
    // Confirms the computed offset before the bytes are overwritten; a changed layout fails here
    // and not with a misleading result below.
    ASSERT_EQ(I32At(bytes, bar_count_at), 0);
    const int32_t minus = -1;
    std::memcpy(bytes.data() + bar_count_at, &minus, 4);
    EXPECT_THROW(ReadRecord<CStepSeq2>(bytes, 25), vl::ArchiveError);
    // A positive count, but far more entries than the bytes left in the record could supply.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + bar_count_at, &huge, 4);
    EXPECT_THROW(ReadRecord<CStepSeq2>(bytes, 25), vl::ArchiveError);

    OldDrumRecord drums;
    drums.version = 25;
    std::vector<uint8_t> drum_bytes = RecordOf(drums);
    // From the end: 32 counts and the three masks of pattern 0, 140 bytes, which leads to the
    // count of pattern 0.
    const size_t first_count_at = drum_bytes.size() - (32 * 4 + 3 * 4);
    ASSERT_EQ(I32At(drum_bytes, first_count_at), 3);
    std::memcpy(drum_bytes.data() + first_count_at, &minus, 4);
    EXPECT_THROW(ReadRecord<CDrumSeq>(drum_bytes, 25), vl::ArchiveError);
}

// The old step sequencer's record, as files of version 14 and later held it.
std::vector<uint8_t> OldStepSeqRecord(SequencerProject&, int32_t version, int32_t patterns) {
    vl::Archive ar = vl::Archive::writing();
    struct Writer : CStepSeq {
        // A local class cannot use the parameters of the function around it, so version and
        // patterns are repeated as members and filled in before writing.
        int32_t version = 0;
        int32_t patterns = 0;
        void Serialize(vl::Archive& out) override {
            out.write_count(0);
            out.write_text("Old");
            out.write_u16(0);
            DocRect rect{5, 6, 70, 80};
            archive_rect(out, rect);
            out.write_i32(patterns);
            out.write_float(88.0f);
            for (int32_t p = 0; p < patterns; ++p) {
                // Two steps more than are kept in pattern 0; the remaining patterns have one step
                // to keep the record small.
                const int32_t steps = p == 0 ? 34 : 1;
                out.write_i32(steps);
                for (int32_t i = 0; i < steps; ++i) {
                    // Notes count up from 40 and the modulation equals the step index, so step 31
                    // is expected as note 71 with modulation 31.
                    out.write_i32(40 + i);
                    out.write_i32(100);
                    out.write_i32(i);
                    out.write_i32(1);
                    if (version == kVersionWithExtraStepWord)
                        out.write_i32(-1);
                }
            }
            out.write_i32(1);
            // One bar more than the last index checked, 99. The entries repeat 0, 1, 2, which
            // makes bar 2 hold 2 and bar 99 hold 0.
            out.write_i32(101);
            for (int32_t b = 0; b < 101; ++b)
                out.write_i32(b % 3);
        }
    } writer;
    writer.version = version;
    writer.patterns = patterns;
    ar.write_object(&writer);
    return ar.take_bytes();
}

TEST_F(SequencerArchive, TheOldStepSequencerReadsItsRecordAndWritesItBack) {
    for (int32_t version : {14, 15}) {
        SCOPED_TRACE(version);
        size_t left = 1;
        // 33 patterns are stored while the checks go up to index 31; the extra one must still be
        // consumed for left to become 0.
        const auto old = ReadRecord<CStepSeq>(OldStepSeqRecord(*this, version, 33), version, &left);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(old->panel_rect, (DocRect{5, 6, 70, 80}));
        EXPECT_FLOAT_EQ(old->tempo, 88.0f);
        EXPECT_TRUE(old->song_mode);
        EXPECT_EQ(old->step_counts[0], 32);  // 34 stored: the surplus is read past
        EXPECT_EQ(old->steps[0][31].note, 71);
        EXPECT_EQ(old->steps[0][31].modulation, 31);
        EXPECT_EQ(old->step_counts[31], 1);
        EXPECT_EQ(old->bars[99], 0);
        EXPECT_EQ(old->bars[2], 2);

        // What this program writes reads again as it was (a module of this program's files
        // names its type).
        old->SetModuleType(Add<CStepSeq2>("Step Sequencer")->ModuleType());
        ASSERT_NE(old->ModuleType(), nullptr);
        const auto again = ReadRecord<CStepSeq>(RecordOf(*old), kCurrent, &left);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(left, 0u);
        EXPECT_FLOAT_EQ(again->tempo, 88.0f);
        // The surplus steps were dropped on the first load, so the rewritten record holds 32 steps
        // and no longer 34.
        EXPECT_EQ(again->step_counts[0], 32);
        EXPECT_EQ(again->steps[0][31].note, 71);
        EXPECT_EQ(again->bars, old->bars);
    }
}

}  // namespace
