// The unit of the "VST Plugin" module: each engine block it hands its audio inputs and the MIDI
// arriving at "MIDI In" to the VST 2 plug-in the module hosts, lets the plug-in process, and
// puts the plug-in's audio on its outputs and the MIDI the plug-in sends on "MIDI Out". With
// "MIDI Automation" on, controller messages (with NRPN and RPN selection) drive the plug-in's
// parameters instead of reaching it.
//
// The module repeats the "Signal in" and "Signal Out" pins once per channel of the hosted
// plug-in, so a unit's plugs are "MIDI In", "Channel", "MIDI Out", the plug-in's inputs, its
// outputs, then the three settings.
//
// Two settings work around faulty plug-ins: "ProcessReplacing Fix" always calls the
// accumulating process entry; "Data Alignment Fix" runs the plug-in on the unit's own 32-frame
// buffers, which delays its output by exactly 32 frames.
//
// A plug-in is another program: what it answers is checked (event counts and types, frame
// offsets), and an exception it throws out of a call is caught here; the unit then stops calling
// it and outputs silence.
//
// Audio thread, except set_wrapper / set_parameters (before open) and post_ui_notify.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "hosting/vst_event_list.h"
#include "platform/vst2/vst_records.h"

namespace vl {
class VST_Wrapper;
}
class parameter_vst;

class ug_vst_plugin : public ug_base {
public:
    static constexpr int kModuleId = 40;
    static constexpr const char* kTypeName = "VST Plugin";
    // Notification code: the module's parameters changed their controller assignment.
    static constexpr int kNotifyRebuildAutomation = 8;
    // Frames the plug-in processes at a time under the alignment fix.
    static constexpr int kAlignedFrames = 32;
    // Pin positions of the type.
    static constexpr int kPinMidiIn = 0;
    static constexpr int kPinChannel = 1;
    static constexpr int kPinMidiOut = 2;
    static constexpr int kPinSignalIn = 3;
    static constexpr int kPinSignalOut = 4;
    static constexpr int kPinReplacingFix = 5;
    static constexpr int kPinAlignFix = 6;
    static constexpr int kPinAutomation = 7;
    static constexpr int kControllers = 128;

    using ParameterArray = std::vector<std::unique_ptr<parameter_vst>>;

    ug_vst_plugin();
    ~ug_vst_plugin() override;

    // ---- virtual operations -----------------------------------------------------------------
    // Code 8 rebuilds the automation map; others as every unit.
    void on_ui_notify(int code, int value) override;
    // UET_MIDI_CONTROLLER drives parameters (and the NRPN/RPN selection); others as every unit.
    void handle_event(ug_event* event) override;
    std::unique_ptr<ug_base> create_instance() const override;
    // Queues the automation events of the waiting MIDI first, when automation is on.
    void run_block(int sample_count) override;
    // A change of either fix setting selects the process routine again.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // Collects the buffers, resumes the plug-in at the engine's rate and block size, selects the
    // routine and builds the automation map.
    void open() override;
    // Suspends the plug-in.
    void close() override;
    std::string_view unit_class_name() const override { return "ug_vst_plugin"; }

    // ---- set by the module before the unit opens ---------------------------------------------
    void set_wrapper(vl::VST_Wrapper* wrapper) { wrapper_ = wrapper; }
    vl::VST_Wrapper* wrapper() const { return wrapper_; }
    // The module's parameter array (entries may be null); read at open and on code 8.
    void set_parameters(const ParameterArray* parameters) { parameters_ = parameters; }
    // Plugs for a unit without a document module: the pins, "Signal in" repeated `inputs` times
    // and "Signal Out" `outputs` times.
    void create_plugs_for_channels(int inputs, int outputs);

    // ---- what the plug-in asks of the host (through the module) ------------------------------
    // The plug-in's MIDI output, taken only while the unit is inside one of its calls: anything
    // sent from another thread or outside processing is dropped.
    void receive_plugin_midi(const vl::VstEvents* events);
    // The host's time information moved to the current engine block, only inside processing.
    vl::VstTimeInfo* get_time_info(int32_t filter);
    void build_automation_map();

    // ---- state, for the module and tests -------------------------------------------------------
    bool failed() const { return failed_; }
    int16_t channel() const { return channel_; }
    int automation_list_size(int controller) const;
    int16_t selected_nrpn() const { return nrpn_; }
    int16_t selected_rpn() const { return rpn_; }

    // ---- process routines --------------------------------------------------------------------
    void process_replacing_direct(int start, int frames);
    void process_direct(int start, int frames);
    void process_replacing_aligned(int start, int frames);
    void process_aligned(int start, int frames);
    // After a failure, or without a plug-in once resumed: silent outputs.
    void process_silence(int start, int frames);

private:
    void resume_plugin();
    void select_process_routine();
    void build_midi_events(sample_time span_start, int frames);
    void queue_automation_events(int sample_count);
    // Formed as the plug-in receives it: the message's status with its channel dropped when one
    // channel is chosen; false for a message the channel filter or system status stops.
    bool filtered_status(uint32_t message, uint8_t& status) const;
    void direct(int start, int frames, bool replacing);
    void aligned(int start, int frames, bool replacing);
    // One call of the plug-in's processing, guarded: false when it threw.
    bool call_plugin(float** inputs, float** outputs, int frames, bool replacing);
    void send_events();
    void fail(std::string_view what);
    void silence_outputs(int start, int frames);
    void drive_parameters(int controller, int value);

    // Plug values (holders of the described pins).
    midi_input midi_in_;
    midi_output midi_out_;
    int16_t channel_ = 0;
    bool replacing_fix_ = false;
    bool align_fix_ = false;
    bool automation_ = false;

    int replacing_fix_plug_ = -1;
    int align_fix_plug_ = -1;
    vl::VstEventList events_;
    vl::VST_Wrapper* wrapper_ = nullptr;
    const ParameterArray* parameters_ = nullptr;

    std::vector<float*> input_buffers_;
    std::vector<float*> output_buffers_;
    std::vector<bool> input_wired_;
    std::vector<float*> plugin_inputs_;
    std::vector<float*> plugin_outputs_;
    // An unwired input reads zeros of its own: a plug-in that writes into its inputs must not
    // change the engine's shared silence.
    std::vector<float> zeros_;
    std::vector<float> discard_;
    std::vector<std::array<float, 2 * kAlignedFrames>> staging_in_;
    std::vector<std::array<float, 2 * kAlignedFrames>> staging_out_;
    int fill_ = 0;
    int read_pos_ = 0;

    int16_t rpn_ = -1;
    int16_t nrpn_ = -1;
    // The automation map: the parameters controller n drives are entries
    // list_start_[n] .. list_start_[n + 1] - 1 of list_entries_.
    std::array<int32_t, kControllers + 1> list_start_{};
    std::vector<parameter_vst*> list_entries_;

    bool resumed_ = false;
    bool in_plugin_call_ = false;
    bool failed_ = false;
    bool refresh_wanted_ = false;
    int32_t current_call_frames_ = 0;
    std::thread::id processing_thread_{};
    // Ring position up to which waiting messages were turned into automation events.
    int64_t automation_pos_ = 0;
    vl::VstTimeInfo time_info_{};
};
