// A project that plays a module from a library of our own module format, rendered through the
// built plug-in by the command-line host: the project's one input passes through the tests'
// library (output = input x its "Gain", 2 by default), whether the library travels inside the
// project or lies in the plug-in's module folder. The output is the input doubled, to the
// sample; with "Gain" set to 0.5 in the project, halved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/imbedded_file.h"
#include "hosting/wav_file.h"
#include "platform/file_bytes.h"
#include "plugin_test_support.h"

namespace {

using namespace plugin_test;

constexpr const char* kLibraryFile = "TestGain.vlp";
constexpr int kRate = 44100;

std::string test_library_path() {
    return built("tests/vlp_modules/vlp_test_module.vlp");
}

struct Render {
    bool embed_library;
    const char* gain;  // the project's "Gain" text; empty: the library's default
    float factor;
};

// The project: "In 1" -> the library's module -> "Out 1", written with or without the library
// among its embedded files.
std::vector<uint8_t> gain_project(const Render& render) {
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    Module_Registry& registry = services->Registry();
    registry.AddFile("", kLibraryFile, test_library_path());
    std::unique_ptr<CDocOb> made = registry.CreateEditorObject("Container");
    std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.release()));
    root->SetTitle("Main");
    CContainer& top = add_module<CContainer>(registry, *root, "Container");
    top.SetTitle("Gain Test");
    CUG& outside_source = add_module(registry, *root, "Oscillator");
    CUG& outside_sink = add_module(registry, *root, "VCA");
    CPlug2& in = new_boundary_plug(top, plug_of(outside_source, "Audio Out"), "In 1");
    CPlug2& out = new_boundary_plug(top, plug_of(outside_sink, "Signal"), "Out 1");
    CUG& gain = add_module(registry, top, "TestGain");
    wire(in, plug_of(gain, "Signal In"));
    wire(plug_of(gain, "Signal Out"), out);
    if (*render.gain != '\0')
        plug_of(gain, "Gain").SetValueText(render.gain);
    outside_source.DeleteObject();
    outside_sink.DeleteObject();

    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(vl::read_file_bytes(test_library_path(), 1u << 26, bytes, error)) << error;
    const imbedded_file library(kLibraryFile, bytes);
    std::vector<const vl::CObject*> embedded;
    if (render.embed_library)
        embedded.push_back(&library);
    ProjectSettings settings = make_settings();
    settings.plugin_flags = 0;
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&registry);
    ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, embedded);
    ar.write_object(root.get());
    return ar.take_bytes();
}

// A second of a 220 Hz sine at 0.3, then a ramp: values that show any change of level or time.
vl::WavAudio test_input() {
    vl::WavAudio audio;
    audio.sample_rate = kRate;
    audio.channels.resize(1);
    for (int i = 0; i < kRate; ++i)
        audio.channels[0].push_back(0.3f *
                                    static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kRate)));
    for (int i = 0; i < 4410; ++i)
        audio.channels[0].push_back(static_cast<float>(i) / 10000.0f);
    return audio;
}

class VlpModuleRender : public ::testing::TestWithParam<Render> {};

TEST_P(VlpModuleRender, TheLibrarysModuleScalesThePlugInsInput) {
    const Render& render = GetParam();
    Scratch scratch;
    const std::string library = scratch.Path("GainTest.so");
    std::string output;
    write_bytes(scratch.Path("project.bin"), gain_project(render));
    // Run from a folder of its own: checking the project must leave the libraries it carries
    // nowhere but in its own temporary folder.
    const std::string caller = scratch.Path("caller");
    std::filesystem::create_directories(caller);
    ASSERT_EQ(run_program("cd " + caller + " && " + built("tools/embed_project") + " " +
                              scratch.Path("project.bin") + " " + built("plugin/velostrum_vst.so") +
                              " " + library,
                          &output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::is_empty(caller));
    if (!render.embed_library) {
        // The plug-in's module folder: its data folder.
        std::filesystem::create_directories(scratch.Path("GainTest"));
        std::filesystem::copy_file(test_library_path(), scratch.Path("GainTest/TestGain.vlp"));
    }
    const vl::WavAudio input = test_input();
    std::string error;
    ASSERT_TRUE(
        vl::write_wav_file(scratch.Path("in.wav"), input, vl::WavSampleFormat::kFloat32, error))
        << error;
    ASSERT_EQ(
        run_program(built("tools/vlhost") + " " + library + " --input " + scratch.Path("in.wav") +
                        " --block 300 --tail 0 --output " + scratch.Path("out.wav"),
                    &output),
        0)
        << output;
    EXPECT_NE(output.find("inputs 1, outputs 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("Can't load"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("GainTest/TestGain.vlp")));

    vl::WavAudio rendered;
    ASSERT_TRUE(vl::read_wav_file(scratch.Path("out.wav"), rendered, error)) << error;
    ASSERT_EQ(rendered.channels.size(), 1u);
    ASSERT_GE(rendered.Frames(), input.Frames());
    double worst = 0.0;
    size_t worst_at = 0;
    for (size_t i = 0; i < input.Frames(); ++i) {
        const double error_at =
            std::fabs(rendered.channels[0][i] - render.factor * input.channels[0][i]);
        if (error_at > worst) {
            worst = error_at;
            worst_at = i;
        }
    }
    EXPECT_LT(worst, 1e-6) << "at sample " << worst_at;
}

INSTANTIATE_TEST_SUITE_P(Renders, VlpModuleRender,
                         ::testing::Values(Render{true, "", 2.0f}, Render{false, "", 2.0f},
                                           Render{true, "0.5", 0.5f}),
                         [](const ::testing::TestParamInfo<Render>& info) {
                             return std::string(info.param.embed_library ? "Embedded"
                                                                         : "InFolder") +
                                    (*info.param.gain != '\0' ? "GainSet" : "DefaultGain");
                         });

}  // namespace
