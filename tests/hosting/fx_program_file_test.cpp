/*
 * Checks the preset file code from both ends: encoded files are parsed back and compared, single
 * bytes are read at fixed offsets, damaged copies must be refused, and a file is applied to a
 * loaded plug-in. The round trip alone would miss a mistake made the same way in encoder and
 * parser, so the offset test pins the byte layout separately. The damaged copies start from one
 * valid encoded bank, which keeps the rest of the file well-formed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/fx_program_file.h"
#include "hosting/vst_wrapper.h"
#include "hosting_test_support.h"
#include "platform/message_sink.h"
#include "platform/vst2/aeffect.h"

namespace {

using namespace vl;

// A parameter bank with two programs of three values. The refusal test relies on this shape: the
// first program takes 56 bytes plus 3 * 4 for its values, so it fills bytes 156 to 223 of the
// encoded bank.
FxFile params_bank() {
    FxFile file;
    file.kind = FxFile::Kind::kParamsBank;
    file.version = 2;
    file.fx_id = four_char_code('A', 'b', 'c', 'd');
    file.fx_version = 3;
    file.num_programs = 2;
    file.current_program = 1;
    file.programs = {{"First", {0.f, 0.25f, 1.f}}, {"Second", {0.5f, 0.75f, 0.125f}}};
    return file;
}

TEST(FxProgramFile, EveryKindRoundTrips) {
    FxFile params_program;
    params_program.kind = FxFile::Kind::kParamsProgram;
    params_program.fx_id = 0x12345678;
    params_program.programs = {{"Lead", {0.1f, 0.2f}}};
    FxFile chunk_program;
    chunk_program.kind = FxFile::Kind::kChunkProgram;
    chunk_program.chunk_program_name = "Pad";
    chunk_program.chunk = {1, 2, 3, 4, 5};
    FxFile chunk_bank;
    chunk_bank.kind = FxFile::Kind::kChunkBank;
    chunk_bank.version = 2;
    chunk_bank.num_programs = 16;
    chunk_bank.current_program = 3;
    // 300 is 0x12C, so the chunk's size needs two bytes of its length word and a swapped byte
    // order would show.
    chunk_bank.chunk = std::vector<uint8_t>(300, 0xAB);
    for (const FxFile& file : {params_program, chunk_program, params_bank(), chunk_bank}) {
        const std::vector<uint8_t> bytes = encode_fx_file(file);
        FxFile back;
        std::string error;
        ASSERT_TRUE(parse_fx_file(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_EQ(back.kind, file.kind);
        EXPECT_EQ(back.fx_id, file.fx_id);
        EXPECT_EQ(back.chunk, file.chunk);
        EXPECT_EQ(back.chunk_program_name, file.chunk_program_name);
        ASSERT_EQ(back.programs.size(), file.programs.size());
        for (size_t p = 0; p < file.programs.size(); ++p) {
            EXPECT_EQ(back.programs[p].name, file.programs[p].name);
            // The floats are compared exactly: the file has to carry their bits, not a rounded
            // text form of them.
            EXPECT_EQ(back.programs[p].params, file.programs[p].params);
        }
        // The current program is compared for banks from version 2 on; the other files in the list
        // are not held to it.
        if (file.IsBank() && file.version >= 2) {
            EXPECT_EQ(back.current_program, file.current_program);
        }
    }
}

TEST(FxProgramFile, HeaderWordsAreBigEndianAtTheirPlaces) {
    FxFile file;
    file.kind = FxFile::Kind::kChunkBank;
    file.fx_id = four_char_code('D', 'K', 'r', 's');
    file.chunk = {9, 8, 7};
    const std::vector<uint8_t> bytes = encode_fx_file(file);
    // A chunk bank has 160 bytes in front of its data, so three bytes of chunk make 163. The size
    // word at 4 leaves out itself and the magic before it: 163 - 8 = 155, which fits its lowest
    // byte at offset 7.
    ASSERT_EQ(bytes.size(), 160u + 3u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FBCh");
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "DKrs");
    EXPECT_EQ(bytes[7], 160 + 3 - 8) << "byteSize counts what follows it";
    EXPECT_EQ(bytes[159], 3) << "chunk size at 156";
    EXPECT_EQ(bytes[160], 9);
}

TEST(FxProgramFile, CountsAndSizesBeyondTheFileAreRefused) {
    const std::vector<uint8_t> good = encode_fx_file(params_bank());
    // Makes a damaged copy of the good bank: value overwrites the bytes from offset on, then keep
    // cuts the copy to that length. A keep of 0 means no cut, and an empty value changes nothing,
    // so a case can overwrite or cut alone.
    auto with = [&](size_t offset, std::vector<uint8_t> value, size_t keep = 0) {
        std::vector<uint8_t> b = good;
        std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(offset));
        if (keep)
            b.resize(keep);
        return b;
    };
    // Offset 24 holds the bank's program count, 156 starts the first program and 156 + 24 is that
    // program's parameter count. Cutting at 200 ends inside the first program, which runs to 224;
    // cutting at 20 ends inside the bank header.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"not CcnK", with(0, {'X'})},
        {"unknown kind", with(8, {'Z', 'Z', 'Z', 'Z'})},
        {"huge program count", with(24, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"negative program count", with(24, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"program without magic", with(156, {'X'})},
        {"huge parameter count", with(156 + 24, {0x10, 0, 0, 0})},
        {"cut off", with(0, {}, 200)},
        {"header only", with(0, {}, 20)},
    };
    for (const auto& c : cases) {
        FxFile out;
        // A marker value: a refused file must leave the caller's object as it was, even when the
        // parser had read part of it.
        out.fx_id = 42;
        std::string error;
        EXPECT_FALSE(parse_fx_file(c.bytes.data(), c.bytes.size(), out, error)) << c.what;
        EXPECT_EQ(out.fx_id, 42) << c.what;
    }
}

TEST(FxProgramFile, AppliesToThePluginItWasMadeFor) {
    MessageSink::instance().set_echo(false);
    test::RecordingOwner owner;
    VST_Wrapper plugin(&owner);
    ASSERT_EQ(plugin.Load(test::test_effect_path()), 0);
    plugin.SetParameter(0, 0.125f);
    void* data = nullptr;
    const intptr_t size = plugin.GetChunk(&data, true);
    ASSERT_GT(size, 0);
    FxFile file;
    file.kind = FxFile::Kind::kChunkProgram;
    file.fx_id = plugin.UniqueId();
    // The bytes are copied out of the plug-in's buffer before the next call to it, so the file
    // holds the state with parameter 0 at 0.125.
    file.chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    file.chunk_program_name = "From file";
    // Moves the parameter away from the saved state; otherwise the check after applying would pass
    // even if nothing was applied.
    plugin.SetParameter(0, 0.875f);
    std::string error;
    ASSERT_TRUE(apply_fx_file(file, plugin, error)) << error;
    EXPECT_EQ(plugin.GetParameter(0), 0.125f);
    EXPECT_EQ(plugin.GetProgramName(), "From file");

    FxFile other = file;
    // Same contents under another plug-in's id: the id alone must cause the refusal.
    other.fx_id = four_char_code('N', 'o', 'p', 'e');
    EXPECT_FALSE(apply_fx_file(other, plugin, error));
    FxFile params;
    params.kind = FxFile::Kind::kParamsProgram;
    params.fx_id = plugin.UniqueId();
    params.programs = {{"Params", {0.5f, 0.25f, 0.75f, 1.f, 0.9f, 0.9f}}};  // more than it has
    ASSERT_TRUE(apply_fx_file(params, plugin, error)) << error;
    EXPECT_EQ(plugin.GetParameter(1), 0.25f);
    EXPECT_EQ(plugin.GetParameter(3), 1.f);
    MessageSink::instance().set_echo(true);
}

}  // namespace
