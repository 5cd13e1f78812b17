// "Monitor": passes an audio signal through unchanged, in values and in stream states, and prints
// to its console what it sees: the input's state changes (with the time and the input voltage),
// the input voltage or a count of very small sample values at a set period, and the MIDI
// messages of its channel. It never sleeps. Without a console its lines are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class monitor_line_sink;

class ug_monitor : public ug_base {
public:
    static constexpr int kMidiInPlug = 0;
    static constexpr int kChannelPlug = 1;
    static constexpr int kSignalInPlug = 2;
    static constexpr int kSignalOutPlug = 3;
    static constexpr int kPrintTimePlug = 4;
    static constexpr int kPrintStateChangesPlug = 5;
    static constexpr int kPrintTicksPlug = 6;
    static constexpr int kDispModePlug = 7;
    static constexpr int kUseTraceWindowPlug = 8;

    // "Disp Mode" entries; only the last two print anything.
    enum disp_mode : int16_t {
        kFuncList = 0,
        kFuncChanges = 1,
        kInVoltage = 2,
        kDenormalCount = 3,
    };
    // The display check runs this many times a second.
    static constexpr int kRefreshesPerSecond = 10;

    ug_monitor();

    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // A voice copy prints to the same console.
    std::unique_ptr<ug_base> clone(CUGLookupList& lookup) override;
    void run_block(int sample_count) override;
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    void open() override;
    std::string_view unit_class_name() const override { return "ug_monitor"; }

    // Set by the console that shows the lines, before the engine runs; none drops them.
    void set_line_sink(monitor_line_sink* sink) { sink_ = sink; }
    monitor_line_sink* line_sink() const { return sink_; }

    int32_t denormal_count() const { return denormal_count_; }
    state_type shown_state() const { return shown_state_; }
    int32_t print_period() const { return print_period_; }
    int32_t refresh_period() const { return refresh_period_; }

    // --- process routine ---
    void sub_process_passthrough(int start_offset, int sample_count);

private:
    // Timed: refreshes the panel when the state shown has changed since the last check.
    void check_display();
    // Timed: the voltage or the count, by "Disp Mode".
    void print_periodic();
    void print(std::string_view line);
    void print_message(uint32_t message);

    int16_t channel_ = 0;
    midi_input midi_in_;
    int16_t disp_mode_ = kFuncList;
    state_type shown_state_ = ST_STOP;
    float* input_samples_ = nullptr;
    float* output_samples_ = nullptr;
    int32_t denormal_count_ = 0;
    int32_t printed_count_ = -1;
    bool print_state_changes_ = false;
    bool print_ticks_ = false;       // kept for projects; prints nothing
    bool use_trace_window_ = false;  // kept for projects; there is no trace window
    int32_t print_period_ = 0;       // samples; 0: no periodic print
    double print_time_ = 0.0;        // seconds
    state_type refreshed_state_ = ST_STOP;
    int32_t refresh_period_ = 1;  // samples
    float printed_volts_ = 0.0f;
    monitor_line_sink* sink_ = nullptr;
};
