// Shared by the hosting tests: where the built test plug-in and command-line host are, a
// scratch folder, running a program, a host owner that records what plug-ins ask, and a
// pitch measure for rendered sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/vst_host_app.h"

namespace vl::test {

std::string test_effect_path();
std::string vlhost_path();
bool file_exists(const std::string& path);
// True when every named program is on the PATH.
bool have_programs(const std::vector<std::string>& names);

// A fresh folder removed with everything in it when this goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs a command through the shell; answers its exit status and what it printed on stdout.
int run_command(const std::string& command, std::string& output);
std::string shell_quote(const std::string& text);
void write_file(const std::string& path, const std::string& bytes);

// A plug-in owner that answers like a host's engine and records what it was told.
class RecordingOwner : public VST_HostApp {
public:
    struct Midi {
        int32_t delta_frames;
        uint8_t status, data1, data2;
    };

    void RequestIdle() override { ++idle_requests; }
    void CancelIdle() override { ++idle_cancels; }
    void ProcessEvents(VstEvents* events) override;
    VstTimeInfo* GetTimeInfo(int32_t filter) override {
        last_time_filter = filter;
        return &time;
    }
    int GetSampleRate() override { return sample_rate; }
    int GetBlockSize() override { return block_size; }
    int FileDialog(bool, const std::string&, std::string&) override { return 0; }
    void Automate(int32_t index, float value) override { automated.push_back({index, value}); }
    bool CopyDllBeforeLoad() override { return copy_before_load; }

    int sample_rate = 48000;
    int block_size = 441;
    bool copy_before_load = false;
    int idle_requests = 0;
    int idle_cancels = 0;
    int32_t last_time_filter = -1;
    VstTimeInfo time{};
    std::vector<Midi> midi;
    std::vector<std::pair<int32_t, float>> automated;
};

// Fundamental frequency by autocorrelation over the given stretch, searched between the bounds.
double estimate_frequency_hz(const std::vector<float>& samples, size_t start, size_t length,
                             double sample_rate_hz, double lowest_hz = 50,
                             double highest_hz = 2000);

}  // namespace vl::test
