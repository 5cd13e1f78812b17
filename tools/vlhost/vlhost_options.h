// Command line of vlhost.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vl {

struct VlhostOptions {
    std::string plugin;
    std::string midi_file;
    std::string input_file;
    std::string output_file;
    double sample_rate_hz = 0;  // 0: the input file's, else 44100
    int32_t block_frames = 512;
    double length_seconds = -1;  // < 0: from the MIDI and input lengths plus the tail
    double tail_seconds = 1.0;
    std::vector<std::pair<int32_t, float>> params;
    int32_t program = -1;
    std::string bank_chunk_file;
    std::string program_chunk_file;
    std::string fx_file;
    std::string save_chunk_file;
    bool pcm16 = false;
    bool list_params = false;
    // Editor mode: the plug-in's editor in an X11 window for a number of idle calls, input
    // given to it in order, the window written as a PNG.
    struct EditorAction {
        enum class Kind { click, right_click, key } kind = Kind::click;
        int x = 0;
        int y = 0;
        std::string key;  // an X11 key symbol name
    };
    bool editor = false;
    int32_t idle_cycles = 20;
    std::vector<EditorAction> editor_actions;
    std::string grab_file;
    bool help = false;
    bool version = false;
};

// Answers false with a reason for a command line that cannot be run.
bool parse_vlhost_options(int argc, const char* const* argv, VlhostOptions& options,
                          std::string& error);
const char* vlhost_usage();

}  // namespace vl
