// A headless engine for the logic units: units with fixed plugs, units built like a document
// module with a number of wired copies of their auto-duplicating pin, the scripted source and
// recording sink of the module tests, and a sink for list values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine_host.h"
#include "engine/interface_object.h"
#include "engine/processing_order.h"
#include "engine/test_units.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/scripted_source.h"
#include "tests/engine/pin_table.h"

namespace logic_test {

using module_test::sample_sink;
using module_test::scripted_source;

inline constexpr float kHigh = 0.5f;  // 5 V
inline constexpr float kLow = 0.0f;

// Records every value an enum input is told, with its time.
class enum_sink : public ug_base {
public:
    struct told {
        sample_time time;
        int16_t value;
        bool operator==(const told&) const = default;
    };
    int16_t value_ = 0;
    std::vector<told> told_;

    enum_sink() { told_.reserve(1024); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&value_, "In", DR_IN, DT_ENUM, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<enum_sink>();
    }
    void on_plug_state_change(sample_time time, connector*, state_type) override {
        if (told_.size() < told_.capacity()) {
            told_.push_back({time, value_});
        }
    }
};

// A text output whose value the test sets between blocks (announced at the given time).
class text_source : public ug_base {
public:
    std::string text_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&text_, "Text", DR_OUT, DT_TEXT, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<text_source>();
    }
    void set(sample_time time, std::string text) {
        text_ = std::move(text);
        get_plug(0)->TransmitState(time, ST_ONE_OFF);
    }
};

// Keeps the messages units post, as the application would show them.
class recording_host : public VlEngineHost {
public:
    std::vector<std::string> messages_;
    void show_user_message(std::string_view text) override { messages_.emplace_back(text); }
};

class logic_engine : public ug_container_link {
public:
    explicit logic_engine(int host_block_size = 64)
        : master_(std::make_unique<VlAudioMaster>(&host_, VlAudioMaster::Config())) {
        master_->SetHostBlockSize(host_block_size);
        master_->SetSampleRate(44100.0);
    }
    ~logic_engine() override {
        units_.clear();
        links_.clear();
        master_.reset();
    }

    // A unit with one plug per fixed pin.
    template <class Unit>
    Unit* add() {
        auto unit = std::make_unique<Unit>();
        Unit* raw = unit.get();
        prepare(*raw);
        raw->create_plugs_from_pins();
        units_.push_back(std::move(unit));
        return raw;
    }
    // A unit built as a module whose auto-duplicating pin has `copies` wired plugs (and the
    // unwired spare, which gets no unit plug).
    template <class Unit>
    Unit* add_module(int copies) {
        auto unit = std::make_unique<Unit>();
        Unit* raw = unit.get();
        prepare(*raw);
        auto link = std::make_unique<engine_test::test_module_link>();
        std::vector<InterfaceObject> pins;
        raw->describe_plugs(pins);
        for (size_t i = 0; i < pins.size(); ++i) {
            ug_document_plug plug;
            plug.pin_index = static_cast<int>(i);
            plug.direction = pins[i].Direction();
            plug.data_type = pins[i].Datatype();
            if (pins[i].HasFlag(IO_AUTODUPLICATE)) {
                for (int c = 0; c < copies; ++c) {
                    link->plugs_.push_back(plug);
                }
                plug.spare_auto_duplicate = true;
            }
            link->plugs_.push_back(plug);
        }
        link->title_ = std::string(raw->unit_class_name());
        raw->setup_plugs(link.get(), master_.get());
        link->unit_ = raw;
        links_.push_back(std::move(link));
        units_.push_back(std::move(unit));
        return raw;
    }
    static connector* wire(ug_base* from, int out, ug_base* to, int in) {
        return ug_base::connect_plugs(from->get_plug(out), to->get_plug(in));
    }
    scripted_source* constant(float value) {
        auto* s = add<scripted_source>();
        s->hold(0, value);
        return s;
    }
    // A source driving `unit`'s input plug.
    scripted_source* drive(ug_base* unit, int plug, float initial = 0.0f) {
        auto* s = constant(initial);
        wire(s, 0, unit, plug);
        return s;
    }
    sample_sink* sink_of(ug_base* unit, int plug) {
        auto* sink = add<sample_sink>();
        wire(unit, plug, sink, 0);
        return sink;
    }
    void start() {
        std::vector<ug_base*> all;
        for (const auto& unit : units_) {
            all.push_back(unit.get());
        }
        compute_sort_order(all);
        std::stable_sort(all.begin(), all.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master_->Start(all);
        master_->SetRunning(true);
    }
    void run(int samples) { master_->Process(samples); }
    bool is_active(const ug_base* unit) const {
        for (ug_base* u = master_->FirstActiveUnit(); u; u = u->active_next()) {
            if (u == unit) {
                return true;
            }
        }
        return false;
    }
    VlAudioMaster& master() { return *master_; }
    // The messages posted so far (the GUI side's idle step shows them).
    const std::vector<std::string>& messages() {
        master_->Idle();
        return host_.messages_;
    }

    // ug_container_link
    ug_base* create_adder(int) override { return nullptr; }
    ug_base* find_or_create_io_module() override {
        if (!io_module_) {
            io_module_ = add<engine_test::test_io_module>();
        }
        return io_module_;
    }
    Voice* voice_of(int) override { return nullptr; }

private:
    void prepare(ug_base& unit) {
        unit.set_audio_master(master_.get());
        unit.set_container(this);
    }

    recording_host host_;
    std::unique_ptr<VlAudioMaster> master_;
    std::vector<std::unique_ptr<engine_test::test_module_link>> links_;
    std::vector<std::unique_ptr<ug_base>> units_;
    ug_base* io_module_ = nullptr;
};

inline void expect_pins(ug_base& unit, std::span<const pin_test::pin_row> expected) {
    std::vector<InterfaceObject> pins;
    unit.describe_plugs(pins);
    pin_test::expect_pins(pins, expected);
}

}  // namespace logic_test
