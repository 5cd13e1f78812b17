// "Controllers": controller, pressure and bend messages become voltages gliding over 1/60 s.
#include <gtest/gtest.h>

#include "midi_family_rig.h"
#include "modules/control/midi/ug_midi_controllers.h"

namespace {

using midi_family::msg;
using midi_family::rig;
using module_test::sample_sink;

constexpr int kRamp = 44100 / 60;  // 735 samples

// Wires every output to its own sink, so a test can also prove that an output stayed still.
struct controllers_rig : rig {
    midi_test::midi_source* midi_ = nullptr;
    ug_midi_controllers* unit_ = nullptr;
    sample_sink* sinks_[6] = {};  // Aftertouch, Bender, Controller 0-3

    // The type applies to the first controller output; the others keep their defaults. The channel
    // counts from 0, so 2 means status 0xB2.
    explicit controllers_rig(int16_t first_type = 1, int16_t channel = 0) {
        midi_ = add<midi_test::midi_source>();
        unit_ = add<ug_midi_controllers>();
        midi_test::wire(midi_, 0, unit_, ug_midi_controllers::kMidiInPin);
        auto* type = add<midi_test::enum_source>(first_type);
        midi_test::wire(type, 0, unit_, ug_midi_controllers::kFirstTypePlug);
        auto* chan = add<midi_test::enum_source>(channel);
        midi_test::wire(chan, 0, unit_, ug_midi_controllers::kChannelPin);
        // Relies on the six output plugs being consecutive, in the order noted at sinks_.
        for (int k = 0; k < 6; ++k) {
            sinks_[k] = add<sample_sink>();
            midi_test::wire(unit_, ug_midi_controllers::kAftertouchPlug + k, sinks_[k], 0);
        }
    }
    // Skips the aftertouch and bender sinks.
    sample_sink& controller(int k) { return *sinks_[2 + k]; }
};

// The first step is taken on the message's own sample, so after 367 more samples the output stands
// at 368/735 of the way. The second glide starts from the held 100/127 and ends at 12864/16256.
TEST(Controllers, SevenAndFourteenBitControllersRampLinearly) {
    controllers_rig r(7);
    r.start();
    r.midi_->send(1000, msg(0xB0, 7, 100));
    r.midi_->send(3000, msg(0xB0, 39, 64));  // the LSB of controller 7
    r.run_until(5000);
    EXPECT_EQ(r.unit_->ramp_samples(), kRamp);
    const sample_sink& out = r.controller(0);
    const float first = 100.0f / 127.0f;  // 12800 / 16256
    EXPECT_EQ(out.at(999), 0.0f);
    EXPECT_NEAR(out.at(1000 + kRamp / 2), first * (kRamp / 2 + 1) / kRamp, 2e-3f);
    EXPECT_FLOAT_EQ(out.at(1000 + kRamp), first);
    EXPECT_FLOAT_EQ(out.at(2999), first);
    const float second = (100.0f * 128.0f + 64.0f) / 16256.0f;
    EXPECT_FLOAT_EQ(out.at(3000 + kRamp + 5), second);
    EXPECT_EQ(r.unit_->fourteen_bit_value(0), 100 * 128 + 64);
    // The other outputs never moved.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(r.controller(k).at(4999), 0.0f) << k;
    }
    // The last glide ended near sample 3735, and the unit sleeps once nothing is moving.
    EXPECT_TRUE(r.unit_->is_sleeping());
}

// Bend joins its two data bytes, lower half first, around a centre of 8192: 127 x 128 + 127 =
// 16383 gives 8191/8192, 64 x 128 gives 0 and zero gives -1. Messages for the same output are
// further apart than one glide, so each target is reached.
TEST(Controllers, PressureAndBendAndTheirScales) {
    controllers_rig r;
    r.start();
    r.midi_->send(100, msg(0xD0, 64));
    r.midi_->send(100, msg(0xE0, 0x7F, 0x7F));
    r.midi_->send(2000, msg(0xE0, 0x00, 0x40));
    r.midi_->send(4000, msg(0xE0, 0x00, 0x00));
    r.run_until(6000);
    EXPECT_FLOAT_EQ(r.sinks_[0]->at(100 + kRamp), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(r.sinks_[1]->at(100 + kRamp), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ(r.sinks_[1]->at(2000 + kRamp), 0.0f);
    EXPECT_FLOAT_EQ(r.sinks_[1]->at(4000 + kRamp), -1.0f);
}

TEST(Controllers, NoneChannelsAndSystemMessagesNeverRespond) {
    controllers_rig r(-1, 2);  // first "Type" <none>, channel 3
    r.start();
    r.midi_->send(100, msg(0xB2, 31, 99));  // would be the LSB partner of controller -1
    // 127 is what -1 becomes when cut to seven bits, so a masked comparison would wrongly match.
    r.midi_->send(100, msg(0xB2, 127, 99));
    r.midi_->send(100, msg(0xB0, 2, 99));  // controller 2 but channel 1
    // A system message carries no channel; its low four bits belong to the message type.
    r.midi_->send(200, msg(0xF8));
    // Shows that the unit still listens: the second output responds although the first is set to
    // none.
    r.midi_->send(300, msg(0xB2, 2, 127));  // "Type" 2 on channel 3
    r.run_until(2000);
    EXPECT_EQ(r.controller(0).at(1999), 0.0f);
    EXPECT_EQ(r.unit_->fourteen_bit_value(0), 0);
    EXPECT_FLOAT_EQ(r.controller(1).at(300 + kRamp), 1.0f);  // 7-bit use: MSB / 127
}

}  // namespace
