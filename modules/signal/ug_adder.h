// "Float Adder": sums any number of audio wires into one output. Each wire into "In" is an
// input of its own with its own stream state; inputs whose sources are static are summed once,
// when a state changes, and only the streaming ones are added sample by sample. The engine
// inserts adders where a second wire reaches an audio input and where per-voice outputs feed a
// unit that exists once.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/base_input_array.h"
#include "engine/ug_base.h"

class USampBlock;
class ug_adder;

// One input of the adder.
struct adder_input_info {
    const USampBlock* source = nullptr;  // the sample block of the output that feeds it
    float value = 0.0f;                  // the source's value, taken while it was not streaming
};

// Holder of the adder's "In": one adder_input_info per wire, index for index with the states.
class InputArray_Float : public BaseInputArray {
public:
    const void* GetSource(int index) const override;
    // Removes the last entry fed by the wire's source (later entries move down); nothing when
    // none is. Tells the owning adder, which must not keep reading a source that is going.
    void RemoveInput(connector* wire) override;
    // Appends {the source's sample block, 0.0} and a state ST_STOP.
    void AddInput(UPlug* source) override;

    adder_input_info& info(int index) { return infos_[static_cast<size_t>(index)]; }
    const adder_input_info& info(int index) const { return infos_[static_cast<size_t>(index)]; }
    void set_owner(ug_adder* owner) { owner_ = owner; }

private:
    std::vector<adder_input_info> infos_;
    ug_adder* owner_ = nullptr;
};

class ug_adder : public ug_base {
public:
    static constexpr int kOutPlug = 0;
    static constexpr int kInPlug = 1;

    // Empty input array, empty streaming list, the static routine.
    ug_adder();
    // Plugs and their wires go first: they refer to the input array and the output block.
    ~ug_adder() override;

    std::unique_ptr<ug_base> create_instance() const override;
    // A source changed state: its inputs take the state (and, when not streaming, the value at
    // the adder's clock); then the routine is chosen again and "Out" announces its state.
    void on_plug_state_change(sample_time time, connector* wire, state_type state) override;
    void describe_plugs(std::vector<InterfaceObject>& pins) override;
    // "Out" makes its own block and "In" keeps the input array as its holder.
    void setup_audio_plugs() override;
    // Sizes the streaming list for every wire made so far, so that no state change while the
    // engine runs has to allocate; then the base open.
    void open() override;
    std::string_view unit_class_name() const override { return "ug_adder"; }

    // A wire into "In" went (called by the input array).
    void on_input_removed();

    const InputArray_Float& inputs() const { return inputs_; }
    float static_sum() const { return static_sum_; }
    int streaming_count() const { return last_streaming_index_ + 1; }

    // Process routines.
    void sub_process_static(int start_offset, int sample_count);
    void sub_process_offset(int start_offset, int sample_count);
    void sub_process_plain(int start_offset, int sample_count);

protected:
    // Recomputes the static sum and the streaming list and chooses the routine; answers the
    // output state (ST_ONE_OFF when nothing streams, else ST_RUN). restart_countdown: whether
    // a static result is written for one more whole engine block.
    state_type rebuild_sums(bool restart_countdown);
    // rebuild_sums, then "Out" announces the state at `time`.
    void rebuild(sample_time time);
    // Adds the streaming entries 1.. (last first) onto the output, over the whole range.
    void add_remaining_streams(int start_offset, int sample_count);

private:
    void ensure_streaming_capacity();

    float static_sum_ = 0.0f;
    // The sample data of the streaming inputs, highest input index first.
    std::vector<const float*> streaming_;
    float* output_samples_ = nullptr;
    int last_streaming_index_ = -1;
    InputArray_Float inputs_;
};
