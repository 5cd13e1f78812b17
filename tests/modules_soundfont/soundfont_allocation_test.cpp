// No allocation while the SoundFont units play: a counting operator new (this program's own),
// armed only around the blocks under test, watches notes, loops, releases, pitch bend and
// program and bank changes that rebuild the bank's zones.
#include <gtest/gtest.h>

#include "modules_soundfont/soundfont_test_rig.h"
#include "support/counting_new.h"

namespace {

using counting = counting_new::all_threads;

using namespace sf2_test;

TEST(SoundfontAllocation, PlayingAndSelectingAllocateNothing) {
    sf2_file file;
    sample s;
    s.name = "S";
    s.data = sine(100, 40, 20000.0);
    s.loop_start = 1000;
    s.loop_end = 3000;
    file.samples = {s, s};
    const auto zone_of = [](int sample_index) {
        return zone{{set(Jzone::kAttackVolEnv, -6000), set(Jzone::kReleaseVolEnv, -6000),
                     set(Jzone::kSampleModes, 1), sample_id(sample_index)}};
    };
    file.instruments = {{"A", {zone_of(0)}}, {"B", {zone_of(1)}}};
    file.presets = {{"A", 0, 0, {zone{{instrument(0)}}}}, {"B", 1, 0, {zone{{instrument(1)}}}}};
    sf_test::player_rig rig(4);
    ASSERT_EQ(rig.editor_.load(file.build()), 0);
    rig.editor_.select(0, 0, 0);
    rig.start();
    rig.note_on(0, 60);
    rig.run(4096);  // warm-up: first events, first wake-ups

    counting watch;
    for (int round = 0; round < 8; ++round) {
        const sample_time t = 4096 + round * 4096;
        rig.note_on(t, 62 + round % 3);
        rig.send(t + 100, 0xE0, 0x00, 0x50);
        rig.send(t + 200, 0xC0, round % 2, 0);
        rig.send(t + 300, 0xB0, 0, 0);
        rig.note_off(t + 2000, 62 + round % 3);
        rig.run(4096);
    }
    EXPECT_EQ(watch.count(), 0);
    EXPECT_NE(rig.left().back(), 0.0f);  // the first note still sounds
}

}  // namespace
