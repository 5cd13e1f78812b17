// Runs one hosted plug-in offline, as a host's audio engine would but as fast as it can: feeds
// input audio and timed MIDI block by block at a chosen rate and block size, collects the
// plug-in's audio and the MIDI it sends, and answers its host requests (time information from
// a tempo map, the real block size). The render loop allocates nothing per block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosting/tempo_map.h"
#include "hosting/vst_event_list.h"
#include "hosting/vst_host_app.h"
#include "hosting/vst_wrapper.h"

namespace vl {

struct TimedMidi {
    int64_t frame;  // on the render's sample clock
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

class OfflineRenderer : public VST_HostApp {
public:
    static constexpr size_t kMaxCollectedMidi = 1 << 16;

    OfflineRenderer(double sample_rate_hz, int32_t block_frames);
    ~OfflineRenderer() override;

    // Loads the plug-in: 0 loaded, 1 failed (the message is posted).
    int Load(const std::string& path);
    VST_Wrapper& Plugin() { return plugin_; }
    // Musical time for the plug-in's time requests; 120 bpm when not set.
    void SetTempoMap(const TempoMap& tempo) { tempo_ = tempo; }

    // Called after every block of a render with the frames done and the frames in all.
    void SetProgress(std::function<void(int64_t done, int64_t total)> progress) {
        progress_ = std::move(progress);
    }

    // Renders frames frames and answers one array per plug-in output. Input channel c feeds
    // plug-in input c (inputs beyond the given channels get silence, a single channel feeds
    // every input); MIDI must be ordered by frame, and events past the end are not sent.
    // The plug-in is switched on for the render and off after it.
    std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& input,
                                           const std::vector<TimedMidi>& midi, int64_t frames);

    // What the plug-in sent during the last render.
    const std::vector<TimedMidi>& MidiOut() const { return midi_out_; }
    size_t MidiOutDropped() const { return midi_out_dropped_; }
    int32_t AutomationReports() const { return automation_reports_; }
    bool IdleRequested() const { return idle_requested_; }

    // VST_HostApp
    void RequestIdle() override { idle_requested_ = true; }
    void CancelIdle() override { idle_requested_ = false; }
    void ProcessEvents(VstEvents* events) override;
    VstTimeInfo* GetTimeInfo(int32_t filter) override;
    int GetSampleRate() override;
    int GetBlockSize() override { return block_frames_; }
    int FileDialog(bool, const std::string&, std::string&) override { return 0; }
    void Automate(int32_t, float) override { ++automation_reports_; }
    bool CopyDllBeforeLoad() override { return false; }

private:
    void UpdateTimeInfo(int64_t block_start);

    double sample_rate_hz_;
    int32_t block_frames_;
    TempoMap tempo_;
    VST_Wrapper plugin_;
    VstEventList events_;
    VstTimeInfo time_info_{};
    int64_t block_start_ = 0;
    std::vector<TimedMidi> midi_out_;
    size_t midi_out_dropped_ = 0;
    int32_t automation_reports_ = 0;
    bool idle_requested_ = false;
    std::function<void(int64_t, int64_t)> progress_;
};

}  // namespace vl
