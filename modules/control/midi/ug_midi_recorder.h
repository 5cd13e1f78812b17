// "MIDI Recorder": writes the channel messages arriving on "MIDI In" into a single-track
// Standard MIDI File with millisecond ticks. The take is written beside its file from the
// engine's open and replaces it at the close, only when it holds a message: a run that records
// nothing leaves the last take as it was. The audio thread only hands (millisecond, message)
// pairs to a lock-free queue; a writer thread of the unit's own turns them into file bytes, so
// no file is touched on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "platform/replacing_file.h"

class ug_midi_recorder : public ug_base {
public:
    static constexpr int kFileNamePlug = 0;
    static constexpr int kMidiInPlug = 1;
    static constexpr int kChannelPlug = 2;

    // Messages the audio thread can hand over before the writer catches up (a few seconds of
    // the densest MIDI stream).
    static constexpr size_t kQueueCapacity = 16384;
    static constexpr size_t kHeaderBlockBytes = 14;
    static constexpr size_t kTrackHeaderBytes = 8;
    // Division word 0xE728: -25 frames per second, 40 ticks per frame, so one tick is 1 ms.
    static constexpr uint8_t kDivisionHigh = 0xE7;
    static constexpr uint8_t kDivisionLow = 0x28;

    static constexpr const char* kOpenErrorMessage = "File open error : ";
    static constexpr const char* kWriteErrorMessage = "Error writing file";

    ug_midi_recorder();
    // Completes the file when the unit goes without having been closed.
    ~ug_midi_recorder() override;

    // A UET_MIDI event is one message to write; others go to the base.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // The waiting messages of the channel become events first.
    void run_block(int sample_count) override;
    void on_plug_state_change(sample_time, connector*, state_type) override {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Engine start (not the audio thread): creates the file and starts the writer.
    void open() override;
    // Engine stop (not the audio thread): writes what waits, the end of the track and the
    // header, and closes the file.
    void close() override;
    std::string_view unit_class_name() const override { return "ug_midi_recorder"; }

    // The whole milliseconds of a sample time, without overflow for any clock.
    static int64_t milliseconds_at(sample_time time, double sample_rate);

    bool recording() const { return file_ != nullptr; }
    // Messages lost because the writer fell behind by a whole queue.
    uint64_t dropped_count() const { return dropped_.load(std::memory_order_relaxed); }
    int32_t byte_count() const { return byte_count_; }

private:
    struct entry {
        int64_t ms;
        uint32_t message;
    };

    void write_message(sample_time time, uint32_t message);
    // Writer thread: drains the queue into the file until told to stop.
    void writer_loop();
    void drain_queue();
    void write_entry(const entry& e);
    bool write_bytes(const uint8_t* bytes, size_t count);
    void finish_file();
    void report_write_error();

    std::string file_name_;
    midi_input reader_;
    int16_t channel_ = -1;

    vl::replacing_file take_;
    std::FILE* file_ = nullptr;  // the take's stream while it is written
    int32_t byte_count_ = 0;
    int64_t previous_ms_ = 0;
    bool write_failed_ = false;

    // Single producer (audio thread), single consumer (writer thread).
    std::unique_ptr<entry[]> queue_;
    std::atomic<uint64_t> queue_head_{0};  // next to write
    std::atomic<uint64_t> queue_tail_{0};  // next to read
    std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> stop_writer_{false};
    std::thread writer_;
};
