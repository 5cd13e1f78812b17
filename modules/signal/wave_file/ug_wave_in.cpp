/*
 * Plays a wave file to two outputs, started by a gate and resampled by a pitch input. open loads
 * the first file directly; later names pass from request_load to service_files on the worker and
 * back through take_loaded_file, with load_state_ telling which side may touch the shared fields.
 * Once a file is in place, sub_process_gate cuts each range at the gate's edges and calls inner_,
 * which is silence or the mono or stereo player. The player reads floats from a sliding buffer
 * that refill_buffer converts from the file's bytes.
 */
#include "modules/signal/wave_file/ug_wave_in.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/connector.h"
#include "engine/lookup_table.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/wave_file/wave_file_names.h"

namespace {

constexpr std::string_view kFileNameDescription =
    "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
constexpr std::string_view kRestartMessage = "For change to take effect, Restart sound";
constexpr std::string_view kNameTooLong = "Can't open: the file name is too long";
// Room kept for names that arrive while the engine runs, so taking one allocates nothing.
constexpr size_t kNameCapacity = 4096;
// State changes before this many samples count as the inputs' opening announcements, not as edits
// by the user.
constexpr sample_time kSettlingSamples = 5;

// The octave factor 10, formed as the designed single-precision product.
constexpr float kVoltsToOctaves = 120.0f * 0.0833333358f;
constexpr double kFractionOne = 16777216.0;  // 1 << 24: one frame in 8.24
constexpr uint32_t kFractionMask = 0xFFFFFF;
// Fractions above this advance 255 frames per sample: far past any audible pitch, and the
// 8.24 sum can neither overflow nor outrun the buffer.
constexpr double kMaxIncrement = 4278190080.0;  // 0xFF000000
// 24 - 19 leaves the top 5 bits of the fraction to choose the set; the 19 bits below weigh it
// against the next set.
constexpr int kPhaseShift = 19;                 // 32 kernel sets over the 24-bit fraction
constexpr uint32_t kPhaseWeightMask = 0x7FFFF;
constexpr float kPhaseWeightOne = 524288.0f;       // 0x80000
// The two set weights add up to 2^19, so a factor of 2^-20 removes them and halves the result.
constexpr float kKernelScale = 1.0f / 1048576.0f;  // 2^-20: full scale plays at 0.5
constexpr float kPcm8Zero = 128.0f;
constexpr float kPcm8Scale = 1.0f / 256.0f;
constexpr float kPcm16Scale = 1.0f / 32768.0f;
// The last floats cleared before the first fill: the history of a stereo file.
constexpr int kClearedTail = 16;

}  // namespace

ug_wave_in::ug_wave_in() = default;

ug_wave_in::~ug_wave_in() {
    // The worker was given a pointer to job_, so it has to be detached before the members go. The
    // flag skips this when close has already done it.
    if (attached_)
        wave_file_worker::detach(&job_);
}

std::unique_ptr<ug_base> ug_wave_in::create_instance() const {
    return std::make_unique<ug_wave_in>();
}

void ug_wave_in::describe_plugs(std::vector<InterfaceObject>& pins) {
    describe_pins(pins, true);
}

// Mode is added last, so a unit that leaves it out keeps the other pins at the same positions.
void ug_wave_in::describe_pins(std::vector<InterfaceObject>& pins, bool with_mode) {
    pins.emplace_back(nullptr, "Gate", DR_IN, DT_AUDIO, "1", "", IO_AUDIO_INPUT_MARK,
                      "Triggers wave file playback", &gate_);
    pins.emplace_back(nullptr, "Pitch Shift", DR_IN, DT_AUDIO, "5", "100, 0, 10, 0",
                      IO_AUDIO_INPUT_MARK, "1 Volt per Octave, 5V = Original Pitch", &pitch_);
    pins.emplace_back(nullptr, "Left Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &left_);
    pins.emplace_back(nullptr, "Right Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &right_);
    pins.emplace_back(&file_name_, "File Name", DR_IN, DT_TEXT, "Wavefile", "wav", IO_FILENAME,
                      std::string(kFileNameDescription));
    if (with_mode) {
        pins.emplace_back(&mode_, "Mode", DR_IN, DT_ENUM, "1", "File,Soundcard In", 0u,
                          "Selects either live audio or Wave file playback");
    }
}

void ug_wave_in::open() {
    ug_base::open();
    ULookup* table = nullptr;
    if (get_lookup_table(kSincTableName, table, kNoRateKey) && table != nullptr) {
        // A table of another size under this name would be read past its end.
        if (!table->is_filled() || table->size() != kSincTableSize)
            fill_sinc_table(*table);
        kernel_ = table->data();
    }
    if (kernel_ == nullptr) {
        // An engine without the application's tables (tools, tests) keeps a kernel of its own.
        static const ULookup* const own = [] {
            auto* t = new ULookup;  // lives as long as the process, like the shared tables
            fill_sinc_table(*t);
            return t;
        }();
        kernel_ = own->data();
    }
    if (!buffer_)
        buffer_ = std::make_unique<float[]>(kBufferFloats);
    requested_name_.reserve(kNameCapacity);
    last_file_name_.reserve(kNameCapacity);

    // Fixed here for the whole run: a later change of Mode posts a message but does not switch the
    // routine.
    file_mode_ = always_file_mode() || mode_ == kModeFile;
    if (!file_mode_) {
        // No sound card in a plug-in: the outputs keep the silence they start with.
        set_process_routine(&ug_wave_in::process_idle);
        return;
    }
    if (!attached_) {
        wave_file_worker::attach(&job_);
        attached_ = true;
    }
    // Kept so that on_plug_state_change can tell the opening announcement of this name from a real
    // change, and can repeat the outcome without loading again.
    start_name_ = file_name_;
    start_failed_ = open_wave_file() != 0;
    // Installed even when the file failed to open: restart_playback returns at once without a
    // file, so a rising gate leaves inner_ on silence.
    set_process_routine(&ug_wave_in::sub_process_gate);
    inner_ = &ug_wave_in::sub_process_silence;
}

void ug_wave_in::close() {
    if (attached_) {
        wave_file_worker::detach(&job_);
        attached_ = false;
    }
    ug_base::close();
}

void ug_wave_in::close_file() {
    // Forgetting the name lets the same file be tried again after a failure; open_wave_file sets
    // it again on success alone.
    last_file_name_.clear();
    file_.reset();
    loop_start_ = -1;
    loop_end_ = -1;
    data_size_ = 0;
    read_position_ = 0;
}

// Loads on the calling thread. Answers 0 when the name is unchanged, empty or loaded, and 1 after
// posting a message. An empty name closes the old file and is no error.
int ug_wave_in::open_wave_file() {
    if (file_name_ == last_file_name_)
        return 0;
    close_file();
    if (file_name_.empty())
        return 0;
    ++open_count_;
    const UPlug* name_plug = get_plug(kFileNamePlug);
    // The confinement test applies when the name plug has a real source; service_files applies the
    // same rule through name_is_outside_.
    if (name_plug != nullptr && name_plug->HasRealSource() && !is_confined_file_name(file_name_)) {
        post_message(std::string(kNameOutsideDataFolder) + file_name_);
        return 1;
    }
    wave_load_result result = load_shared_wave_file(audio_master(), file_name_);
    if (!result.data) {
        post_message(result.message);
        return 1;
    }
    file_ = std::move(result.data);
    channels_ = file_->format.channels;
    data_size_ = static_cast<int64_t>(file_->samples.size());
    loop_start_ = file_->loop_start;
    loop_end_ = file_->loop_end;
    last_file_name_ = file_name_;
    return 0;
}

// Hands the current name to the worker. Call it only while load_state_ is kLoadIdle, because in
// the other states the worker may be using requested_name_, release_ and loaded_.
void ug_wave_in::request_load() {
    inner_ = &ug_wave_in::sub_process_silence;
    // A longer name would make assign allocate. The old file and last_file_name_ stay as they are,
    // so going back to the earlier name needs no load.
    if (file_name_.size() > requested_name_.capacity()) {
        post_message(kNameTooLong);
        set_process_routine(&ug_wave_in::sub_process_silence);
        return;
    }
    requested_name_.assign(file_name_);
    const UPlug* name_plug = get_plug(kFileNamePlug);
    // Looked up now, so that the worker needs no access to the plugs.
    name_is_outside_ = name_plug != nullptr && name_plug->HasRealSource();
    // The worker frees the old file; the audio thread never does.
    release_ = std::move(file_);
    last_file_name_.clear();
    loop_start_ = -1;
    loop_end_ = -1;
    data_size_ = 0;
    read_position_ = 0;
    ++open_count_;
    // The release store comes after the name, the flag and release_ are written; the worker's
    // acquire load then sees them complete.
    load_state_.store(kLoadRequested, std::memory_order_release);
    wave_file_worker::wake();
    set_process_routine(&ug_wave_in::sub_process_loading);
}

// Worker side of the handover: it acts on a pending request and leaves either data or a message in
// loaded_. An empty name yields neither, which take_loaded_file accepts as success.
void ug_wave_in::service_files() {
    if (load_state_.load(std::memory_order_acquire) != kLoadRequested)
        return;
    release_.reset();
    if (requested_name_.empty()) {
        loaded_ = {};
    } else if (name_is_outside_ && !is_confined_file_name(requested_name_)) {
        loaded_ = {nullptr, std::string(kNameOutsideDataFolder) + requested_name_};
    } else {
        loaded_ = load_shared_wave_file(audio_master(), requested_name_);
    }
    if (!loaded_.message.empty())
        post_message(loaded_.message);
    // Publishes loaded_ to the audio thread, so it has to be the last step; from here on the
    // result belongs to take_loaded_file.
    load_state_.store(kLoadDone, std::memory_order_release);
}

// Polled from sub_process_loading, so the audio thread never waits for the disk: until the worker
// is done it returns at once and zeros go on being written.
void ug_wave_in::take_loaded_file() {
    if (load_state_.load(std::memory_order_acquire) != kLoadDone)
        return;
    file_ = std::move(loaded_.data);
    const bool ok = file_ != nullptr || requested_name_.empty();
    if (file_) {
        channels_ = file_->format.channels;
        data_size_ = static_cast<int64_t>(file_->samples.size());
        loop_start_ = file_->loop_start;
        loop_end_ = file_->loop_end;
        last_file_name_.assign(requested_name_);
    }
    // Has to precede request_load below, which sets the state to kLoadRequested; in the other
    // order this store would wipe out the new request.
    load_state_.store(kLoadIdle, std::memory_order_release);
    if (reload_wanted_) {
        reload_wanted_ = false;
        // Names that arrived during the load collapse into one. If B and then C came while A was
        // loading, only C is requested now; if the name is back at A and A loaded, nothing more is
        // done.
        if (file_name_ != last_file_name_) {
            request_load();
            return;
        }
    }
    // gate_level_ survives the load, so a gate that was high before and still is starts nothing
    // until it has been seen low and rises again.
    inner_ = &ug_wave_in::sub_process_silence;
    if (ok)
        set_process_routine(&ug_wave_in::sub_process_gate);
    else
        set_process_routine(&ug_wave_in::sub_process_silence);
}

void ug_wave_in::on_plug_state_change(sample_time, connector* wire, state_type state) {
    if (wire == nullptr)
        return;
    const UPlug* changed = wire->to;
    if (changed == get_plug(kGatePlug)) {
        // At least 1, so that a gate that has stopped is still scanned in one more call and its
        // last edge is found; sub_process_gate then lowers 1 to 0.
        gate_mode_ = std::max<int>(state, 1);
    } else if (changed == get_plug(kPitchPlug)) {
        // Kept without a file as well, so a file loaded later follows a streaming pitch.
        pitch_mode_ = state;
        if (file_)
            increment_ = increment_for(changed->CurrentValue());
    } else if (changed == get_plug(kFileNamePlug)) {
        if (!file_mode_)
            return;
        // A load is under way and its fields are not ours to write. The flag makes
        // take_loaded_file compare the names once the load is done.
        if (load_state_.load(std::memory_order_acquire) != kLoadIdle) {
            reload_wanted_ = true;
            return;
        }
        if (clock() < kSettlingSamples && file_name_ == start_name_) {
            // The value every input announces at the start: the name was opened (or refused,
            // with its message) just now, so it is neither opened nor reported twice.
            inner_ = &ug_wave_in::sub_process_silence;
            if (start_failed_)
                set_process_routine(&ug_wave_in::sub_process_silence);
            else
                set_process_routine(&ug_wave_in::sub_process_gate);
            return;
        }
        if (file_name_ == last_file_name_) {
            // The same name again: nothing is reopened, the unit waits for the next rise.
            inner_ = &ug_wave_in::sub_process_silence;
            set_process_routine(&ug_wave_in::sub_process_gate);
            return;
        }
        request_load();
    } else if (changed == get_plug(kModePlug)) {
        // Units flagged UGF_CLONE post nothing, so copies do not repeat the message.
        if (clock() >= kSettlingSamples && !has_flag(UGF_CLONE))
            post_message(kRestartMessage);
    }
}

// Turns a pitch sample into frames per output sample in 8.24 form. At 0.5 the octave shift is 0,
// so a 22050 Hz file in a 44100 Hz engine gives a ratio of 0.5 and an increment of 8388608.
// Without a file or a positive engine rate it answers 0, which holds the play position still.
uint32_t ug_wave_in::increment_for(float pitch) const {
    const double engine_rate = sample_rate();
    if (!file_ || !(engine_rate > 0.0))
        return 0;
    const float octaves = (pitch - 0.5f) * kVoltsToOctaves;
    const double ratio = std::exp2(static_cast<double>(octaves)) *
                         static_cast<double>(file_->format.sample_rate) / engine_rate;
    const double increment = std::trunc(ratio * kFractionOne);
    // Written so that a non-number fails the test and plays nothing.
    if (!(increment > 0.0))
        return 0;
    // The cap also catches an infinite ratio, which could not be converted to an integer.
    return static_cast<uint32_t>(std::min(increment, kMaxIncrement));
}

void ug_wave_in::restart_playback(sample_time time, int offset) {
    if (!file_)
        return;
    if (channels_ == 1)
        inner_ = &ug_wave_in::sub_process_mono;
    else
        inner_ = &ug_wave_in::sub_process_stereo;
    fraction_ = 0;
    read_position_ = 0;
    // The first refill moves the end of the buffer to its front as history. Clearing it makes the
    // kernel see silence before the first frame, not the remains of an earlier playback.
    std::fill_n(buffer_.get() + kBufferFloats - kClearedTail, kClearedTail, 0.0f);
    if (refill_buffer())
        return;  // no data: nothing starts streaming
    // Set after the refill, which shifts play_index_ itself. It points to the file's first frame,
    // just behind the history; the limit keeps room at the end for the taps ahead of the play
    // position.
    play_index_ = kHistoryFrames * channels_;
    limit_index_ = kBufferFloats - kLimitFrames * channels_;
    get_plug(kLeftPlug)->TransmitState(time, ST_RUN);
    get_plug(kRightPlug)->TransmitState(time, ST_RUN);
    increment_ = increment_for(pitch_[offset]);
}

// Slides the buffer on by one filling. Answers true, with inner_ set to silence, when the file is
// used up, and false when there is more to play.
bool ug_wave_in::refill_buffer() {
    if (!file_ || read_position_ >= data_size_) {
        inner_ = &ug_wave_in::sub_process_silence;
        return true;
    }
    const int history = kHistoryFrames * channels_;
    float* buffer = buffer_.get();
    // The kernel reaches back behind the play position, so the last frames are carried over to
    // join the new ones without a gap.
    std::memmove(buffer, buffer + kBufferFloats - history, sizeof(float) * history);
    const int space = kBufferFloats - history;
    float* dest = buffer + history;

    const uint8_t* bytes = file_->samples.data();
    const int bits = file_->format.bits_per_sample;
    const int sample_bytes = bits / 8;
    const bool is_float = file_->format.format_tag == vl::kWavFormatFloat;
    auto convert = [&](int count) {
        const uint8_t* from = bytes + read_position_;
        for (int k = 0; k < count; ++k, from += sample_bytes) {
            if (is_float)
                dest[k] = std::bit_cast<float>(vl::read_le32(from));
            else if (bits == 16)
                dest[k] =
                    static_cast<float>(static_cast<int16_t>(vl::read_le16(from))) * kPcm16Scale;
            else
                dest[k] = (static_cast<float>(from[0]) - kPcm8Zero) * kPcm8Scale;
        }
        dest += count;
        read_position_ += int64_t{count} * sample_bytes;
        return count;
    };

    int filled = 0;
    // Loop points are byte offsets. The loop holds while the gate is high and reading has not
    // passed its end; after the gate falls, later refills read on to the end of the file.
    const bool loops = gate_level_ && loop_start_ < loop_end_ && loop_end_ < data_size_ &&
                       read_position_ < loop_end_ && loop_end_ - loop_start_ >= sample_bytes;
    if (loops) {
        while (filled < space) {
            // Counted in single channel values. A 16-bit loop from byte 400 to 800 gives 200
            // values per turn, and the while repeats it until the buffer is full. Fewer bytes than
            // one sample before the end give 0, which also jumps back to the start.
            const int64_t to_end = (loop_end_ - read_position_) / sample_bytes;
            filled += convert(static_cast<int>(std::min<int64_t>(space - filled, to_end)));
            if (read_position_ >= loop_end_ || to_end <= 0)
                read_position_ = loop_start_;
        }
    } else {
        const int64_t rest = (data_size_ - read_position_) / sample_bytes;
        filled = convert(static_cast<int>(std::min<int64_t>(space, rest)));
    }
    // The contents moved down by this many floats, so the index follows to stay on the same frame.
    play_index_ -= space;
    // Zeros replace old samples behind a short last piece, so the file's end runs out into
    // silence.
    std::fill(buffer + history + filled, buffer + kBufferFloats, 0.0f);
    return false;
}

void ug_wave_in::write_zeros(int start_offset, int sample_count) {
    std::fill_n(left_ + start_offset, sample_count, 0.0f);
    std::fill_n(right_ + start_offset, sample_count, 0.0f);
}

void ug_wave_in::sub_process_silence(int start_offset, int sample_count) {
    write_zeros(start_offset, sample_count);
}

void ug_wave_in::sub_process_loading(int start_offset, int sample_count) {
    // Written before the poll, which may change the routine for the next call but leaves this
    // range without output of its own.
    write_zeros(start_offset, sample_count);
    take_loaded_file();
}

// Splits the range at gate edges. In a range of 64 with a rise at 10 and a fall at 40, inner_ gets
// 0 to 9, playback restarts at 10, and inner_ then gets 10 to 39 and 40 to 63. The fall does not
// stop playback; it only lets the player leave the loop.
void ug_wave_in::sub_process_gate(int start_offset, int sample_count) {
    call_start_ = start_offset;
    if (gate_mode_ == 0) {
        (this->*inner_)(start_offset, sample_count);
        return;
    }
    const int end = start_offset + sample_count;
    int pos = start_offset;
    while (pos < end) {
        int i = pos;
        if (gate_level_) {
            while (i < end && gate_[i] > 0.0f)
                ++i;
        } else {
            // A non-number counts as low. Tested as gate_[i] <= 0 it would end both scans, and the
            // outer loop would flip the level on the same sample for ever.
            while (i < end && !(gate_[i] > 0.0f))
                ++i;
        }
        if (i > pos)
            (this->*inner_)(pos, i - pos);
        if (i == end)
            break;
        gate_level_ = !gate_level_;
        if (gate_level_)
            restart_playback(time_of(i), i);
        pos = i;
    }
    if (gate_mode_ == 1)
        gate_mode_ = 0;
}

// Moves the play position on by one increment per output sample, then filters the frames around it
// with two neighbouring kernel sets and blends the results by the rest of the fraction.
template <int Channels>
void ug_wave_in::play(int start_offset, int sample_count) {
    float* left = left_ + start_offset;
    float* right = right_ + start_offset;
    const float* pitch = pitch_ + start_offset;
    const float* buffer = buffer_.get();
    for (int j = 0; j < sample_count; ++j) {
        if (pitch_mode_ == ST_RUN)
            increment_ = increment_for(pitch[j]);
        fraction_ += increment_;
        // Whole frames move from the fraction to the index. A fraction of 0.75 plus an increment
        // of 1.5 gives 2.25: the index advances two frames and 0.25 remains.
        if (fraction_ > kFractionMask) {
            play_index_ += static_cast<int>(fraction_ >> 24) * Channels;
            fraction_ &= kFractionMask;
        }
        while (play_index_ >= limit_index_) {
            // At the end of the file both outputs announce the stop at this very sample and the
            // rest of the range is cleared. The refill has already set inner_ to silence, so the
            // next call does not come back here.
            if (refill_buffer()) {
                const sample_time t = time_of(start_offset + j);
                get_plug(kLeftPlug)->TransmitState(t, ST_STOP);
                get_plug(kRightPlug)->TransmitState(t, ST_STOP);
                std::fill(left + j, left + sample_count, 0.0f);
                std::fill(right + j, right + sample_count, 0.0f);
                return;
            }
        }
        // Fraction 0x440000 picks set 8 with a weight of 262144, halfway to set 9. Set 31 blends
        // with a set 32, so the table has to hold 33 sets.
        const float* set_a = kernel_ + kSincTaps * (fraction_ >> kPhaseShift);
        const float* set_b = set_a + kSincTaps;
        const float w = static_cast<float>(fraction_ & kPhaseWeightMask);
        const float* s = buffer + play_index_ - 3 * Channels;
        float value[Channels];
        for (int c = 0; c < Channels; ++c) {
            float a = 0.0f;
            float b = 0.0f;
            for (int k = 0; k < kSincTaps; ++k) {
                a += s[k * Channels + c] * set_a[k];
                b += s[k * Channels + c] * set_b[k];
            }
            value[c] = (a * (kPhaseWeightOne - w) + b * w) * kKernelScale;
        }
        left[j] = value[0];
        // With one channel this is value[0] again, so a mono file plays on both outputs.
        right[j] = value[Channels - 1];
    }
}

void ug_wave_in::sub_process_mono(int start_offset, int sample_count) {
    play<1>(start_offset, sample_count);
}

void ug_wave_in::sub_process_stereo(int start_offset, int sample_count) {
    play<2>(start_offset, sample_count);
}
