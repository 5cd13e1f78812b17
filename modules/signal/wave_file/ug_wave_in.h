// "Audio In": plays a mono or stereo WAV file (from disk or embedded in the project) when its
// Gate rises, pitch-shifted at 1 V per octave with 8-tap interpolation, looping over the file's
// sampler loop while the gate is held. Its "Mode" chooses the file or the sound-card input, and
// a plug-in has no sound card: that mode renders nothing. The base of "Wave Player".
//
// The file is loaded when the unit opens (on the building thread); a file name that changes
// while the engine runs is loaded by the file worker while the unit stays silent. Playing only
// converts samples from memory into the 4096-float buffer the kernel reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_soundcard_in_base.h"
#include "modules/signal/wave_file/wave_file_worker.h"
#include "modules/signal/wave_file/wave_sample_data.h"

class ug_wave_in : public ug_soundcard_in_base {
public:
    static constexpr std::string_view kTypeName = "Audio In";
    static constexpr int kModuleId = 29;

    // Pins, in order ("Wave Player" has the first five).
    static constexpr int kGatePlug = 0;
    static constexpr int kPitchPlug = 1;
    static constexpr int kLeftPlug = 2;
    static constexpr int kRightPlug = 3;
    static constexpr int kFileNamePlug = 4;
    static constexpr int kModePlug = 5;

    enum input_mode : int16_t { kModeFile = 0, kModeSoundcard = 1 };

    static constexpr int kBufferFloats = 4096;
    static constexpr int kHistoryFrames = 8;  // the kernel's history kept across refills
    static constexpr int kLimitFrames = 4;    // the kernel reads this far ahead

    ug_wave_in();
    ~ug_wave_in() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: takes the kernel and, in file mode, loads the file.
    void open() override;
    void close() override;
    // Audio thread.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void on_device_input() override {}
    std::string_view unit_class_name() const override { return "ug_wave_in"; }

    // Building thread: 0 when a playable file is open or the name is empty, 1 on failure (the
    // message is posted).
    int open_wave_file();
    // Audio thread: plays from the start; `offset` is the rise's sample in the buffers.
    void restart_playback(sample_time time, int offset);
    // Audio thread: the next stretch of samples into the buffer; true at the end of the data.
    bool refill_buffer();

    // 8.24 frames per output sample for a Pitch Shift value (1.0 = 10 V).
    uint32_t increment_for(float pitch) const;

    // Process routines.
    void sub_process_gate(int start_offset, int sample_count);
    void sub_process_silence(int start_offset, int sample_count);
    void sub_process_mono(int start_offset, int sample_count);
    void sub_process_stereo(int start_offset, int sample_count);
    // While the worker loads a new file.
    void sub_process_loading(int start_offset, int sample_count);

    // Tests.
    bool has_file() const { return file_ != nullptr; }
    const wave_sample_data* file() const { return file_.get(); }
    uint32_t increment() const { return increment_; }
    const std::string& last_file_name() const { return last_file_name_; }
    int64_t loop_start() const { return loop_start_; }
    int64_t loop_end() const { return loop_end_; }
    int open_count() const { return open_count_; }

protected:
    // "Wave Player" has no "Mode" and always plays its file.
    virtual bool always_file_mode() const { return false; }
    void describe_pins(std::vector<InterfaceObject>& pins, bool with_mode);

private:
    using inner_routine = void (ug_wave_in::*)(int, int);

    void close_file();
    // Takes a loaded file (or failure) from the worker, and asks for the next name if the
    // name changed again meanwhile.
    void take_loaded_file();
    void request_load();
    void service_files();
    template <int Channels>
    void play(int start_offset, int sample_count);
    void write_zeros(int start_offset, int sample_count);
    sample_time time_of(int offset) const { return clock() + (offset - call_start_); }

    std::string file_name_;
    int16_t mode_ = kModeFile;
    float* gate_ = nullptr;
    float* pitch_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;

    bool gate_level_ = false;
    bool file_mode_ = false;

    int64_t read_position_ = 0;  // bytes into the data
    int64_t data_size_ = 0;
    std::shared_ptr<const wave_sample_data> file_;
    int channels_ = 1;

    uint32_t increment_ = 0;
    uint32_t fraction_ = 0;  // low 24 bits used
    int play_index_ = 0;     // float index of the frame being played
    const float* kernel_ = nullptr;
    std::unique_ptr<float[]> buffer_;
    int limit_index_ = 0;

    inner_routine inner_ = &ug_wave_in::sub_process_silence;
    int gate_mode_ = 0;  // 0 no gate handling, 1 scan once, 2 scan every call
    int pitch_mode_ = ST_STOP;
    int64_t loop_start_ = -1;
    int64_t loop_end_ = -1;
    std::string last_file_name_;
    std::string start_name_;  // the name opened with the unit
    bool start_failed_ = false;
    int call_start_ = 0;
    int open_count_ = 0;

    // Hand-over of a load to the worker: idle (the audio side owns the request), requested
    // (the worker owns it), loaded (the audio side owns the result).
    enum load_state : int { kLoadIdle = 0, kLoadRequested = 1, kLoadDone = 2 };
    std::atomic<int> load_state_{kLoadIdle};
    bool attached_ = false;
    wave_file_member_job<ug_wave_in> job_{this, &ug_wave_in::service_files};
    bool name_is_outside_ = false;  // the requested name reached the unit through a wire
    std::string requested_name_;
    std::shared_ptr<const wave_sample_data> release_;  // freed by the worker
    wave_load_result loaded_;
    bool reload_wanted_ = false;
};
