/*
 * Records one or two audio inputs to a WAV file for a set time and then asks the engine to stop.
 * Samples are encoded into a fixed buffer, and a timed call that queues itself again passes that
 * buffer to the file worker as a page. Data goes to a ".part" file behind a placeholder header;
 * finishing detaches the worker, drains the remaining pages, writes the real header over the
 * placeholder and renames the file. An atomic frame count and an atomic failure flag are shared
 * between the threads, so the header counts frames whose write succeeded and nothing is written
 * after a failure.
 */
#include "modules/signal/wave_file/ug_wave_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/wave_file/wave_file_locator.h"
#include "modules/signal/wave_file/wave_file_names.h"
#include "platform/steady_clock.h"
#include "platform/text_number.h"
#include "platform/wav_format.h"

namespace {

constexpr std::string_view kFileNameDescription =
    "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
constexpr std::string_view kRestartMessage = "For change to take effect, Restart sound";
constexpr std::string_view kWriteError = "Error writing file";
constexpr std::string_view kHeaderError = "Error writing file header";
constexpr std::string_view kOpenError = "File open error : ";
constexpr std::string_view kWaveExtension = "wav";
// Bits of a full buffer: 2048 bytes.
constexpr int kBufferBits = 16384;
// Changes of the settings in the first samples are the values every unit gets at its start.
constexpr sample_time kSettlingSamples = 5;
// A full page queue means the disk has fallen seconds behind: the audio thread waits for it in
// steps of 1 ms, but not for ever.
constexpr int kPageWaitSteps = 2000;

// The file's format; the placeholder header is this format with no data, so a file whose real
// header was never written still reads as a valid, empty WAV file.
vl::WavFormat format_for(int16_t channels, int32_t bits, double sample_rate_hz) {
    // The tag follows the sample width: 32 bits means float samples, any other width is marked as
    // PCM.
    const uint16_t tag = bits == 32 ? vl::kWavFormatFloat : vl::kWavFormatPcm;
    // Converting a double outside the 32-bit range to an integer is undefined, so the rate is cut
    // to a whole number and capped first: 44100.7 becomes 44100, while a NaN, infinite or negative
    // rate becomes 0.
    const double rate = std::isfinite(sample_rate_hz) && sample_rate_hz > 0.0
                            ? std::min(std::trunc(sample_rate_hz), 4294967295.0)
                            : 0.0;
    return vl::WavFormat::make(tag, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate),
                               static_cast<uint16_t>(bits));
}

}  // namespace

ug_wave_out::ug_wave_out() {
    set_flag(UGF_POLYPHONY_WALL, true);
}

ug_wave_out::~ug_wave_out() {
    // A unit deleted without its close still leaves a finished file, not a placeholder. Its
    // engine may be gone already, so nothing is reported through it.
    engine_alive_ = false;
    // With the flag cleared, errors go to stderr and stop requests do nothing. After a normal
    // close there is no open file left, so this call has no further effect.
    finish_file();
}

std::unique_ptr<ug_base> ug_wave_out::create_instance() const {
    return std::make_unique<ug_wave_out>();
}

void ug_wave_out::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_pins(pins, true);
}

// The order of these calls sets the pin numbers that the k...Plug constants rely on. "Format"
// takes position 3 when there is no "Mode" and goes last otherwise, so "Sample Time", "Play
// Wavefile" and "Report Stats" are pins 4, 5 and 6 in both layouts.
void ug_wave_out::describe_pins(std::vector<InterfaceObject>& pins, bool with_mode) {
    pins.emplace_back(nullptr, "Left (Mono)", DR_IN, DT_AUDIO, "", "", IO_NOT_POLYPHONIC, "",
                      &left_);
    pins.emplace_back(nullptr, "Right", DR_IN, DT_AUDIO, "", "", IO_NOT_POLYPHONIC, "", &right_);
    pins.emplace_back(&file_name_, "File Name", DR_IN, DT_TEXT, "Wavefile", "wav", IO_FILENAME,
                      std::string(kFileNameDescription));
    const InterfaceObject format(&format_, "Format", DR_PARAMETER, DT_ENUM, "0",
                                 "16 bit, 32 bit float", 0u,
                                 "Sets the file format when recording to disk");
    if (with_mode) {
        pins.emplace_back(&mode_, "Mode", DR_IN, DT_ENUM, "1", "File,Speaker,No Audio", 0u,
                          "'File' mode directs output to a WAV file, 'Speaker' to the default "
                          "DirectSound device");
    } else {
        pins.push_back(format);
    }
    pins.emplace_back(&sample_time_seconds_, "Sample Time", DR_PARAMETER, DT_DOUBLE, "4", "", 0u,
                      "Sets length of WAV file, in seconds");
    pins.emplace_back(&play_wavefile_, "Play Wavefile", DR_PARAMETER, DT_BOOL, "1", "", 0u,
                      "Plays sound once it is written to file (only applies to 'File' mode)");
    pins.emplace_back(&report_stats_, "Report Stats", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "After writing to File, shows efficiency statistics");
    if (with_mode)
        pins.push_back(format);
}

// The result divides evenly for every supported format: 16-bit mono gives 16384 / 16 = 1024
// samples, float stereo gives 16384 / 64 = 256. The channel count and sample width must be settled
// before this is used.
int ug_wave_out::samples_per_flush() const {
    return kBufferBits / (channels_ * bits_per_sample_);
}

void ug_wave_out::open() {
    ug_base::open();
    engine_alive_ = true;
    // Kept because the header and the statistics are produced at the end, when the engine may no
    // longer be there to ask.
    rate_at_open_hz_ = sample_rate();
    start_milliseconds_ = vl::steady_milliseconds();
    frame_count_.store(0, std::memory_order_release);
    write_failed_.store(false, std::memory_order_release);
    const UPlug* right = get_plug(kRightPlug);
    // Decided once per run: an unconnected Right pin gives a mono file. Frame size, flush interval
    // and header all depend on this value, so it must not change while recording.
    channels_ = right != nullptr && right->HasRealSource() ? 2 : 1;

    if (mode_ == kModeSpeaker) {
        // No sound card in a plug-in: nothing is played, nothing is timed.
        set_process_routine(&ug_wave_out::process_nothing);
        return;
    }
    if (mode_ == kModeFile) {
        // Works on a copy of the setting, so a change to the pin's value during the run cannot
        // alter the format of a file already begun. Any value other than float falls back to 16
        // bit.
        format_in_use_ = format_ == kFormatFloat ? kFormatFloat : kFormat16Bit;
        bits_per_sample_ = format_in_use_ == kFormatFloat ? 32 : 16;
        const bool stereo = channels_ == 2;
        if (bits_per_sample_ == 16) {
            if (stereo)
                set_process_routine(&ug_wave_out::sub_process_16bit_stereo);
            else
                set_process_routine(&ug_wave_out::sub_process_16bit_mono);
        } else if (stereo) {
            set_process_routine(&ug_wave_out::sub_process_float_stereo);
        } else {
            set_process_routine(&ug_wave_out::sub_process_float_mono);
        }
        write_position_ = 0;
        // The first flush falls where the buffer has just filled. If opening the file fails below,
        // this call still arrives, but it finds no file and does not queue itself again.
        queue_function_call(clock() + samples_per_flush(), &ug_wave_out::flush_buffer);
        if (!open_wave_file()) {
            set_process_routine(&ug_wave_out::process_nothing);
            return;
        }
    } else {
        set_process_routine(&ug_wave_out::process_nothing);
    }
    start_timed_stop();
}

void ug_wave_out::start_timed_stop() {
    // The clock is restarted here so that the time spent creating the file does not count in the
    // efficiency figure.
    start_milliseconds_ = vl::steady_milliseconds();
    const double wanted = sample_time_seconds_ * sample_rate();
    // A length that is not a positive number stops at once; a very long one never comes.
    const double samples =
        std::isfinite(wanted) && wanted > 0.0 ? std::min(std::trunc(wanted), 9.0e15) : 0.0;
    const auto n = static_cast<sample_time>(samples);
    // Nothing is written in this mode, so the frame count is set to the planned length, held at
    // the 32-bit maximum if longer.
    if (mode_ == kModeNoAudio) {
        frame_count_.store(static_cast<uint32_t>(std::min<sample_time>(n, UINT32_MAX)),
                           std::memory_order_release);
    }
    // Four seconds at 44100 Hz give n = 176400, and the stop is asked for at 176399 samples from
    // now, the last sample of the run.
    queue_function_call(clock() + n - 1, &ug_wave_out::request_engine_stop);
}

bool ug_wave_out::open_wave_file() {
    const UPlug* name_plug = get_plug(kFileNamePlug);
    // The check applies to a name that arrives through a wire; a name set on the pin itself goes
    // straight to the path lookup.
    if (name_plug != nullptr && name_plug->HasRealSource() && !is_confined_file_name(file_name_)) {
        post_message(std::string(kNameOutsideDataFolder) + file_name_);
        request_engine_stop();
        return false;
    }
    path_ = wave_path_for_writing(audio_master(), file_name_, kWaveExtension);
    partial_path_ = path_ + ".part";
    // Never through a link planted where the file is written; the finished file replaces
    // whatever has its name only when the header is in place.
    const int fd =
        ::open(partial_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    // On success the stream owns the descriptor and fclose will close it. On failure ownership
    // stays here, which is why the descriptor is closed by hand below.
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
        if (fd >= 0)
            ::close(fd);
        post_message(std::string(kOpenError) + path_);
        request_engine_stop();
        return false;
    }
    const auto placeholder =
        vl::make_wav_header(format_for(channels_, bits_per_sample_, sample_rate()), 0);
    // The flush pushes the placeholder out at once instead of leaving it in the stream's buffer,
    // so the partial file begins with a header even if the process ends early.
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size() ||
        std::fflush(file_) != 0) {
        post_message(kWriteError);
        request_engine_stop();
    }
    if (!pages_)
        pages_ = std::make_unique<wave_page_queue>(kQueuedPages);
    // Attaching comes last because the worker's routine uses the stream and the page queue without
    // checking either for null.
    wave_file_worker::attach(&job_);
    attached_ = true;
    return true;
}

// Reached from the audio thread by the timed stop, from the worker after a write error, and from
// the building thread when opening or closing fails.
void ug_wave_out::request_engine_stop() {
    VlAudioMaster* master = audio_master();
    if (master != nullptr && engine_alive_)
        master->RequestStop(this);
}

void ug_wave_out::report(std::string_view text) {
    if (engine_alive_)
        post_message(text);
    else
        std::fprintf(stderr, "%s : %.*s\n", std::string(unit_class_name()).c_str(),
                     static_cast<int>(text.size()), text.data());
}

// Blocks the calling thread while the queue is full, for 2000 steps of 1 ms, so about two seconds
// or somewhat more. Giving up marks the recording as failed, which also stops the worker from
// writing later pages: the file ends early rather than continuing after a gap.
bool ug_wave_out::queue_page() {
    const std::span<const uint8_t> bytes(buffer_.data(), write_position_);
    for (int step = 0; step < kPageWaitSteps; ++step) {
        if (pages_->push(bytes)) {
            wave_file_worker::wake();
            return true;
        }
        // The worker is woken before the sleep so that it can free a page in the meantime.
        wave_file_worker::wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    report_write_error(kWriteError);
    return false;
}

void ug_wave_out::flush_buffer() {
    if (file_ == nullptr || !pages_)
        return;
    if (write_position_ > 0)
        queue_page();
    // The position goes back to zero even when no page was free; otherwise the encoder would find
    // no room in the next interval.
    write_position_ = 0;
    queue_function_call(clock() + samples_per_flush(), &ug_wave_out::flush_buffer);
}

// Runs on the worker while attached and on the closing thread after the detach. Pages hold whole
// frames, so the division is exact: a full 2048-byte page of float stereo adds 2048 / 8 = 256
// frames.
void ug_wave_out::service_files() {
    const uint32_t frame_bytes = static_cast<uint32_t>(channels_ * bits_per_sample_ / 8);
    for (std::span<const uint8_t> page = pages_->front(); !page.empty(); page = pages_->front()) {
        if (!write_failed_.load(std::memory_order_acquire)) {
            if (std::fwrite(page.data(), 1, page.size(), file_) == page.size()) {
                frame_count_.fetch_add(static_cast<uint32_t>(page.size() / frame_bytes),
                                       std::memory_order_acq_rel);
            } else {
                report_write_error(kWriteError);
            }
        }
        // Pages are removed even after a failure, without being written, so the audio thread does
        // not end up waiting on a full queue.
        pages_->pop();
    }
}

void ug_wave_out::report_write_error(std::string_view text) {
    // One message for a failing disk, not one per page.
    if (write_failed_.exchange(true, std::memory_order_acq_rel))
        return;
    report(text);
    request_engine_stop();
}

// The order matters: detach the worker, write the queued pages, then the partly filled buffer, and
// only then compute the header from the final frame count. A second call returns at once because
// the stream is null by then.
void ug_wave_out::write_wave_header() {
    if (file_ == nullptr)
        return;
    if (attached_) {
        wave_file_worker::detach(&job_);
        attached_ = false;
    }
    service_files();
    // The final flush: what the last buffer holds goes straight to the file.
    const uint32_t frame_bytes = static_cast<uint32_t>(channels_ * bits_per_sample_ / 8);
    if (write_position_ > 0 && !write_failed_.load(std::memory_order_acquire)) {
        if (std::fwrite(buffer_.data(), 1, write_position_, file_) == write_position_) {
            frame_count_.fetch_add(static_cast<uint32_t>(write_position_ / frame_bytes),
                                   std::memory_order_acq_rel);
        } else {
            report_write_error(kWriteError);
        }
    }
    write_position_ = 0;

    const vl::WavFormat format = format_for(channels_, bits_per_sample_, rate_at_open_hz_);
    const uint64_t data_bytes = uint64_t{frame_count()} * frame_bytes;
    // The data size is capped at 4294967259, so that adding 36 to it still fits in a 32-bit size
    // field.
    const uint32_t limit = std::numeric_limits<uint32_t>::max() - 36;
    const auto header =
        vl::make_wav_header(format, static_cast<uint32_t>(std::min<uint64_t>(data_bytes, limit)));
    // The flush reports errors from data still held in the stream's buffer. The header then
    // replaces the placeholder at offset 0, so both must have the same length; they are built from
    // the same channels, width and rate.
    const bool written = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
                         std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        report(kHeaderError);
        request_engine_stop();
    }
    // The rename comes after the stream is closed and replaces an existing file of that name. If
    // it fails, the recording stays under its ".part" name.
    if (std::rename(partial_path_.c_str(), path_.c_str()) != 0) {
        report(std::string(kOpenError) + path_);
        return;
    }
    if (play_wavefile_) {
        // No sound device is played from a plug-in; the request is only logged.
        std::fprintf(stderr, "%s : not played (no sound device): %s\n",
                     std::string(unit_class_name()).c_str(), path_.c_str());
    }
}

void ug_wave_out::finish_file() {
    write_wave_header();
    if (attached_) {
        wave_file_worker::detach(&job_);
        attached_ = false;
    }
}

void ug_wave_out::close() {
    // Finishing comes before the statistics, so the elapsed time includes the last writes, and
    // before the base class closes, so errors can still be posted through the engine.
    finish_file();
    if (report_stats_ && (mode_ == kModeFile || mode_ == kModeNoAudio)) {
        const double elapsed =
            static_cast<double>(vl::steady_milliseconds() - start_milliseconds_) * 0.001;
        const double rendered = get_time_seconds();
        // Efficiency compares audio time with real time: 4 seconds rendered in 0.5 seconds is
        // 800%. An elapsed time of zero gives 0 instead of a division by zero.
        const double efficiency = elapsed > 0.0 ? rendered / elapsed * 100.0 : 0.0;
        post_message(vl::format_fixed(rendered, 1) + " seconds of sound rendered in " +
                     vl::format_fixed(elapsed, 2) +
                     " s.  Efficiency = " + vl::format_fixed(efficiency, 2) + "%\n");
    }
    ug_base::close();
}

void ug_wave_out::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (wire == nullptr || clock() < kSettlingSamples)
        return;
    // Pin 3 is "Mode" here and "Format" on the recorder, so this one comparison serves both.
    if (wire->to == get_plug(kFileNamePlug) || wire->to == get_plug(kModePlug))
        post_message(kRestartMessage);
}

double ug_wave_out::get_time_seconds() const {
    const double rate = rate_at_open_hz_;
    // Uses the rate saved at opening; before the first open it is 0, and the result is then 0.
    return rate > 0.0 ? static_cast<double>(static_cast<uint64_t>(clock())) / rate : 0.0;
}

void ug_wave_out::stop_output() {
    request_engine_stop();
}

int16_t ug_wave_out::encode_pcm16(float sample) {
    // Written so that a non-number fails the first test and lands on the negative limit.
    float v = sample;
    if (!(v >= -kPcmLimit))
        v = -kPcmLimit;
    else if (v > kPcmLimit)
        v = kPcmLimit;
    // The limit keeps the product inside 16 bits: 1.0 is clamped to 0.999, and 0.999 * 32768 =
    // 32735.2 rounds to 32735, whereas an unclamped 1.0 would give 32768 and overflow. An input of
    // 0.5 gives 16384.
    return static_cast<int16_t>(std::lrintf(v * 32768.0f));
}

template <bool Pcm16, bool Stereo>
void ug_wave_out::encode(int start_offset, int sample_count) {
    constexpr size_t kSampleBytes = Pcm16 ? 2 : 4;
    constexpr size_t kFrameBytes = kSampleBytes * (Stereo ? 2 : 1);
    // The timed flush empties the buffer at the sample it fills; this only guards memory.
    const size_t room = (kBufferBytes - write_position_) / kFrameBytes;
    // Samples that do not fit are dropped. With 2000 of 2048 bytes used, float stereo has room for
    // 48 / 8 = 6 frames; a negative count is treated as 0.
    const size_t n = std::min(room, static_cast<size_t>(std::max(sample_count, 0)));
    uint8_t* out = buffer_.data() + write_position_;
    const float* left = left_ + start_offset;
    const float* right = right_ + start_offset;
    for (size_t i = 0; i < n; ++i) {
        if constexpr (Pcm16) {
            vl::write_le16(out, static_cast<uint16_t>(encode_pcm16(left[i])));
            if constexpr (Stereo)
                vl::write_le16(out + 2, static_cast<uint16_t>(encode_pcm16(right[i])));
        } else {
            // Float samples are stored bit for bit, with no clamp, so values above full scale and
            // NaN reach the file unchanged.
            vl::write_le32(out, std::bit_cast<uint32_t>(left[i]));
            if constexpr (Stereo)
                vl::write_le32(out + 4, std::bit_cast<uint32_t>(right[i]));
        }
        out += kFrameBytes;
    }
    // Advancing by whole frames keeps the left and right samples of a frame in the same page.
    write_position_ += n * kFrameBytes;
}

void ug_wave_out::sub_process_16bit_mono(int start_offset, int sample_count) {
    encode<true, false>(start_offset, sample_count);
}

void ug_wave_out::sub_process_16bit_stereo(int start_offset, int sample_count) {
    encode<true, true>(start_offset, sample_count);
}

void ug_wave_out::sub_process_float_mono(int start_offset, int sample_count) {
    encode<false, false>(start_offset, sample_count);
}

void ug_wave_out::sub_process_float_stereo(int start_offset, int sample_count) {
    encode<false, true>(start_offset, sample_count);
}
