// A headless project rig for the SoundFont editor objects: a module registry with the real
// SoundFont and math unit classes and this family's document classes, a recorder on "Audio Out",
// a scripted MIDI source on "MIDI In", and the real General MIDI bank installed on the system.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/soundfont/cosc_sf.h"
#include "module_docs/soundfont/ctl_sample_play2.h"
#include "module_docs/soundfont/soundfont_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/midi_ring.h"
#include "engine/ug_container.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/math/math_unit_classes.h"
#include "modules/signal/soundfont/soundfont_bank.h"
#include "modules/signal/soundfont/soundfont_unit_classes.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"
#include "tests/support/document_project.h"

namespace sf_editor_test {

inline const std::string kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline constexpr int kRecorderRow = 1;     // "Audio Out"
inline constexpr int kMidiSourceRow = 16;  // "MIDI In"

// The channel part a freshly chosen file gets: bank 0, preset 0 everywhere, bank 128 on
// channel 10.
inline std::string default_channel_text() {
    std::string text;
    for (int k = 0; k < 16; ++k)
        text += k == 9 ? ",128   0" : ",  0   0";
    return text;
}

inline constexpr int kListRow = 7;  // "List Entry": a plain module that records requests

// A module whose outputs feed the SoundFont modules' "Bank" and "Patch" plugs: it records the
// requests that travel back along the wires.
class RequestProbe : public CUG {
public:
    using CUG::CUG;
    static std::unique_ptr<CDocOb> Create(Module_Info* type) {
        return std::make_unique<RequestProbe>(type);
    }
    void OnPlugMessage(CPlug2*, CPlug2* from, int code) override {
        requests.emplace_back(from != nullptr ? from->get_name() : std::string(), code);
    }
    int Count(std::string_view plug, int code) const {
        int n = 0;
        for (const auto& [name, c] : requests)
            n += name == plug && c == code ? 1 : 0;
        return n;
    }
    std::vector<std::pair<std::string, int>> requests;
};

inline void add_family(std::vector<UnitClassRow>& rows, std::span<const BuiltUnitClass> family) {
    for (const BuiltUnitClass& entry : family)
        rows.push_back({entry.row, entry.create, entry.runs});
}

inline Module_Registry::Options soundfont_registry_options() {
    Module_Registry::Options options;
    add_family(options.unit_classes, soundfont_unit_classes());
    add_family(options.unit_classes, math_unit_classes());
    options.unit_classes.push_back({kRecorderRow, &make_unit<project_test::recorder_unit>});
    options.unit_classes.push_back({kMidiSourceRow, &make_unit<project_test::midi_source_unit>});
    options.document_classes = {{3, &CContainer::Create}, {kListRow, &RequestProbe::Create}};
    for (const DocumentClassRow& row : soundfont_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& soundfont_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_soundfont_archive_classes(r);
        return r;
    }();
    return registry;
}

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts what a listener hears, by code.
class Heard : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t) override { codes.push_back(code); }
    int Count(int32_t code) const {
        int n = 0;
        for (int32_t c : codes)
            n += c == code ? 1 : 0;
        return n;
    }
    std::vector<int32_t> codes;
};

class SoundfontProject : public doc_project::DocumentProject {
protected:
    SoundfontProject() : DocumentProject(soundfont_registry_options(), soundfont_classes()) {}
    CContainer* AddContainer(std::string_view title) { return Add<CContainer>("Container", title); }

    template <class T>
    T* FirstOf(CContainer& container) {
        for (CUG* module : container.ChildModules()) {
            if (auto* found = dynamic_cast<T*>(module))
                return found;
            if (auto* inner = dynamic_cast<CContainer*>(module)) {
                if (T* deeper = FirstOf<T>(*inner))
                    return deeper;
            }
        }
        return nullptr;
    }

    bool Build(double sample_rate = 44100.0) {
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        master_->SetHostBlockSize(kBlock);
        master_->SetSampleRate(sample_rate);
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        if (engine_ == nullptr)
            return false;
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    void Stop() {
        engine_.reset();
        master_.reset();
    }
};

// The strongest period of a stretch of samples, in samples (autocorrelation peak between the
// lags given), refined by a parabola through the peak.
inline double period_of(const std::vector<float>& x, size_t from, size_t count, int min_lag,
                        int max_lag) {
    double best = -1.0;
    int best_lag = min_lag;
    std::vector<double> r(static_cast<size_t>(max_lag) + 2, 0.0);
    for (int lag = min_lag - 1; lag <= max_lag + 1; ++lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + count; ++i)
            sum += static_cast<double>(x[i]) * x[i + static_cast<size_t>(lag)];
        r[static_cast<size_t>(lag)] = sum;
    }
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        if (r[static_cast<size_t>(lag)] > best) {
            best = r[static_cast<size_t>(lag)];
            best_lag = lag;
        }
    }
    const double a = r[static_cast<size_t>(best_lag) - 1];
    const double b = r[static_cast<size_t>(best_lag)];
    const double c = r[static_cast<size_t>(best_lag) + 1];
    const double denominator = a - 2.0 * b + c;
    return best_lag + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}

inline float peak_of(const std::vector<float>& x, size_t from, size_t count) {
    float peak = 0.0f;
    for (size_t i = from; i < from + count && i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

}  // namespace sf_editor_test
