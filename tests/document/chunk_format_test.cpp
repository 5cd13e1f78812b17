// The program chunk: the bytes written for a program and for the bank, the matching of stored
// parameters when a chunk is read back, and every malformed chunk a host could hand over.
#include <gtest/gtest.h>

#include <cstring>

#include "document/program_chunk.h"
#include "project_fixture.h"

namespace project_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces of a hand-made chunk.
void put_i32(Bytes& out, int32_t value) {
    // Converting to unsigned first keeps the sign out of the shifts: -1 becomes 0xFFFFFFFF and is
    // written as four 0xFF bytes, which the negative-count cases below rely on.
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}
// The length goes into one byte, so this suits short texts only: 256 characters would wrap to a
// stored length of 0. An empty text is a lone zero byte.
void put_text(Bytes& out, std::string_view text) {
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Three controls whose creation order, ids and names all disagree with the order a chunk uses, so
// a writer that sorted by id or kept creation order would fail. Program 0 starts as "12", "hi" and
// "0.5"; the tests that check for untouched values count on these.
class ChunkFormat : public ProjectFixture {
protected:
    ChunkFormat() {
        cutoff_ = AddControl("Cutoff", 1, true);
        label_ = AddControl("Label", 2, false);
        attack_ = AddControl("Attack", 3, true);
        attack_->SetProgramText(0, "0.5");
        cutoff_->SetProgramText(0, "12");
        label_->SetProgramText(0, "hi");
    }
    TestControl* AddControl(std::string_view title, int id, bool automatable) {
        auto* control = Add<TestControl>(root(), "Slider", title);
        control->SetId(id);
        control->automatable = automatable;
        return control;
    }
    // The bytes are copied out at once, so a test can change the container or take another chunk
    // and still hold this one unchanged.
    Bytes GetChunk(bool is_program) {
        void* data = nullptr;
        const int32_t size = root().GetChunk(&data, is_program);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return Bytes(bytes, bytes + size);
    }
    // Answers 1 for a chunk that was taken, even if some parameters found no match, and 0 for one
    // that was refused.
    int32_t SetChunk(const Bytes& bytes, bool is_program) {
        return root().SetChunk(bytes.data(), static_cast<int32_t>(bytes.size()), is_program);
    }
    // Everything a chunk can change: every program's name and every control's values.
    std::vector<std::string> Snapshot() {
        // Four strings per program: its name, then the texts of Cutoff, Label and Attack. The
        // current program number is not part of it, so a comparison would not notice a change
        // there.
        std::vector<std::string> state;
        for (int p = 0; p < CContainer::kProgramCount; ++p) {
            state.push_back(root().ProgramName(p));
            for (TestControl* control : {cutoff_, label_, attack_})
                state.push_back(control->Value(p));
        }
        return state;
    }

    TestControl* cutoff_;
    TestControl* label_;
    TestControl* attack_;
};

TEST_F(ChunkFormat, ProgramChunkBytesAreTheHandMadeOnes) {
    Bytes expected;
    put_i32(expected, 852154);
    put_i32(expected, 3);
    // Automatable controls first, each group by name: Attack (3), Cutoff (1), then Label (2).
    put_i32(expected, 3);
    // The ids are in the same order as the values at the end: 3, 1, 2 here, then "0.5", "12",
    // "hi". A program chunk holds a program count too, fixed at 1 in this case.
    put_i32(expected, 1);
    put_i32(expected, 2);
    put_i32(expected, 1);
    put_text(expected, "Patch 1");
    put_text(expected, "0.5");
    put_text(expected, "12");
    put_text(expected, "hi");
    EXPECT_EQ(GetChunk(true), expected);
    // Pins the byte order without put_i32, which could share a mistake with the writer: 852154 is
    // 0x000D00BA, so 0xBA comes first.
    EXPECT_EQ((std::vector<uint8_t>{expected.begin(), expected.begin() + 4}),
              (std::vector<uint8_t>{0xBA, 0x00, 0x0D, 0x00}));
}

// With a parameter count of 0 there is neither an id list nor a value, so the chunk is 4 + 4 + 4
// bytes of numbers and 5 for "Lead", 17 in all. Snapshot goes through the three control pointers
// and must not be used once they are deleted.
TEST_F(ChunkFormat, ProjectWithoutParametersWritesTheNamesOnly) {
    for (TestControl* control : {cutoff_, label_, attack_})
        control->DeleteObject();
    root().SetProgramNameAt(0, "Lead");
    Bytes expected;
    put_i32(expected, 852154);
    put_i32(expected, 0);
    put_i32(expected, 1);
    put_text(expected, "Lead");
    EXPECT_EQ(GetChunk(true), expected);
    // The name is changed first, otherwise a load that did nothing would pass as well.
    root().SetProgramNameAt(0, "Other");
    EXPECT_EQ(SetChunk(expected, true), 1);
    EXPECT_EQ(root().ProgramName(0), "Lead");
}

TEST_F(ChunkFormat, BankChunkRoundTripsEveryProgramIncludingTheLast) {
    for (int p = 0; p < 128; ++p) {
        root().SetProgramNameAt(p, "Name " + vl::format_int(p));
        cutoff_->SetProgramText(p, "c" + vl::format_int(p));
    }
    const Bytes bank = GetChunk(false);
    // Magic, N, 3 ids, P = 128 ...
    int32_t programs = 0;
    // The program count follows the magic (4 bytes), the parameter count (4) and three ids (12),
    // hence offset 20. memcpy reads it without an alignment requirement, but takes the machine to
    // be little-endian like the chunk.
    std::memcpy(&programs, bank.data() + 20, 4);
    EXPECT_EQ(programs, 128);
    // Wipes what the bank is to bring back; without this the checks below would only see the
    // values set at the start.
    for (int p = 0; p < 128; ++p) {
        root().SetProgramNameAt(p, "x");
        cutoff_->SetProgramText(p, "x");
    }
    ASSERT_EQ(SetChunk(bank, false), 1);
    EXPECT_EQ(root().ProgramName(0), "Name 0");
    EXPECT_EQ(root().ProgramName(127), "Name 127");
    EXPECT_EQ(cutoff_->Value(127), "c127");
    EXPECT_EQ(cutoff_->Value(64), "c64");
    EXPECT_TRUE(messages_.all().empty());
}

// A program chunk does not say which program it came from: taken from program 2, it lands in
// program 5 because that one is current when it is read. Program 0 keeps its "12", so nothing
// spills into other programs.
TEST_F(ChunkFormat, ProgramChunkGoesToTheCurrentProgramWhereverItWasTaken) {
    root().SetCurrentProgram(2);
    root().SetProgramNameAt(2, "Taken");
    cutoff_->SetProgramText(2, "77");
    const Bytes chunk = GetChunk(true);
    root().SetCurrentProgram(5);
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(root().ProgramName(5), "Taken");
    EXPECT_EQ(cutoff_->Value(5), "77");
    EXPECT_EQ(cutoff_->Value(0), "12");
}

// The container's own order is 3, 1, 2 and the chunk has 2, 1, 3: Cutoff sits in its usual place
// while the other two have changed places. Matching by position alone would give Attack the text
// "label".
TEST_F(ChunkFormat, StoredParametersInAnotherOrderAreFoundBySearching) {
    Bytes chunk;
    put_i32(chunk, 852154);
    put_i32(chunk, 3);
    put_i32(chunk, 2);
    put_i32(chunk, 1);
    put_i32(chunk, 3);
    put_i32(chunk, 1);
    put_text(chunk, "Swapped");
    put_text(chunk, "label");
    put_text(chunk, "cutoff");
    put_text(chunk, "attack");
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(label_->Value(0), "label");
    EXPECT_EQ(cutoff_->Value(0), "cutoff");
    EXPECT_EQ(attack_->Value(0), "attack");
    EXPECT_TRUE(messages_.all().empty());
}

// Ids 99 and 98 belong to no control, yet their values must still be stepped over, or "gone" would
// end up in Cutoff. Attack is not in the chunk and keeps "0.5". Two misses give one message, and
// the load still counts as done.
TEST_F(ChunkFormat, UnmatchedParametersAreReportedOnceAndTheOthersLoad) {
    Bytes chunk;
    put_i32(chunk, 852154);
    put_i32(chunk, 3);
    put_i32(chunk, 99);
    put_i32(chunk, 1);
    put_i32(chunk, 98);
    put_i32(chunk, 1);
    put_text(chunk, "P");
    put_text(chunk, "gone");
    put_text(chunk, "cutoff");
    put_text(chunk, "gone too");
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(cutoff_->Value(0), "cutoff");
    EXPECT_EQ(attack_->Value(0), "0.5");
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"Some parameters could not be loaded"});
}

TEST_F(ChunkFormat, OlderChunksNameTheirParametersByName) {
    cutoff_->SetTitle("Cutoff Freq");  // renamed since the chunk was made
    Bytes chunk;
    // This other magic announces titles where the current form has ids, so the list below holds
    // texts and the program count follows them directly.
    put_i32(chunk, 852218);
    put_i32(chunk, 2);
    put_text(chunk, "Attack");
    put_text(chunk, "Cutoff");
    put_i32(chunk, 1);
    put_text(chunk, "By name");
    put_text(chunk, "9");
    put_text(chunk, "8");
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(root().ProgramName(0), "By name");
    // "Attack" still matches and takes the first value. "Cutoff" no longer matches the new title,
    // so its "8" is passed over and the control keeps "12".
    EXPECT_EQ(attack_->Value(0), "9");
    EXPECT_EQ(cutoff_->Value(0), "12");
    EXPECT_EQ(messages_.all(), std::vector<std::string>{"Some parameters could not be loaded"});
}

// Such a parameter has one text for all programs, so each program of a bank overwrites the one
// before: t0, t1 and so on up to t127, which stays.
TEST_F(ChunkFormat, APlainParameterInABankKeepsTheLastProgramsText) {
    auto* plain = AddObject(
        root(), std::make_unique<PlainParameterModule>(registry_.TypeAtPosition(kGainRow)));
    // The id has to be set before the chunk is taken, since the chunk stores it and the load looks
    // for it.
    plain->id = 7;
    Bytes bank = GetChunk(false);
    ASSERT_EQ(SetChunk(bank, false), 1);
    ASSERT_EQ(plain->sets.size(), 128u);
    // Every program stored the same text; a hand-made bank with distinct texts:
    Bytes chunk;
    put_i32(chunk, 852154);
    put_i32(chunk, 1);
    put_i32(chunk, 7);
    put_i32(chunk, 128);
    for (int p = 0; p < 128; ++p)
        put_text(chunk, "N");
    for (int p = 0; p < 128; ++p)
        put_text(chunk, "t" + vl::format_int(p));
    // Emptied so that the 128 calls counted next come from the second load alone.
    plain->sets.clear();
    ASSERT_EQ(SetChunk(chunk, false), 1);
    ASSERT_EQ(plain->sets.size(), 128u);
    EXPECT_EQ(plain->text, "t127");
}

// The chunk has one parameter and two programs. Read as a program, only "First" and its value "a"
// are used, and they go to program 4. "Second" must not run on into program 5, which keeps its
// default name, the index plus one.
TEST_F(ChunkFormat, BankDataGivenAsAProgramFillsTheCurrentProgramFromItsFirst) {
    Bytes chunk;
    put_i32(chunk, 852154);
    put_i32(chunk, 1);
    put_i32(chunk, 1);
    put_i32(chunk, 2);
    put_text(chunk, "First");
    put_text(chunk, "Second");
    put_text(chunk, "a");
    put_text(chunk, "b");
    root().SetCurrentProgram(4);
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(root().ProgramName(4), "First");
    EXPECT_EQ(cutoff_->Value(4), "a");
    EXPECT_EQ(root().ProgramName(5), "Patch 6");
}

TEST_F(ChunkFormat, EveryShortenedChunkIsRefusedAndChangesNothing) {
    for (bool is_program : {true, false}) {
        // The chunk is made with a value that the document no longer has when it is read. If a
        // shortened chunk were applied in part, the snapshot would show it; with equal values it
        // could not.
        cutoff_->SetProgramText(0, "changed");
        const Bytes good = GetChunk(is_program);
        cutoff_->SetProgramText(0, "12");
        const std::vector<std::string> before = Snapshot();
        for (size_t length = 0; length < good.size(); ++length) {
            const Bytes shortened(good.begin(), good.begin() + static_cast<long>(length));
            messages_.clear();
            // Length 0 is passed as a null pointer, so the empty case also covers a host that
            // hands over no data.
            EXPECT_EQ(root().SetChunk(length == 0 ? nullptr : shortened.data(),
                                      static_cast<int32_t>(length), is_program),
                      0)
                << length;
            ASSERT_EQ(messages_.all().size(), 1u) << length;
            // rfind with position 0 can only match at the start, which makes this a test for the
            // prefix; the reason after it is left open.
            EXPECT_EQ(messages_.all().front().rfind("Program data not loaded: ", 0), 0u);
            ASSERT_EQ(Snapshot(), before) << "changed by " << length << " bytes";
        }
    }
}

// The text names the case when a check fails, and the flag says whether the bytes are handed over
// as a program or as a bank.
struct Malformed {
    const char* what;
    Bytes bytes;
    bool is_program;
};

// Takes the count as given, without checking it against what follows, so that a case can announce
// more parameters than it holds.
Bytes chunk_head(int32_t magic, int32_t keys) {
    Bytes bytes;
    put_i32(bytes, magic);
    put_i32(bytes, keys);
    return bytes;
}

std::vector<Malformed> malformed_chunks() {
    std::vector<Malformed> cases;
    {
        // A well-formed chunk of one parameter and one program. Both cases of this block start
        // from it, so each is refused for its single change and nothing else.
        Bytes b = chunk_head(852154, 1);
        put_i32(b, 1);
        put_i32(b, 1);
        put_text(b, "N");
        put_text(b, "v");
        Bytes longer = b;
        longer.push_back(0);
        cases.push_back({"a byte after the end", longer, true});
        Bytes wrong_magic = b;
        wrong_magic[0] = 0xBB;
        cases.push_back({"another magic", wrong_magic, true});
    }
    {
        Bytes b = chunk_head(852154, -1);
        cases.push_back({"negative parameter count", b, true});
    }
    {
        // 0x7FFFFFFF ids of four bytes each would take about 8 GB, and four bytes follow. The
        // product does not fit in 32 bits, so a size check done in that width could let it
        // through.
        Bytes b = chunk_head(852154, 0x7FFFFFFF);
        put_i32(b, 1);
        cases.push_back({"parameter count beyond the data", b, false});
    }
    {
        Bytes b = chunk_head(852154, 0);
        put_i32(b, -5);
        cases.push_back({"negative program count", b, false});
    }
    {
        Bytes b = chunk_head(852154, 0);
        put_i32(b, 1 << 30);
        put_text(b, "N");
        cases.push_back({"program count beyond the data", b, false});
    }
    {
        // Two parameters, then names for three programs: the last names are complete, so the
        // shortage shows only when the six values are counted against the one present.
        Bytes b = chunk_head(852154, 2);
        put_i32(b, 1);
        put_i32(b, 2);
        put_i32(b, 3);
        put_text(b, "A");
        put_text(b, "B");
        put_text(b, "C");
        put_text(b, "x");  // 2 x 3 values expected
        cases.push_back({"values missing", b, false});
    }
    {
        Bytes b = chunk_head(852218, 1);
        b.push_back(200);  // a name of 200 characters that is not there
        b.insert(b.end(), {'a', 'b'});
        cases.push_back({"a name cut off", b, true});
    }
    {
        Bytes b = chunk_head(852154, 0);
        put_i32(b, 1);
        b.insert(b.end(), {0xFF, 0xFE, 0xFF});  // the one text prefix the format does not define
        cases.push_back({"undefined text prefix", b, true});
    }
    {
        // No field is cut short here, but there is no first program to fill the current one from.
        Bytes b = chunk_head(852154, 0);
        put_i32(b, 0);
        cases.push_back({"a program chunk without a program", b, true});
    }
    return cases;
}

TEST_F(ChunkFormat, MalformedChunksAreRefusedReportedAndChangeNothing) {
    const std::vector<std::string> before = Snapshot();
    for (const Malformed& chunk : malformed_chunks()) {
        messages_.clear();
        EXPECT_EQ(SetChunk(chunk.bytes, chunk.is_program), 0) << chunk.what;
        // Asking beforehand must agree with loading. The call stands before the message count, so
        // it also shows that asking adds no message of its own.
        EXPECT_FALSE(root().CanTakeChunk(
            chunk.bytes.data(), static_cast<int32_t>(chunk.bytes.size()), chunk.is_program))
            << chunk.what;
        ASSERT_EQ(messages_.all().size(), 1u) << chunk.what;
        EXPECT_EQ(messages_.all().front().rfind("Program data not loaded: ", 0), 0u) << chunk.what;
        ASSERT_EQ(Snapshot(), before) << chunk.what;
    }
}

// Works on the chunk functions alone, without a project, so failures here point at the bytes and
// not at the matching of parameters.
TEST(ProgramChunkReader, ReadsBothFormsAndLeavesTheResultAloneOnFailure) {
    ProgramChunk chunk;
    chunk.ids = {4, 5};
    chunk.program_names = {"a", "b"};
    chunk.values = {"1", "2", "3", "4"};
    const Bytes bytes = write_program_chunk(chunk);
    ProgramChunk back;
    std::string reason;
    ASSERT_EQ(parse_program_chunk(bytes, back, reason), ProgramChunkError::none) << reason;
    EXPECT_EQ(back.ids, chunk.ids);
    EXPECT_EQ(back.program_names, chunk.program_names);
    // With two ids and two programs the values lie flat, at first index times 2 plus the second:
    // (1, 0) is position 2, "3", and (0, 1) is position 1, "2".
    EXPECT_EQ(back.Value(1, 0), "3");
    EXPECT_EQ(back.Value(0, 1), "2");

    ProgramChunk untouched;
    untouched.names = {"kept"};
    // Dropping the last byte cuts the final value after its length, so the reader has gone through
    // ids and names before it fails. The caller's names must still be as they were.
    const Bytes cut(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(parse_program_chunk(cut, untouched, reason), ProgramChunkError::malformed);
    EXPECT_EQ(untouched.names, std::vector<std::string>{"kept"});
    // Four bytes are enough for a magic, so this is told apart from damaged data by its own error
    // value.
    const Bytes other = {1, 2, 3, 4};
    EXPECT_EQ(parse_program_chunk(other, untouched, reason), ProgramChunkError::unknown_magic);
}

// A parameter wired to the Command plug of this module does not take its text from a chunk. The
// load still succeeds, Attack gets its value, and one message names the control that was left out.
TEST_F(ChunkFormat, HostValuesNeverChooseACommandLine) {
    CUG* command = Add(root(), "OS Command", "Run");
    // The wire is made as a project would hold it (the plug types differ).
    root().AddChild(
        std::unique_ptr<CDocOb>(new CLine2(Plug(cutoff_, "Value"), Plug(command, "Command"))));
    Bytes chunk;
    put_i32(chunk, 852154);
    put_i32(chunk, 2);
    put_i32(chunk, 3);
    put_i32(chunk, 1);
    put_i32(chunk, 1);
    put_text(chunk, "P");
    put_text(chunk, "attack");
    put_text(chunk, "rm -rf /");
    ASSERT_EQ(SetChunk(chunk, true), 1);
    EXPECT_EQ(attack_->Value(0), "attack");
    EXPECT_EQ(cutoff_->Value(0), "12");
    ASSERT_EQ(messages_.all().size(), 1u);
    EXPECT_NE(messages_.all().front().find("\"Cutoff\""), std::string::npos);
}

}  // namespace
}  // namespace project_test
