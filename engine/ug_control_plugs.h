// Engine side of the "Control Plugs" module, which mirrors values of the running patch onto
// free panel controls: it averages each audio input, checks the averages ten times a second and
// asks its document module for a refresh when one has moved; texts arriving on its text inputs
// are handed to the document module at once. Its plugs are made per plug of the document
// module, with the mirrored parameters' types.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

// What the unit needs of its document module beyond ug_module_link.
class control_plugs_text_target {
public:
    virtual ~control_plugs_text_target() = default;
    // Audio thread: the text that reached the unit's text input at this plug position. Must not
    // wait on GUI work.
    virtual void PostText(int plug_index, std::string_view text) = 0;
};

class ug_control_plugs : public ug_base {
public:
    static constexpr int kChecksPerSecond = 10;
    // The average follows its input with the weight of 1000 samples per sample.
    static constexpr int kAveragingSamples = 1000;
    // A move smaller than this since the last report is not reported.
    static constexpr float kReportThreshold = 0.00001f;

    ug_control_plugs();

    std::unique_ptr<ug_base> create_instance() const override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Every plug makes its holder (texts too), not only the audio plugs.
    void setup_audio_plugs() override;
    // Base open, averaging routine, one entry per audio input from plug 1 on, first check a
    // tenth of a second after the clock.
    void open() override;
    // Text inputs hand their text to the document module; every input that is not audio asks
    // for a refresh.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    std::string_view unit_class_name() const override { return "ug_control_plugs"; }

    // GUI thread (the document module's refresh): calls apply(plug index, value) for every
    // entry whose reported value changed since the last call, clearing its mark.
    template <class Apply>
    void take_changed_values(Apply&& apply) {
        for (size_t i = 0; i < entry_count_; ++i) {
            averaging_entry& entry = entries_[i];
            if (entry.changed.exchange(false, std::memory_order_acq_rel)) {
                apply(entry.plug_index, entry.reported.load(std::memory_order_relaxed));
            }
        }
    }

    // Inspection (audio thread, or when the engine does not run).
    size_t entry_count() const { return entry_count_; }
    float average(size_t entry) const { return entries_[entry].average; }
    float reported_value(size_t entry) const {
        return entries_[entry].reported.load(std::memory_order_relaxed);
    }
    int plug_index_of_entry(size_t entry) const { return entries_[entry].plug_index; }

    void sub_process_average(int start_offset, int sample_count);

private:
    struct averaging_entry {
        const float* samples = nullptr;
        int plug_index = 0;
        float average = 0.0f;
        // Read by the GUI side while the engine runs.
        std::atomic<float> reported{0.0f};
        std::atomic<bool> changed{false};
    };

    void check();
    int samples_between_checks() const;

    int checks_per_second_ = kChecksPerSecond;
    // Made at open, before the engine runs; fixed while it runs.
    std::unique_ptr<averaging_entry[]> entries_;
    size_t entry_count_ = 0;
};
