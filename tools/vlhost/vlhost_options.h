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
    bool help = false;
    bool version = false;
};

// Answers false with a reason for a command line that cannot be run.
bool parse_vlhost_options(int argc, const char* const* argv, VlhostOptions& options,
                          std::string& error);
const char* vlhost_usage();

}  // namespace vl
