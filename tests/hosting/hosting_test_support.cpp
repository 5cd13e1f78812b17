/*
 * Implements the helpers the hosting tests share: paths into the build tree, scratch files, shell
 * commands with captured output, a recorder of plug-in MIDI and a pitch estimate. Paths and names
 * that go into a command line pass through the quoting helper first when they may hold special
 * characters. The command runner gives back both exit status and output, and the program check is
 * built on it.
 */
#include "hosting_test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vl::test {

std::string test_effect_path() {
    return std::string(VELOSTRUM_BINARY_DIR) + "/tools/vl_test_effect.so";
}
std::string vlhost_path() {
    return std::string(VELOSTRUM_BINARY_DIR) + "/tools/vlhost";
}

// Follows symbolic links and is also true for a folder, since it asks just whether stat succeeds.
bool file_exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool have_programs(const std::vector<std::string>& names) {
    std::string output;
    for (const std::string& name : names)
        if (run_command("command -v " + name + " >/dev/null 2>&1", output) != 0)
            return false;
    return true;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X in place and creates the folder in the same step, so the string
    // must be writable and two test processes cannot get the same folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-hosting-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code does not throw when removal fails, which matters inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Single quotes keep the shell from interpreting anything but a single quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Answers -1 when the pipe cannot be opened or the command ended by a signal; a command the shell
// cannot find gives 127.
int run_command(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t n;
    // Reads to the end before closing, so a command with much output is not cut off by a closed
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes out of the events, so nothing recorded points into the plug-in's list. Empty
// slots and events of other types are passed over.
void RecordingOwner::ProcessEvents(VstEvents* events) {
    const VstEvent* const* slots = vst_event_slots(events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const auto* event = reinterpret_cast<const VstMidiEvent*>(slots[i]);
        if (event == nullptr || event->type != VST_EVENT_MIDI)
            continue;
        midi.push_back({event->deltaFrames, static_cast<uint8_t>(event->midiData[0]),
                        static_cast<uint8_t>(event->midiData[1]),
                        static_cast<uint8_t>(event->midiData[2])});
    }
}

double estimate_frequency_hz(const std::vector<float>& samples, size_t start, size_t length,
                             double sample_rate_hz, double lowest_hz, double highest_hz) {
    // 0 stands for no answer: a stretch outside the samples, one shorter than two of the longest
    // periods, or no clear peak.
    if (start + length > samples.size())
        return 0;
    const auto min_lag = static_cast<size_t>(sample_rate_hz / highest_hz);
    const auto max_lag = static_cast<size_t>(sample_rate_hz / lowest_hz);
    if (max_lag * 2 >= length)
        return 0;
    const float* x = samples.data() + start;
    const size_t window = length - max_lag;
    auto correlation = [&](size_t lag) {
        double sum = 0, energy_a = 0, energy_b = 0;
        for (size_t i = 0; i < window; ++i) {
            sum += double{x[i]} * x[i + lag];
            energy_a += double{x[i]} * x[i];
            energy_b += double{x[i + lag]} * x[i + lag];
        }
        // Dividing by both energies makes the result independent of loudness, so a decaying note
        // still peaks near 1 at its period. Silence gives 0.
        return energy_a > 0 && energy_b > 0 ? sum / std::sqrt(energy_a * energy_b) : 0.0;
    };
    std::vector<double> r(max_lag + 2, 0.0);
    for (size_t lag = min_lag; lag <= max_lag + 1; ++lag)
        r[lag] = correlation(lag);
    // The first peak close to the best one is the period; later peaks are its multiples.
    double best = 0;
    for (size_t lag = min_lag + 1; lag <= max_lag; ++lag)
        best = std::max(best, r[lag]);
    for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) {
        if (r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && r[lag] > 0.9 * best) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denominator = a - 2 * b + c;
            // Fits a parabola through the peak and its neighbours for a period between whole
            // samples. With 0.8, 1.0 and 0.9 the shift is 0.5 * -0.1 / -0.3 = 0.17, so lag 109 at
            // 48000 Hz reads as about 439.7 Hz.
            const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
            return sample_rate_hz / (static_cast<double>(lag) + shift);
        }
    }
    return 0;
}

}  // namespace vl::test
