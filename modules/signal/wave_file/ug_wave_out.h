// "Audio Out": records its one or two inputs to a WAV file (16-bit PCM or 32-bit float) for a
// set number of seconds, then asks the engine to stop; the header is written last, when the
// engine closes the unit. "Speaker" has no sound card in a plug-in and renders nothing; "No
// Audio" only times the stop. The base of "Wave Recorder", which has no "Mode" and always
// records.
//
// The audio thread only encodes samples into a 2048-byte buffer; when it is full (at the exact
// sample, by a timed call) the buffer goes to the file worker as a page, and the worker writes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/signal/wave_file/ug_soundcard_out_base.h"
#include "modules/signal/wave_file/wave_file_worker.h"
#include "modules/signal/wave_file/wave_page_queue.h"
#include "platform/replacing_file.h"

class ug_wave_out : public ug_soundcard_out_base {
public:
    static constexpr std::string_view kTypeName = "Audio Out";
    static constexpr int kModuleId = 1;

    // Pins, in order ("Wave Recorder": the first three, then Format, Sample Time, Play
    // Wavefile, Report Stats).
    static constexpr int kLeftPlug = 0;
    static constexpr int kRightPlug = 1;
    static constexpr int kFileNamePlug = 2;
    static constexpr int kModePlug = 3;  // "Format" on the recorder: both ask for a restart

    enum output_mode : int16_t { kModeFile = 0, kModeSpeaker = 1, kModeNoAudio = 2 };
    enum sample_format : int16_t { kFormat16Bit = 0, kFormatFloat = 1 };

    static constexpr size_t kBufferBytes = wave_page_queue::kPageBytes;
    // Pages waiting for the worker: about 3 s of stereo float at 44.1 kHz.
    static constexpr size_t kQueuedPages = 512;
    // Full-scale input (10 V) in a 16-bit file.
    static constexpr float kPcmLimit = 0.999f;

    ug_wave_out();
    ~ug_wave_out() override;

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Building thread: creates the file (File), times the stop (File, No Audio).
    void open() override;
    // Building thread, when the engine stops: the header, then the statistics when asked.
    void close() override;
    // Audio thread: a new name, mode or format only takes effect at the next start.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_wave_out"; }

    double get_time_seconds() const override;
    void stop_output() override;

    // Timed calls (audio thread).
    void flush_buffer();
    void request_engine_stop();

    // Building thread: the final flush, the header over the placeholder, the file closed.
    void write_wave_header();

    // Process routines.
    void sub_process_16bit_mono(int start_offset, int sample_count);
    void sub_process_16bit_stereo(int start_offset, int sample_count);
    void sub_process_float_mono(int start_offset, int sample_count);
    void sub_process_float_stereo(int start_offset, int sample_count);

    // Tests and statistics.
    int channels() const { return channels_; }
    uint32_t frame_count() const { return frame_count_.load(std::memory_order_acquire); }
    const std::string& file_path() const { return path_; }
    static int16_t encode_pcm16(float sample);

protected:
    // "Wave Recorder" lists the same pins without "Mode".
    void describe_pins(std::vector<InterfaceObject>& pins, bool with_mode);

private:
    // Samples per flush: the buffer is full after this many.
    int samples_per_flush() const;
    bool open_wave_file();
    void start_timed_stop();
    // Hands the bytes encoded so far to the worker (false: no page was free in time).
    bool queue_page();
    // Worker thread (or close): writes every waiting page.
    void service_files();
    void report_write_error(std::string_view text);
    // A message through the engine, or to the log once the engine may be gone.
    void report(std::string_view text);
    void finish_file();
    template <bool Pcm16, bool Stereo>
    void encode(int start_offset, int sample_count);

    float* left_ = nullptr;
    float* right_ = nullptr;
    int16_t channels_ = 1;
    size_t write_position_ = 0;
    std::array<uint8_t, kBufferBytes> buffer_;
    bool report_stats_ = false;
    bool play_wavefile_ = true;
    int16_t format_ = kFormat16Bit;
    double sample_time_seconds_ = 4.0;
    std::string file_name_;
    int16_t mode_ = kModeFile;

    int64_t start_milliseconds_ = 0;
    // Frames written to the file (No Audio: the samples to run).
    std::atomic<uint32_t> frame_count_{0};
    int16_t format_in_use_ = kFormat16Bit;
    int32_t bits_per_sample_ = 16;

    // Frames this take may still hold (audio thread); the encoders stop at 0.
    sample_time frames_left_ = 0;
    // The take is written beside its target and replaces it only when it holds something.
    vl::replacing_file take_;
    std::FILE* file_ = nullptr;  // the take's stream while it is written
    std::string path_;           // the finished file's path
    std::unique_ptr<wave_page_queue> pages_;
    bool attached_ = false;
    wave_file_member_job<ug_wave_out> job_{this, &ug_wave_out::service_files};
    bool engine_alive_ = true;
    double rate_at_open_hz_ = 0.0;
    std::atomic<bool> write_failed_{false};
};
