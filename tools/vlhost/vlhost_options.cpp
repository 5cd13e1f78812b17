/*
 * Turns the command line into a VlhostOptions record in one pass, left to right, and holds the
 * usage text that describes it. Each option checks the form and range of its own value on the
 * spot, while rules between options wait until all arguments are read. Limits that depend on the
 * plug-in, such as its number of programs, are left to the code that has loaded it. The first
 * problem ends the parse with a message.
 */
#include "tools/vlhost/vlhost_options.h"

#include <cmath>

#include "platform/text_number.h"

namespace vl {

namespace {
// Larger blocks than this are not what any host does; the plug-in would be asked for nonsense.
constexpr int32_t kMaxBlockFrames = 1 << 16;
// The limit itself is accepted, as is the lowest rate, 1 Hz.
constexpr double kMaxSampleRate = 768000;
}  // namespace

// One constant string, kept by hand: a new option or default has to be entered here as well as in
// the parser.
const char* vlhost_usage() {
    return "usage: vlhost PLUGIN.so [options]\n"
           "  --midi FILE           Standard MIDI File to play (format 0 or 1)\n"
           "  --input FILE          WAV file fed to the plug-in's inputs\n"
           "  --output FILE         WAV file to write (without it only the summary is printed)\n"
           "  --rate HZ             sample rate (default: the input file's, else 44100)\n"
           "  --block FRAMES        block size, any size from 1 (default 512)\n"
           "  --length SECONDS      render length (default: MIDI or input length plus the tail)\n"
           "  --tail SECONDS        time rendered after the MIDI or the input ends (default 1)\n"
           "  --param INDEX=VALUE   set a parameter to a normalised value 0..1 (repeatable)\n"
           "  --program N           select a program before rendering\n"
           "  --chunk FILE          load a chunk file as the plug-in's bank state\n"
           "  --chunk-program FILE  load a chunk file as the current program's state\n"
           "  --fxp FILE            load an fxp program or fxb bank file\n"
           "  --save-chunk FILE     write the plug-in's bank chunk (after loading state)\n"
           "  --format pcm16|float32  output sample format (default float32)\n"
           "  --list-params         print every parameter with its value and display text;\n"
           "                        without --midi, --input or --output nothing is rendered;\n"
           "                        with --editor printed again after the editor closed\n"
           "  --editor              open the plug-in's editor in an X11 window (on DISPLAY)\n"
           "                        sized from its rectangle, idle it, then close it; without\n"
           "                        --midi, --input or --output nothing is rendered\n"
           "  --idle N              idle calls to the open editor, 10 ms apart (default 20)\n"
           "  --click X,Y           a left click at a window point, after the idle calls\n"
           "  --right-click X,Y     a right click (the actions run in the order given)\n"
           "  --key NAME            a key pressed and let go, by its X11 name (a, Return, Left)\n"
           "  --grab FILE.png       write the editor's window as shown, after the actions\n"
           "  --version             print vlhost's version\n"
           "  --help                print this text\n"
           "Messages of the plug-in are printed on stderr as they come. When the output is a\n"
           "terminal, renders longer than a few seconds show a progress line.\n"
           "exit status: 0 done, 1 bad command line, 2 the plug-in would not load,\n"
           "  3 a file could not be read or written, or the plug-in refused a state,\n"
           "  4 the editor could not be shown (no display, no editor, or it refused)\n";
}

// Fills a local record and hands it over only at the end, so on failure the caller's options are
// unchanged and error says why.
bool parse_vlhost_options(int argc, const char* const* argv, VlhostOptions& options,
                          std::string& error) {
    VlhostOptions result;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not see it again. It is
        // taken whatever it looks like: in "--output --midi" the output file is named "--midi".
        // Only an option at the very end lacks a value.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            result.help = true;
        } else if (arg == "--version") {
            result.version = true;
        } else if (arg == "--midi") {
            if (!value(result.midi_file))
                return false;
        } else if (arg == "--input") {
            if (!value(result.input_file))
                return false;
        } else if (arg == "--output") {
            if (!value(result.output_file))
                return false;
        } else if (arg == "--rate") {
            if (!value(v))
                return false;
            // Stored before it is checked, which does no harm because a bad value returns and the
            // local record is dropped.
            result.sample_rate_hz = parse_double(v);
            if (!is_number(v) || result.sample_rate_hz < 1 ||
                result.sample_rate_hz > kMaxSampleRate) {
                error = "bad sample rate: " + v;
                return false;
            }
        } else if (arg == "--block") {
            if (!value(v))
                return false;
            // Kept as long long until the range check is done, so a huge number is refused instead
            // of being cut to 32 bits. 1 to 65536 pass.
            const long long frames = parse_int(v);
            if (!is_number(v) || frames < 1 || frames > kMaxBlockFrames) {
                error = "bad block size: " + v;
                return false;
            }
            result.block_frames = static_cast<int32_t>(frames);
        } else if (arg == "--length" || arg == "--tail") {
            if (!value(v))
                return false;
            const double seconds = parse_double(v);
            // Zero and a full day, 86400 seconds, are both accepted.
            if (!is_number(v) || seconds < 0 || seconds > 24 * 3600) {
                error = "bad time: " + v;
                return false;
            }
            (arg == "--length" ? result.length_seconds : result.tail_seconds) = seconds;
        } else if (arg == "--param") {
            if (!value(v))
                return false;
            // "3=0.25" splits into index 3 and value 0.25. Without an equals sign the whole text
            // becomes the index and the number stays empty, and the npos test below refuses it.
            const size_t eq = v.find('=');
            const std::string index = v.substr(0, eq);
            const std::string number = eq == std::string::npos ? "" : v.substr(eq + 1);
            const double normalised = parse_double(number);
            if (eq == std::string::npos || !is_number(index) || parse_int(index) < 0 ||
                parse_int(index) > 0x7fffffff || !is_number(number) || normalised < 0 ||
                normalised > 1) {
                error = "bad parameter setting (INDEX=VALUE, value 0..1): " + v;
                return false;
            }
            // Appended, not replaced, so repeated settings keep their order for apply_state().
            result.params.emplace_back(static_cast<int32_t>(parse_int(index)),
                                       static_cast<float>(normalised));
        } else if (arg == "--program") {
            if (!value(v))
                return false;
            // The upper bound only keeps the number within int32_t; whether the plug-in has that
            // program is tested in apply_state().
            if (!is_number(v) || parse_int(v) < 0 || parse_int(v) > 0x7fffffff) {
                error = "bad program: " + v;
                return false;
            }
            result.program = static_cast<int32_t>(parse_int(v));
        } else if (arg == "--chunk") {
            if (!value(result.bank_chunk_file))
                return false;
        } else if (arg == "--chunk-program") {
            if (!value(result.program_chunk_file))
                return false;
        } else if (arg == "--fxp" || arg == "--fxb") {
            // Both spellings fill the same field, so the later one on the command line replaces
            // the earlier.
            if (!value(result.fx_file))
                return false;
        } else if (arg == "--save-chunk") {
            if (!value(result.save_chunk_file))
                return false;
        } else if (arg == "--format") {
            if (!value(v))
                return false;
            if (v != "pcm16" && v != "float32") {
                error = "bad format: " + v + " (pcm16 or float32)";
                return false;
            }
            result.pcm16 = v == "pcm16";
        } else if (arg == "--list-params") {
            result.list_params = true;
        } else if (arg == "--editor") {
            result.editor = true;
        } else if (arg == "--idle") {
            if (!value(v))
                return false;
            // At 10 ms a call, the limit of 100000 amounts to at least 1000 seconds.
            if (!is_number(v) || parse_int(v) < 0 || parse_int(v) > 100000) {
                error = "bad idle count: " + v;
                return false;
            }
            result.idle_cycles = static_cast<int32_t>(parse_int(v));
        } else if (arg == "--click" || arg == "--right-click") {
            if (!value(v))
                return false;
            // Splits "120,45" into x 120 and y 45, in the same way as --param does at its equals
            // sign.
            const size_t comma = v.find(',');
            const std::string x = v.substr(0, comma);
            const std::string y = comma == std::string::npos ? "" : v.substr(comma + 1);
            // X11 carries window coordinates as signed 16-bit numbers, hence the top value of
            // 32767. Whether the point lies inside the window is not known yet.
            if (comma == std::string::npos || !is_number(x) || !is_number(y) || parse_int(x) < 0 ||
                parse_int(y) < 0 || parse_int(x) > 32767 || parse_int(y) > 32767) {
                error = "bad point (X,Y): " + v;
                return false;
            }
            VlhostOptions::EditorAction action;
            action.kind = arg == "--click" ? VlhostOptions::EditorAction::Kind::click
                                           : VlhostOptions::EditorAction::Kind::right_click;
            action.x = static_cast<int>(parse_int(x));
            action.y = static_cast<int>(parse_int(y));
            // Clicks and keys go into one list, which keeps the order they were given in across
            // both kinds.
            result.editor_actions.push_back(action);
        } else if (arg == "--key") {
            if (!value(v))
                return false;
            VlhostOptions::EditorAction action;
            action.kind = VlhostOptions::EditorAction::Kind::key;
            // The name is taken unchecked, as only the window can look it up; an unknown one ends
            // run_editor_mode() with status 4.
            action.key = v;
            result.editor_actions.push_back(action);
        } else if (arg == "--grab") {
            if (!value(result.grab_file))
                return false;
        } else if (!arg.empty() && arg[0] == '-') {
            // Values were consumed with their options, so whatever starts with a dash here stands
            // alone. A plug-in file with such a name can be given as "./-name.so".
            error = "unknown option " + arg;
            return false;
        } else if (result.plugin.empty()) {
            // The first argument that is no option is the plug-in, wherever it stands among the
            // options; a second one is an error.
            result.plugin = arg;
        } else {
            error = "more than one plug-in given: " + arg;
            return false;
        }
    }
    // Tested after the loop because --editor may follow the options that need it.
    if (!result.editor && (!result.editor_actions.empty() || !result.grab_file.empty())) {
        error = "--click, --right-click, --key and --grab need --editor";
        return false;
    }
    // --help and --version work without a plug-in.
    if (!result.help && !result.version && result.plugin.empty()) {
        error = "no plug-in given";
        return false;
    }
    options = std::move(result);
    return true;
}

}  // namespace vl
