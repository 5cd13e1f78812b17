// Standard MIDI files: the command-line host's reader, the format helpers' walk over chunks and
// events, and a "MIDI Player" unit playing the bytes in a running engine (looping, so the
// loop point is reached too).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "document/module_registry.h"
#include "engine/engine_host.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "fuzz/fuzz_plugin_instance.h"
#include "hosting/midi_file_reader.h"
#include "modules/control/midi/ug_midi_player.h"
#include "platform/smf_format.h"
#include "plugin/document_project_services.h"

namespace {

constexpr int kBlock = 256;
constexpr int kBlocks = 64;

// Every file name the player asks for is the fuzzer's input.
class InputFileHost : public VlEngineHost {
public:
    explicit InputFileHost(std::string path) : path_(std::move(path)) {}
    void show_user_message(std::string_view) override {}
    std::string resolve_file_path(std::string_view, std::string_view) override { return path_; }

private:
    std::string path_;
};

void walk_events(const uint8_t* data, size_t size) {
    namespace smf = vl::smf;
    smf::header header;
    if (smf::read_header(data, size, header) != smf::header_result::ok)
        return;
    size_t pos = header.first_chunk;
    smf::chunk chunk;
    while (smf::next_chunk(data, size, pos, chunk)) {
        // The reads below are bounded by chunk.length alone, so a chunk that does not fit in the
        // input must be passed over before its bytes are touched.
        if (!chunk.is("MTrk") || !chunk.fits)
            continue;
        const uint8_t* track = data + chunk.data;
        size_t at = 0;
        // Running status starts afresh in each track. In the bytes 00 90 3C 64 10 3C 00 the second
        // event, after delta 10, has no status byte and takes 90 from here.
        uint8_t running = 0;
        smf::event event;
        uint32_t delta = 0;
        while (smf::read_vlq(track, chunk.length, at, delta) &&
               smf::read_event(track, chunk.length, at, running, event) == smf::event_result::ok) {
            if (event.kind == smf::event::meta && event.meta_type == 0x51)
                smf::tempo_micros(track, event);
        }
    }
}

// Runs one whole engine life per input. The host and the master are declared before root, so on
// return root is destroyed first, then the master it was given, then the host.
void play(const std::string& path) {
    static const DocumentProjectServices services("", "");
    InputFileHost host(path);
    VlAudioMaster master(&host);
    master.SetHostBlockSize(kBlock);
    master.SetSampleRate(44100.0);
    master.SetUnitFactory(const_cast<Module_Registry*>(&services.Registry()));
    auto root = std::make_unique<ug_container>();
    root->set_audio_master(&master);
    root->create_plugs_from_pins();
    auto made = std::make_unique<ug_midi_player>();
    made->set_audio_master(&master);
    made->create_plugs_from_pins();
    // The container owns the unit from here on and made is empty; player is only borrowed, to
    // reach the plugs before the engine is built.
    auto* player = static_cast<ug_midi_player*>(root->adopt_unit(std::move(made)));
    *static_cast<std::string*>(player->get_plug(ug_midi_player::kFileNamePlug)->holder()) =
        "input.mid";
    *static_cast<bool*>(player->get_plug(ug_midi_player::kLoopModePlug)->holder()) = true;
    root->BuildEngine();
    master.Start(*root);
    master.SetRunning(true);
    for (int i = 0; i < kBlocks && master.Process(kBlock); ++i) {
    }
    master.SetRunning(false);
    root->close();
    master.Idle();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_messages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vl::MidiFile file;
    std::string error;
    // The result is ignored on purpose: bytes this reader rejects still go to the walk and to the
    // player.
    vl::parse_midi_file(data, size, file, error);
    walk_events(data, size);

    const std::string path = fuzz::scratch_folder() + "/input.mid";
    fuzz::write_file(path, {data, size});
    play(path);
    return 0;
}
