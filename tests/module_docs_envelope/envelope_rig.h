// A headless project rig for the envelope editor: a module registry with the real "Multistage
// Env" unit class and its editor document, a gate source on "SV Filter" whose rise and fall the
// test places at exact samples, and a long recorder on "Audio Out". Projects are made, saved,
// loaded, built and run through the document API.
#pragma once

#include <gtest/gtest.h>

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
#include "module_docs/envelope/ctl_env_edit.h"
#include "module_docs/envelope/envelope_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "modules/signal/generators/generators_unit_classes.h"
#include "modules/signal/generators/ug_envelope_ms.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"
#include "tests/support/document_project.h"

namespace envelope_test {

inline constexpr int kRecorderRow = 1;  // "Audio Out"
inline constexpr int kGateRow = 12;     // "SV Filter"
inline constexpr int kEnvelopeRow = 96;

// "Gate": 1.0 from the rise sample up to (not including) the fall sample, 0 elsewhere; it
// streams, so the envelope finds both edges at their exact samples.
class gate_unit : public ug_base {
public:
    float* out_ = nullptr;
    sample_time rise_ = -1;
    sample_time fall_ = -1;

    gate_unit() { set_process_routine(&gate_unit::sub_process); }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Gate", DR_OUT, DT_AUDIO, "0", "", 0u, "Gate", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<gate_unit>();
    }
    std::string_view unit_class_name() const override { return "gate_unit"; }
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            const sample_time t = clock() + i;
            const bool high = rise_ >= 0 && t >= rise_ && (fall_ < 0 || t < fall_);
            out_[offset + i] = high ? 1.0f : 0.0f;
        }
    }
};

// Records every sample of its input, for envelopes of a few seconds.
class long_recorder_unit : public ug_base {
public:
    static constexpr size_t kCapacity = size_t{1} << 18;
    float* in_ = nullptr;
    std::vector<float> samples_;

    long_recorder_unit() {
        samples_.reserve(kCapacity);
        set_process_routine(&long_recorder_unit::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "In", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<long_recorder_unit>();
    }
    std::string_view unit_class_name() const override { return "long_recorder_unit"; }
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count && samples_.size() < kCapacity; ++i)
            samples_.push_back(in_[offset + i]);
    }
};

inline Module_Registry::Options envelope_registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : generators_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    options.unit_classes.push_back({kRecorderRow, &make_unit<long_recorder_unit>});
    options.unit_classes.push_back({kGateRow, &make_unit<gate_unit>});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : envelope_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& envelope_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_envelope_archive_classes(r);
        return r;
    }();
    return registry;
}

// Counts what a listener hears, by code and argument.
class Heard : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
        heard.emplace_back(code, argument);
    }
    int Count(int32_t code, intptr_t argument) const {
        int n = 0;
        for (const auto& [c, a] : heard)
            n += c == code && a == argument ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int32_t, intptr_t>> heard;
};

class EnvelopeProject : public doc_project::DocumentProject {
protected:
    EnvelopeProject() : DocumentProject(envelope_registry_options(), envelope_classes()) {}
    // gate -> envelope -> recorder.
    Ctl_Env_Edit* MakeEnvelopeProject() {
        gate_ = Add("SV Filter", "Gate");
        envelope_ = Add<Ctl_Env_Edit>("Multistage Env", "Env");
        recorder_ = Add("Audio Out", "Recorder");
        Wire(gate_, "Gate", envelope_, "Gate");
        Wire(envelope_, "Signal Out", recorder_, "In");
        return envelope_;
    }
    // Runs until the clock reaches the sample (a whole number of blocks).
    void RunTo(sample_time clock) {
        while (master_->Clock() < clock)
            master_->Process(kBlock);
    }
    gate_unit* Gate() { return UnitOf<gate_unit>(gate_); }
    const std::vector<float>& Out() { return UnitOf<long_recorder_unit>(recorder_)->samples_; }
    float OutAt(sample_time t) {
        const std::vector<float>& out = Out();
        EXPECT_LT(static_cast<size_t>(t), out.size()) << t;
        return static_cast<size_t>(t) < out.size() ? out[static_cast<size_t>(t)] : -99.0f;
    }

    CUG* gate_ = nullptr;
    Ctl_Env_Edit* envelope_ = nullptr;
    CUG* recorder_ = nullptr;
};

// The samples a ramp takes at 44.1 kHz: distance over the single-precision step, at full
// precision, truncated, at least 1 (as the envelope plans it).
inline int ramp_samples(float from, float to, float rate) {
    const float step = std::copysign(static_cast<float>(rate / 44100.0), to - from);
    const double quotient = (static_cast<double>(to) - from) / step;
    return std::max(1, static_cast<int>(quotient));
}

}  // namespace envelope_test
