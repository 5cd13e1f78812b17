// A module that gives up never silences the plug-in: the MIDI player at its song's end or with a
// file that is no MIDI file, the MIDI and WAV recorders with a file they cannot open and the WAV
// recorder at its time limit each end their own work (and say why once) while an oscillator
// beside them keeps sounding through and after the event.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/cug.h"
#include "document/plug2.h"
#include "engine/ug_base.h"
#include "platform/message_sink.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/vl_vst.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

intptr_t version_only_host(vl::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vl::HOST_VERSION ? vl::kVstVersion : 0;
}

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr char kModuleTitle[] = "Module under test";

// One note for a quarter second at 120 bpm (480 ticks per quarter); the track ends there.
std::vector<uint8_t> short_song() {
    return {'M',  'T',  'h', 'd', 0,    0,    0,    6,  0, 0,    0,    1,    0x01, 0xE0,  //
            'M',  'T',  'r', 'k', 0,    0,    0,    13,                                   //
            0x00, 0x90, 60,  100, 0x81, 0x70, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
}

struct StopCase {
    const char* what;
    const char* type;
    // Plug values of the module, by name; "@" stands for the scratch folder.
    std::vector<std::pair<const char*, std::string>> values;
    // Part of the message the module posts once; empty when it gives up without one.
    std::string message;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.what;
}

class ModuleStop : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
        write_bytes(scratch.Path("song.mid"), short_song());
        write_bytes(scratch.Path("text.mid"), {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
        // In the data folder, where recordings go: a plain file where a folder would have to
        // be, so nothing can be opened below it.
        std::filesystem::create_directories(scratch.Path("Test"));
        write_bytes(scratch.Path("Test/blocker"), {'x'});
    }
    void TearDown() override {
        if (effect != nullptr)
            effect->dispatcher(effect, vl::PLUG_CLOSE, 0, 0, nullptr, 0.f);
        vl::MessageSink::instance().set_echo(true);
    }

    // A saw at 440 Hz to output 1 and the module beside it, wired to nothing.
    std::vector<uint8_t> project(const StopCase& c) {
        ProjectShape shape{.inputs = 0, .outputs = 1, .midi = false, .patch_select = false};
        shape.inside = [&](Module_Registry& registry, CContainer& top,
                           std::vector<CPlug2*>& outputs) {
            CUG& oscillator = add_module(registry, top, "Oscillator");
            wire(plug_of(oscillator, "Audio Out"), *outputs[0]);
            outputs[0] = nullptr;
            CUG& module = add_module(registry, top, c.type);
            module.SetTitle(kModuleTitle);
            for (const auto& [plug, value] : c.values) {
                std::string text = value;
                if (text.starts_with("@"))
                    text = scratch.Path(text.substr(1));
                plug_of(module, plug).SetValueText(text);
            }
        };
        const std::unique_ptr<DocumentProjectServices> services = make_test_services();
        const std::unique_ptr<CContainer> root = make_project_root(shape, services->Registry());
        return project_bytes(make_settings(), *root, services->Registry());
    }
    void start(const std::vector<uint8_t>& bytes) {
        write_bytes(scratch.Path("Test.dat"), bytes);
        VlVstSetup setup;
        setup.services = make_test_services(scratch.path() + "/", scratch.Path("Test.so"));
        setup.builder = std::make_unique<DocumentEngineBuilder>();
        setup.module_path = scratch.Path("Test.so");
        vl::AudioEffect* made = make_vl_vst(&version_only_host, std::move(setup));
        ASSERT_NE(made, nullptr);
        plugin = static_cast<VlVst*>(made);
        effect = made->getAeffect();
        effect->dispatcher(effect, vl::PLUG_SET_SAMPLE_RATE, 0, 0, nullptr, kRate);
        effect->dispatcher(effect, vl::PLUG_SET_BLOCK_SIZE, 0, kBlock, nullptr, 0.f);
        effect->dispatcher(effect, vl::PLUG_MAINS_CHANGED, 0, 1, nullptr, 0.f);
    }
    // Output 1 over that many seconds, block by block.
    std::vector<float> render(double seconds) {
        std::vector<float> out;
        std::vector<float> block(kBlock);
        float* outputs[] = {block.data()};
        const auto blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b) {
            std::fill(block.begin(), block.end(), 99.0f);
            effect->processReplacing(effect, nullptr, outputs, kBlock);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    ug_base* module_unit() {
        const auto* root = dynamic_cast<CContainer*>(plugin->App().GetDocument()->Root());
        CContainer* top = root != nullptr ? top_container_of(*root) : nullptr;
        CUG* module = top != nullptr ? child_named(*top, kModuleTitle) : nullptr;
        return module != nullptr ? module->Unit() : nullptr;
    }

    Scratch scratch;
    VlVst* plugin = nullptr;
    vl::AEffect* effect = nullptr;
};

TEST_P(ModuleStop, TheModuleEndsItsWorkAndThePatchPlaysOn) {
    const StopCase& c = GetParam();
    start(project(c));
    const std::vector<float> out = render(2.0);
    // Every tenth of a second holds the saw at full level: not one stretch of silence.
    const size_t window = kRate / 10;
    for (size_t start = 0; start + window <= out.size(); start += window) {
        float peak = 0.0f;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::fabs(out[i]));
        ASSERT_GT(peak, 0.4f) << "silent from sample " << start;
        ASSERT_LE(peak, 1.0f) << start;
    }
    ug_base* unit = module_unit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->work_ended());
    // The engine still runs and the message came once, with nobody calling effIdle.
    EXPECT_TRUE(plugin->App().IsEngineRunning());
    effect->dispatcher(effect, vl::PLUG_MAINS_CHANGED, 0, 0, nullptr, 0.f);
    if (!c.message.empty()) {
        const std::vector<std::string> messages = vl::MessageSink::instance().messages();
        const auto count = std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
            return m.find(c.message) != std::string::npos;
        });
        EXPECT_EQ(count, 1) << testing::PrintToString(messages);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlaceThatGivesUp, ModuleStop,
    ::testing::Values(
        StopCase{"PlayerAtTheSongsEnd", "MIDI Player", {{"File Name", "@song.mid"}}, ""},
        StopCase{"PlayerWithAFileThatIsNoMidiFile",
                 "MIDI Player",
                 {{"File Name", "@text.mid"}},
                 "Module under test : This is NOT a Standard MIDI File"},
        StopCase{"MidiRecorderThatCannotOpenItsFile",
                 "MIDI Recorder",
                 {{"File Name", "blocker/take"}},
                 "Module under test : File open error : "},
        StopCase{"WaveRecorderAtItsTimeLimit",
                 "Wave Recorder",
                 {{"File Name", "take"}, {"Sample Time", "0.25"}},
                 ""},
        StopCase{"WaveRecorderThatCannotOpenItsFile",
                 "Wave Recorder",
                 {{"File Name", "blocker/take"}},
                 "Module under test : File open error : "}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.what); });

}  // namespace
