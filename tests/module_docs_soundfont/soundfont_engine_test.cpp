// The SoundFont modules built from the registry into an engine: the editor object's bank reaches
// the units, a note plays at the key's pitch and the zone's level, selections made on the panel
// while the engine runs reach the bank through the units, and what the engine selects (a MIDI
// program change) comes back to the plugs and the value.
#include <gtest/gtest.h>

#include <cmath>

#include "document/imbedded_file.h"
#include "modules/signal/soundfont/ug_osc_sf.h"
#include "modules/signal/soundfont/ug_sample_player2.h"
#include "modules_soundfont/sf2_builder.h"
#include "soundfont_editor_rig.h"

namespace sf_editor_test {
namespace {

constexpr int kFlute = 73;  // General MIDI program 74
constexpr int kKeyA4 = 69;
constexpr int kVelocity = 100;
constexpr double kRate = 44100.0;

// What a zone of the bank should play for a key, rendered plainly: the stored sample read at
// the zone's step with linear interpolation, looping as the zone says, 0.25 for full scale.
struct reference_tone {
    const Jzone* zone = nullptr;
    double step = 0.0;
    std::vector<float> samples;
};

reference_tone render_reference(const SoundfontBank& bank, int channel, int key, int velocity,
                                size_t count) {
    reference_tone tone;
    tone.zone = bank.FindZone(channel, key, velocity);
    if (tone.zone == nullptr)
        return tone;
    const Jzone& zone = *tone.zone;
    const sf_sample_header* header = bank.GetSampleHeader(zone.GetGenerator(53));
    if (header == nullptr)
        return tone;
    const int root = zone.GetGenerator(58) >= 0 ? zone.GetGenerator(58) : header->original_pitch;
    const double semitones = (key - root) + zone.GetGenerator(51) +
                             (zone.GetGenerator(52) + header->pitch_correction) * 0.01;
    tone.step = std::exp2(semitones / 12.0) * header->sample_rate / kRate;
    const double start = header->start + zone.GetGenerator(0) + zone.GetGenerator(4) * 32768.0;
    const double loop_start =
        header->loop_start + zone.GetGenerator(2) + zone.GetGenerator(45) * 32768.0;
    const double loop_end =
        header->loop_end + zone.GetGenerator(3) + zone.GetGenerator(50) * 32768.0;
    const double end = header->end + zone.GetGenerator(1) + zone.GetGenerator(12) * 32768.0;
    const bool loops = (zone.GetGenerator(54) & 1) != 0 && loop_end > loop_start;
    const int16_t* data = bank.sample_data();
    double position = start;
    for (size_t n = 0; n < count; ++n) {
        if (loops && position >= loop_end)
            position -= loop_end - loop_start;
        if (position >= end) {
            tone.samples.push_back(0.0f);
            continue;
        }
        const auto i = static_cast<int64_t>(position);
        const double f = position - static_cast<double>(i);
        tone.samples.push_back(
            static_cast<float>((data[i] * (1.0 - f) + data[i + 1] * f) / 131072.0));
        position += tone.step;
    }
    return tone;
}

// How far a stretch of output is from the reference times a gain (an envelope), relative to
// the reference's own size: sqrt(sum (out - gain * ref)^2 / sum (gain * ref)^2).
template <class Gain>
double relative_error(const std::vector<float>& out, size_t out_from, const std::vector<float>& ref,
                      size_t ref_from, size_t count, Gain gain) {
    double difference = 0.0;
    double size = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double expected = gain(ref_from + i) * ref[ref_from + i];
        const double d = out[out_from + i] - expected;
        difference += d * d;
        size += expected * expected;
    }
    return size > 0.0 ? std::sqrt(difference / size) : 1.0;
}

class SoundfontEngine : public SoundfontProject {
protected:
    // MIDI In -> [Synth: Soundfont Player] -> recorder, the player on the flute.
    void MakePlayerProject() {
        midi_ = Add("MIDI In", "Keys");
        recorder_ = Add("Audio Out", "Recorder");
        synth_ = AddContainer("Synth");
        Plug(synth_, "Polyphony")->SetValueText("4");
        player_ = AddTo<Ctl_SamplePlay2>(*synth_, "Soundfont Player", "Player");
        WireInto(midi_, "MIDI Out", synth_, player_, "MIDI In");
        WireOut(player_, "Left Out", synth_, recorder_, "In");
        player_->set_text(kBankPath);
        player_->Choose(Ctl_Soundfont_base::Pending::patch, kFlute);
    }
    void Send(sample_time time, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
        auto* source = UnitOf<project_test::midi_source_unit>(midi_);
        ASSERT_NE(source, nullptr);
        source->ring_.push(time, pack_midi(status, data1, data2));
        source->get_plug(0)->WakeDownstream();
    }
    const std::vector<float>& Recorded() {
        return UnitOf<project_test::recorder_unit>(recorder_)->samples_;
    }

    CUG* midi_ = nullptr;
    CUG* recorder_ = nullptr;
    CContainer* synth_ = nullptr;
    Ctl_SamplePlay2* player_ = nullptr;
};

TEST_F(SoundfontEngine, APlayerNotePlaysAtItsKeysPitchAndTheZonesLevel) {
    MakePlayerProject();
    SoundfontBank* bank = player_->Bank();
    ASSERT_NE(bank, nullptr);
    struct Case {
        int key;
        double hertz;
    };
    for (const Case& c : {Case{kKeyA4, 440.0}, Case{kKeyA4 + 12, 880.0}}) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(Build(kRate)) << failure_.message;
        auto* unit = UnitOf<ug_sample_player2>(player_);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->bank(), bank);
        EXPECT_GE(bank->reference_count(), 2);  // the editor object and the units
        Run(kBlock);
        const sample_time note_at = master_->Clock() + 10;
        Send(note_at, 0x90, static_cast<uint8_t>(c.key), kVelocity);
        Run(16384);
        const std::vector<float>& out = Recorded();
        ASSERT_EQ(out.size(), static_cast<size_t>(kBlock + 16384));
        const auto note = static_cast<size_t>(note_at);
        EXPECT_EQ(peak_of(out, 0, note), 0.0f);  // nothing before the note
        const reference_tone tone = render_reference(*bank, 0, c.key, kVelocity, 16384);
        ASSERT_NE(tone.zone, nullptr);
        ASSERT_EQ(tone.samples.size(), 16384u);
        // The key's frequency, measured from the output.
        const double nominal = kRate / c.hertz;
        const double period = period_of(out, note + 8192, 4096, static_cast<int>(nominal * 0.6),
                                        static_cast<int>(nominal * 1.6));
        EXPECT_NEAR(kRate / period, c.hertz, c.hertz * 0.02);
        // The sample at the zone's step under the linear envelope: the attack to full level,
        // then the decay towards the sustain level 1 - attenuation / 1000.
        const double attack = std::exp2(tone.zone->GetGenerator(34) / 1200.0) * kRate;
        const double decay = std::exp2(tone.zone->GetGenerator(36) / 1200.0) * kRate;
        const double sustain = 1.0 - tone.zone->GetGenerator(37) / 1000.0;
        const auto envelope = [&](size_t n) {
            const double t = static_cast<double>(n);
            if (t < attack)
                return t / attack;
            if (t < attack + decay)
                return 1.0 + (sustain - 1.0) * (t - attack) / decay;
            return sustain;
        };
        EXPECT_LT(relative_error(out, note + 2048, tone.samples, 2048, 8192, envelope), 0.03);
        const float level = peak_of(out, note + 8192, 4096);
        EXPECT_GT(level, 0.05f);
        EXPECT_LT(level, 0.25f);
        Stop();
    }
}

TEST_F(SoundfontEngine, AnOscillatorPlaysItsBankAtThePitchInput) {
    recorder_ = Add("Audio Out", "Recorder");
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    Wire(osc, "Left (mono)", recorder_, "In");
    osc->set_text(kBankPath);
    osc->Choose(Ctl_Soundfont_base::Pending::patch, kFlute);
    Plug(osc, "Gate")->SetValueText("5");   // high from the start
    Plug(osc, "Pitch")->SetValueText("5");  // 5 V: A4
    SoundfontBank* bank = osc->Bank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->channel(0).program, kFlute);
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    auto* unit = UnitOf<ug_osc_sf>(osc);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->bank(), bank);
    Run(16384);
    EXPECT_TRUE(unit->playing());
    const std::vector<float>& out = Recorded();
    ASSERT_EQ(out.size(), 16384u);
    const double period = period_of(out, 8192, 4096, 60, 160);
    EXPECT_NEAR(kRate / period, 440.0, 440.0 * 0.02);
    // 8 V: velocity 101. No envelope: the sample plays at its own level from the first sample.
    const reference_tone tone = render_reference(*bank, 0, kKeyA4, 101, 16384);
    ASSERT_NE(tone.zone, nullptr);
    EXPECT_LT(relative_error(out, 0, tone.samples, 0, 16384, [](size_t) { return 1.0; }), 0.03);
    EXPECT_NEAR(peak_of(out, 0, 16384), peak_of(tone.samples, 0, 16384), 0.005f);
    EXPECT_GT(peak_of(out, 0, 16384), 0.05f);
}

TEST_F(SoundfontEngine, APanelSelectionWhileRunningReachesTheBankThroughTheUnits) {
    MakePlayerProject();
    SoundfontBank* bank = player_->Bank();
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    Run(kBlock);
    refreshes_.Drain();
    player_->Choose(Ctl_Soundfont_base::Pending::channel, 4);
    player_->Choose(Ctl_Soundfont_base::Pending::patch, 56);
    // The editor object only changed its own table: the bank follows at the next block.
    EXPECT_EQ(player_->Choice(4).preset, 56);
    EXPECT_EQ(bank->channel(4).program, 0);
    Run(kBlock);
    EXPECT_EQ(bank->channel(4).program, 56);
    EXPECT_NE(bank->FindZone(4, 60, 100), nullptr);
    // The units asked for a refresh; it changes nothing that is already in step.
    const std::string value = player_->FormatProgramValue(0);
    EXPECT_GE(refreshes_.Drain(), 1u);
    EXPECT_EQ(player_->FormatProgramValue(0), value);
    EXPECT_EQ(value.substr(kBankPath.size() + 8 * 4, 8), ",  0  56");
}

TEST_F(SoundfontEngine, AProgramChangeFromMidiComesBackToThePlugsAndTheValue) {
    MakePlayerProject();
    player_->Choose(Ctl_Soundfont_base::Pending::channel, 2);
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    Run(kBlock);
    refreshes_.Drain();
    Send(master_->Clock() + 3, 0xC2, 19);    // channel 3: program 20
    Send(master_->Clock() + 4, 0xB2, 0, 8);  // and bank 8
    Run(kBlock);
    EXPECT_EQ(player_->Bank()->channel(2).program, 19);
    EXPECT_EQ(player_->Bank()->channel(2).bank, 8);
    EXPECT_GE(refreshes_.Drain(), 1u);
    EXPECT_EQ(player_->Choice(2).preset, 19);
    EXPECT_EQ(player_->Choice(2).bank, 8);
    EXPECT_EQ(Plug(player_, "Patch")->ValueText(), "19");
    EXPECT_EQ(Plug(player_, "Bank")->ValueText(), "8");
    EXPECT_EQ(player_->FormatProgramValue(0).substr(kBankPath.size() + 8 * 2, 8), ",  8  19");
    EXPECT_EQ(player_->Status(), 0);
}

TEST_F(SoundfontEngine, AnotherFileWhileRunningIsTakenByTheUnitsAndTheOldBankIsFreedAtTheEnd) {
    MakePlayerProject();
    SoundfontBank* first = player_->Bank();
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    auto* unit = UnitOf<ug_sample_player2>(player_);
    ASSERT_EQ(unit->bank(), first);
    // The same bank under another name: the project's embedded copy.
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>("gm.sf2", file_bytes(kBankPath)));
    registry_.AdoptEmbeddedFiles(std::move(files));
    player_->set_text("gm.sf2");
    SoundfontBank* second = player_->Bank();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(player_->FormatProgramValue(0), "gm.sf2" + default_channel_text());
    Run(kBlock);
    EXPECT_EQ(unit->bank(), second);
    Send(master_->Clock() + 1, 0x90, kKeyA4, kVelocity);
    Run(4096);
    EXPECT_GT(peak_of(Recorded(), Recorded().size() - 2048, 2048), 0.01f);
    Stop();
    EXPECT_EQ(second->reference_count(), 1);  // only the editor object holds it now
}

TEST_F(SoundfontEngine, ARomSampleNoteIsSilentAndTheStatusShowsIt) {
    using namespace sf2_test;
    sample rom{"Rom", sine(100, 40, 8000.0)};
    rom.type = 0x8001;
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>(
        "rom.sf2", one_instrument({zone{{sample_id(0)}}}, {rom}).build()));
    registry_.AdoptEmbeddedFiles(std::move(files));
    recorder_ = Add("Audio Out", "Recorder");
    auto* osc = Add<Cosc_sf>("Soundfont Oscillator", "Osc");
    Wire(osc, "Left (mono)", recorder_, "In");
    osc->set_text("rom.sf2");
    ASSERT_NE(osc->Bank(), nullptr);
    Plug(osc, "Gate")->SetValueText("5");
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    Run(kBlock * 4);
    EXPECT_EQ(peak_of(Recorded(), 0, Recorded().size()), 0.0f);
    EXPECT_EQ(osc->Status(), 0);  // not before the engine's request is served
    EXPECT_GE(refreshes_.Drain(), 1u);
    EXPECT_EQ(osc->Status(), 1);
    EXPECT_EQ(osc->DisplayLines(),
              (std::vector<std::string>{"CH  1", "[ON ]", "BNK   0", "1 - ROM SAMPLE NA",
                                        "ROM SAMPLE", "[LOAD]"}));
}

TEST_F(SoundfontEngine, AChannelSwitchedOffOnThePanelIgnoresItsNotes) {
    MakePlayerProject();
    player_->ToggleChannelEnabled();  // channel 1 off
    ASSERT_EQ(player_->DisplayLines()[1], "[OFF]");
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    Run(kBlock);
    Send(master_->Clock() + 1, 0x90, kKeyA4, kVelocity);
    Run(2048);
    EXPECT_EQ(peak_of(Recorded(), 0, Recorded().size()), 0.0f);
    Send(master_->Clock() + 1, 0x91, kKeyA4, kVelocity);  // channel 2 still plays
    Run(2048);
    EXPECT_GT(peak_of(Recorded(), Recorded().size() - 1024, 1024), 0.01f);
}

TEST_F(SoundfontEngine, WithoutABankTheUnitsPlayNothing) {
    MakePlayerProject();
    player_->OnCommand(0, Ctl_Soundfont_base::kUnloadCommand);
    ASSERT_TRUE(Build(kRate)) << failure_.message;
    auto* unit = UnitOf<ug_sample_player2>(player_);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->bank(), nullptr);
    Run(kBlock);
    Send(master_->Clock() + 1, 0x90, kKeyA4, kVelocity);
    Run(4096);
    EXPECT_EQ(peak_of(Recorded(), 0, Recorded().size()), 0.0f);
}

}  // namespace
}  // namespace sf_editor_test
