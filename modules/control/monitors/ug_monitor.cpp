/*
 * Copies audio from input to output while gathering things to report as text lines. Three paths
 * lead to print: MIDI events through handle_event, input state changes through
 * on_plug_state_change, and the timed print_periodic. The audio routine prints nothing itself; it
 * only adds to denormal_count_, which print_periodic reads later. Both timed methods queue their
 * own next call, so open has to start each of them once.
 */
#include "modules/control/monitors/ug_monitor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/midi_controller_names.h"
#include "engine/uplug.h"
#include "modules/control/monitors/monitor_line.h"
#include "modules/control/monitors/monitor_line_sink.h"
#include "modules/control/monitors/monitor_texts.h"

namespace {

constexpr const char* kChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
// The order must match the values of disp_mode, since the chosen entry's position arrives in
// disp_mode_: the third entry is 2, kInVoltage.
constexpr const char* kDispModeList = "Func List, Func Changes, In Voltage, Denormal Count";
// Samples hold 1.0 per 10 V.
constexpr double kVoltsPerSample = 10.0;
// A sample counts as very small when its exponent and the top three bits of its fraction are
// all zero: every denormal and the smallest normal values.
constexpr uint32_t kSmallValueMask = 0x7FF00000;
// Leaves out the sign bit, so that -0.0 is taken for zero as well.
constexpr uint32_t kMagnitudeMask = 0x7FFFFFFF;

// Whole samples of a period in seconds, 0 for none; never past what the counter holds.
int32_t samples_of(double rate, double seconds) {
    const double samples = rate * seconds;
    // Written as a negated test so that a NaN product also ends up as 0, along with negative
    // periods and those shorter than one sample.
    if (!(samples >= 1.0)) {
        return 0;
    }
    // Converting a double beyond the int32_t range is undefined, so the limit is applied before
    // the cast.
    if (samples >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(samples);
}

}  // namespace

ug_monitor::ug_monitor() {
    set_process_routine(&ug_monitor::sub_process_passthrough);
}

std::unique_ptr<ug_base> ug_monitor::create_instance() const {
    return std::make_unique<ug_monitor>();
}

std::unique_ptr<ug_base> ug_monitor::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_base::clone(lookup);
    // The console pointer is a member of this class that the base copy cannot carry over; without
    // it the copy would print nothing.
    static_cast<ug_monitor*>(copy.get())->sink_ = sink_;
    return copy;
}

void ug_monitor::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&midi_in_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "MIDI Input Plug");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", kChannelList,
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC,
                      "Signal to Monitor, passed direct through to Output", &input_samples_);
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &output_samples_);
    pins.emplace_back(&print_time_, "Print Time", DR_PARAMETER, DT_DOUBLE, "0", "", 0u,
                      "Time in seconds between debug window printouts. (0 for none");
    pins.emplace_back(&print_state_changes_, "Print Input Stat Changes", DR_PARAMETER, DT_BOOL, "0",
                      "", 0u, "Print changes in input status to debug window");
    pins.emplace_back(&print_ticks_, "Print 'tick' processing", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Prints debug info for every processed sample (passthru routine)");
    pins.emplace_back(&disp_mode_, "Disp Mode", DR_IN, DT_ENUM, "0", kDispModeList, 0u, "");
    pins.emplace_back(&use_trace_window_, "Use Trace Window", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Sends the debug information to the trace window of the programming tools");
}

void ug_monitor::open() {
    build_controller_names();
    ug_base::open();
    set_process_routine(&ug_monitor::sub_process_passthrough);
    const double rate = sample_rate();
    // At 44100 Hz this is 44100 / 10 = 4410 samples. The minimum of 1 keeps check_display from
    // queueing itself again at the same clock time when the rate is very low.
    refresh_period_ = std::max(1, samples_of(rate, 1.0) / kRefreshesPerSecond);
    print_period_ = samples_of(rate, print_time_);
    // With a period of 0 the first call is never queued, and as print_periodic is otherwise queued
    // only by itself, it stays off until the next open.
    if (print_period_ > 0) {
        queue_function_call(clock() + print_period_, &ug_monitor::print_periodic);
    }
    queue_function_call(clock() + refresh_period_, &ug_monitor::check_display);
    print("Open");
}

void ug_monitor::run_block(int sample_count) {
    queue_midi(midi_in_, channel_, 0);
    ug_base::run_block(sample_count);
}

void ug_monitor::handle_event(ug_event* event) {
    if (event->event_type == UET_MIDI) {
        print_message(static_cast<uint32_t>(event->parm1));
        return;
    }
    ug_base::handle_event(event);
}

void ug_monitor::sub_process_passthrough(int start_offset, int sample_count) {
    const float* in = input_samples_ + start_offset;
    float* out = output_samples_ + start_offset;
    int32_t small = 0;
    for (int i = 0; i < sample_count; ++i) {
        // Bits, not float compares: with denormals-are-zero a denormal compares equal to 0.
        const uint32_t bits = std::bit_cast<uint32_t>(in[i]);
        // Zero is excluded by the first test, so plain silence adds nothing to the count.
        small += ((bits & kMagnitudeMask) != 0 && (bits & kSmallValueMask) == 0) ? 1 : 0;
        out[i] = in[i];
    }
    // Saturates instead of wrapping after hours of denormals.
    denormal_count_ = denormal_count_ > std::numeric_limits<int32_t>::max() - small
                          ? std::numeric_limits<int32_t>::max()
                          : denormal_count_ + small;
}

void ug_monitor::on_plug_state_change(sample_time, connector* wire, state_type state) {
    // Only the audio input's state is reported and passed on; changes on the other inputs end
    // here.
    if (wire->to != get_plug(kSignalInPlug)) {
        return;
    }
    if (print_state_changes_) {
        monitor_line time_line;
        append_time_text(time_line, clock(), sample_rate());
        print(time_line.view());
        monitor_line status_line;
        status_line.text("Inp Status ").text(state_name(state)).text(".   ");
        // The plug value is in sample units, so 0.25 prints as "2.50 V".
        status_line.fixed(get_plug(kSignalInPlug)->CurrentValue() * kVoltsPerSample, 2).text(" V");
        print(status_line.view());
        shown_state_ = state;
        request_gui_refresh();
    }
    // Outside the printing branch on purpose: units downstream need the state whether or not it is
    // printed. It is sent with this unit's clock, not with the time passed in.
    get_plug(kSignalOutPlug)->TransmitState(clock(), state);
}

// Compares the state last reported with the one last refreshed, so several changes within one
// period cost a single refresh here.
void ug_monitor::check_display() {
    if (shown_state_ != refreshed_state_) {
        request_gui_refresh();
        refreshed_state_ = shown_state_;
    }
    // A one-off has no later change to end it, so it is turned into a stop after one check. The
    // refreshed state is still ST_ONE_OFF then, so the next check sees a difference and refreshes
    // the panel once more.
    if (shown_state_ == ST_ONE_OFF) {
        shown_state_ = ST_STOP;
    }
    queue_function_call(clock() + refresh_period_, &ug_monitor::check_display);
}

void ug_monitor::print_periodic() {
    if (disp_mode_ == kInVoltage) {
        const float volts = get_plug(kSignalInPlug)->CurrentValue();
        // Prints only on a change. printed_volts_ starts at 0, so an input resting at 0 V prints
        // no first line. The comparison is in sample units and the factor of 10 is applied just
        // for the text.
        if (volts != printed_volts_) {
            printed_volts_ = volts;
            monitor_line line;
            line.fixed(volts * kVoltsPerSample, 6).text(" Volts");
            print(line.view());
        }
    } else if (disp_mode_ == kDenormalCount) {
        // printed_count_ starts at -1, which no count can equal, so the first pass in this mode
        // prints even "0 Denormals".
        if (denormal_count_ != printed_count_) {
            printed_count_ = denormal_count_;
            monitor_line line;
            line.number(denormal_count_).text(" Denormals");
            print(line.view());
        }
    }
    // Queued again even in the modes that print nothing, because disp_mode_ is an input and may
    // change to a printing mode while the engine runs.
    queue_function_call(clock() + print_period_, &ug_monitor::print_periodic);
}

void ug_monitor::print_message(uint32_t message) {
    const int channel = static_cast<int>(message & 0x0F);
    // channel_ counts from 0 like the status nibble: a note-on 0x93 has channel 3 and passes when
    // channel_ is 3 or -1.
    if (channel_ != -1 && channel != channel_) {
        return;
    }
    monitor_line line;
    append_monitor_midi_text(line, message);
    print(line.view());
}

void ug_monitor::print(std::string_view line) {
    if (sink_) {
        sink_->append_line(line);
        request_gui_refresh();
    }
}
