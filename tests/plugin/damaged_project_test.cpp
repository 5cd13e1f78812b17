// Projects that once crashed the plug-in, kept in tests/data/repro: each one either is refused
// at start-up or starts with the damaged module left out of the engine, and in both cases a
// message names what is damaged. The plug-in then resumes, plays a note and suspends without a
// sanitizer report and with finite output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst_event_list.h"
#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/vl_vst.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

intptr_t host_callback(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vl::HOST_VERSION ? vl::kVstVersion : 0;
}

std::string repro_path(const std::string& name) {
    return std::string(VELOSTRUM_SOURCE_DIR) + "/tests/data/repro/" + name;
}

struct ReproCase {
    const char* file;
    bool starts;          // false: refused at start-up
    const char* message;  // a part of the message that names the damage
};

class DamagedProject : public ::testing::TestWithParam<ReproCase> {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
    }
    void TearDown() override {
        if (effect != nullptr)
            dispatch(vl::PLUG_CLOSE);
        vl::MessageSink::instance().set_echo(true);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Starts the plug-in "Repro.so" on the file as its data file.
    void start(const std::string& file) {
        write_bytes(scratch.Path("Repro.dat"), read_bytes(repro_path(file)));
        VlVstSetup setup;
        setup.services = std::make_unique<DocumentProjectServices>(scratch.path() + "/",
                                                                   scratch.Path("Repro.so"));
        setup.builder = std::make_unique<DocumentEngineBuilder>();
        setup.module_path = scratch.Path("Repro.so");
        vl::AudioEffect* made = make_vl_vst(&host_callback, std::move(setup));
        effect = made != nullptr ? made->getAeffect() : nullptr;
    }
    // Resume, a note over a few blocks, suspend; answers the largest output magnitude (NaN when
    // any sample was not finite).
    float play() {
        constexpr int kBlock = 64;
        dispatch(vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, 44100.f);
        dispatch(vl::PLUG_SET_BLOCK_SIZE, 0, kBlock);
        dispatch(vl::PLUG_MAINS_CHANGED, 0, 1);
        const size_t channels = static_cast<size_t>(std::max(effect->numOutputs, 0));
        const size_t inputs = static_cast<size_t>(std::max(effect->numInputs, 0));
        std::vector<std::vector<float>> out(channels, std::vector<float>(kBlock));
        std::vector<std::vector<float>> in(inputs, std::vector<float>(kBlock, 0.5f));
        std::vector<float*> outs, ins;
        for (auto& channel : out)
            outs.push_back(channel.data());
        for (auto& channel : in)
            ins.push_back(channel.data());
        vl::VstEventList events;
        float peak = 0.f;
        for (int block = 0; block < 16; ++block) {
            events.Clear();
            if (block == 0)
                events.AppendMidi(0, 0x90, 60, 100);
            if (block == 10)
                events.AppendMidi(7, 0x80, 60, 0);
            if (!events.IsEmpty())
                dispatch(vl::PLUG_PROCESS_EVENTS, 0, 0, events.Events());
            effect->processReplacing(effect, ins.data(), outs.data(), kBlock);
            for (const auto& channel : out)
                for (const float sample : channel)
                    peak = std::isfinite(sample) ? std::max(peak, std::fabs(sample)) : NAN;
        }
        dispatch(vl::PLUG_MAINS_CHANGED, 0, 0);
        return peak;
    }
    static bool logged(const std::string& part) {
        for (const std::string& message : vl::MessageSink::instance().messages())
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }
    static std::string all_messages() {
        std::string text;
        for (const std::string& message : vl::MessageSink::instance().messages())
            text += message + "\n";
        return text;
    }

    Scratch scratch;
    vl::AEffect* effect = nullptr;
};

TEST_P(DamagedProject, IsRefusedOrPlaysWithoutTheDamagedModuleAndSaysWhy) {
    const ReproCase& c = GetParam();
    start(c.file);
    ASSERT_EQ(effect != nullptr, c.starts) << all_messages();
    if (effect != nullptr) {
        EXPECT_FALSE(std::isnan(play()));
    }
    EXPECT_TRUE(logged(c.message)) << all_messages();
}

INSTANTIATE_TEST_SUITE_P(
    Repro, DamagedProject,
    ::testing::Values(
        ReproCase{"project-duplicate-pin-index.dat", true,
                  "The module \"Oscillator\" (Oscillator) is damaged and left out of the sound: "
                  "pin 6 (\"Freq Scale\") has two plugs."},
        ReproCase{"project-pin-biquad-null-store.dat", true,
                  "The module \"Moog Filter\" (Moog Filter) is damaged and left out of the "
                  "sound: pin 2 (\"Resonance\") has two plugs."},
        ReproCase{"project-pin-envelope-wild-block.dat", true,
                  "The module \"ADSR\" (ADSR) is damaged and left out of the sound: plug 5 names "
                  "pin 12, which the module type does not have."},
        ReproCase{"project-pin-osc-null-store.dat", true,
                  "The module \"Oscillator\" (Oscillator) is damaged and left out of the sound: "
                  "pin 2 (\"Waveform\") has two plugs."},
        ReproCase{"project-pin-vca-null-load.dat", true,
                  "The module \"VCA\" (VCA) is damaged and left out of the sound: pin 1 "
                  "(\"Volume\") has two plugs."},
        // An envelope's record whose type text became the oscillator's.
        ReproCase{"project-type-swap-osc-null-offset.dat", true,
                  "The module \"ADSR\" (Oscillator) is damaged and left out of the sound: pin 7 "
                  "(\"PM Depth\") has no plug."},
        ReproCase{"project-adder-plug-mismatch.dat", true,
                  "The module \"Float Adder\" (Float Adder) is damaged and left out of the "
                  "sound: plug 0 names pin 5376, which the module type does not have."},
        ReproCase{"project-archive-use-after-free.dat", false,
                  "Repro: Can't read plugin data file. ("},
        ReproCase{"project-archive-use-after-free.dat", false,
                  "Repro.dat: A container's child is an object of class CPlugIO2)"},
        // Found by the project fuzz target: a wire whose two ends are one plug sat twice in
        // that plug's list and was freed twice when the engine went.
        ReproCase{"project-wire-to-itself.dat", true,
                  "to itself (a damaged file): the wire is left out."}),
    [](const ::testing::TestParamInfo<ReproCase>& info) {
        std::string name = std::to_string(info.index) + "_";
        for (const char* p = info.param.file; *p != '\0' && *p != '.'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
