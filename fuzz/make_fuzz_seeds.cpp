// Writes the seed files of the fuzz targets that our own code makes (the rest come from sox
// and mido, see make_seeds.sh): the demo project, the demo plug-in's bank and program chunks
// and program files, fxp/fxb files of each kind, small SoundFont banks, WAV files with and
// without a sampler loop, and wave-shaper formulas.
//
//   make_fuzz_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/cug_with_patches.h"
#include "fuzz/fuzz_plugin_instance.h"
#include "hosting/wav_file.h"
#include "modules_soundfont/sf2_builder.h"
#include "platform/fx_file.h"
#include "platform/wav_format.h"
#include "plugin/shell_container.h"
#include "plugin/vl_vst.h"
#include "support/riff_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// main stores its argument here before the first seed function runs, and seed() puts it in front
// of each path it writes.
std::string g_folder;

// Writes one seed as folder/target/name. create_directories accepts a folder that is already
// there, so several seeds can share a target, but their names must differ within it or they
// address the same file.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string folder = g_folder + "/" + target;
    std::filesystem::create_directories(folder);
    fuzz::write_file(folder + "/" + name, bytes);
}

// The bytes are the characters alone, with no terminating zero, because the fuzz target takes the
// whole input as its text.
void seed_text(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, Bytes(text.begin(), text.end()));
}

// Puts the selector in byte 0 and the payload unchanged behind it: selector 1 with {9, 8} gives
// {1, 9, 8}.
Bytes with_selector(uint8_t selector, const Bytes& bytes) {
    Bytes out{selector};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// One running demo instance supplies the chunks and the fx files, so Suspend() comes after the
// last read from it.
void plugin_seeds() {
    seed("fuzz_project", "demo.dat", fuzz::demo_project());
    const std::unique_ptr<fuzz::PluginInstance> demo = fuzz::start_demo("Seeds", 64);
    fuzz::PluginInstance& plugin = *demo;
    seed("fuzz_host_chunk", "demo-bank", with_selector(0, plugin.Chunk(false)));
    seed("fuzz_host_chunk", "demo-program", with_selector(1, plugin.Chunk(true)));
    // The cast gives null when the top container's document object is of another class; then just
    // the two fx seeds are skipped.
    auto* top = dynamic_cast<CUG_with_patches*>(&plugin.Plugin()->TopContainer()->DocumentObject());
    if (top != nullptr) {
        seed("fuzz_fx_file", "demo.fxp", top->EncodeFxFile(true));
        seed("fuzz_fx_file", "demo.fxb", top->EncodeFxFile(false));
    }
    plugin.Suspend();
}

void fx_seeds() {
    vl::FxFile program;
    program.kind = vl::FxFile::Kind::kParamsProgram;
    program.fx_id = 0x41424344;
    program.num_programs = 1;
    program.programs = {{"Params", {0.f, 0.25f, 1.f}}};
    seed("fuzz_fx_file", "params.fxp", vl::encode_fx_file(program));
    // The copy carries fx_id over from the program; the fields that differ for a bank are set
    // again below.
    vl::FxFile bank = program;
    bank.kind = vl::FxFile::Kind::kParamsBank;
    bank.version = 2;
    bank.num_programs = 2;
    bank.current_program = 1;
    bank.programs = {{"One", {0.5f, 0.5f}}, {"Two", {0.1f, 0.9f}}};
    seed("fuzz_fx_file", "params.fxb", vl::encode_fx_file(bank));
    vl::FxFile chunk_bank;
    chunk_bank.kind = vl::FxFile::Kind::kChunkBank;
    chunk_bank.fx_id = 0x41424344;
    // The programs list stays empty here: a chunk bank carries its content in the eight bytes of
    // the chunk.
    chunk_bank.num_programs = 4;
    chunk_bank.chunk = {1, 2, 3, 4, 5, 6, 7, 8};
    seed("fuzz_fx_file", "chunk.fxb", vl::encode_fx_file(chunk_bank));
}

void soundfont_seeds() {
    using namespace sf2_test;
    sample tone{"Sine", sine(100, 20, 12000.0)};
    tone.loop_start = 100;
    tone.loop_end = 1900;
    // Keys 0 to 59 and 60 to 127 meet without gap or overlap, so a key falls in exactly one zone.
    // Both zones play sample 0, and generator 54 is set in the lower one alone.
    const sf2_file single = one_instrument({zone{{key_range(0, 59), sample_id(0), set(54, 1)}},
                                            zone{{key_range(60, 127), sample_id(0)}}},
                                           {tone});
    seed("fuzz_soundfont", "one-instrument.sf2", single.build());

    sf2_file layered;
    sample left{"Left", sine(50, 10, 8000.0)};
    left.type = 4;
    left.link = 1;
    sample right{"Right", sine(50, 10, 8000.0)};
    right.type = 2;
    right.link = 0;
    // This order fixes the indices that the link fields and sample_id() use: left is 0 and right
    // is 1.
    layered.samples = {left, right};
    layered.instruments.push_back({"Stereo",
                                   {zone{{velocity_range(0, 63), sample_id(0)}},
                                    zone{{velocity_range(64, 127), sample_id(1)}}}});
    layered.instruments.push_back({"Mono", {zone{{sample_id(0), set(51, -12)}}}});
    // instrument(0) is "Stereo" and instrument(1) is "Mono", by the order of the push_back calls
    // above.
    layered.presets.push_back({"Piano", 0, 0, {zone{{instrument(0)}}}});
    layered.presets.push_back({"Drums", 0, 128, {zone{{key_range(35, 81), instrument(1)}}}});
    seed("fuzz_soundfont", "two-presets.sf2", layered.build());
}

void wav_seeds() {
    vl::WavAudio audio;
    audio.sample_rate = 22050;
    audio.channels.assign(2, std::vector<float>(64));
    // Channel 0 climbs from -0.5 to 63/64 - 0.5 = 0.484375 and channel 1 is its negative, so the
    // channels differ and stay well inside full scale.
    for (size_t i = 0; i < 64; ++i) {
        audio.channels[0][i] = static_cast<float>(i) / 64.f - 0.5f;
        audio.channels[1][i] = 0.5f - static_cast<float>(i) / 64.f;
    }
    seed("fuzz_riff_wav", "stereo-pcm16.wav", vl::encode_wav(audio, vl::WavSampleFormat::kPcm16));
    seed("fuzz_riff_wav", "stereo-float.wav", vl::encode_wav(audio, vl::WavSampleFormat::kFloat32));

    // A mono file with a sampler chunk that loops its second half.
    using namespace riff_test;
    const vl::WavFormat format = vl::WavFormat::make(vl::kWavFormatPcm, 1, 44100, 16);
    const auto header = vl::make_wav_header(format, 0);
    // Bytes 20 to 35 of a plain WAV header are the 16-byte format body. The RIFF and chunk headers
    // before it are left out because form() and chunk() supply them.
    bytes fmt(header.begin() + 20, header.begin() + 36);
    bytes samples;
    // The ramp ends at 99 * 300 = 29700, below 32767, so it does not wrap into negative 16-bit
    // samples.
    for (int i = 0; i < 100; ++i)
        put_u16(samples, static_cast<uint16_t>(i * 300));
    bytes sampler;
    // A sampler chunk starts with nine words: seven descriptive ones, left at zero, then the loop
    // count and the length of extra data.
    for (int i = 0; i < 7; ++i)
        put_u32(sampler, 0);
    put_u32(sampler, 1);  // loops
    put_u32(sampler, 0);
    // One loop record: identifier, type 0 (forward), start 50, end 99, fraction, and play count 0
    // for endless. The end is inclusive, so 99 is the last of the 100 samples.
    for (const uint32_t word : {0u, 0u, 50u, 99u, 0u, 0u})
        put_u32(sampler, word);
    bytes body = chunk("fmt ", fmt);
    append(body, chunk("data", samples));
    append(body, chunk("smpl", sampler));
    const bytes file = form("WAVE", body);
    seed("fuzz_riff_wav", "mono-loop.wav", file);
}

// The formulas read x, which the fuzz target steps from -1 to 1. "clip" flattens once x passes 1/6
// either way, and the root in "nested" stays real because 2 + cos is at least 1.
void waveshaper_seeds() {
    seed_text("fuzz_waveshaper_expression", "sine", "sin(x * pi)");
    seed_text("fuzz_waveshaper_expression", "cubic", "x - x*x*x/3");
    seed_text("fuzz_waveshaper_expression", "assigned", "(a = 2) + a * x");
    seed_text("fuzz_waveshaper_expression", "clip", "max(-0.5, min(0.5, x * 3))");
    seed_text("fuzz_waveshaper_expression", "nested", "tanh(exp(abs(x)) - sqrt(2 + cos(e * x)))");
}

}  // namespace

// A wrong argument count ends with status 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    g_folder = argv[1];
    fuzz::quiet_messages();
    plugin_seeds();
    fx_seeds();
    soundfont_seeds();
    wav_seeds();
    waveshaper_seeds();
    return 0;
}
