// The "VST Input" and "VST Output" units and one host block through a real audio master:
// audio passed bit for bit whatever the host's block size, replacing or adding as the run's first
// call decided, host MIDI into the patch at its frame offsets and back out as host events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "endpoint_engine.h"
#include "hosting/vst_event_list.h"
#include "plugin/host_block_processor.h"

namespace {

using namespace plugin_test;

// Host channels of one block, with the pointer arrays a host passes.
struct Channels {
    Channels(int count, int frames) : data(static_cast<size_t>(count)) {
        for (auto& channel : data)
            channel.assign(static_cast<size_t>(frames), 0.0f);
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

uint32_t bits(float value) {
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Values a copy must keep exactly: signed zero, denormals (the engine flushes denormals in
// arithmetic, so only a copy keeps them), extremes, and a NaN with a payload, which the patch
// hears as silence.
float awkward_sample(int channel, int64_t index) {
    switch (index % 7) {
        case 0:
            return -0.0f;
        case 1:
            return std::numeric_limits<float>::denorm_min() * static_cast<float>(channel + 1);
        case 2:
            return std::numeric_limits<float>::max();
        case 3: {
            const uint32_t nan_bits = 0x7fc01234u + static_cast<uint32_t>(channel);
            float nan;
            std::memcpy(&nan, &nan_bits, sizeof nan);
            return nan;
        }
        default:
            return static_cast<float>(std::sin(0.001 * static_cast<double>(index) + channel));
    }
}

vl::VstMidiEvent midi_event(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    vl::VstMidiEvent event{};
    event.type = vl::VST_EVENT_MIDI;
    event.byteSize = vl::kVstMidiEventByteSize;
    event.deltaFrames = delta;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

// A host's event list: a block with room for every pointer.
class HostEvents {
public:
    void add(const vl::VstMidiEvent& event) { events_.push_back(event); }
    void add_sysex(int32_t delta) {
        vl::VstMidiEvent sysex{};
        sysex.type = vl::VST_EVENT_SYSEX;
        sysex.deltaFrames = delta;
        events_.push_back(sysex);
    }
    const vl::VstEvents* list() {
        block_.assign(
            vl::vst_events_block_bytes(static_cast<int32_t>(events_.size())) / sizeof(void*) + 1,
            nullptr);
        auto* record = reinterpret_cast<vl::VstEvents*>(block_.data());
        record->numEvents = static_cast<int32_t>(events_.size());
        for (size_t i = 0; i < events_.size(); ++i)
            vl::vst_event_slots(record)[i] = reinterpret_cast<vl::VstEvent*>(&events_[i]);
        return record;
    }
    std::vector<vl::VstMidiEvent>& events() { return events_; }

private:
    std::vector<vl::VstMidiEvent> events_;
    std::vector<void*> block_;
};

struct Sent {
    int32_t delta;
    uint8_t status, data1, data2, data3;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent_events(const vl::VstEventList& list) {
    std::vector<Sent> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const vl::VstMidiEvent& e = list.At(i);
        EXPECT_EQ(e.type, vl::VST_EVENT_MIDI);
        EXPECT_EQ(e.byteSize, 24);
        out.push_back({e.deltaFrames, static_cast<uint8_t>(e.midiData[0]),
                       static_cast<uint8_t>(e.midiData[1]), static_cast<uint8_t>(e.midiData[2]),
                       static_cast<uint8_t>(e.midiData[3])});
    }
    return out;
}

// Runs one block of `frames` through the engine, the host's inputs filled from the running
// sample counter, and answers what the host got back.
struct Runner {
    Runner(EndpointEngine& e, int in, int out) : engine(e), inputs(in), outputs(out) {}
    EndpointEngine& engine;
    int inputs;
    int outputs;
    HostBlockProcessor processor;
    vl::VstEventList to_host;

    bool block(Channels& in, Channels& out, int frames, const vl::VstEvents* events = nullptr) {
        HostBlock b;
        b.inputs = in.pointers.data();
        b.input_channels = inputs;
        b.outputs = out.pointers.data();
        b.output_channels = outputs;
        b.frames = frames;
        b.events = events;
        return processor.run(engine.master(), engine.input(), engine.output(), b, to_host);
    }
};

TEST(HostEndpointUnits, PlugsAsTheModuleDescribesThem) {
    EndpointEngine engine(3, 2, 64);
    ug_vst_in& in = *engine.input();
    ug_vst_out& out = *engine.output();
    ASSERT_EQ(in.plug_count(), 4);   // "MIDI Out" and three wired copies of "Audio"
    ASSERT_EQ(out.plug_count(), 3);  // "MIDI In" and two
    EXPECT_EQ(in.get_plug(0)->data_type(), DT_MIDI);
    EXPECT_EQ(in.get_plug(0)->direction(), DR_OUT);
    EXPECT_EQ(out.get_plug(0)->direction(), DR_IN);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(in.get_plug(k)->data_type(), DT_AUDIO);
    EXPECT_TRUE(out.has_flag(UGF_POLYPHONY_WALL));

    std::vector<InterfaceObject> pins;
    out.describe_plugs(pins);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Name(), "MIDI In");
    EXPECT_EQ(pins[1].Name(), "Audio");
    EXPECT_EQ(pins[1].Flags(), 0x248u);
    pins.clear();
    in.describe_plugs(pins);
    EXPECT_EQ(pins[0].Name(), "MIDI Out");
    EXPECT_EQ(pins[0].DefaultText(), "0");
    EXPECT_EQ(pins[1].Flags(), 0x08u);
}

TEST(HostEndpointUnits, OpenRegistersWithThePlugInAndCloseForgets) {
    EndpointEngine engine(2, 2, 441);
    EXPECT_EQ(engine.host().input, nullptr);
    engine.start();
    EXPECT_EQ(engine.host().input, engine.input());
    EXPECT_EQ(engine.host().output, engine.output());
    EXPECT_EQ(engine.input()->audio_channel_count(), 2);
    // The ring holds a message for every frame of the host's block, and at least 400.
    EXPECT_EQ(engine.input()->midi_ring().capacity(), 442);
    EXPECT_EQ(engine.input()->get_plug(1)->state(), ST_RUN);
    engine.stop();
    EXPECT_EQ(engine.host().input, nullptr);
    EXPECT_EQ(engine.host().output, nullptr);
    EXPECT_EQ(ug_vst_in::ring_capacity_for(64), 400);
}

TEST(HostEndpointUnits, NoAudioInputsLeavesOnlyTheMidiPlug) {
    EndpointEngine engine(0, 1, 64);
    EXPECT_EQ(engine.input()->plug_count(), 1);
    engine.start();
    EXPECT_EQ(engine.input()->audio_channel_count(), 0);
}

// Audio in to audio out, compared bit for bit, over host block sizes that the engine grid cuts
// differently (64 whole, 256 in two pieces of 128, 441 in seven of 63, 997 whole).
TEST(HostEndpointUnits, PassThroughIsBitExactForEveryHostBlockSize) {
    for (const int frames : {64, 256, 441, 997}) {
        SCOPED_TRACE(frames);
        EndpointEngine engine(2, 2, frames);
        engine.start();
        Runner run{engine, 2, 2};
        Channels in(2, frames), out(2, frames);
        int64_t index = 0;
        for (int block = 0; block < 5; ++block) {
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < frames; ++i)
                    in.data[c][i] = awkward_sample(c, index + i);
                std::fill(out.data[c].begin(), out.data[c].end(), 99.0f);
            }
            run.block(in, out, frames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(bits(out.data[c][i]),
                              bits(std::isnan(in.data[c][i]) ? 0.0f : in.data[c][i]))
                        << "block " << block << " channel " << c << " frame " << i;
            index += frames;
        }
        EXPECT_EQ(engine.master().Clock(), 5 * frames);
    }
}

TEST(HostEndpointUnits, HostBlocksShorterThanAnnouncedAreCopiedToo) {
    EndpointEngine engine(1, 1, 512);  // engine block 128
    engine.start();
    Runner run{engine, 1, 1};
    Channels in(1, 512), out(1, 512);
    for (const int frames : {100, 37, 512, 1, 200}) {
        for (int i = 0; i < frames; ++i)
            in.data[0][i] = static_cast<float>(frames * 1000 + i);
        run.block(in, out, frames);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(out.data[0][i], static_cast<float>(frames * 1000 + i)) << frames;
    }
}

TEST(HostEndpointUnits, ChannelsTheHostDidNotGiveReadSilenceAndAreNotWritten) {
    EndpointEngine engine(2, 2, 64);
    engine.start();
    Runner run{engine, 1, 1};  // the host passes one channel of each only
    Channels in(2, 64), out(2, 64);
    std::fill(in.data[0].begin(), in.data[0].end(), 0.25f);
    std::fill(in.data[1].begin(), in.data[1].end(), 0.5f);
    std::fill(out.data[1].begin(), out.data[1].end(), 7.0f);
    run.block(in, out, 64);
    EXPECT_EQ(out.data[0][10], 0.25f);
    EXPECT_EQ(out.data[1][10], 7.0f);
}

TEST(HostEndpointUnits, TheRunsFirstCallDecidesBetweenReplacingAndAdding) {
    EndpointEngine engine(1, 1, 64);
    engine.host().replacing = false;  // the run began with an accumulating call
    engine.start();
    Runner run{engine, 1, 1};
    Channels in(1, 64), out(1, 64);
    std::fill(in.data[0].begin(), in.data[0].end(), 0.25f);
    std::fill(out.data[0].begin(), out.data[0].end(), 1.0f);
    run.block(in, out, 64);
    EXPECT_EQ(out.data[0][5], 1.25f);
    EXPECT_TRUE(engine.output()->adds_to_host());
    // A later replacing call of the same run still adds.
    engine.host().replacing = true;
    run.block(in, out, 64);
    EXPECT_EQ(out.data[0][5], 1.5f);

    // A new run decides again.
    EndpointEngine next(1, 1, 64);
    next.start();
    Runner run2{next, 1, 1};
    run2.block(in, out, 64);
    EXPECT_EQ(out.data[0][5], 0.25f);
    EXPECT_FALSE(next.output()->adds_to_host());
}

TEST(HostMidi, FrameOffsetsSurviveTheRoundTripAndLateMessagesWaitForTheNextBlock) {
    EndpointEngine engine(0, 1, 441);
    engine.start();
    Runner run{engine, 0, 1};
    Channels in(0, 441), out(1, 441);
    HostEvents host;
    host.add(midi_event(-5, 0x90, 60, 100));  // negative: frame 0
    host.add(midi_event(0, 0x80, 61, 0));
    host.add(midi_event(3, 0xB0, 7, 127));
    host.add_sysex(4);                           // never enters the patch
    host.add(midi_event(10, 0x90, 0xFF, 0x80));  // data bytes cut to 7 bits
    host.add(midi_event(440, 0xC3, 5, 0));       // last frame; data 2 of a program change
    host.add(midi_event(441, 0x90, 62, 1));      // first frame of the next block
    ASSERT_TRUE(run.block(in, out, 441, host.list()));
    EXPECT_EQ(sent_events(run.to_host), (std::vector<Sent>{
                                            {0, 0x90, 60, 100, 0},
                                            {0, 0x80, 61, 0, 0},
                                            {3, 0xB0, 7, 127, 0},
                                            {10, 0x90, 0x7F, 0x00, 0},
                                            {440, 0xC3, 5, 0xFF, 0},
                                        }));
    // The host's own list is left as the host wrote it.
    EXPECT_EQ(host.events()[0].deltaFrames, -5);

    // Next block, no host events: the late message leaves at offset 0.
    ASSERT_TRUE(run.block(in, out, 441, nullptr));
    EXPECT_EQ(sent_events(run.to_host), (std::vector<Sent>{{0, 0x90, 62, 1, 0}}));
    // Nothing waiting: nothing is sent, and the list keeps the last block's events until a
    // block has something again.
    EXPECT_FALSE(run.block(in, out, 441, nullptr));
}

TEST(HostMidi, MessagesAreTimedAtTheInputUnitsClockPlusTheirOffset) {
    EndpointEngine engine(0, 1, 100, /*wire_midi=*/false);
    engine.start();
    Runner run{engine, 0, 1};
    Channels in(0, 100), out(1, 100);
    run.block(in, out, 100);
    run.block(in, out, 100);
    HostEvents host;
    host.add(midi_event(7, 0x90, 64, 90));
    host.add(midi_event(-1, 0x99, 36, 127));
    EXPECT_FALSE(run.block(in, out, 100, host.list()));  // nothing wired to the output
    midi_input reader(&engine.input()->midi_ring());
    reader.set_position(0);
    EXPECT_EQ(reader.next().time, 207);
    EXPECT_EQ(reader.next().time, 200);
    EXPECT_EQ(reader.next().message, 0u);
}

TEST(HostMidi, MoreMessagesInOneBlockThanTheRingHoldsAreAllDelivered) {
    // 64-frame blocks: a ring of 400. 1000 messages spread over the block run the engine in
    // parts so the ring never laps its readers.
    EndpointEngine engine(0, 1, 64);
    engine.start();
    Runner run{engine, 0, 1};
    run.to_host.Reserve(1000);
    Channels in(0, 64), out(1, 64);
    HostEvents host;
    std::vector<Sent> expected;
    for (int i = 0; i < 1000; ++i) {
        const int32_t delta = i * 64 / 1000;
        const uint8_t note = static_cast<uint8_t>(i % 128);
        host.add(midi_event(delta, 0x90, note, 1));
        expected.push_back({delta, 0x90, note, 1, 0});
    }
    ASSERT_TRUE(run.block(in, out, 64, host.list()));
    EXPECT_EQ(sent_events(run.to_host), expected);
    EXPECT_EQ(run.processor.dropped_host_messages(), 0);
    EXPECT_GE(run.processor.split_blocks(), 2);
    EXPECT_EQ(engine.master().Clock(), 64);
    EXPECT_EQ(engine.output()->midi_reader().lost_count(), 0);
}

TEST(HostMidi, MessagesPilingUpAtOneFrameAreDeliveredUpToTheRingAndTheRestCounted) {
    struct Case {
        int messages;
        int32_t frame;
        int delivered;
        int64_t dropped;
    };
    // The ring (400) takes 399 messages a run; the engine runs up to the frame before more are
    // pushed, so at frame 5 the ring is filled twice, at frame 0 only once.
    const Case cases[] = {{450, 5, 450, 0}, {850, 5, 798, 52}, {450, 0, 399, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        EndpointEngine engine(0, 1, 64);
        engine.start();
        Runner run{engine, 0, 1};
        run.to_host.Reserve(1000);
        Channels in(0, 64), out(1, 64);
        HostEvents host;
        for (int i = 0; i < c.messages; ++i)
            host.add(midi_event(c.frame, 0xB0, 1, static_cast<uint8_t>(i % 128)));
        ASSERT_TRUE(run.block(in, out, 64, host.list()));
        ASSERT_EQ(run.to_host.Count(), c.delivered);
        for (int i = 0; i < c.delivered; ++i) {
            ASSERT_EQ(run.to_host.At(i).deltaFrames, c.frame);
            ASSERT_EQ(static_cast<uint8_t>(run.to_host.At(i).midiData[2]), i % 128);
        }
        EXPECT_EQ(run.processor.dropped_host_messages(), c.dropped);
        EXPECT_EQ(engine.output()->midi_reader().lost_count(), 0);
        EXPECT_EQ(engine.master().Clock(), 64);
    }
}

TEST(HostMidi, AnEmptyHostListStillWakesTheUnitsFedByTheRing) {
    EndpointEngine engine(0, 1, 64);
    engine.start();
    Runner run{engine, 0, 1};
    Channels in(0, 64), out(1, 64);
    HostEvents host;
    EXPECT_FALSE(run.block(in, out, 64, host.list()));
    EXPECT_EQ(run.to_host.Count(), 0);
}

}  // namespace
