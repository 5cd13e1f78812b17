// The Standard MIDI File layer shared by the player and the command-line host's reader.
#include <gtest/gtest.h>

#include <vector>

#include "platform/smf_format.h"

namespace {

using namespace vl::smf;
using Bytes = std::vector<uint8_t>;

// The values sit on both sides of the places where another seven-bit group is needed: 0x7F fits in
// one byte, while 0x80 is 1 x 128 + 0 and becomes 0x81 0x00. Each is written, compared and read
// back.
TEST(SmfFormat, VariableLengthQuantitiesBothWays) {
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {1000, {0x87, 0x68}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        uint8_t out[kMaxVlqBytes];
        const int n = write_vlq(c.value, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.value;
        size_t pos = 0;
        uint32_t back = 0;
        ASSERT_TRUE(read_vlq(c.bytes.data(), c.bytes.size(), pos, back)) << c.value;
        EXPECT_EQ(back, c.value);
        // A successful read leaves pos just past the quantity, where the next item of a track
        // begins.
        EXPECT_EQ(pos, c.bytes.size());
    }
    uint8_t out[kMaxVlqBytes];
    EXPECT_EQ(write_vlq(0xFFFFFFFF, out), 4);  // limited to 28 bits
    // Four bytes in a row ask for a continuation. The reader must give up after the fourth and not
    // accept a fifth.
    const Bytes endless = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // The last byte still has its top bit set, so the quantity runs off the end of the data.
    const Bytes cut = {0x81, 0x81};
    size_t pos = 0;
    uint32_t value = 0;
    EXPECT_FALSE(read_vlq(endless.data(), endless.size(), pos, value));
    pos = 0;
    EXPECT_FALSE(read_vlq(cut.data(), cut.size(), pos, value));
}

// The header claims 8 bytes, two more than its fields need, so the first chunk begins at 8 + 8 =
// 16. Its own eight-byte head puts the track data at 24, and one byte later the second chunk
// starts.
TEST(SmfFormat, HeaderAndChunkWalk) {
    const Bytes file = {'M', 'T',  'h',  'd', 0,   0,   0,   8,   0,   1, 0,
                        2,   0xE7, 0x28, 0,   0,   'M', 'T', 'r', 'k', 0, 0,
                        0,   1,    0x55, 'J', 'U', 'N', 'K', 0,   0,   1, 0};
    header head;
    ASSERT_EQ(read_header(file.data(), file.size(), head), header_result::ok);
    EXPECT_EQ(head.format, 1);
    EXPECT_EQ(head.tracks, 2);
    EXPECT_EQ(head.division, 0xE728);
    EXPECT_EQ(head.first_chunk, 16u);  // a longer header is skipped by its length
    size_t pos = head.first_chunk;
    chunk c;
    ASSERT_TRUE(next_chunk(file.data(), file.size(), pos, c));
    EXPECT_TRUE(c.is("MTrk"));
    EXPECT_EQ(c.data, 24u);
    EXPECT_TRUE(c.fits);
    // A chunk that claims more than the file holds is still returned, with fits false, and pos is
    // set to the end of the file so that the walk finishes on the next call.
    ASSERT_TRUE(next_chunk(file.data(), file.size(), pos, c));
    EXPECT_TRUE(c.is("JUNK"));
    EXPECT_FALSE(c.fits);  // claims 256 bytes
    EXPECT_EQ(pos, file.size());
    EXPECT_FALSE(next_chunk(file.data(), file.size(), pos, c));

    const Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    const Bytes short_header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0};
    // A declared length of 5 cannot hold the three 16-bit fields, so it is refused although all
    // five bytes are there.
    const Bytes small_length = {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0};
    EXPECT_EQ(read_header(riff.data(), riff.size(), head), header_result::not_smf);
    // Three bytes are too few for the four-letter mark, which counts as another kind of file and
    // not as a bad length.
    EXPECT_EQ(read_header(riff.data(), 3, head), header_result::not_smf);
    EXPECT_EQ(read_header(short_header.data(), short_header.size(), head),
              header_result::bad_length);
    EXPECT_EQ(read_header(small_length.data(), small_length.size(), head),
              header_result::bad_length);
}

TEST(SmfFormat, TrackEventsWithRunningStatus) {
    // The bytes hold no delta times, because read_event begins at the status; in a real track the
    // caller reads the delta first.
    const Bytes track = {0x90, 60,   100,                    // note-on
                         61,   0,                            // running status
                         0xC5, 0x10,                         // program change: one data byte
                         0xFF, 0x51, 3,   0x07, 0xA1, 0x20,  // tempo 500000 clears it
                         62,   1,                            // data without a status
                         0xF0, 2,    1,   2,                 // system exclusive
                         0xF8,                               // a status no track can hold
                         0x90, 0x90, 0x10};                  // status where data is due
    size_t pos = 0;
    // Carried from call to call together with pos. A channel status is stored here for later
    // events that begin with a data byte, and the meta event sets it back to 0.
    uint8_t running = 0;
    event e;
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.kind, event::channel);
    EXPECT_EQ(e.status, 0x90);
    EXPECT_EQ(e.data1, 60);
    EXPECT_EQ(e.data2, 100);
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.status, 0x90);
    EXPECT_EQ(e.data1, 61);
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.status, 0xC5);
    EXPECT_EQ(e.data_count, 1);
    // A one-byte message leaves data2 at 0 and not at the value of the event before it.
    EXPECT_EQ(e.data2, 0);
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.kind, event::meta);
    EXPECT_EQ(e.meta_type, kMetaTempo);
    // The three payload bytes are big-endian: 0x07A120 is 500000 microseconds a quarter note. The
    // event refers to its payload inside the track, so the same buffer has to be passed again.
    EXPECT_EQ(tempo_micros(track.data(), e), 500000u);
    EXPECT_EQ(running, 0);
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.kind, event::channel);
    EXPECT_EQ(e.status, 0);  // the caller decides what this means
    EXPECT_EQ(e.data_count, 2);
    EXPECT_EQ(e.data1, 62);
    ASSERT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::ok);
    EXPECT_EQ(e.kind, event::sysex);
    EXPECT_EQ(e.payload_length, 2u);
    // The refused status byte is consumed: the next call reports the 0x90 pair that follows it.
    EXPECT_EQ(read_event(track.data(), track.size(), pos, running, e), event_result::system_status);
    EXPECT_EQ(read_event(track.data(), track.size(), pos, running, e),
              event_result::status_as_data);

    // The meta event claims 127 payload bytes and the data ends right after the length.
    const Bytes cut_meta = {0xFF, 0x01, 0x7F};
    pos = 0;
    EXPECT_EQ(read_event(cut_meta.data(), cut_meta.size(), pos, running, e), event_result::cut_off);
    const Bytes cut_message = {0x90, 60};
    pos = 0;
    EXPECT_EQ(read_event(cut_message.data(), cut_message.size(), pos, running, e),
              event_result::cut_off);
}

}  // namespace
