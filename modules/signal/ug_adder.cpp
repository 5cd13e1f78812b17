/*
 * Mixes many audio sources into one output buffer by keeping static and streaming inputs apart. A
 * state change or a removed wire leads to rebuild_sums, which folds the static values into
 * static_sum_, lists the sample pointers of the running sources in streaming_ and picks one of
 * three process routines. Those routines read just these two results, so a change in an input's
 * state or source takes effect through a rebuild. The input array reports removals through its
 * owner pointer, which the constructor sets and the destructor clears.
 */
#include "modules/signal/ug_adder.h"

#include <algorithm>

#include "engine/connector.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// --- InputArray_Float ---

const void* InputArray_Float::GetSource(int index) const {
    return index >= 0 && index < static_cast<int>(infos_.size())
               ? infos_[static_cast<size_t>(index)].source
               : nullptr;
}

void InputArray_Float::RemoveInput(connector* wire) {
    if (!wire || !wire->from) {
        return;
    }
    const USampBlock* source = wire->from->sample_block();
    for (int i = static_cast<int>(infos_.size()) - 1; i >= 0; --i) {
        if (infos_[static_cast<size_t>(i)].source == source) {
            // Entry and state go together, before the owner is told: rebuild_sums reads info(i)
            // and GetState(i) under the same index, and a state left behind would be paired with
            // another wire's entry.
            infos_.erase(infos_.begin() + i);
            RemoveInputState(i);
            if (owner_) {
                owner_->on_input_removed();
            }
            return;
        }
    }
}

void InputArray_Float::AddInput(UPlug* source) {
    infos_.push_back({source ? source->sample_block() : nullptr, 0.0f});
    AddInputState();
}

// --- ug_adder ---

ug_adder::ug_adder() {
    inputs_.set_owner(this);
    set_process_routine(&ug_adder::sub_process_static);
}

ug_adder::~ug_adder() {
    // Deleting the plugs may still report removed wires, so the owner pointer has to hold until
    // this is done.
    delete_plugs();
    inputs_.set_owner(nullptr);
}

std::unique_ptr<ug_base> ug_adder::create_instance() const {
    return std::make_unique<ug_adder>();
}

void ug_adder::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &output_samples_);
    pins.emplace_back(static_cast<BaseInputArray*>(&inputs_), "In", DR_IN, DT_AUDIO, "0", "",
                      IO_INPUT_ARRAY | IO_NOT_POLYPHONIC, "");
}

void ug_adder::setup_audio_plugs() {
    // Not the base's buffer creation: it would make "In" an ordinary single-source input.
    if (UPlug* out = get_plug(kOutPlug); out && out->data_type() == DT_AUDIO) {
        out->CreateBuffer();
        output_samples_ = out->GetSamples();
    }
}

void ug_adder::ensure_streaming_capacity() {
    const size_t inputs = static_cast<size_t>(inputs_.InputCount());
    if (streaming_.size() < inputs) {
        // The old pointers are dropped, not carried over: rebuild_sums, which also comes through
        // here, refills the list from index 0.
        streaming_.assign(inputs, nullptr);
    }
}

void ug_adder::open() {
    ensure_streaming_capacity();
    ug_base::open();
}

void ug_adder::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    if (!wire || !wire->from) {
        return;
    }
    inputs_.SetState(wire, state);
    if (state < ST_RUN) {
        const USampBlock* source = wire->from->sample_block();
        // Position of the adder's clock inside the current block. Outside the source's block there
        // is no sample to take, and the input keeps its earlier value.
        const sample_time index = clock() - CurrentBlockStart();
        if (source && index >= 0 && index < source->size()) {
            const float value = source->Get(static_cast<int>(index));
            // Two wires may come from one output, so each matching entry takes the value, not just
            // the first.
            for (int i = 0; i < inputs_.InputCount(); ++i) {
                if (inputs_.info(i).source == source) {
                    inputs_.info(i).value = value;
                }
            }
        }
    }
    rebuild(time);
}

state_type ug_adder::rebuild_sums(bool restart_countdown) {
    // Only grows when wires were added after open (rare); open sized it for the rest.
    ensure_streaming_capacity();
    last_streaming_index_ = -1;
    float sum = 0.0f;
    // Walks down so that streaming_[0] is the running input with the highest index. With inputs 0
    // and 2 running and input 1 static at 0.25, the list holds inputs 2 and 0,
    // last_streaming_index_ is 1 and the sum is 0.25, which selects sub_process_offset.
    for (int i = inputs_.InputCount() - 1; i >= 0; --i) {
        const adder_input_info& input = inputs_.info(i);
        // A running input without a source has no samples to point to, so it counts with its
        // stored value.
        if (inputs_.GetState(i) == ST_RUN && input.source) {
            streaming_[static_cast<size_t>(++last_streaming_index_)] = input.source->samples();
        } else {
            sum += input.value;
        }
    }
    static_sum_ = sum;

    if (last_streaming_index_ < 0) {
        if (restart_countdown) {
            reset_sleep_countdown();
        }
        set_process_routine(&ug_adder::sub_process_static);
        return ST_ONE_OFF;
    }
    if (static_sum_ != 0.0f) {
        set_process_routine(&ug_adder::sub_process_offset);
    } else {
        set_process_routine(&ug_adder::sub_process_plain);
    }
    return ST_RUN;
}

void ug_adder::rebuild(sample_time time) {
    const state_type state = rebuild_sums(true);
    if (UPlug* out = get_plug(kOutPlug)) {
        out->TransmitState(time, state);
    }
}

void ug_adder::on_input_removed() {
    // While the adder is in the active list its engine is alive and the new state can be
    // announced; otherwise (being built, asleep, or the engine being taken down) only the
    // sums change, so the routine never reads a source that has gone.
    if (is_open() && in_active_list()) {
        rebuild(clock());
    } else {
        rebuild_sums(false);
    }
}

void ug_adder::sub_process_static(int start_offset, int sample_count) {
    std::fill_n(output_samples_ + start_offset, sample_count, static_sum_);
    count_down_static(sample_count);
}

void ug_adder::sub_process_offset(int start_offset, int sample_count) {
    const float* first = streaming_[0];
    const float offset = static_sum_;
    for (int i = start_offset + sample_count - 1; i >= start_offset; --i) {
        // Overwrites what the buffer held before, so it has to come ahead of the other streams,
        // which are added on top.
        output_samples_[i] = offset + first[i];
    }
    add_remaining_streams(start_offset, sample_count);
}

void ug_adder::sub_process_plain(int start_offset, int sample_count) {
    std::copy_n(streaming_[0] + start_offset, sample_count, output_samples_ + start_offset);
    add_remaining_streams(start_offset, sample_count);
}

void ug_adder::add_remaining_streams(int start_offset, int sample_count) {
    float* out = output_samples_ + start_offset;
    // Up to four inputs in one pass over the output, four samples at a time: each sample still
    // adds the inputs one by one, from the last down, as one pass per input would.
    constexpr int kInputsPerPass = 4;
    // Entry 0 is left out because the callers have already written it. With seven streams k starts
    // at 6: the first pass adds entries 6 to 3, the second 2 and 1, and k = -2 ends the loop.
    for (int k = last_streaming_index_; k >= 1; k -= kInputsPerPass) {
        const int inputs = std::min(k, kInputsPerPass);
        const float* in[kInputsPerPass] = {};
        for (int j = 0; j < inputs; ++j) {
            in[j] = streaming_[static_cast<size_t>(k - j)] + start_offset;
        }
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= sample_count; i += 4) {
            // Unaligned loads, since start_offset can begin the range at any float.
            __m128 sum = _mm_loadu_ps(out + i);
            for (int j = 0; j < inputs; ++j) {
                sum = _mm_add_ps(sum, _mm_loadu_ps(in[j] + i));
            }
            _mm_storeu_ps(out + i, sum);
        }
#endif
        // Takes the samples left after the groups of four, such as 8 and 9 of ten, or the whole
        // range where SSE2 is missing.
        for (; i < sample_count; ++i) {
            float sum = out[i];
            for (int j = 0; j < inputs; ++j) {
                sum += in[j][i];
            }
            out[i] = sum;
        }
    }
}
