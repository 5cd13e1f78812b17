// A headless engine for the wave-file units: a data folder of its own, a host that completes
// file names into it and keeps the messages units post, and helpers that run sox on the files
// (sox checks what the writer wrote and writes what the reader reads).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_host.h"
#include "engine/lookup_table.h"
#include "engine/test_units.h"
#include "modules/scripted_source.h"
#include "platform/paths.h"

namespace wave_test {

class temp_folder {
public:
    temp_folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wave_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~temp_folder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Completes names as the registry does: the default extension when the name has none, the
// data folder in front of a relative name.
class wave_host : public VlEngineHost {
public:
    explicit wave_host(std::string folder)
        : data_folder_(folder + "/"), folder_(std::move(folder)) {}
    std::string resolve_file_path(std::string_view name, std::string_view extension) override {
        std::string path(name);
        if (vl::file_name_only(path).find('.') == std::string::npos)
            path += "." + std::string(extension);
        if (!vl::is_absolute_path(path))
            path = folder_ + "/" + path;
        return path;
    }
    void show_user_message(std::string_view text) override { messages_.emplace_back(text); }
    // Recordings go to the scratch folder unless a test moves them.
    std::string data_folder() override { return data_folder_; }
    std::vector<std::string> messages_;
    std::string data_folder_;

private:
    std::string folder_;
};

class wave_engine {
public:
    explicit wave_engine(int host_block_size = 64, double sample_rate_hz = 44100.0)
        : host_(folder_.path()), engine_(host_block_size, &host_), block_(host_block_size) {
        engine_.master().SetLookupTables(&tables_);
        engine_.master().SetSampleRate(sample_rate_hz);
    }

    template <class Unit>
    Unit* add() {
        return engine_.add<Unit>();
    }
    module_test::scripted_source* constant(float volts) {
        auto* s = add<module_test::scripted_source>();
        s->hold(0, volts * 0.1f);
        return s;
    }
    module_test::scripted_source* streaming(module_test::scripted_source::wave w) {
        auto* s = add<module_test::scripted_source>();
        s->stream(0, std::move(w));
        return s;
    }
    module_test::sample_sink* sink_of(ug_base* unit, int out_plug) {
        auto* sink = add<module_test::sample_sink>();
        wire(unit, out_plug, sink, 0);
        return sink;
    }
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    static void set_value(ug_base* unit, int plug, std::string_view text) {
        unit->get_plug(plug)->SetValueFromText(text);
    }
    void start() { engine_.start(); }
    // One host block after another; false once the engine has stopped.
    bool run(int samples) { return engine_.master().Process(samples); }
    // Host blocks until the engine stops by itself (or the limit); the samples run.
    sample_time run_until_stopped(sample_time limit) {
        sample_time done = 0;
        while (done < limit && engine_.master().Process(block_))
            done += block_;
        return done;
    }
    std::vector<std::string> messages() {
        engine_.master().Idle();
        return host_.messages_;
    }
    VlAudioMaster& master() { return engine_.master(); }
    const temp_folder& folder() const { return folder_; }
    wave_host& host() { return host_; }
    std::string file(std::string_view name) const { return folder_.file(name); }

private:
    LookupTableRegistry tables_;
    temp_folder folder_;
    wave_host host_;
    engine_test::test_engine engine_;
    int block_;
};

// stdout of a shell command.
inline std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

inline std::string soxi(const std::string& option, const std::string& path) {
    std::string out = run_command("soxi " + option + " '" + path + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The file's samples as sox decodes them, interleaved.
inline std::vector<int16_t> sox_pcm16(const std::string& path) {
    const std::string raw = run_command("sox '" + path + "' -t raw -e signed -b 16 - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}
inline std::vector<float> sox_float(const std::string& path) {
    const std::string raw =
        run_command("sox '" + path + "' -t raw -e floating-point -b 32 - 2>/dev/null");
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}
// The values of the "dat" text form, interleaved (the time column dropped).
inline std::vector<double> sox_dat(const std::string& path) {
    const std::string text = run_command("sox '" + path + "' -t dat - 2>/dev/null");
    std::vector<double> values;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.find(';') != std::string::npos)
            continue;
        char* cursor = nullptr;
        const char* p = line.c_str();
        std::strtod(p, &cursor);  // time
        for (;;) {
            char* next = nullptr;
            const double v = std::strtod(cursor, &next);
            if (next == cursor)
                break;
            values.push_back(v);
            cursor = next;
        }
    }
    return values;
}

// Writes raw sample bytes and has sox make a WAV file of them; `format` holds the sox options
// of the raw input (encoding, bits, channels), `out_options` those of the output.
inline bool sox_make_wav(const std::string& path, const void* bytes, size_t size,
                         const std::string& raw_options, int rate,
                         const std::string& out_options = "") {
    const std::string raw = path + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    const std::string command = "sox -t raw -r " + std::to_string(rate) + " " + raw_options + " '" +
                                raw + "' " + out_options + " '" + path + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::filesystem::remove(raw);
    return status == 0 && std::filesystem::exists(path);
}

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline std::string file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void write_file(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted, hidden ones included.
inline std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace wave_test
