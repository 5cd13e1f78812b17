// Document stand-ins and probes for the panel unit tests: a panel module that the units ask for
// refreshes (through a real GuiUpdateQueue, so "still queued" is what the units see), one that
// keeps per-program values, a sequencer document with patterns made of notes, and a probe that
// records the texts a text output hands on.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/connector.h"
#include "engine/gui_update_queue.h"
#include "engine/refreshable.h"
#include "engine/ug_base.h"
#include "engine/ug_module_link.h"
#include "engine/uplug.h"
#include "modules/control/panel/panel_program_source.h"
#include "modules/control/panel/step_sequencer_document.h"

namespace panel_test {

// A document module as the units see it: refresh requests go into a real queue; Refresh counts.
class panel_module : public ug_module_link, public Refreshable {
public:
    std::string title_ = "Panel";
    GuiUpdateQueue queue_;
    int requests_ = 0;
    int refreshes_ = 0;

    ~panel_module() override { queue_.Clear(); }

    std::string_view unit_title() const override { return title_; }
    ug_base* unit() const override { return nullptr; }
    int document_plug_count() const override { return 0; }
    ug_document_plug document_plug(int) const override { return {}; }
    void request_gui_refresh() override {
        ++requests_;
        queue_.Push(this);
    }
    void Refresh() override { ++refreshes_; }
    // The panel draws what it was asked to.
    size_t drain() { return queue_.Drain(); }
};

// A panel control that keeps one value per program.
class program_values_module : public panel_module, public panel_program_source {
public:
    int current_program_ = 0;
    std::map<int, float> volts_;
    std::map<int, std::string> texts_;

    float program_float(int program) const override {
        const auto found = volts_.find(program < 0 ? current_program_ : program);
        return found == volts_.end() ? 0.0f : found->second;
    }
    void program_text(int program, std::string& text) const override {
        const auto found = texts_.find(program < 0 ? current_program_ : program);
        // Assigned in place, as a document must do on the audio thread.
        if (found == texts_.end()) {
            text.clear();
        } else {
            text.assign(found->second);
        }
    }
};

// One note of a pattern: on at a tick of the bar, off some ticks later.
struct pattern_note {
    int tick;
    int note;
    int velocity;
    int length;
};

// A sequencer document whose patterns are lists of notes.
class sequencer_module : public panel_module, public step_sequencer_document {
public:
    struct pattern {
        int length = 96;
        std::vector<pattern_note> notes;
    };
    bool song_mode_ = false;
    int song_[kSongLength] = {};
    int current_pattern_ = 0;
    std::map<int, pattern> patterns_;
    std::vector<int> built_;  // the patterns built, in order

    sequencer_module() {
        for (int& entry : song_) {
            entry = -1;
        }
        built_.reserve(1024);
        timed_.reserve(1024);
    }
    bool song_mode() const override { return song_mode_; }
    int song_entry(int position) const override { return song_[position]; }
    int current_pattern() const override { return current_pattern_; }
    void BuildMidiBar(int number, MidiBar& bar) override {
        if (built_.size() < built_.capacity()) {
            built_.push_back(number);
        }
        const auto found = patterns_.find(number);
        if (number < 0 || found == patterns_.end()) {
            bar.length = 6;
            return;
        }
        // Messages by tick, note-offs first at a tick, then in time order as delta ticks.
        // Kept between builds, so that building on the audio thread allocates nothing.
        std::vector<std::pair<int, uint32_t>>& timed = timed_;
        timed.clear();
        for (const pattern_note& n : found->second.notes) {
            timed.emplace_back(n.tick,
                               0x90u | (uint32_t(n.note) << 8) | (uint32_t(n.velocity) << 16));
            timed.emplace_back(n.tick + n.length, 0x80u | (uint32_t(n.note) << 8));
        }
        // Note-offs before note-ons at a tick; std::sort, as a stable sort would take a buffer.
        std::sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
            const auto key = [](const std::pair<int, uint32_t>& e) {
                return std::tuple(e.first, e.second & 0xF0u, e.second);
            };
            return key(a) < key(b);
        });
        int last = 0;
        for (const auto& [tick, message] : timed) {
            bar.append(tick - last, message);
            last = tick;
        }
        bar.length = found->second.length;
    }

private:
    std::vector<std::pair<int, uint32_t>> timed_;
};

// Records every text its "Text In" is handed, with the time (the first when it opens).
class text_probe : public ug_base {
public:
    std::string text_;
    std::vector<std::pair<sample_time, std::string>> received_;

    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&text_, "Text In", DR_IN, DT_TEXT, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<text_probe>();
    }
    void on_plug_state_change(sample_time time, connector*, state_type) override {
        received_.emplace_back(time, text_);
    }
};

}  // namespace panel_test
