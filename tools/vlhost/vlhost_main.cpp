// vlhost: a command-line VST 2 host. Loads one plug-in, optionally puts a saved state and
// parameter values into it, shows its editor in an X11 window (clicks, keys, a PNG of it),
// plays a Standard MIDI File and/or a WAV file through it at a chosen sample rate and block
// size, writes what it produces to a WAV file and prints a summary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hosting/audio_summary.h"
#include "hosting/fx_program_file.h"
#include "hosting/midi_file_reader.h"
#include "hosting/offline_renderer.h"
#include "hosting/wav_file.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/text_number.h"
#include "platform/vst2/aeffect.h"
#include "tools/vlhost/vlhost_editor.h"
#include "tools/vlhost/vlhost_options.h"

namespace {

using namespace vl;

// The process exit statuses listed in vlhost_usage(). Status 4 is missing here because it comes
// from run_editor_mode(), whose result run() passes on unchanged.
enum ExitCode {
    EXIT_OK = 0,
    EXIT_USAGE = 1,
    EXIT_LOAD_FAILED = 2,
    EXIT_FILE_FAILED = 3,
};

constexpr double kDefaultRateHz = 44100;

void print_line(const std::string& text) {
    std::printf("%s\n", text.c_str());
}

// Takes the bytes from the highest down: 0x566C5465 gives "VlTe". Bytes outside printable ASCII
// become dots, so the text always has four characters.
std::string four_chars(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '.';
    }
    return text;
}

// Names the known bits that are set, in the fixed order below. Other bits show up only in the hex
// number print_plugin() prints beside the names, and without a known bit the result is empty.
std::string flag_names(int32_t flags) {
    std::string names;
    auto add = [&](int32_t bit, const char* name) {
        if ((flags & bit) == 0)
            return;
        if (!names.empty())
            names += ", ";
        names += name;
    };
    add(EFFECT_HAS_EDITOR, "editor");
    add(EFFECT_CAN_REPLACE, "replacing");
    add(EFFECT_PROGRAMS_ARE_CHUNKS, "chunks");
    add(EFFECT_IS_SYNTH, "synth");
    add(EFFECT_CAN_MONO, "mono");
    return names;
}

// An empty file is a success with no bytes; apply_state() turns it down itself.
bool read_bytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return (error = "cannot open " + path, false);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_bytes(const std::string& path, const void* data, size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)))
        return (error = "cannot write " + path, false);
    return true;
}

void print_plugin(VST_Wrapper& plugin, const std::string& path) {
    print_line("plugin: " + plugin.EffectName() + " (" + path + ")");
    // The id is printed as text and as hex, because the dots of four_chars() hide which byte was
    // there.
    print_line("vendor: " + plugin.VendorString() + ", product: " + plugin.ProductString() +
               ", unique id: " + four_chars(plugin.UniqueId()) + " (0x" +
               format_hex(static_cast<uint32_t>(plugin.UniqueId())) + "), version " +
               format_int(plugin.GetVstVersion()));
    print_line("inputs " + format_int(plugin.NumInputs()) + ", outputs " +
               format_int(plugin.NumOutputs()) + ", parameters " + format_int(plugin.NumParams()) +
               ", programs " + format_int(plugin.NumPrograms()) + ", flags 0x" +
               format_hex(static_cast<uint32_t>(plugin.Flags())) + " (" +
               flag_names(plugin.Flags()) + ")");
}

// The first number is the normalised value, the text in brackets is the plug-in's own display. The
// label and the blank before it appear only when there is a label.
void print_params(VST_Wrapper& plugin) {
    for (int32_t i = 0; i < plugin.NumParams(); ++i)
        print_line("param " + format_int(i) + ": " + plugin.GetParamName(i) + " = " +
                   format_fixed(plugin.GetParameter(i), 6) + " (" + plugin.GetParamDisplay(i) +
                   (plugin.GetParamLabel(i).empty() ? "" : " " + plugin.GetParamLabel(i)) + ")");
}

// Puts the requested state into the plug-in, in the order a user would: saved state first,
// then the program, then single parameters on top.
bool apply_state(const VlhostOptions& options, VST_Wrapper& plugin, std::string& error) {
    // read_fx_file() and apply_fx_file() share one message, and the file's name is put in front of
    // whichever failed.
    if (!options.fx_file.empty()) {
        FxFile file;
        if (!read_fx_file(options.fx_file, file, error) || !apply_fx_file(file, plugin, error)) {
            error = options.fx_file + ": " + error;
            return false;
        }
    }
    // The bank goes first, since loading it after the program chunk could overwrite that program.
    // Both come before SetProgram(), so the program chunk goes to the program that is current at
    // this point, not to the one chosen with --program.
    for (const auto& [file_name, is_program] :
         {std::pair{options.bank_chunk_file, false}, std::pair{options.program_chunk_file, true}}) {
        if (file_name.empty())
            continue;
        std::vector<uint8_t> chunk;
        if (!read_bytes(file_name, chunk, error))
            return false;
        if (chunk.empty()) {
            error = file_name + ": empty chunk";
            return false;
        }
        // What plug-ins answer to a chunk says nothing reliable (many answer 0 and take it).
        plugin.SetChunk(chunk.data(), static_cast<intptr_t>(chunk.size()), is_program);
    }
    // A negative number means that no program was asked for.
    if (options.program >= 0) {
        // The parser cannot know the plug-in's count, so the upper limit is tested here: with
        // three programs, 2 is accepted and 3 is an error.
        if (options.program >= plugin.NumPrograms()) {
            error = "program " + format_int(options.program) + " out of range";
            return false;
        }
        plugin.SetProgram(options.program);
    }
    for (const auto& [index, value] : options.params) {
        // Settings are applied in command-line order, so for a repeated index the last value
        // stands. Those before a bad index have already been set when this returns.
        if (index >= plugin.NumParams()) {
            error = "parameter " + format_int(index) + " out of range";
            return false;
        }
        plugin.SetParameter(index, value);
    }
    // Saved last, so the chunk holds the state after all the settings above.
    if (!options.save_chunk_file.empty()) {
        void* data = nullptr;
        // The false asks for the bank, not the single program. The data is written out at once and
        // not freed here, as VST 2 leaves it in the plug-in's ownership.
        const intptr_t size = plugin.GetChunk(&data, false);
        if (size <= 0)
            return (error = "the plug-in gives no chunk", false);
        if (!write_bytes(options.save_chunk_file, data, static_cast<size_t>(size), error))
            return false;
        print_line("chunk: " + format_int(size) + " bytes written to " + options.save_chunk_file);
    }
    return true;
}

// A missing or unwritable folder is found before anything is rendered, named as the user gave it.
bool check_output_path(const std::string& path, std::string& error) {
    // Tests the path without creating or opening anything, so an existing file is still intact if
    // a later step fails.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return (error = "cannot write " + path + ": it is a folder", false);
    // A bare file name has no folder part and is tested against the current folder.
    std::string folder = directory_part(path).empty() ? "." : directory_part(path);
    // A trailing separator is dropped for the message, but the root folder "/" is one character
    // long and must stay.
    if (folder.size() > 1 && is_path_separator(folder.back()))
        folder.pop_back();
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return (error = "cannot write " + path + ": the folder " + folder + " does not exist",
                false);
    if (::access(folder.c_str(), W_OK) != 0)
        return (error = "cannot write " + path + ": the folder " + folder + " is not writable",
                false);
    return true;
}

// Samples that 16-bit PCM cannot hold: beyond full scale (written clipped) or not finite
// (written as 0).
int64_t count_pcm16_clips(const std::vector<std::vector<float>>& channels) {
    // The limits are half a step beyond the 16-bit range at a scale of 32768. A sample of 1.0
    // scales to 32768, above the largest value 32767, and counts; -1.0 scales to -32768, fits and
    // does not.
    constexpr double kTop = 32767.5 / 32768.0, kBottom = -32768.5 / 32768.0;
    int64_t clipped = 0;
    for (const std::vector<float>& channel : channels)
        for (float v : channel)
            clipped += !std::isfinite(v) || v >= kTop || v < kBottom;
    return clipped;
}

// On a terminal only: one line rewritten in place, at most a few times a second.
class ProgressLine {
public:
    static constexpr double kShownFromSeconds = 5;

    // Shown only when stderr is a terminal and the audio itself, not the time to render it, is
    // longer than five seconds: 441000 frames at 44100 Hz make 10 s and qualify.
    ProgressLine(double rate_hz, int64_t total_frames)
        : shown_(::isatty(STDERR_FILENO) == 1 &&
                 static_cast<double>(total_frames) / rate_hz > kShownFromSeconds),
          rate_hz_(rate_hz) {}
    // Overwrites the line with 60 blanks and puts the cursor back at its start. If nothing was
    // drawn, nothing is written.
    ~ProgressLine() {
        if (shown_ && drawn_)
            std::fprintf(stderr, "\r%*s\r", 60, "");
    }
    void Update(int64_t done, int64_t total) {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        // The first call and the one that reaches the total are drawn whatever the time; those
        // between are dropped until 250 ms have passed since the last drawing.
        if (drawn_ && now - last_ < std::chrono::milliseconds(250) && done < total)
            return;
        last_ = now;
        drawn_ = true;
        std::fprintf(
            stderr, "\rrendering %.1f of %.1f s (%d%%)", static_cast<double>(done) / rate_hz_,
            static_cast<double>(total) / rate_hz_,
            static_cast<int>(100 * static_cast<double>(done) / static_cast<double>(total)));
        std::fflush(stderr);
    }

private:
    bool shown_;
    bool drawn_ = false;
    double rate_hz_;
    std::chrono::steady_clock::time_point last_{};
};

// Whatever can fail without the plug-in, such as the output folder, the MIDI file, the input file
// and the rate, is settled before it is loaded. Then come its state, the editor and the render,
// all on the same instance. The result is the process exit status.
int run(const VlhostOptions& options) {
    std::string error;
    if (!options.output_file.empty() && !check_output_path(options.output_file, error)) {
        std::fprintf(stderr, "vlhost: %s\n", error.c_str());
        return EXIT_FILE_FAILED;
    }
    // Stays empty without --midi, so the loop that fills the event list below then adds nothing.
    MidiFile midi_file;
    const bool have_midi = !options.midi_file.empty();
    if (have_midi && !read_midi_file(options.midi_file, midi_file, error)) {
        std::fprintf(stderr, "vlhost: %s: %s\n", options.midi_file.c_str(), error.c_str());
        return EXIT_FILE_FAILED;
    }
    WavAudio input;
    const bool have_input = !options.input_file.empty();
    if (have_input && !read_wav_file(options.input_file, input, error)) {
        std::fprintf(stderr, "vlhost: %s: %s\n", options.input_file.c_str(), error.c_str());
        return EXIT_FILE_FAILED;
    }
    double rate = options.sample_rate_hz;
    // A rate of 0 or less means that none was given: the input file's rate is taken, else 44100.
    if (rate <= 0)
        rate = have_input ? input.sample_rate : kDefaultRateHz;
    // A 48000 Hz file with --rate 44100 ends here with status 1. Played on, it would have the
    // wrong speed and pitch.
    if (have_input && input.sample_rate != static_cast<int32_t>(rate)) {
        std::fprintf(stderr, "vlhost: %s is at %d Hz, not %s Hz (no resampling is done)\n",
                     options.input_file.c_str(), input.sample_rate, format_general(rate).c_str());
        return EXIT_USAGE;
    }

    OfflineRenderer renderer(rate, options.block_frames);
    if (renderer.Load(options.plugin) != 0)
        return EXIT_LOAD_FAILED;
    // The plug-in belongs to the renderer, so this reference is good only as long as the renderer
    // lives.
    VST_Wrapper& plugin = renderer.Plugin();
    print_plugin(plugin, options.plugin);
    if (!apply_state(options, plugin, error)) {
        std::fprintf(stderr, "vlhost: %s\n", error.c_str());
        return EXIT_FILE_FAILED;
    }
    if (options.list_params) {
        print_params(plugin);
        // Listing alone is a complete job; with an editor, an input or an output there is more to
        // do.
        if (!options.editor && !have_midi && !have_input && options.output_file.empty())
            return EXIT_OK;
    }
    if (options.editor) {
        // Tested before the editor opens, so a mistyped folder does not cost a whole session of
        // idle calls and actions.
        if (!options.grab_file.empty() && !check_output_path(options.grab_file, error)) {
            std::fprintf(stderr, "vlhost: %s\n", error.c_str());
            return EXIT_FILE_FAILED;
        }
        const int status = run_editor_mode(options, plugin);
        if (status == EXIT_OK && options.list_params) {
            print_line("after the editor:");
            print_params(plugin);
        }
        // When there is something to render, a successful session goes on below with the same
        // plug-in, so what the clicks and keys changed is heard in the output.
        if (status != EXIT_OK || (!have_midi && !have_input && options.output_file.empty()))
            return status;
    }

    std::vector<TimedMidi> midi;
    // The file's times are in seconds; the renderer takes frame positions at the chosen rate.
    for (const MidiFileEvent& e : midi_file.events)
        midi.push_back({seconds_to_frames(e.seconds, rate), e.status, e.data1, e.data2});
    if (have_midi)
        renderer.SetTempoMap(midi_file.tempo);
    double seconds = options.length_seconds;
    // Negative means no --length. The longer of MIDI and input then counts, plus the tail: 10 s of
    // MIDI, 4 s of input and a tail of 1 s give 11 s. With neither, only the tail is rendered. A
    // given length is taken as it is, without a tail.
    if (seconds < 0) {
        seconds = 0;
        if (have_midi)
            seconds = std::max(seconds, midi_file.LengthSeconds());
        if (have_input)
            seconds = std::max(seconds, static_cast<double>(input.Frames()) / rate);
        seconds += options.tail_seconds;
    }
    const int64_t frames = seconds_to_frames(seconds, rate);
    ProgressLine progress(rate, frames);
    renderer.SetProgress(
        [&progress](int64_t done, int64_t total) { progress.Update(done, total); });
    std::vector<std::vector<float>> output = renderer.Render(input.channels, midi, frames);
    // The callback holds a reference to progress, which is destroyed before the renderer, so it is
    // taken out as soon as the render is done.
    renderer.SetProgress(nullptr);
    print_line("render: " + format_general(rate) + " Hz, block " +
               format_int(options.block_frames) + " frames, " + format_int(frames) + " frames (" +
               format_fixed(seconds, 3) + " s), " +
               format_int(static_cast<long long>(midi.size())) + " MIDI events in, " +
               format_int(static_cast<long long>(renderer.MidiOut().size())) + " MIDI events out");
    // Must come before the samples are moved into the WAV record below.
    for (size_t c = 0; c < output.size(); ++c) {
        const ChannelLevels levels = measure_levels(output[c]);
        print_line("channel " + format_int(static_cast<long long>(c + 1)) + ": peak " +
                   format_fixed(levels.peak, 6) + " (" + format_fixed(to_decibels(levels.peak), 2) +
                   " dBFS), rms " + format_fixed(levels.rms, 6) + " (" +
                   format_fixed(to_decibels(levels.rms), 2) + " dBFS)" +
                   (levels.finite ? "" : ", NOT FINITE"));
    }
    if (!options.output_file.empty()) {
        WavAudio out;
        // The WAV record holds whole hertz, so a fraction in the rate is dropped here.
        out.sample_rate = static_cast<int32_t>(rate);
        out.channels = std::move(output);
        if (out.channels.empty()) {
            std::fprintf(stderr, "vlhost: the plug-in has no outputs to write\n");
            return EXIT_FILE_FAILED;
        }
        const auto format = options.pcm16 ? WavSampleFormat::kPcm16 : WavSampleFormat::kFloat32;
        // Counted on the float samples, since the clipping can no longer be told from real
        // full-scale values once they are 16-bit.
        const int64_t clipped = options.pcm16 ? count_pcm16_clips(out.channels) : 0;
        if (!write_wav_file(options.output_file, out, format, error)) {
            std::fprintf(stderr, "vlhost: %s\n", error.c_str());
            return EXIT_FILE_FAILED;
        }
        print_line("output: " + options.output_file + " (" +
                   (options.pcm16 ? "16-bit PCM" : "32-bit float") + ", " + "channels " +
                   format_int(static_cast<long long>(out.channels.size())) + ", " +
                   format_int(frames) + " frames)");
        if (options.pcm16)
            print_line("clipped: " + format_int(clipped) + " samples" +
                       (clipped > 0
                            ? " beyond 16-bit full scale (lower the level, or write float32)"
                            : ""));
    }
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    vl::MessageSink::instance().set_prefix("vlhost");
    vl::VlhostOptions options;
    std::string error;
    if (!vl::parse_vlhost_options(argc, argv, options, error)) {
        std::fprintf(stderr, "vlhost: %s (vlhost --help for usage)\n", error.c_str());
        return EXIT_USAGE;
    }
    // Reached only when the whole command line parsed, so a bad option beside --help is reported
    // instead. If both are given, --help wins over --version.
    if (options.help) {
        std::printf("%s", vl::vlhost_usage());
        return EXIT_OK;
    }
    if (options.version) {
        std::printf("vlhost %s\n", VELOSTRUM_VERSION);
        return EXIT_OK;
    }
    return run(options);
}
