/*
 * Runs a hosted VST 2 plug-in as one unit of the audio engine. open() collects the buffers,
 * resumes the plug-in and picks a process routine; each span then goes through direct() or
 * aligned(), which build the event list, send it and call the plug-in. run_block() first turns
 * waiting controller messages into engine events, and handle_event() later uses them to move
 * parameters through the map from build_automation_map(). in_plugin_call_, processing_thread_ and
 * current_call_frames_ are set around event and process calls so that the plug-in's callbacks can
 * be checked. An exception while resuming, sending events or processing leaves the unit silent
 * until the next open().
 */
#include "hosting/ug_vst_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/connector.h"
#include "engine/plug_types.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "hosting/parameter_vst.h"
#include "hosting/vst_wrapper.h"

namespace {

// Serves as the upper limit for accepted statuses: only 0x80 to 0xEF, the channel messages, get
// past filtered_status().
constexpr uint8_t kSystemStatus = 0xF0;
constexpr uint8_t kStatusBit = 0x80;
constexpr uint8_t kControllerStatus = 0xB0;
constexpr uint32_t kChannelMask = 0x0F;
constexpr uint8_t kKindMask = 0xF0;
constexpr int kDataMask = 0x7F;
constexpr int kHighBits = 0x3F80;  // bits 7-13 of a 14-bit number

// Controllers 98 to 101 select a parameter number in two 7-bit halves; data entry then changes the
// selected one. Controllers 0 to 31 carry a high half whose low half sits kLsbOffset above, as
// with 6 and 38.
constexpr int kNrpnMsb = 99;
constexpr int kNrpnLsb = 98;
constexpr int kRpnMsb = 101;
constexpr int kRpnLsb = 100;
constexpr int kDataEntryMsb = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kLsbOffset = 32;
// Lies outside the 14-bit range 0 to 16383, so it cannot be mistaken for a number that was really
// selected.
constexpr int16_t kNoNumber = -1;

// Events a plug-in may hand back in one call; a larger count is a broken list.
constexpr int32_t kMaxPluginEvents = 4096;
// Events the unit's list holds before it has to grow.
constexpr int32_t kReservedEvents = 256;
// Each parameter joins at most four controller lists.
constexpr size_t kListsPerParameter = 4;

constexpr const char* kFailedMessage =
    "The plug-in failed while processing and has been switched off";

}  // namespace

ug_vst_plugin::ug_vst_plugin() {
    // Shared per patch: the plug-in instance exists once, so the unit is never copied per voice.
    set_flag(UGF_POLYPHONY_WALL, true);
}

ug_vst_plugin::~ug_vst_plugin() = default;

std::unique_ptr<ug_base> ug_vst_plugin::create_instance() const {
    // The new unit has neither wrapper nor parameters; set_wrapper() and set_parameters() must be
    // called on it before it opens.
    return std::make_unique<ug_vst_plugin>();
}

// The order is a contract: open() finds the fix settings by counting from the end, and kPinMidiOut
// counts from the front. The audio pins have no holder because open() collects their sample
// buffers from the plugs themselves.
void ug_vst_plugin::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(&midi_in_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "MIDI Input Plug");
    pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      IO_AUDIO_INPUT_MARK | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel");
    pins.emplace_back(&midi_out_, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0u, "MIDI Output Plug");
    // Audio inputs get the polyphonic-input mark from the descriptor itself (flags 0x41).
    pins.emplace_back(nullptr, "Signal in", DR_IN, DT_AUDIO, "0", "", IO_DYNAMIC, "");
    pins.emplace_back(nullptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", IO_DYNAMIC, "");
    pins.emplace_back(&replacing_fix_, "ProcessReplacing Fix", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Some Plugins malfunction in 'ProcessReplacing' mode. This works around the "
                      "'bug'");
    pins.emplace_back(&align_fix_, "Data Alignment Fix", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Some Plugins expect audio aligned in memory. This fixes the problem (with "
                      "some performance overhead)");
    pins.emplace_back(&automation_, "MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0u,
                      "Enables Automation of incoming MIDI to plugin's paramters");
}

void ug_vst_plugin::create_plugs_for_channels(int inputs, int outputs) {
    std::vector<InterfaceObject> pins;
    describe_plugs(pins);
    for (const InterfaceObject& pin : pins) {
        // Only IO_DYNAMIC pins are repeated. Two inputs and two outputs give 3 + 2 + 2 + 3 = 10
        // plugs; a count of zero leaves that pin out altogether.
        int copies = 1;
        if (pin.HasFlag(IO_DYNAMIC))
            copies = pin.Direction() == DR_OUT ? outputs : inputs;
        for (int i = 0; i < copies; ++i)
            add_plug(std::make_unique<UPlug>(this, pin));
    }
    setup_audio_plugs();
}

// ---- opening and closing ------------------------------------------------------------------------

void ug_vst_plugin::open() {
    ug_base::open();
    const bool loaded = wrapper_ != nullptr && wrapper_->IsLoaded();
    const int block = std::max(block_size(), 1);
    // One buffer serves all unwired inputs. It spans a whole engine block because the routines
    // index it with the same start offset as real buffers.
    zeros_.assign(static_cast<size_t>(block), 0.0f);
    // Written by plug-in outputs that the module has no plug for.
    discard_.assign(static_cast<size_t>(block), 0.0f);

    input_buffers_.clear();
    input_wired_.clear();
    output_buffers_.clear();
    for (const auto& plug : plugs_) {
        if (plug->data_type() != DT_AUDIO)
            continue;
        if (plug->direction() == DR_OUT) {
            output_buffers_.push_back(plug->GetSamples());
        } else if (plug->direction() == DR_IN) {
            // Wiring is sampled here and kept in input_wired_, index for index with
            // input_buffers_; the process routines rely on both lists staying in step.
            const bool wired = plug->sample_block() != nullptr;
            input_wired_.push_back(wired);
            input_buffers_.push_back(wired ? plug->GetSamples() : zeros_.data());
        }
    }
    // The plug-in is handed as many channels as it declares, whatever plugs the module has.
    const size_t plugin_in = loaded ? static_cast<size_t>(wrapper_->NumInputs()) : 0;
    const size_t plugin_out = loaded ? static_cast<size_t>(wrapper_->NumOutputs()) : 0;
    while (input_buffers_.size() < plugin_in) {
        input_buffers_.push_back(zeros_.data());
        input_wired_.push_back(false);
    }
    while (output_buffers_.size() < plugin_out)
        output_buffers_.push_back(discard_.data());
    // The pointer arrays and staging buffers are sized once here, so the process routines only
    // fill them in and need no allocation.
    plugin_inputs_.assign(input_buffers_.size(), nullptr);
    plugin_outputs_.assign(output_buffers_.size(), nullptr);
    staging_in_.assign(input_buffers_.size(), {});
    staging_out_.assign(output_buffers_.size(), {});
    fill_ = 0;
    read_pos_ = 0;

    // The three settings come last whatever the channel count, so they are found from the end.
    // With 10 plugs the replacing fix is plug 7 and the alignment fix plug 8.
    replacing_fix_plug_ = plug_count() - 3;
    align_fix_plug_ = plug_count() - 2;
    // Room is reserved here so that ordinary MIDI traffic and later rebuilds of the map need not
    // allocate while audio is running.
    events_.Reserve(kReservedEvents);
    if (parameters_ != nullptr)
        list_entries_.reserve(parameters_->size() * kListsPerParameter);
    rpn_ = kNoNumber;
    nrpn_ = kNoNumber;
    automation_pos_ = 0;
    // Must be cleared before resume_plugin(), which may set it again. Nothing else clears it, so a
    // failed plug-in gets another chance only when the unit is reopened.
    failed_ = false;

    resume_plugin();
    build_automation_map();
}

void ug_vst_plugin::resume_plugin() {
    if (wrapper_ == nullptr || !wrapper_->IsLoaded())
        return;
    // Under the alignment fix the plug-in processes 32 frames whatever the engine block: it is
    // never told a block smaller than what it may be asked to process.
    const int block = std::max(block_size(), kAlignedFrames);
    try {
        wrapper_->SetSampleRate(sample_rate());
        wrapper_->SetBlockSize(block);
        wrapper_->Resume();
        wrapper_->SetSampleRate(sample_rate());
        wrapper_->SetBlockSize(block);
    } catch (...) {
        fail("resume");
        return;
    }
    // Set only after every call above has succeeded. While it is false, select_process_routine()
    // changes nothing and close() does not suspend the plug-in.
    resumed_ = true;
    for (const auto& plug : plugs_) {
        if (plug->direction() == DR_OUT && plug->data_type() == DT_AUDIO)
            plug->TransmitState(clock(), ST_RUN);
    }
    select_process_routine();
}

void ug_vst_plugin::close() {
    // Suspend is sent only to a plug-in that was resumed. An exception from it is swallowed so
    // that the base class still gets to close the unit.
    if (resumed_ && wrapper_ != nullptr && wrapper_->IsLoaded()) {
        try {
            wrapper_->Suspend();
        } catch (...) {
        }
    }
    resumed_ = false;
    ug_base::close();
}

// ---- routine selection
// ----------------------------------------------------------------------------

void ug_vst_plugin::select_process_routine() {
    // Until the plug-in is resumed the current routine stays as it is, which also keeps the
    // silence chosen by fail() when resuming threw.
    if (wrapper_ == nullptr || !wrapper_->IsLoaded() || !resumed_)
        return;
    if (failed_) {
        set_process_routine(&ug_vst_plugin::process_silence);
        return;
    }
    // The setting and the plug-in's own capability give the preferred entry, then a missing entry
    // overrides that choice. With the replacing fix on but no accumulating entry, for example, the
    // replacing one is still used.
    const vl::AEffect* effect = wrapper_->Effect();
    bool replacing = wrapper_->CanReplace() && !replacing_fix_;
    // A plug-in that lacks the entry it would be called through gets the other one.
    if (replacing && effect->processReplacing == nullptr)
        replacing = false;
    if (!replacing && effect->process == nullptr)
        replacing = effect->processReplacing != nullptr;
    if (effect->process == nullptr && effect->processReplacing == nullptr) {
        set_process_routine(&ug_vst_plugin::process_silence);
        return;
    }
    if (!align_fix_) {
        if (replacing)
            set_process_routine(&ug_vst_plugin::process_replacing_direct);
        else
            set_process_routine(&ug_vst_plugin::process_direct);
        return;
    }
    // The staging outputs start with 32 frames of silence pending, so every frame reaches the
    // outputs exactly 32 frames late and every span is filled.
    for (auto& out : staging_out_)
        out.fill(0.0f);
    // Both positions restart together with the cleared buffers; aligned() needs them equal at the
    // start of each call. Changing either fix while aligned therefore drops the frames still
    // staged and begins again with 32 silent ones.
    fill_ = 0;
    read_pos_ = 0;
    if (replacing)
        set_process_routine(&ug_vst_plugin::process_replacing_aligned);
    else
        set_process_routine(&ug_vst_plugin::process_aligned);
}

void ug_vst_plugin::on_plug_state_change(sample_time, connector* wire, state_type) {
    if (wire == nullptr)
        return;
    // The check for a negative index matters because the stored plug positions are -1 until
    // open(), and an unknown plug would otherwise match them.
    const int index = index_of_plug(wire->to);
    if (index >= 0 && (index == replacing_fix_plug_ || index == align_fix_plug_))
        select_process_routine();
}

// ---- MIDI to the plug-in ------------------------------------------------------------------------

bool ug_vst_plugin::filtered_status(uint32_t message, uint8_t& status) const {
    // status is written even when the message is refused, so callers must look at the result
    // first. With channel_ at 2, 0x92 passes as 0x90 and 0x93 is refused; with -1, 0x92 passes
    // unchanged.
    status = static_cast<uint8_t>(message & 0xFF);
    if ((status & kStatusBit) == 0 || status >= kSystemStatus)
        return false;
    if (channel_ != -1) {
        if ((status & kChannelMask) != static_cast<uint32_t>(channel_))
            return false;
        status &= kKindMask;
    }
    return true;
}

int ug_vst_plugin::automation_list_size(int controller) const {
    if (controller < 0 || controller >= kControllers)
        return 0;
    // The extra last element of list_start_ makes this difference valid for controller 127 too.
    // Before a map is built every size is 0.
    return list_start_[static_cast<size_t>(controller) + 1] -
           list_start_[static_cast<size_t>(controller)];
}

void ug_vst_plugin::build_midi_events(sample_time span_start, int frames) {
    // Stops at the first message that is not yet due and leaves it in the ring for a later span,
    // which relies on the ring being in time order. Refused messages are consumed as well, or they
    // would block those behind them.
    events_.Clear();
    while (!midi_in_.is_empty()) {
        const midi_msg message = midi_in_.peek();
        const sample_time delta = message.time - span_start;
        if (delta >= frames)
            break;
        midi_in_.next();
        uint8_t status = 0;
        if (!filtered_status(message.message, status))
            continue;
        const uint8_t data1 = message.data1();
        const uint8_t data2 = message.data2();
        if (automation_ && status == kControllerStatus && automation_list_size(data1) > 0)
            continue;  // it drives a parameter instead
        // A message that is already overdue is moved to the first frame, since an event cannot lie
        // before the span it is sent with.
        events_.AppendMidi(delta < 0 ? 0 : static_cast<int32_t>(delta), status, data1, data2);
    }
}

void ug_vst_plugin::send_events() {
    // Returns no result: after an exception failed_ is set, and the call_plugin() that follows
    // sees it and refuses, so the caller silences the span.
    if (events_.IsEmpty() || failed_)
        return;
    in_plugin_call_ = true;
    processing_thread_ = std::this_thread::get_id();
    // With a length of one frame, receive_plugin_midi() clamps whatever the plug-in sends back
    // during this call to offset 0.
    current_call_frames_ = 1;
    try {
        wrapper_->ProcessEvents(events_.Events());
    } catch (...) {
        in_plugin_call_ = false;
        fail("events");
        return;
    }
    in_plugin_call_ = false;
}

bool ug_vst_plugin::call_plugin(float** inputs, float** outputs, int frames, bool replacing) {
    vl::AEffect* effect = wrapper_->Effect();
    if (effect == nullptr || failed_)
        return false;
    // These three must be set before entering the plug-in, because it may call back for time
    // information or send MIDI from inside the call. The flag is cleared on both ways out, so
    // later callbacks are refused.
    in_plugin_call_ = true;
    processing_thread_ = std::this_thread::get_id();
    current_call_frames_ = frames;
    try {
        if (replacing)
            effect->processReplacing(effect, inputs, outputs, frames);
        else
            effect->process(effect, inputs, outputs, frames);
    } catch (...) {
        in_plugin_call_ = false;
        fail("process");
        return false;
    }
    in_plugin_call_ = false;
    return true;
}

void ug_vst_plugin::fail(std::string_view) {
    // Only the first failure counts, so the message is posted once. The text passed in is not
    // used.
    if (failed_)
        return;
    failed_ = true;
    post_message(kFailedMessage);
    set_process_routine(&ug_vst_plugin::process_silence);
}

void ug_vst_plugin::silence_outputs(int start, int frames) {
    for (float* out : output_buffers_)
        std::fill_n(out + start, frames, 0.0f);
}

// ---- process routines
// -----------------------------------------------------------------------------

void ug_vst_plugin::process_replacing_direct(int start, int frames) {
    direct(start, frames, true);
}

void ug_vst_plugin::process_direct(int start, int frames) {
    direct(start, frames, false);
}

void ug_vst_plugin::process_replacing_aligned(int start, int frames) {
    aligned(start, frames, true);
}

void ug_vst_plugin::process_aligned(int start, int frames) {
    aligned(start, frames, false);
}

void ug_vst_plugin::process_silence(int start, int frames) {
    silence_outputs(start, frames);
}

void ug_vst_plugin::direct(int start, int frames, bool replacing) {
    // The events must be built and sent before the audio call, so that the plug-in already knows
    // them when it renders these frames.
    build_midi_events(clock(), frames);
    for (size_t i = 0; i < input_buffers_.size(); ++i) {
        // A plug-in may write into its inputs: unwired ones are zeroed again each time.
        if (!input_wired_[i])
            std::fill_n(input_buffers_[i] + start, frames, 0.0f);
        plugin_inputs_[i] = input_buffers_[i] + start;
    }
    for (size_t i = 0; i < output_buffers_.size(); ++i) {
        // The accumulating entry adds to what the buffer holds, so it must start from zero; the
        // replacing entry overwrites the buffer and needs no clearing.
        plugin_outputs_[i] = output_buffers_[i] + start;
        if (!replacing)
            std::fill_n(plugin_outputs_[i], frames, 0.0f);
    }
    send_events();
    if (!call_plugin(plugin_inputs_.data(), plugin_outputs_.data(), frames, replacing))
        silence_outputs(start, frames);
}

void ug_vst_plugin::aligned(int start, int frames, bool replacing) {
    // Each staged output holds 64 frames: the pending ones end at index 32, and the plug-in writes
    // its next 32 behind them. Between calls read_pos_ equals fill_, so 32 - fill_ frames are
    // pending, and staged input plus pending output always make up the 32-frame delay.
    const int fill_at_call = fill_;
    int gathered = 0;
    int delivered = 0;
    int blocks = 0;
    while (gathered < frames) {
        const int n = std::min(kAlignedFrames - fill_, frames - gathered);
        for (size_t i = 0; i < input_buffers_.size(); ++i) {
            float* to = staging_in_[i].data() + fill_;
            if (input_wired_[i])
                std::copy_n(input_buffers_[i] + start + gathered, n, to);
            else
                std::fill_n(to, n, 0.0f);
        }
        fill_ += n;
        gathered += n;
        int pending_end = kAlignedFrames;
        if (fill_ == kAlignedFrames) {
            // The staged block began fill_at_call frames before this span. With clock() at 1000
            // and 10 frames already staged, the first block starts at 990 and the next at 1022.
            build_midi_events(clock() - fill_at_call + sample_time{kAlignedFrames} * blocks,
                              kAlignedFrames);
            send_events();
            for (size_t i = 0; i < staging_in_.size(); ++i)
                plugin_inputs_[i] = staging_in_[i].data();
            for (size_t i = 0; i < staging_out_.size(); ++i) {
                // Writing to the second half leaves the pending frames in the first half intact
                // until they have been delivered below.
                plugin_outputs_[i] = staging_out_[i].data() + kAlignedFrames;
                if (!replacing)
                    std::fill_n(plugin_outputs_[i], kAlignedFrames, 0.0f);
            }
            if (!call_plugin(plugin_inputs_.data(), plugin_outputs_.data(), kAlignedFrames,
                             replacing)) {
                // Silences the whole span, including frames delivered by earlier passes of the
                // loop.
                silence_outputs(start, frames);
                return;
            }
            ++blocks;
            fill_ = 0;
            pending_end = 2 * kAlignedFrames;
        }
        // Delivery may run ahead of gathering. For 40 frames with nothing staged, the first pass
        // gathers 32, runs the plug-in, delivers all 40 of the 64 available and keeps 24 at
        // indices 8 to 31. The second pass stages the last 8 and delivers none, leaving fill_ and
        // read_pos_ both at 8.
        const int e = std::min(frames - delivered, pending_end - read_pos_);
        const int k = pending_end - read_pos_ - e;
        for (size_t i = 0; i < staging_out_.size(); ++i) {
            // The frames left over are moved so that they end at index 32 again. When no block
            // ran, source and destination are the same place, which memmove allows and memcpy does
            // not.
            float* staged = staging_out_[i].data();
            std::copy_n(staged + read_pos_, e, output_buffers_[i] + start + delivered);
            std::memmove(staged + kAlignedFrames - k, staged + read_pos_ + e,
                         sizeof(float) * static_cast<size_t>(k));
        }
        delivered += e;
        read_pos_ = kAlignedFrames - k;
    }
}

// ---- MIDI automation ---------------------------------------------------------------------------

void ug_vst_plugin::run_block(int sample_count) {
    // Must come before the base class runs the block, because the process routines called there
    // take the messages out of the ring.
    if (automation_)
        queue_automation_events(sample_count);
    ug_base::run_block(sample_count);
    // However many parameters moved during the block, the display is asked to refresh once.
    if (refresh_wanted_) {
        refresh_wanted_ = false;
        request_gui_refresh();
    }
}

void ug_vst_plugin::queue_automation_events(int sample_count) {
    // Messages stay in the ring for build_midi_events; only those not looked at by an earlier
    // block are turned into events, so a message due after this block is queued once.
    const int64_t kept = midi_in_.position();
    // The saved position is ahead when messages already looked at still wait in the ring. Under
    // the alignment fix, a 20-frame block can queue a controller at frame 5 although
    // build_midi_events() runs only once 32 frames are staged. If the ring has moved past the
    // saved position, reading starts where the ring stands.
    if (automation_pos_ > kept)
        midi_in_.set_position(automation_pos_);
    const sample_time end = clock() + sample_count;
    // Parameter changes are put off by as much as the aligned routines delay the audio: a message
    // at 1010 becomes an event at 1042.
    const sample_time lateness = align_fix_ ? kAlignedFrames : 0;
    while (!midi_in_.is_empty()) {
        const midi_msg message = midi_in_.peek();
        if (message.time >= end)
            break;
        midi_in_.next();
        uint8_t status = 0;
        if (!filtered_status(message.message, status) || status != kControllerStatus)
            continue;
        const int controller = message.data1();
        if (automation_list_size(controller) == 0)
            continue;
        queue_event(message.time + lateness, UET_MIDI_CONTROLLER, controller,
                    message.data2() & kDataMask, 0, true);
    }
    automation_pos_ = midi_in_.position();
    // Puts the ring back, so that build_midi_events() still sees every message, including those
    // that automation does not use.
    midi_in_.set_position(kept);
}

void ug_vst_plugin::build_automation_map() {
    list_start_.fill(0);
    list_entries_.clear();
    if (parameters_ == nullptr)
        return;
    std::array<int32_t, kControllers> counts{};
    // Names every list a parameter with controller c belongs to: its own, the low half 32 above,
    // and for NRPN and RPN parameters also the selecting pair and data entry. The selecting pair
    // matters because queue_automation_events() skips controllers whose list is empty, and the
    // selection would then never reach handle_event().
    auto lists_of = [](int c, auto&& join) {
        join(c);
        if (c < kLsbOffset)
            join(c + kLsbOffset);
        if (c == parameter_vst::kNrpnController || c == parameter_vst::kRpnController) {
            join(c - 1);
            join(kDataEntryMsb);
            join(kDataEntryLsb);
        }
    };
    auto controller_of = [](const parameter_vst* p) {
        // The program pseudo-parameters are no parameters of the plug-in.
        if (p == nullptr || !p->is_plugin_parameter())
            return -1;
        const int c = p->midi_controller_id();
        return c < 0 || c >= kControllers ? -1 : c;
    };
    // The map is built in two passes: count the entries of each list, turn the counts into start
    // positions, then fill. Both passes must use the same rules, or entries would spill into a
    // neighbouring list.
    for (size_t n = parameters_->size(); n > 0; --n) {
        const parameter_vst* p = (*parameters_)[n - 1].get();
        const int c = controller_of(p);
        if (c >= 0)
            lists_of(c, [&](int list) { ++counts[static_cast<size_t>(list)]; });
    }
    int32_t total = 0;
    for (int c = 0; c < kControllers; ++c) {
        // With two parameters on controller 7 and none elsewhere, lists 7 and 39 hold two entries
        // each: list 7 starts at 0, lists 8 to 39 start at 2, and from 40 on the start is 4.
        list_start_[static_cast<size_t>(c)] = total;
        total += counts[static_cast<size_t>(c)];
    }
    list_start_[kControllers] = total;
    list_entries_.resize(static_cast<size_t>(total), nullptr);
    std::array<int32_t, kControllers> next{};
    for (int c = 0; c < kControllers; ++c)
        next[static_cast<size_t>(c)] = list_start_[static_cast<size_t>(c)];
    // Going from the last parameter to the first puts later parameters at the front of each list.
    // The entries are borrowed pointers into the module's array, so the map has to be rebuilt when
    // that array changes.
    for (size_t n = parameters_->size(); n > 0; --n) {
        parameter_vst* p = (*parameters_)[n - 1].get();
        const int c = controller_of(p);
        if (c < 0)
            continue;
        lists_of(c, [&](int list) {
            list_entries_[static_cast<size_t>(next[static_cast<size_t>(list)]++)] = p;
        });
    }
}

void ug_vst_plugin::on_ui_notify(int code, int value) {
    if (code == kNotifyRebuildAutomation) {
        build_automation_map();
        return;
    }
    ug_base::on_ui_notify(code, value);
}

void ug_vst_plugin::handle_event(ug_event* event) {
    if (event->event_type != UET_MIDI_CONTROLLER) {
        ug_base::handle_event(event);
        return;
    }
    // Each half replaces only its own 7 bits, so the two may arrive in either order. Starting from
    // -1, high half 1 gives 255 and low half 8 then gives 136. Selecting an NRPN cancels the RPN
    // and the reverse, so data entry has one target at most.
    const int controller = static_cast<int>(event->parm1);
    const int value = static_cast<int>(event->parm2) & kDataMask;
    switch (controller) {
        case kNrpnMsb:
            nrpn_ = static_cast<int16_t>((nrpn_ & kDataMask) | (value << 7));
            rpn_ = kNoNumber;
            return;
        case kNrpnLsb:
            nrpn_ = static_cast<int16_t>((nrpn_ & kHighBits) | value);
            rpn_ = kNoNumber;
            return;
        case kRpnMsb:
            rpn_ = static_cast<int16_t>((rpn_ & kDataMask) | (value << 7));
            nrpn_ = kNoNumber;
            return;
        case kRpnLsb:
            rpn_ = static_cast<int16_t>((rpn_ & kHighBits) | value);
            nrpn_ = kNoNumber;
            return;
        default:
            drive_parameters(controller, value);
            return;
    }
}

void ug_vst_plugin::drive_parameters(int controller, int value) {
    if (controller < 0 || controller >= kControllers)
        return;
    const int32_t first = list_start_[static_cast<size_t>(controller)];
    const int32_t last = list_start_[static_cast<size_t>(controller) + 1];
    for (int32_t n = first; n < last; ++n) {
        parameter_vst* p = list_entries_[static_cast<size_t>(n)];
        // A parameter whose number is currently selected is treated as if it sat on data entry:
        // controller 6 sets its high half and 38 its low half. An unselected one in the same list
        // matches neither test and is skipped.
        int c = p->midi_controller_id();
        if ((c == parameter_vst::kNrpnController && p->midi_nrpn() == nrpn_) ||
            (c == parameter_vst::kRpnController && p->midi_nrpn() == rpn_))
            c = kDataEntryMsb;
        if (controller == c) {
            p->set_midi_high(value);
        } else if (c < kLsbOffset && controller == c + kLsbOffset) {
            p->set_midi_low(value);
        } else {
            continue;
        }
        p->apply_midi_value();
        refresh_wanted_ = true;
    }
}

// ---- what the plug-in asks
// -------------------------------------------------------------------------

void ug_vst_plugin::receive_plugin_midi(const vl::VstEvents* events) {
    // The plug-in may call from a thread of its own, so the flag alone is not enough: the caller
    // must also be the thread that entered the plug-in.
    if (!in_plugin_call_ || processing_thread_ != std::this_thread::get_id() || events == nullptr)
        return;
    const int32_t count = std::clamp<int32_t>(events->numEvents, 0, kMaxPluginEvents);
    const vl::VstEvent* const* slots = vl::vst_event_slots(events);
    const int32_t last_frame = std::max(current_call_frames_ - 1, 0);
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        const vl::VstEvent* event = slots[i];
        if (event == nullptr || event->type != vl::VST_EVENT_MIDI)
            continue;
        // The cast is valid only because the event type was checked just above.
        const auto* midi = reinterpret_cast<const vl::VstMidiEvent*>(event);
        const auto status = static_cast<uint8_t>(midi->midiData[0]);
        if ((status & kStatusBit) == 0)
            continue;
        // Offsets are kept inside the current call: in a 32-frame call, -5 becomes 0 and 100
        // becomes 31.
        const int32_t delta = std::clamp<int32_t>(midi->deltaFrames, 0, last_frame);
        midi_out_.push(clock() + delta, pack_midi(status, static_cast<uint8_t>(midi->midiData[1]),
                                                  static_cast<uint8_t>(midi->midiData[2])));
        any = true;
    }
    if (any) {
        // This fixed position holds for any channel count because the repeated audio pins come
        // after it.
        if (UPlug* out = get_plug(kPinMidiOut))
            out->WakeDownstream();
    }
}

vl::VstTimeInfo* ug_vst_plugin::get_time_info(int32_t filter) {
    if (!in_plugin_call_ || processing_thread_ != std::this_thread::get_id() ||
        audio_master() == nullptr)
        return nullptr;
    const VlTimeInfo* info = audio_master()->GetTimeInfo(filter);
    if (info == nullptr)
        return nullptr;
    static_assert(sizeof(VlTimeInfo) == sizeof(vl::VstTimeInfo));
    // The plug-in gets the unit's own copy, so anything it writes there does not reach the
    // engine's record. The next successful request overwrites it.
    std::memcpy(&time_info_, info, sizeof time_info_);
    return &time_info_;
}
