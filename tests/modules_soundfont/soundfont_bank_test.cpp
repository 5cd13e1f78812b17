/*
 * Checks SoundfontBank from parsing an SF2 file, through building a MIDI channel's zones from a
 * preset, to finding the zone for a key and velocity. The RealBank tests read an installed bank
 * from disk and are skipped when it is absent, while the others build small files with
 * sf2_builder.h and load them from memory. A test usually stores a channel's bank, then selects a
 * program, which fills a zone list that all channels share, so zone_count() is a total over the
 * channels. Some tests change bytes after build() to see how broken files are refused or bad
 * records passed over.
 */
#include "modules/signal/soundfont/soundfont_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/riff_chunk_reader.h"
#include "modules_soundfont/sf2_builder.h"

namespace {

using namespace sf2_test;

constexpr const char* kRealBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The input is gone when this returns, and callers often pass a temporary file image too. The
// later queries therefore rely on the bank keeping nothing that points into either.
int load(SoundfontBank& bank, const bytes& file) {
    RiffMemoryInput input(file);
    return bank.LoadSf2(input);
}

// A constant level is enough because these tests look at records and not at sound. The loop of 10
// to 90 lies inside the 100 values, and the builder's gap brings each sample to 146 points.
sample short_sample(const std::string& name, int16_t value = 1000) {
    sample s;
    s.name = name;
    s.data.assign(100, value);
    s.loop_start = 10;
    s.loop_end = 90;
    return s;
}

// --- the real bank ---

class RealBank : public ::testing::Test {
protected:
    // GoogleTest leaves out the test body when SetUp skips or fails an ASSERT, so the tests below
    // can take a loaded bank for granted.
    void SetUp() override {
        if (!std::filesystem::exists(kRealBank)) {
            GTEST_SKIP() << kRealBank << " is not installed (package timgm6mb-soundfont)";
        }
        auto input = RiffDiskInput::open(kRealBank);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(bank_.LoadSf2(*input), SoundfontBank::kLoaded) << bank_.load_error();
    }
    // GoogleTest creates a new fixture for each test, so channel selections made in one do not
    // reach the next.
    SoundfontBank bank_;
};

TEST_F(RealBank, PresetsAndNames) {
    EXPECT_EQ(bank_.preset_count(), 136);
    EXPECT_EQ(bank_.element_count(SoundfontBank::phdr), 137u);  // with the terminal record
    const struct {
        int bank;
        int program;
        const char* name;
    } presets[] = {
        {0, 73, "Flute TB"},  {0, 47, "Timpani"},  {0, 6, "Harpsichord"},  {0, 96, "IceRain"},
        {128, 0, "Standard"}, {128, 25, "TR 808"}, {128, 48, "Orchestra"},
    };
    for (const auto& p : presets) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(bank_.GetPresetName(p.bank, p.program), p.name);
        EXPECT_EQ(bank_.GetPresetStatus(p.bank, p.program), 0);
    }
    // The index follows the order of records in the file, not the program number: record 0 is
    // program 73.
    EXPECT_EQ(bank_.preset_header(0)->preset, 73);
    // A missing preset gives an empty name and status 1 instead of an error.
    EXPECT_EQ(bank_.GetPresetName(0, 200), "");
    EXPECT_EQ(bank_.GetPresetStatus(0, 200), 1);
    EXPECT_FALSE(bank_.IsBankEmpty(0));
    EXPECT_FALSE(bank_.IsBankEmpty(128));
    EXPECT_TRUE(bank_.IsBankEmpty(5));
}

TEST_F(RealBank, SampleHeadersLieInsideTheSampleData) {
    EXPECT_EQ(bank_.sample_header_count(), 520);
    EXPECT_EQ(bank_.sample_count(), 2882168);
    EXPECT_EQ(bank_.element_count(SoundfontBank::smpl), 2882168u);
    // Stays below sample_header_count(), which leaves out the terminal record. The ASSERT on the
    // pointer stops the test before the checks that read through it.
    for (int i = 0; i < bank_.sample_header_count(); ++i) {
        const sf_sample_header* s = bank_.GetSampleHeader(i);
        SCOPED_TRACE(i);
        ASSERT_NE(s, nullptr);
        EXPECT_LE(s->start, s->end);
        EXPECT_LE(s->end, bank_.sample_count());
        // Together these checks demand start <= loop_start <= loop_end <= end, with end no greater
        // than the number of sample points.
        EXPECT_LE(s->start, s->loop_start);
        EXPECT_LE(s->loop_start, s->loop_end);
        EXPECT_LE(s->loop_end, s->end);
        EXPECT_FALSE(s->is_rom());
        EXPECT_GT(s->sample_rate, 0u);
    }
    EXPECT_EQ(bank_.GetSampleHeader(520), nullptr);  // the terminal record
    EXPECT_EQ(bank_.GetSampleHeader(-1), nullptr);
}

TEST_F(RealBank, ProgramSelectionBuildsPlayableZones) {
    // The bank goes first because selecting a program looks up the preset in the bank stored for
    // the channel.
    bank_.SetChannelBank(0, 0);
    bank_.SetChannelProgram(0, 73);
    const Jzone* zone = bank_.FindZone(0, 69, 100);
    ASSERT_NE(zone, nullptr);
    const sf_sample_header* s = bank_.GetSampleHeader(zone->GetGenerator(Jzone::kSampleId));
    ASSERT_NE(s, nullptr);
    // Eight characters are compared because the name is a fixed-size field, and an explicit length
    // does not depend on a terminating zero.
    EXPECT_EQ(std::string(s->name.data(), 8), "FluteA#5");
    EXPECT_EQ(s->original_pitch, 69);
    // Shows that the correction byte is read as signed: the same byte read unsigned would be 209.
    EXPECT_EQ(s->pitch_correction, -47);
    EXPECT_EQ(zone->GetGenerator(Jzone::kSampleModes), 1);
    EXPECT_EQ(bank_.FindZone(1, 69, 100), nullptr);  // channel 2 has no program
}

// --- synthetic banks ---

TEST(SoundfontBank, RefusesFilesThatAreNoSoundfont) {
    SoundfontBank bank;
    // First a well-formed RIFF file of another type, then three bytes that cannot hold a RIFF
    // header. Both must give the same result code.
    EXPECT_EQ(load(bank, riff_test::form("WAVE", riff_test::chunk("data", bytes(4, 0)))),
              SoundfontBank::kNotSoundfont);
    EXPECT_EQ(load(bank, bytes{1, 2, 3}), SoundfontBank::kNotSoundfont);
    EXPECT_FALSE(bank.load_error().empty());
    // After a refused file the bank still answers queries, as one that holds nothing.
    EXPECT_EQ(bank.preset_count(), 0);
    EXPECT_EQ(bank.FindPreset(0, 0), nullptr);
    EXPECT_TRUE(bank.IsBankEmpty(0));
}

TEST(SoundfontBank, TruncatedSampleChunkIsDamaged) {
    bytes file = one_instrument({zone{{sample_id(0)}}}, {short_sample("A")}).build();
    // Cut the file inside "smpl" (LIST INFO is 24 bytes, the sdta LIST header 12, smpl's 8).
    file.resize(12 + 26 + 12 + 8 + 50);
    SoundfontBank bank;
    EXPECT_EQ(load(bank, file), SoundfontBank::kDamaged);
    // The sample list claims 4 bytes for its type, 8 for the smpl header and 2 * 146 = 292 for the
    // data, 304 in all. The cut file has 108 bytes, so 108 - 36 - 8 = 64 remain after the list's
    // own header.
    EXPECT_EQ(bank.load_error(), "chunk 'LIST' at byte 36 claims 304 bytes, but only 64 remain");
    // Nothing read before the damage was found may stay visible, so the counts are zero again.
    EXPECT_EQ(bank.preset_count(), 0);
    EXPECT_EQ(bank.sample_count(), 0);
    EXPECT_EQ(bank.element_count(SoundfontBank::smpl), 0u);
}

TEST(SoundfontBank, ElementCountsOfAMissingChunkReadZero) {
    sf2_file file = one_instrument({zone{{sample_id(0)}}}, {short_sample("A")});
    bytes built = file.build();
    // Rename "pgen" so no request finds it.
    for (size_t i = 0; i + 4 <= built.size(); ++i) {
        if (built[i] == 'p' && built[i + 1] == 'g' && built[i + 2] == 'e' && built[i + 3] == 'n') {
            built[i + 3] = 'x';
        }
    }
    SoundfontBank bank;
    ASSERT_EQ(load(bank, built), SoundfontBank::kLoaded);
    EXPECT_EQ(bank.element_count(SoundfontBank::pgen), 0u);
    // Raw counts include the terminal records: one sample generator plus the terminal makes 2, and
    // the modulator list holds its terminal alone. The sample data is 100 values plus 46 zeros.
    EXPECT_EQ(bank.element_count(SoundfontBank::igen), 2u);
    EXPECT_EQ(bank.element_count(SoundfontBank::smpl), 146u);
    EXPECT_EQ(bank.element_count(SoundfontBank::pmod), 1u);
    // The preset has no instrument generator now.
    EXPECT_TRUE(bank.RebuildChannelZones(0, 0, 0));
    EXPECT_EQ(bank.zone_count(), 0u);
    // Without an instrument generator the status rule looks at instrument 0.
    EXPECT_EQ(bank.GetPresetStatus(0, 0), 0);
}

TEST(SoundfontBank, GlobalInstrumentZoneSetsTheDefaultsOfTheZonesAfterIt) {
    const std::vector<zone> zones = {
        zone{{set(Jzone::kCoarseTune, 3), set(Jzone::kSampleModes, 1)}},  // global: no sample
        zone{{key_range(0, 59), sample_id(0)}},
        zone{{key_range(60, 127), set(Jzone::kCoarseTune, -2), sample_id(1)}},
    };
    SoundfontBank bank;
    ASSERT_EQ(load(bank, one_instrument(zones, {short_sample("A"), short_sample("B")}).build()),
              SoundfontBank::kLoaded);
    bank.SetChannelBank(0, 0);
    bank.SetChannelProgram(0, 0);
    // Three zones went in, but the global one only supplies defaults and is not playable itself.
    ASSERT_EQ(bank.zone_count(), 2u);
    const Jzone* low = bank.FindZone(0, 40, 64);
    const Jzone* high = bank.FindZone(0, 80, 64);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(low->GetGenerator(Jzone::kSampleId), 0);
    EXPECT_EQ(low->GetGenerator(Jzone::kCoarseTune), 3);
    EXPECT_EQ(low->GetGenerator(Jzone::kSampleModes), 1);
    EXPECT_EQ(high->GetGenerator(Jzone::kSampleId), 1);
    // A zone's own value replaces the global one and is not added to it: the result is -2, not 3 -
    // 2 = 1. Sample modes, which this zone does not set, still come from the global zone.
    EXPECT_EQ(high->GetGenerator(Jzone::kCoarseTune), -2);
    EXPECT_EQ(high->GetGenerator(Jzone::kSampleModes), 1);
    // Defaults of the format.
    EXPECT_EQ(low->GetGenerator(Jzone::kInitialFilterCutoff), 13500);
    EXPECT_EQ(low->GetGenerator(Jzone::kAttackVolEnv), -12000);
    EXPECT_EQ(low->GetGenerator(Jzone::kReleaseVolEnv), -12000);
    EXPECT_EQ(low->GetGenerator(Jzone::kOverridingRootKey), -1);
    EXPECT_EQ(low->GetGenerator(Jzone::kScaleTuning), 100);
    EXPECT_EQ(low->GetGenerator(Jzone::kVelocityRange), Jzone::make_range(0, 127));
    // A generator number beyond the format's list is accepted and gives the same value as
    // generator 0.
    EXPECT_EQ(low->GetGenerator(70), low->GetGenerator(0));
    EXPECT_EQ(low->channel(), 0);
}

TEST(SoundfontBank, LaterZonesWinAndPresetRangesNarrow) {
    sf2_file file;
    file.samples = {short_sample("A"), short_sample("B"), short_sample("C")};
    file.instruments = {
        {"Wide", {zone{{sample_id(0)}}}},
        {"Split",
         {zone{{key_range(0, 63), sample_id(1)}}, zone{{key_range(64, 127), sample_id(2)}}}},
    };
    // Zone 2 narrows instrument "Split" to keys 50-70 and velocities 80-127.
    file.presets = {{"P",
                     0,
                     0,
                     {zone{{instrument(0)}},
                      zone{{key_range(50, 70), velocity_range(80, 127), instrument(1)}}}}};
    SoundfontBank bank;
    ASSERT_EQ(load(bank, file.build()), SoundfontBank::kLoaded);
    bank.SetChannelBank(3, 0);
    bank.SetChannelProgram(3, 0);
    // One zone from the first instrument and two from the second.
    ASSERT_EQ(bank.zone_count(), 3u);
    // Gives -1 when no zone matches, so a missing zone fails the comparison instead of
    // dereferencing null.
    const auto sample_at = [&](int key, int velocity) {
        const Jzone* z = bank.FindZone(3, key, velocity);
        return z ? z->GetGenerator(Jzone::kSampleId) : -1;
    };
    // Key 55 matches both the wide zone and the lower split zone. The split zone comes later in
    // the preset, so its sample 1 wins over sample 0.
    EXPECT_EQ(sample_at(55, 100), 1);  // later zone, overlapping the wide one
    EXPECT_EQ(sample_at(66, 100), 2);
    EXPECT_EQ(sample_at(70, 80), 2);   // bounds are inclusive
    EXPECT_EQ(sample_at(71, 100), 0);  // outside the narrowed keys
    EXPECT_EQ(sample_at(55, 79), 0);   // outside the narrowed velocities
    // The zone keeps the overlap of both ranges: preset keys 50-70 and instrument keys 0-63 leave
    // 50-63.
    EXPECT_EQ(bank.FindZone(3, 55, 100)->GetGenerator(Jzone::kKeyRange), Jzone::make_range(50, 63));
}

TEST(SoundfontBank, GlobalPresetZoneRangesOnlyNarrowThatPreset) {
    sf2_file file;
    file.samples = {short_sample("A")};
    file.instruments = {{"I", {zone{{sample_id(0)}}}}};
    file.presets = {{"P", 0, 0, {zone{{key_range(60, 72)}}, zone{{instrument(0)}}}},
                    {"Q", 1, 0, {zone{{instrument(0)}}}}};
    SoundfontBank bank;
    ASSERT_EQ(load(bank, file.build()), SoundfontBank::kLoaded);
    // Q is selected before P, so this also checks that building channel 0's zones leaves those of
    // channel 1 alone.
    bank.SetChannelBank(1, 0);
    bank.SetChannelProgram(1, 1);  // Q on channel 2: every key
    bank.SetChannelBank(0, 0);
    bank.SetChannelProgram(0, 0);  // P on channel 1: keys 60-72 from its global zone
    EXPECT_EQ(bank.FindZone(0, 59, 64), nullptr);
    EXPECT_NE(bank.FindZone(0, 60, 64), nullptr);
    // Key 20 lies outside 60-72, so this would fail if P's global range reached Q.
    EXPECT_NE(bank.FindZone(1, 20, 64), nullptr);
}

TEST(SoundfontBank, ChannelSelections) {
    sf2_file file;
    file.samples = {short_sample("A")};
    file.instruments = {{"I", {zone{{sample_id(0)}}}}};
    file.presets = {{"P", 5, 0, {zone{{instrument(0)}}}},
                    {"Drums", 0, 128, {zone{{instrument(0)}}}}};
    SoundfontBank bank;
    ASSERT_EQ(load(bank, file.build()), SoundfontBank::kLoaded);
    EXPECT_EQ(bank.channel(2).program, SoundfontBank::kNoProgram);
    EXPECT_EQ(bank.channel(2).bank, 255);
    EXPECT_EQ(bank.channel(2).enabled, 1);

    // A bank change on a channel without a program only stores the bank.
    bank.SetChannelBank(2, 0);
    EXPECT_EQ(bank.channel(2).bank, 0);
    EXPECT_EQ(bank.zone_count(), 0u);
    // The bank stored above is used now, and preset P (bank 0, program 5) supplies the channel's
    // single zone.
    bank.SetChannelProgram(2, 5);
    EXPECT_EQ(bank.zone_count(), 1u);
    // Selecting program 255 removes the zones.
    bank.SetChannelProgram(2, 255);
    EXPECT_EQ(bank.zone_count(), 0u);
    EXPECT_EQ(bank.FindZone(2, 60, 64), nullptr);
    // Programs 128-255 never match a preset.
    EXPECT_FALSE(bank.RebuildChannelZones(2, 0, 133));
    // Percussion bank 128 is found like any other.
    bank.SetChannelBank(9, 128);
    bank.SetChannelProgram(9, 0);
    EXPECT_NE(bank.FindZone(9, 36, 100), nullptr);
    EXPECT_EQ(bank.GetPresetName(128, 0), "Drums");
    // A program naming no preset leaves the channel without zones.
    bank.SetChannelProgram(9, 7);
    EXPECT_EQ(bank.FindZone(9, 36, 100), nullptr);
    // Channels outside 0-15 are ignored.
    bank.SetChannelProgram(16, 5);
    bank.SetChannelProgram(-1, 5);
    // Channels 2 and 9 have lost their zones by now, so a zone added by an ignored channel number
    // would show in this total.
    EXPECT_EQ(bank.zone_count(), 0u);
    bank.set_channel_enabled(4, false);
    EXPECT_FALSE(bank.channel_enabled(4));
    EXPECT_TRUE(bank.channel_enabled(3));
    // An invalid channel reads as disabled, while valid ones start enabled.
    EXPECT_FALSE(bank.channel_enabled(17));
}

TEST(SoundfontBank, SelectingTheSameProgramAgainDoesNothing) {
    SoundfontBank bank;
    ASSERT_EQ(load(bank, one_instrument({zone{{sample_id(0)}}}, {short_sample("A")}).build()),
              SoundfontBank::kLoaded);
    bank.SetChannelBank(0, 0);
    bank.SetChannelProgram(0, 0);
    ASSERT_EQ(bank.zone_count(), 1u);
    const Jzone* before = bank.FindZone(0, 60, 64);
    bank.SetChannelProgram(0, 0);
    // The same address and a count of 1 show that the second selection neither moved the zone nor
    // added a copy.
    EXPECT_EQ(bank.FindZone(0, 60, 64), before);
    EXPECT_EQ(bank.zone_count(), 1u);
}

TEST(SoundfontBank, SelectionsOnEveryChannelNeverGrowTheZoneList) {
    std::vector<zone> zones;
    std::vector<sample> samples;
    for (int k = 0; k < 8; ++k) {
        // Eight zones of 16 keys cover 0-127 without overlap, the last being 112-127.
        zones.push_back(zone{{key_range(k * 16, k * 16 + 15), sample_id(k)}});
        samples.push_back(short_sample("S" + std::to_string(k)));
    }
    SoundfontBank bank;
    ASSERT_EQ(load(bank, one_instrument(zones, samples).build()), SoundfontBank::kLoaded);
    const Jzone* first = nullptr;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < SoundfontBank::kChannels; ++c) {
            bank.SetChannelBank(c, 0);
            // Clearing the program first matters, because selecting the current one again does
            // nothing and the later rounds would then rebuild no zones.
            bank.SetChannelProgram(c, 255);
            bank.SetChannelProgram(c, 0);
        }
        if (!first) {
            // Taken after the first round, when all channels have their zones. The later rounds
            // compare against this address.
            first = &bank.zone(0);
        }
        EXPECT_EQ(&bank.zone(0), first);  // the storage never moved
    }
    // 8 * 16 = 128 zones, so the repeated rounds have left no stale ones behind.
    EXPECT_EQ(bank.zone_count(), 8u * SoundfontBank::kChannels);
}

TEST(SoundfontBank, PresetStatusAndRomSamples) {
    sf2_file file;
    sample rom = short_sample("ROM");
    rom.type = sf_sample_header::kRom | sf_sample_header::kMono;
    file.samples = {short_sample("RAM"), rom};
    file.instruments = {{"Ram", {zone{{sample_id(0)}}}},
                        {"Rom", {zone{{sample_id(1)}}}},
                        {"None", {zone{{set(Jzone::kCoarseTune, 1)}}}}};
    // Each preset has a bank of its own, so IsBankEmpty() can be checked for one kind of preset at
    // a time.
    file.presets = {{"Ram", 0, 1, {zone{{instrument(0)}}}},
                    {"Rom", 1, 2, {zone{{instrument(1)}}}},
                    {"None", 2, 3, {zone{{instrument(2)}}}}};
    SoundfontBank bank;
    ASSERT_EQ(load(bank, file.build()), SoundfontBank::kLoaded);
    // Status 0 means playable, 2 means the sample lies in ROM, and 1 covers both a missing preset
    // and one that leads to no sample.
    EXPECT_EQ(bank.GetPresetStatus(1, 0), 0);
    EXPECT_EQ(bank.GetPresetStatus(2, 1), 2);
    EXPECT_EQ(bank.GetPresetStatus(3, 2), 1);
    EXPECT_EQ(bank.GetPresetStatus(1, 1), 1);  // missing
    EXPECT_FALSE(bank.IsBankEmpty(1));
    // A bank whose only preset needs ROM samples counts as empty, although the preset itself is
    // found.
    EXPECT_TRUE(bank.IsBankEmpty(2));
    EXPECT_TRUE(bank.IsBankEmpty(3));
}

TEST(SoundfontBank, IndicesOutsideTheRecordsAreIgnored) {
    sf2_file file;
    file.samples = {short_sample("A")};
    file.instruments = {{"I", {zone{{sample_id(7)}}, zone{{key_range(10, 20), sample_id(0)}}}}};
    file.presets = {{"Bad instrument", 0, 0, {zone{{instrument(40)}}}},
                    {"Bad sample", 1, 0, {zone{{instrument(0)}}}}};
    bytes built = file.build();
    SoundfontBank bank;
    ASSERT_EQ(load(bank, built), SoundfontBank::kLoaded);
    // Instrument 40 does not exist. The preset is still found, so the result is true, but it adds
    // no zones.
    EXPECT_TRUE(bank.RebuildChannelZones(0, 0, 0));
    EXPECT_EQ(bank.zone_count(), 0u);
    // A zone naming sample 7 (there is one) is left out; the other zone plays.
    EXPECT_TRUE(bank.RebuildChannelZones(0, 0, 1));
    EXPECT_EQ(bank.zone_count(), 1u);
    // One usable zone is enough for status 0, even though the zone before it names a sample that
    // does not exist.
    EXPECT_EQ(bank.GetPresetStatus(0, 1), 0);
    EXPECT_EQ(bank.GetPresetStatus(0, 0), 1);

    // Generator and zone indices of a preset header far past their lists.
    bytes damaged = built;
    const std::string marker = "Bad sample";
    // The name opens the 38-byte preset record, so the match is the record's start. Name, program
    // and bank take 20 + 2 + 2 = 24 bytes, which puts the zone index at offset 24.
    const auto at = std::search(damaged.begin(), damaged.end(), marker.begin(), marker.end());
    ASSERT_NE(at, damaged.end());
    const size_t header = static_cast<size_t>(at - damaged.begin());
    damaged[header + 24] = 0xFF;  // first zone index 0xFFxx
    damaged[header + 25] = 0xFF;
    SoundfontBank broken;
    ASSERT_EQ(load(broken, damaged), SoundfontBank::kLoaded);
    EXPECT_TRUE(broken.RebuildChannelZones(0, 0, 1));
    EXPECT_EQ(broken.zone_count(), 0u);
    // Key 15 lies in the 10-20 zone that answers in the undamaged file.
    EXPECT_EQ(broken.FindZone(0, 15, 64), nullptr);
}

TEST(SoundfontBank, SharedByReferenceCount) {
    // Created with new because the last Release() deletes the object. The count starts at 0, so
    // each holder, the first included, has to call Acquire().
    auto* bank = new SoundfontBank;
    EXPECT_EQ(bank->reference_count(), 0);
    bank->Acquire();
    bank->Acquire();
    EXPECT_EQ(bank->reference_count(), 2);
    bank->Release();
    EXPECT_EQ(bank->reference_count(), 1);
    bank->Release();  // deletes it (the sanitizer build would report a leak otherwise)
}

}  // namespace
