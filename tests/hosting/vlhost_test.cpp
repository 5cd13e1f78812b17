// The command-line host run as a user runs it: a MIDI file through a real synth to a WAV file,
// audio through our test plug-in, saved states in and out, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/audio_summary.h"
#include "hosting/fx_program_file.h"
#include "hosting/wav_file.h"
#include "hosting_test_support.h"
#include "platform/vst2/aeffect.h"

namespace {

using namespace vl;

// Absolute path of an installed synth that is not built with these tests, so the test that uses it
// skips itself when the file is absent.
constexpr char kKars[] = "/usr/lib/vst/Kars-vst.so";

// One A440 for one second at 120 bpm, 480 ticks per quarter; the track ends a second later.
std::string one_note_midi_file() {
    // A format 0 header with one track and division 0x01E0 = 480, then a track chunk whose length
    // field must equal the bytes that follow it: 7 for the tempo, 4 for the note on, 4 for the
    // note off and 5 for the end of track make 20. The tempo 0x07A120 is 500000 microseconds per
    // quarter, which is 120 bpm. The delta time 0x87 0x40 is 7 * 128 + 64 = 960 ticks, two
    // quarters or one second. Any edit to the events must keep the length byte in step.
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T',
                                   'r', 'k', 0, 0, 0, 20, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                   0x00, 0x90, 69, 100, 0x87, 0x40, 69,
                                   0,  // note on with velocity 0 (a
                                       // note off), running status,
                                       // 960 ticks on
                                   0x87, 0x40, 0xFF, 0x2F, 0x00};
    // The length is passed explicitly because the data holds zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Returns the exit status and puts standard output in output. Standard error is thrown away, so
// text found through this helper was printed on standard output; tests that look at error messages
// call run_command themselves with 2>&1. The arguments go to the shell as they stand, so callers
// quote the paths in them.
int vlhost(const std::string& arguments, std::string& output) {
    return test::run_command(
        test::shell_quote(test::vlhost_path()) + " " + arguments + " 2>/dev/null", output);
}

// Linear levels as printed, not the dB figures. The -1 defaults lie outside what a peak or an rms
// can be, so an unset value cannot pass for a measured one.
struct PrintedLevels {
    double peak = -1, rms = -1;
};

// The figures of the summary lines "channel N: peak P (D dBFS), rms R (D dBFS)".
std::vector<PrintedLevels> printed_levels(const std::string& output) {
    std::vector<PrintedLevels> levels;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t peak = line.find(": peak ");
        const size_t rms = line.find(", rms ");
        // rfind with position 0 tests for a prefix, so other lines of the summary are passed over,
        // as is a channel line that lacks one of the two figures.
        if (line.rfind("channel ", 0) != 0 || peak == std::string::npos || rms == std::string::npos)
            continue;
        // The offsets 7 and 6 are the lengths of ": peak " and ", rms ". std::stod stops at the
        // first character that cannot belong to the number, here the space before the dB figure in
        // brackets, so the end of each number need not be searched for.
        levels.push_back({std::stod(line.substr(peak + 7)), std::stod(line.substr(rms + 6))});
    }
    return levels;
}

// Renders through a real synth and checks the result in three ways: the printed summary, the WAV
// file read back with our own reader, and soxi where it is installed. The 132300 frames are
// exactly 300 blocks of 441, a block size that is not a power of two.
TEST(Vlhost, RendersKarsFromAMidiFileAtBlockSize441) {
    if (!test::file_exists(kKars))
        GTEST_SKIP() << kKars << " is not installed";
    test::ScratchFolder folder;
    test::write_file(folder.Path("note.mid"), one_note_midi_file());
    const std::string wav = folder.Path("kars.wav");
    std::string output;
    ASSERT_EQ(
        vlhost(test::shell_quote(kKars) + " --midi " + test::shell_quote(folder.Path("note.mid")) +
                   " --rate 44100 --block 441 --format pcm16 --output " + test::shell_quote(wav),
               output),
        0)
        << output;
    EXPECT_NE(output.find("plugin: Kars"), std::string::npos) << output;
    // The two MIDI events counted further down are the note on and the note off; the tempo and the
    // end of track do not count.
    EXPECT_NE(output.find("inputs 0, outputs 1, parameters 3, programs 1"), std::string::npos);
    // Two seconds of file and the default second of tail.
    EXPECT_NE(output.find("block 441 frames, 132300 frames (3.000 s), 2 MIDI events in"),
              std::string::npos)
        << output;

    WavAudio audio;
    std::string error;
    ASSERT_TRUE(read_wav_file(wav, audio, error)) << error;
    EXPECT_EQ(audio.sample_rate, 44100);
    ASSERT_EQ(audio.channels.size(), 1u);
    ASSERT_EQ(audio.Frames(), 132300u);
    // The summary is worked out from float samples and the file holds 16-bit ones, so the two sets
    // of levels differ by rounding. One 16-bit step is 1/32768, about 0.00003, and the tolerance
    // of 0.0001 leaves room for that and for the printed digits.
    const std::vector<PrintedLevels> printed = printed_levels(output);
    ASSERT_EQ(printed.size(), 1u) << output;
    const ChannelLevels from_file = measure_levels(audio.channels[0]);
    EXPECT_NEAR(from_file.peak, printed[0].peak, 1e-4) << "16-bit file, float summary";
    EXPECT_NEAR(from_file.rms, printed[0].rms, 1e-4);
    // The first 8820 frames are 0.2 s at 44100 Hz and lie inside the one-second note, so the
    // silence after the note cannot pull the rms down.
    const std::vector<float> sounding(audio.channels[0].begin(), audio.channels[0].begin() + 8820);
    EXPECT_GT(measure_levels(sounding).rms, 0.05);
    // Two percent of 440 Hz is 8.8 Hz, well inside the roughly 6 percent between neighbouring
    // semitones, so a wrong note fails while a slightly rough estimate passes.
    const double hz = test::estimate_frequency_hz(audio.channels[0], 2000, 4410, 44100);
    EXPECT_NEAR(hz, 440.0, 440.0 * 0.02) << hz;

    // A second opinion on the file from a reader that shares no code with our writer. Without soxi
    // this part is left out and the test can still pass.
    if (test::have_programs({"soxi"})) {
        std::string soxi;
        ASSERT_EQ(test::run_command("soxi -s " + test::shell_quote(wav), soxi), 0);
        EXPECT_EQ(std::stoll(soxi), 132300);
        test::run_command("soxi -b " + test::shell_quote(wav), soxi);
        EXPECT_EQ(std::stoi(soxi), 16);
    }
}

// No --rate and no --format are given: the render must take 48000 Hz from the input file, and the
// default output must hold the float samples exactly. 12345 frames are 12 blocks of 997 and a last
// one of 381, so a short final block is covered, and --tail 0 keeps the length equal to the input.
TEST(Vlhost, PassesAWavFileThroughTheTestPluginUnchangedAtBlockSize997) {
    test::ScratchFolder folder;
    WavAudio input;
    input.sample_rate = 48000;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.9f, 0.9f);
    input.channels.assign(2, std::vector<float>(12345));
    for (auto& channel : input.channels)
        for (float& v : channel)
            v = value(random);
    std::string error, output;
    ASSERT_TRUE(write_wav_file(folder.Path("in.wav"), input, WavSampleFormat::kFloat32, error));
    ASSERT_EQ(
        vlhost(test::shell_quote(test::test_effect_path()) + " --input " +
                   test::shell_quote(folder.Path("in.wav")) + " --block 997 --tail 0 --output " +
                   test::shell_quote(folder.Path("out.wav")),
               output),
        0)
        << output;
    EXPECT_NE(output.find("render: 48000 Hz, block 997 frames, 12345 frames"), std::string::npos)
        << output;
    WavAudio back;
    ASSERT_TRUE(read_wav_file(folder.Path("out.wav"), back, error)) << error;
    // Compared bit for bit, with no tolerance, which works because both files are 32-bit float.
    // Noise that differs from frame to frame also shows up a shifted, dropped or repeated block.
    EXPECT_EQ(back.channels, input.channels);
}

// Each vlhost call is a new process, so a value set in the first run can reach the later ones only
// through the files written in between.
TEST(Vlhost, SetsParametersAndSavesAndLoadsState) {
    test::ScratchFolder folder;
    const std::string effect = test::shell_quote(test::test_effect_path());
    const std::string chunk = folder.Path("state.bin");
    std::string output;
    ASSERT_EQ(vlhost(effect + " --param 0=0.25 --param 2=1 --length 0.01 --save-chunk " +
                         test::shell_quote(chunk),
                     output),
              0)
        << output;
    EXPECT_NE(output.find("chunk: 24 bytes written"), std::string::npos) << output;
    // No --param here: the values 0.25 and 1 in the listing must have come out of the saved chunk.
    ASSERT_EQ(
        vlhost(effect + " --chunk " + test::shell_quote(chunk) + " --list-params --length 0.01",
               output),
        0);
    EXPECT_NE(output.find("param 0: Gain = 0.250000 (0.250)"), std::string::npos) << output;
    EXPECT_NE(output.find("param 2: Mode = 1.000000"), std::string::npos) << output;

    std::ifstream in(chunk, std::ios::binary);
    FxFile fxp;
    fxp.kind = FxFile::Kind::kChunkProgram;
    fxp.fx_id = four_char_code('V', 'l', 'T', 'e');
    fxp.chunk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The float of parameter 0 starts at byte 4 of the chunk, lowest byte first, so 0.25 =
    // 0x3E800000 is stored as 00 00 80 3E. Flipping the lowest bit of its third byte gives
    // 0x3E810000 = 0.25 * (1 + 1/128) = 0.251953125. The listing must then show 0.251953, which
    // proves that the value came from the .fxp file and not from the earlier chunk.
    fxp.chunk[4 + 2] ^= 0x01;  // parameter 0 becomes 0x3E810000, a little above 0.25
    const std::vector<uint8_t> bytes = encode_fx_file(fxp);
    test::write_file(folder.Path("p.fxp"), std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(vlhost(effect + " --fxp " + test::shell_quote(folder.Path("p.fxp")) +
                         " --list-params --length 0.01",
                     output),
              0)
        << output;
    EXPECT_NE(output.find("param 0: Gain = 0.251953"), std::string::npos) << output;
}

// Status 1 is for what the command line alone shows to be wrong, 2 for a plug-in that cannot be
// loaded, and 3 for failures found later. Thus --param 1=1.5 gives 1 because of its value, but
// --param 99=0.5 is well formed and gives 3, since it takes the loaded plug-in to tell that there
// is no such parameter.
TEST(Vlhost, RefusesWhatItCannotDo) {
    const std::string effect = test::shell_quote(test::test_effect_path());
    const std::pair<std::string, int> cases[] = {
        {"", 1},
        {effect + " --block 0", 1},
        {effect + " --block x", 1},
        {effect + " --rate -5", 1},
        {effect + " --param 1=1.5", 1},
        {effect + " --frobnicate", 1},
        {"/nonexistent/plugin.so --length 0.1", 2},
        {effect + " --param 99=0.5 --length 0.1", 3},
        {effect + " --midi /nonexistent.mid", 3},
        {effect + " --program 3 --length 0.1", 3},
    };
    for (const auto& [arguments, code] : cases) {
        std::string output;
        EXPECT_EQ(vlhost(arguments, output), code) << arguments;
    }
    std::string output;
    // Help and version are answers, not errors: they end with status 0 and go to standard output,
    // the only stream this helper keeps.
    EXPECT_EQ(vlhost("--help", output), 0);
    EXPECT_NE(output.find("usage: vlhost"), std::string::npos);
    EXPECT_NE(output.find("exit status: 0 done, 1 bad command line"), std::string::npos);
    EXPECT_EQ(vlhost("--version", output), 0);
    EXPECT_EQ(output, std::string("vlhost ") + VELOSTRUM_VERSION + "\n");
}

// What a user sees on stderr for a bad command line: one line that names the problem.
TEST(Vlhost, ABadCommandLineGetsOneLineThatSaysWhatIsWrong) {
    std::string output;
    // A missing plug-in file gives status 2 in the test above, so status 1 for the likewise
    // missing x.so shows that the options are judged before the plug-in is opened. Comparing the
    // whole output proves that nothing else was printed on either stream.
    EXPECT_EQ(
        test::run_command(test::shell_quote(test::vlhost_path()) + " --block 0 x.so 2>&1", output),
        1);
    EXPECT_EQ(output, "vlhost: bad block size: 0 (vlhost --help for usage)\n");
}

TEST(Vlhost, AMissingOutputFolderIsRefusedBeforeAnythingIsRendered) {
    test::ScratchFolder folder;
    const std::string target = folder.Path("no such folder/out.wav");
    std::string output;
    // Both streams are captured, so the two checks for absent text below cover whatever the
    // program printed. The folder name has a space in it, which also puts the quoting of the path
    // to the test.
    EXPECT_EQ(test::run_command(test::shell_quote(test::vlhost_path()) + " " +
                                    test::shell_quote(test::test_effect_path()) +
                                    " --length 30 --output " + test::shell_quote(target) + " 2>&1",
                                output),
              3);
    EXPECT_NE(output.find("cannot write " + target + ": the folder " +
                          folder.Path("no such folder") + " does not exist"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("render:"), std::string::npos) << output;
    EXPECT_EQ(output.find("plugin:"), std::string::npos) << "refused before loading: " << output;
}

// script(1) gives vlhost a terminal, as a user at a shell has; through a pipe nothing is shown.
TEST(Vlhost, ShowsAProgressLineOnATerminalOnly) {
    const std::string command = test::shell_quote(test::vlhost_path()) + " " +
                                test::shell_quote(test::test_effect_path()) + " --length 6";
    std::string output;
    // In script, -q drops its own start and end messages, -e hands on the exit status of the
    // command and -c names that command; the typescript goes to /dev/null.
    ASSERT_EQ(test::run_command("script -qec " + test::shell_quote(command) + " /dev/null", output),
              0)
        << output;
    EXPECT_NE(output.find("rendering 6.0 of 6.0 s (100%)"), std::string::npos) << output;
    ASSERT_EQ(test::run_command(command + " 2>&1", output), 0);
    EXPECT_EQ(output.find("rendering"), std::string::npos) << output;
    // Swaps the last character of the command, so "--length 6" becomes "--length 4". The command
    // must therefore go on ending in a one-digit length. The limit for showing progress lies
    // somewhere between these two lengths.
    const std::string short_render = command.substr(0, command.size() - 1) + "4";
    ASSERT_EQ(
        test::run_command("script -qec " + test::shell_quote(short_render) + " /dev/null", output),
        0);
    EXPECT_EQ(output.find("rendering"), std::string::npos) << "short renders show none: " << output;
}

TEST(Vlhost, ListsParametersWithoutRendering) {
    std::string output;
    // With neither a length nor an input given, the listing is the whole job and no render line
    // may appear.
    ASSERT_EQ(vlhost(test::shell_quote(test::test_effect_path()) + " --list-params", output), 0);
    EXPECT_NE(output.find("param 0: Gain = "), std::string::npos) << output;
    EXPECT_NE(output.find("param 3: Host Block = "), std::string::npos) << output;
    EXPECT_EQ(output.find("render:"), std::string::npos) << output;
}

// Through the pass-through test plug-in: 1.5, -2 and a NaN cannot be held by 16-bit PCM; the
// largest value below full scale and -1 can.
TEST(Vlhost, CountsTheSamplesThatClipInSixteenBitOutput) {
    test::ScratchFolder folder;
    WavAudio input;
    input.sample_rate = 44100;
    // Three of these eight samples must be counted, one in the first channel and two in the
    // second. 32767/32768 and -1 are the two ends of the 16-bit range and must not count, so an
    // off-by-one at either limit changes the total.
    input.channels = {{0.5f, 1.5f, -1.0f, 32767.0f / 32768.0f},
                      {-2.0f, std::nanf(""), 0.0f, 0.25f}};
    std::string error, output;
    ASSERT_TRUE(write_wav_file(folder.Path("in.wav"), input, WavSampleFormat::kFloat32, error));
    ASSERT_EQ(
        vlhost(test::shell_quote(test::test_effect_path()) + " --input " +
                   test::shell_quote(folder.Path("in.wav")) + " --tail 0 --format pcm16 --output " +
                   test::shell_quote(folder.Path("out.wav")),
               output),
        0)
        << output;
    EXPECT_NE(output.find("clipped: 3 samples beyond 16-bit full scale"), std::string::npos)
        << output;
    // The same input without --format pcm16: float output can hold 1.5 and -2, so the line about
    // clipping must be missing altogether, not printed with a zero.
    ASSERT_EQ(vlhost(test::shell_quote(test::test_effect_path()) + " --input " +
                         test::shell_quote(folder.Path("in.wav")) + " --tail 0 --output " +
                         test::shell_quote(folder.Path("out.wav")),
                     output),
              0);
    EXPECT_EQ(output.find("clipped:"), std::string::npos) << "float output clips nothing";
}

}  // namespace
