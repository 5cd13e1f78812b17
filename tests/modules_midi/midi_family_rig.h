// Rigs for the MIDI family's tests: an engine whose host captures the units' messages and
// resolves file names into a scratch folder, audio sources that hold or follow a script, a
// MIDI recorder probe, and helpers to write and read Standard MIDI Files with the command-line
// tools (csvmidi, midicsv) and /usr/bin/python3 with mido.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_host.h"
#include "engine/ug_container.h"
#include "engine/vl_audio_master.h"
#include "modules/midi_test_units.h"
#include "modules/scripted_source.h"
#include "platform/paths.h"

namespace midi_family {

using midi_test::msg;
using Bytes = std::vector<uint8_t>;

// A scratch folder removed with its files at the end of the test.
class scratch_folder {
public:
    scratch_folder() {
        char pattern[] = "/tmp/vl_midi_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Names resolve into the scratch folder, with ".mid" added to a name without extension.
class test_host : public VlEngineHost {
public:
    std::string folder_;
    std::vector<std::string> messages_;

    void show_user_message(std::string_view text) override { messages_.emplace_back(text); }
    std::string data_folder() override { return folder_ + "/"; }
    std::string resolve_file_path(std::string_view name, std::string_view extension) override {
        std::string path =
            vl::is_absolute_path(name) ? std::string(name) : folder_ + "/" + std::string(name);
        if (vl::extension_of(path).empty()) {
            path += "." + std::string(extension);
        }
        return path;
    }
};

// A root container on an audio master with the test host and the engine's inserted units.
class rig {
public:
    test_host host_;
    midi_test::module_factory factory_;
    VlAudioMaster master_{&host_};
    std::unique_ptr<ug_container> root_;

    explicit rig(int block = 64, const std::string& folder = "/tmp") {
        host_.folder_ = folder;
        master_.SetHostBlockSize(block);
        master_.SetSampleRate(44100.0);
        master_.SetUnitFactory(&factory_);
        root_ = std::make_unique<ug_container>();
        root_->set_audio_master(&master_);
        root_->create_plugs_from_pins();
    }
    ~rig() { root_.reset(); }
    rig(const rig&) = delete;
    rig& operator=(const rig&) = delete;

    template <class Unit, class... Args>
    Unit* add(Args&&... args) {
        return add_to<Unit>(*root_, std::forward<Args>(args)...);
    }
    template <class Unit, class... Args>
    Unit* add_to(ug_container& box, Args&&... args) {
        auto unit = std::make_unique<Unit>(std::forward<Args>(args)...);
        unit->set_audio_master(&master_);
        unit->create_plugs_from_pins();
        return static_cast<Unit*>(box.adopt_unit(std::move(unit)));
    }
    void start() {
        root_->BuildEngine();
        master_.Start(*root_);
        master_.SetRunning(true);
    }
    // Host blocks until the clock reaches `time` (or the engine stops).
    void run_until(sample_time time, int host_block = 64) {
        while (master_.Clock() < time) {
            const int n =
                static_cast<int>(std::min<sample_time>(host_block, time - master_.Clock()));
            if (!master_.Process(n)) {
                return;
            }
        }
    }
    // Closes every unit, as stopping the engine does.
    void stop() {
        master_.SetRunning(false);
        root_->close();
    }
    std::vector<std::string> messages() {
        master_.Idle();
        return host_.messages_;
    }
};

// Holds an audio value from before the engine starts (an unwired input's stored value).
class preset_level : public ug_base {
public:
    float level_;
    explicit preset_level(float level) : level_(level) {}
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<preset_level>(level_);
    }
    std::string_view unit_class_name() const override { return "preset_level"; }
    void setup_audio_plugs() override {
        ug_base::setup_audio_plugs();
        get_plug(0)->sample_block()->FillAll(level_);
    }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock(), ST_ONE_OFF);
        set_process_routine(&preset_level::process_idle);
    }
};

// ---- files and tools ---------------------------------------------------------------------------

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

inline std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs a shell command; answers its exit status with its standard output in `output`.
inline int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool have_tool(const std::string& name) {
    std::string ignored;
    return run("command -v " + name, ignored) == 0;
}

inline bool have_mido() {
    std::string ignored;
    return run("/usr/bin/python3 -c 'import mido'", ignored) == 0;
}

// Lines of midicsv's listing, each split into trimmed fields.
inline std::vector<std::vector<std::string>> midicsv_records(const std::string& path) {
    std::string output;
    std::vector<std::vector<std::string>> records;
    if (run("midicsv " + quote(path), output) != 0) {
        ADD_FAILURE() << "midicsv failed: " << output;
        return records;
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) {
            const size_t first = field.find_first_not_of(' ');
            fields.push_back(first == std::string::npos ? "" : field.substr(first));
        }
        records.push_back(fields);
    }
    return records;
}

// Big-endian pieces of hand-made files.
inline Bytes smf_header(int format, int tracks, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<uint8_t>(format),
            0,
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division & 0xFF)};
}
inline Bytes smf_chunk(const char* id, const Bytes& body) {
    Bytes out = {static_cast<uint8_t>(id[0]),
                 static_cast<uint8_t>(id[1]),
                 static_cast<uint8_t>(id[2]),
                 static_cast<uint8_t>(id[3]),
                 static_cast<uint8_t>(body.size() >> 24),
                 static_cast<uint8_t>(body.size() >> 16),
                 static_cast<uint8_t>(body.size() >> 8),
                 static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace midi_family
