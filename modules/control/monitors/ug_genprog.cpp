/*
 * Measures how the spectrum of a test note develops, first for the original input and then for the
 * clone. start_measurement has the trigger play the note and sub_process_record fills a ring;
 * analyse_frame, queued at regular intervals, turns the ring into one row of band levels, and
 * end_measurement chooses what follows. The original's rows are set aside and the clone is
 * measured at once; after that sub_process_wait_for_candidate runs, and in any mode but compare a
 * loaded candidate followed by silence starts another clone measurement. open() must find the
 * trigger and build the tables before any of this can run.
 */
#include "modules/control/monitors/ug_genprog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ug_container_link.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "modules/control/monitors/ug_genprog_trigger.h"

namespace {

// The window's pi, as single precision has it.
constexpr float kPiSingle = 3.1415927f;
constexpr double kTwoPi = 6.283185307179586;
// Band powers are turned into levels where 1.0 stands for an amplitude of 1/16.
constexpr float kLevelAmplitudeScale = 16.0f;
// Keeps the logarithm finite for a band without power.
constexpr float kLevelFloorAmplitude = 1e-11f;
constexpr float kLevelOffset = 40.0f;
// With the offset, a tenfold amplitude is worth 0.25 of level: 1/16 gives 1.0, and 6.25e-6 or less
// gives 0.
constexpr float kLevelScale = 0.025f;

}  // namespace

ug_genprog::ug_genprog() {
    set_flag(UGF_POLYPHONY_WALL, true);
}

ug_genprog::~ug_genprog() = default;

std::unique_ptr<ug_base> ug_genprog::create_instance() const {
    return std::make_unique<ug_genprog>();
}

void ug_genprog::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Original", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &original_samples_);
    pins.emplace_back(nullptr, "Clone", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "",
                      &clone_samples_);
    pins.emplace_back(&mode_, "Mode", DR_PARAMETER, DT_ENUM, "0", "Program,Compare", 0u, "");
}

void ug_genprog::on_ui_notify(int code, int value) {
    if (code == kCandidateLoaded) {
        // The countdown restarts with each candidate, so its measurement waits for a fresh stretch
        // of silence.
        silence_countdown_ = kSilenceSamples;
        done_ = false;
        return;
    }
    ug_base::on_ui_notify(code, value);
}

int ug_genprog::band_of_bin(int bin) const {
    // The tables exist only after an open() that found a trigger; until then every bin reports -1.
    if (!work_ || bin < 0 || bin >= kBins) {
        return -1;
    }
    return work_->band_of_bin[static_cast<size_t>(bin)];
}

ug_genprog_trigger* ug_genprog::find_trigger() const {
    ug_container_link* holder = container();
    Voice* first = holder ? holder->voice_of(0) : nullptr;
    if (!first) {
        return nullptr;
    }
    // The search does not stop at the first match, so with several triggers in voice 0 the last
    // one is used.
    ug_genprog_trigger* found = nullptr;
    for (const auto& unit : first->units()) {
        if (auto* trigger = dynamic_cast<ug_genprog_trigger*>(unit.get())) {
            found = trigger;
        }
    }
    return found;
}

void ug_genprog::open() {
    ug_base::open();
    trigger_ = find_trigger();
    if (!trigger_) {
        post_message(kNoTriggerMessage);
        if (VlAudioMaster* master = audio_master()) {
            master->RequestStop(this);
        }
        return;
    }
    write_index_ = 0;
    frame_index_ = 0;
    set_process_routine(&ug_genprog::sub_process_record);
    // Build time: the tables are made once per unit.
    if (!work_) {
        work_ = std::make_unique<workspace>();
    }
    build_tables();
    frame_interval_ = static_cast<int32_t>(static_cast<float>(kFftSize) / kFramesPerWindow);

    measuring_original_ = true;
    start_measurement(ug_genprog_trigger::kTargetOriginal);
}

void ug_genprog::build_tables() {
    workspace& w = *work_;
    const double rate = sample_rate();
    // The octaves between the lowest band and half the sample rate, which the bands divide evenly.
    // With a rate too low for that it is 0, and every bin stays at -1.
    const double top_octaves =
        rate > 2.0 * kLowestBandHz ? std::log2(rate / 2.0 / kLowestBandHz) : 0.0;
    for (int k = 0; k < kBins; ++k) {
        const double frequency = k * rate / kFftSize;
        int band = -1;
        // Keeps bin 0, whose frequency is 0, away from the logarithm.
        if (frequency > 0.5 && top_octaves > 0.0) {
            const double b = kBands * std::log2(frequency / kLowestBandHz) / top_octaves;
            // The sign is tested before the cast, since truncation would turn -0.3 into band 0. A
            // frequency of exactly half the sample rate gives b equal to kBands, which the min
            // brings back to the last band.
            band = b < 0.0 ? -1 : std::min(static_cast<int>(b), kBands - 1);
        }
        w.band_of_bin[static_cast<size_t>(k)] = band;
    }
    for (int i = 0; i < kFftSize; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < kFftOrder; ++bit) {
            // Mirrors the kFftOrder low bits of i; with 3 bits, 1 (001) would become 4 (100).
            reversed |= ((i >> bit) & 1) << (kFftOrder - 1 - bit);
        }
        w.bit_reverse[static_cast<size_t>(i)] = reversed;
        // The squared sine is a Hann window, rising from 0 at the first sample to 1 in the middle,
        // which limits leakage between bins.
        const float s = std::sin(static_cast<float>(i) * kPiSingle / static_cast<float>(kFftSize));
        w.window[static_cast<size_t>(i)] = s * s;
    }
}

void ug_genprog::start_measurement(int target) {
    done_ = false;
    // Clears the previous signal so that the first frames do not mix it with the new one.
    // write_index_ can stay where it is, because analyse_frame reads the ring relative to it.
    work_->ring.fill(0.0f);
    input_samples_ =
        target == ug_genprog_trigger::kTargetOriginal ? original_samples_ : clone_samples_;
    frame_index_ = 0;
    note_on_time_ = trigger_->play(target, kTestNote, kTestVelocity, kTestDuration);
    // Only the first frame is queued here; each frame then queues its successor, so one call at a
    // time is pending. Frames are timed from the note-on that play() returned.
    queue_function_call(note_on_time_ + frame_interval_, &ug_genprog::analyse_frame);
    set_process_routine(&ug_genprog::sub_process_record);
}

void ug_genprog::sub_process_record(int start_offset, int sample_count) {
    float* ring = work_->ring.data();
    const float* in = input_samples_ + start_offset;
    int32_t position = write_index_;
    for (int i = 0; i < sample_count; ++i) {
        ring[position] = in[i];
        // The mask wraps the position to 0 after kFftSize - 1, which works only while kFftSize is
        // a power of two.
        position = (position + 1) & (kFftSize - 1);
    }
    write_index_ = position;
}

void ug_genprog::sub_process_wait_for_candidate(int start_offset, int sample_count) {
    // The audio thread is never held up here: the document's notification arrives at the start
    // of a later block, and the wait simply goes on until then.
    const float* in = input_samples_ + start_offset;
    for (int i = 0; i < sample_count; ++i) {
        // One sample above the threshold starts the count again, so the silence must be unbroken.
        // The count rests at -1 instead of falling without end. The signal watched is the clone,
        // the last input that start_measurement chose.
        if (std::fabs(in[i]) > kSilenceThreshold) {
            silence_countdown_ = kSilenceSamples;
        } else if (silence_countdown_ > -1) {
            --silence_countdown_;
        }
    }
    // done_ holds the measurement back until on_ui_notify reports a candidate, however long the
    // silence lasts.
    if (!done_ && silence_countdown_ <= 0) {
        start_measurement(ug_genprog_trigger::kTargetClone);
    }
}

void ug_genprog::fft() {
    workspace& w = *work_;
    float* re = w.re.data();
    float* im = w.im.data();
    // Decimation in frequency: natural order in, bit-reversed order out.
    for (int span = kFftSize; span >= 2; span >>= 1) {
        const int half = span / 2;
        for (int j = 0; j < half; ++j) {
            const double angle = -kTwoPi * j / span;
            const auto wr = static_cast<float>(std::cos(angle));
            const auto wi = static_cast<float>(std::sin(angle));
            for (int a = j; a < kFftSize; a += span) {
                const int b = a + half;
                // Both differences are taken before the sums overwrite re[a] and im[a]; the sum
                // stays in the upper half and the difference, turned by the twiddle factor, goes
                // to the lower.
                const float dr = re[a] - re[b];
                const float di = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                re[b] = dr * wr - di * wi;
                im[b] = dr * wi + di * wr;
            }
        }
    }
    for (int i = 0; i < kFftSize; ++i) {
        const int j = w.bit_reverse[static_cast<size_t>(i)];
        // Each pair is swapped once; without the test the second visit would undo the first.
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // With this scaling a constant input of 1.0, unwindowed, gives 1.0 in bin 0.
    constexpr float kScale = 1.0f / kFftSize;
    for (int i = 0; i < kFftSize; ++i) {
        re[i] *= kScale;
        im[i] *= kScale;
    }
}

void ug_genprog::analyse_frame() {
    workspace& w = *work_;
    for (int i = 0; i < kFftSize; ++i) {
        // write_index_ points at the oldest sample, so counting on from it puts the ring into time
        // order before the window is applied.
        const size_t from = static_cast<size_t>((write_index_ + i) & (kFftSize - 1));
        w.re[static_cast<size_t>(i)] = w.ring[from] * w.window[static_cast<size_t>(i)];
        w.im[static_cast<size_t>(i)] = 0.0f;
    }
    fft();

    // A low bin that is the first to reach several bands shares its power among them; bands
    // that no bin reaches stay empty.
    w.band_power.fill(0.0f);
    int last = -1;
    for (int k = 0; k < kBins; ++k) {
        const int band = w.band_of_bin[static_cast<size_t>(k)];
        if (band < 0) {
            continue;
        }
        const float power = w.re[static_cast<size_t>(k)] * w.re[static_cast<size_t>(k)] +
                            w.im[static_cast<size_t>(k)] * w.im[static_cast<size_t>(k)];
        if (band > last) {
            // If the last band filled is 2 and this bin belongs to band 5, a power of 6 puts 2
            // into each of bands 3, 4 and 5. Later bins of band 5 are added to it, since bands
            // never decrease as k grows.
            const float share = power / static_cast<float>(band - last);
            for (int b = last + 1; b <= band; ++b) {
                w.band_power[static_cast<size_t>(b)] = share;
            }
            last = band;
        } else {
            w.band_power[static_cast<size_t>(last)] += power;
        }
    }
    // Without a destination table the levels are skipped, but the frames still run their course
    // and the measurement ends as usual.
    if (frames_ && frame_index_ >= 0 && frame_index_ < kFrames) {
        float* row = frames_ + static_cast<ptrdiff_t>(frame_index_) * kBands;
        for (int b = 0; b < kBands; ++b) {
            const float amplitude =
                std::max(std::sqrt(w.band_power[static_cast<size_t>(b)]), kLevelFloorAmplitude);
            const float level =
                (10.0f * std::log10(kLevelAmplitudeScale * amplitude) + kLevelOffset) * kLevelScale;
            row[b] = std::max(0.0f, level);
        }
    }

    ++frame_index_;
    if (frame_index_ < kFrames) {
        queue_function_call(clock() + frame_interval_, &ug_genprog::analyse_frame);
    } else {
        end_measurement();
    }
}

void ug_genprog::end_measurement() {
    // Counted after the last row is written; the release lets a thread that reads the new count
    // with acquire see those rows.
    measurements_.fetch_add(1, std::memory_order_release);
    request_gui_refresh();
    if (measuring_original_) {
        if (frames_ && original_frames_) {
            // Copied before the clone's measurement starts, because that one writes its rows into
            // the same frames_ table.
            std::memcpy(original_frames_, frames_, sizeof(float) * kFrameFloats);
        }
        measuring_original_ = false;
        start_measurement(ug_genprog_trigger::kTargetClone);
        return;
    }
    if (mode_ == kCompare) {
        if (VlAudioMaster* master = audio_master()) {
            master->RequestStop(this);
        }
        request_gui_refresh();
        // The comparison is over: no further measurement starts while the engine stops.
        done_ = true;
    } else {
        done_ = true;
    }
    set_process_routine(&ug_genprog::sub_process_wait_for_candidate);
}
