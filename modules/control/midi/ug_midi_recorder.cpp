/*
 * Records timed channel messages into a format 0 MIDI file. open() starts the take, writes
 * placeholder headers and launches the writer thread; run_block and handle_event then lead each
 * message to write_message, which queues it for writer_loop to turn into file bytes. finish_file
 * joins the thread, completes the headers and commits or abandons the take. While the thread runs,
 * it alone changes byte_count_, previous_ms_ and write_failed_ and uses the stream; open() and
 * finish_file touch them only before it starts or after it is joined.
 */
#include "modules/control/midi/ug_midi_recorder.h"

#include <chrono>
#include <cmath>

#include "engine/vl_audio_master.h"
#include "platform/recording_path.h"
#include "platform/smf_format.h"

namespace {

constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr uint32_t kSystemStatus = 0xF0;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
// The header chunk holds its 6 data bytes (format, tracks, division): several tools refuse
// a longer header chunk, and files are written to be opened elsewhere.
constexpr uint32_t kHeaderLength = 6;
constexpr auto kWriterPoll = std::chrono::milliseconds(2);

}  // namespace

ug_midi_recorder::ug_midi_recorder() = default;

ug_midi_recorder::~ug_midi_recorder() {
    // finish_file also joins the writer; destroying a std::thread that is still joinable would
    // terminate the program.
    if (file_) {
        finish_file();
    }
}

std::unique_ptr<ug_base> ug_midi_recorder::create_instance() const {
    return std::make_unique<ug_midi_recorder>();
}

// The order of the pins must match kFileNamePlug, kMidiInPlug and kChannelPlug (0, 1, 2). The
// channel's default of -1 is the "All" entry of kChannelList.
void ug_midi_recorder::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&file_name_, "File Name", DR_IN, DT_TEXT, "velostrum", "mid", IO_FILENAME,
                      "A MIDI (*.mid) file.");
    pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "-1", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
}

int64_t ug_midi_recorder::milliseconds_at(sample_time time, double sample_rate) {
    // Written as a negated comparison so that a NaN rate gives 0 as well.
    if (!(sample_rate > 0.0) || time <= 0) {
        return 0;
    }
    // At 44100 Hz, time 100000 is 2 whole seconds and 11800 samples over: 2000 + 11800000 / 44100
    // = 2267 ms.
    const auto whole_rate = static_cast<int64_t>(sample_rate);
    if (static_cast<double>(whole_rate) == sample_rate) {
        // Whole seconds apart from the rest, so no product can overflow.
        return (time / whole_rate) * 1000 + ((time % whole_rate) * 1000) / whole_rate;
    }
    // Fractional rates come here. A rate below 1 does too, because its whole part of 0 differs
    // from it, so the integer path never divides by zero.
    return static_cast<int64_t>(std::floor(static_cast<double>(time) * 1000.0 / sample_rate));
}

void ug_midi_recorder::open() {
    ug_base::open();
    // Opening again without a close completes the earlier take first, which also joins its writer
    // thread.
    if (file_) {
        finish_file();
    }
    byte_count_ = 0;
    previous_ms_ = 0;
    write_failed_ = false;
    VlAudioMaster* master = audio_master();
    // Whatever the name's origin, a recording is written only inside the data folder and
    // always as a .mid file.
    std::string path;
    std::string why;
    if (!vl::recording_path(master ? master->DataFolder() : std::string(), file_name_, "mid", path,
                            why)) {
        post_message(why);
        if (master) {
            master->RequestStop(this);
        }
        return;
    }
    if (!take_.open(path, &why, vl::replacing_file::folder::make_when_missing)) {
        post_message(std::string(kOpenErrorMessage) + path + " (" + why + ")");
        if (master) {
            master->RequestStop(this);
        }
        return;
    }
    file_ = take_.stream();
    // Placeholders: the header block and the track header are written for real at close,
    // once the track's length is known.
    const uint8_t zeros[kHeaderBlockBytes] = {};
    const uint8_t track[kTrackHeaderBytes] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // A failure here asks the engine to stop, yet the writer still starts. write_failed_ stays
    // set, so finish_file abandons the take.
    if (!write_bytes(zeros, sizeof zeros) || !write_bytes(track, sizeof track)) {
        report_write_error();
    }
    if (!queue_) {
        queue_ = std::make_unique<entry[]>(kQueueCapacity);
    }
    // Relaxed stores are enough: no writer runs yet, and starting the thread makes everything
    // written before it visible to it.
    queue_head_.store(0, std::memory_order_relaxed);
    queue_tail_.store(0, std::memory_order_relaxed);
    stop_writer_.store(false, std::memory_order_relaxed);
    // Started last, because from here until the join the stream is the writer's.
    writer_ = std::thread(&ug_midi_recorder::writer_loop, this);
}

void ug_midi_recorder::close() {
    if (file_) {
        finish_file();
    }
    ug_base::close();
}

void ug_midi_recorder::run_block(int sample_count) {
    queue_midi(reader_, channel_, 0);
    ug_base::run_block(sample_count);
}

void ug_midi_recorder::handle_event(ug_event* event) {
    if (event->event_type == UET_MIDI) {
        write_message(event->time_stamp, static_cast<uint32_t>(event->parm1));
        return;
    }
    ug_base::handle_event(event);
}

void ug_midi_recorder::write_message(sample_time time, uint32_t message) {
    // System messages (status 0xF0 and up) are not recorded. The null tests cover an open() that
    // returned early.
    if ((message & 0xFF) >= kSystemStatus || !file_ || !queue_) {
        return;
    }
    const uint64_t head = queue_head_.load(std::memory_order_relaxed);
    // Both counters only grow, so their difference is the number of waiting entries: head 16390
    // and tail 6 mean 16384, a full queue. The acquire pairs with the release in drain_queue, so a
    // slot is reused only after the writer has finished reading it.
    if (head - queue_tail_.load(std::memory_order_acquire) >= kQueueCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    queue_[head % kQueueCapacity] = {milliseconds_at(time, sample_rate()), message};
    // Published after the slot is filled; the release makes the entry's contents visible to the
    // writer that loads this head.
    queue_head_.store(head + 1, std::memory_order_release);
}

void ug_midi_recorder::writer_loop() {
    while (!stop_writer_.load(std::memory_order_acquire)) {
        drain_queue();
        std::this_thread::sleep_for(kWriterPoll);
    }
    // One more pass after the stop flag, for messages queued since the last drain; without it the
    // end of the take could be lost.
    drain_queue();
}

void ug_midi_recorder::drain_queue() {
    uint64_t tail = queue_tail_.load(std::memory_order_relaxed);
    // Read once, so each pass has a fixed end; later messages wait for the next one.
    const uint64_t head = queue_head_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        write_entry(queue_[tail % kQueueCapacity]);
        queue_tail_.store(tail + 1, std::memory_order_release);
    }
}

// Writes one track event: the delta time as a variable-length quantity, a full status byte and the
// data bytes. A note-on 500 ms after the previous message takes 5 bytes, 0x83 0x74 for the delta
// and 3 for the message.
void ug_midi_recorder::write_entry(const entry& e) {
    const int64_t delta = e.ms > previous_ms_ ? e.ms - previous_ms_ : 0;
    uint8_t bytes[vl::smf::kMaxVlqBytes + 3];
    int count = vl::smf::write_vlq(
        static_cast<uint32_t>(std::min<int64_t>(delta, vl::smf::kMaxVlqValue)), bytes);
    // The channel stays with its message: a take of several channels plays back as played.
    uint8_t kind = static_cast<uint8_t>(e.message & 0xF0);
    const auto channel = static_cast<uint8_t>(e.message & 0x0F);
    const auto data1 = static_cast<uint8_t>((e.message >> 8) & 0x7F);
    const auto data2 = static_cast<uint8_t>((e.message >> 16) & 0x7F);
    // A note-on with velocity 0 means note-off in MIDI; it is stored as an explicit note-off with
    // velocity 0.
    if (kind == kNoteOn && data2 == 0) {
        kind = kNoteOff;
    }
    bytes[count++] = static_cast<uint8_t>(kind | channel);
    bytes[count++] = data1;
    // Program change and channel pressure carry a single data byte; a second one would be read as
    // the start of the next delta time.
    if (kind != kProgramChange && kind != kChannelPressure) {
        bytes[count++] = data2;
    }
    if (write_bytes(bytes, static_cast<size_t>(count))) {
        byte_count_ += count;
    }
    previous_ms_ = e.ms;
}

bool ug_midi_recorder::write_bytes(const uint8_t* bytes, size_t count) {
    if (std::fwrite(bytes, 1, count, file_) != count) {
        write_failed_ = true;
        return false;
    }
    return true;
}

void ug_midi_recorder::finish_file() {
    // The join comes before anything else touches the stream or the counters, as the writer's last
    // drain still changes them.
    if (writer_.joinable()) {
        stop_writer_.store(true, std::memory_order_release);
        writer_.join();
    }
    // Taken before the end-of-track bytes are counted; after that, an empty take would look as if
    // it held messages.
    const bool holds_messages = byte_count_ > 0;
    if (write_bytes(kEndOfTrack, sizeof kEndOfTrack)) {
        byte_count_ += static_cast<int32_t>(sizeof kEndOfTrack);
    }
    uint8_t head[kHeaderBlockBytes] = {'M', 'T', 'h', 'd'};
    vl::smf::write_be32(head + 4, kHeaderLength);
    vl::smf::write_be16(head + 8, 0);   // format 0
    vl::smf::write_be16(head + 10, 1);  // one track
    head[12] = kDivisionHigh;
    head[13] = kDivisionLow;
    uint8_t track[kTrackHeaderBytes] = {'M', 'T', 'r', 'k'};
    // The length covers the events and the end-of-track but neither header: a single 5-byte event
    // gives 5 + 4 = 9.
    vl::smf::write_be32(track + 4, static_cast<uint32_t>(byte_count_));
    // The real headers have the placeholders' sizes, 14 + 8 bytes, so they overwrite exactly those
    // and leave the events in place.
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        write_failed_ = true;
    } else {
        write_bytes(head, sizeof head);
        write_bytes(track, sizeof track);
    }
    file_ = nullptr;
    // An empty take, or one the disk did not take whole, leaves the last take as it was.
    if (!holds_messages || write_failed_) {
        take_.abandon();
    } else if (!take_.commit()) {
        write_failed_ = true;
    }
    if (write_failed_) {
        report_write_error();
    }
}

void ug_midi_recorder::report_write_error() {
    post_message(kWriteErrorMessage);
    if (VlAudioMaster* master = audio_master()) {
        master->RequestStop(this);
    }
}
