/*
 * Plans how an envelope plays a table of drawn segments; the sample loops it picks are those of
 * ug_envelope_base. Opening attaches the table first, then opens the base, then parks the unit one
 * index past the closing segment. Setting up a segment turns the current record into a step, a
 * length and a pair of routines. Plug changes and table edits lead back to that setup, which
 * starts from the level reached so far. The table is shared with its source through a reference
 * count, which each attach moves from the old table to the new one.
 */
#include "modules/signal/generators/ug_envelope_ms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/connector.h"
#include "engine/uplug.h"

namespace {

// Segment indexes are 16-bit fields of the engine.
constexpr int32_t kMostSegments = std::numeric_limits<int16_t>::max() - 1;

// What a unit plays while its editor has handed over no table: rest at 0.
constexpr env_segment_record kClosingOnly[] = {{0.0f, 10.0f, env_segment_record::kLast}};

// The holder lasts as long as the program and is counted like an editor's table, so attaching and
// letting go need no special case for it.
ug_env_seg_pointer& closing_only_table() {
    static ug_env_seg_pointer table{0, kClosingOnly, 1};
    return table;
}

}  // namespace

ug_envelope_ms::ug_envelope_ms() {
    set_segment_routine(&ug_envelope_base::process_hold);
}

ug_envelope_ms::~ug_envelope_ms() {
    if (table_) {
        table_->reference_count.fetch_sub(1, std::memory_order_acq_rel);
    }
}

std::unique_ptr<ug_base> ug_envelope_ms::create_instance() const {
    return std::make_unique<ug_envelope_ms>();
}

std::unique_ptr<ug_base> ug_envelope_ms::clone(CUGLookupList& lookup) {
    std::unique_ptr<ug_base> copy = ug_envelope_base::clone(lookup);
    // The copy gets the source but no table: its own open attaches one and takes its own count.
    // Copying table_ as well would give one count back twice.
    if (auto* envelope = dynamic_cast<ug_envelope_ms*>(copy.get())) {
        envelope->source_ = source_;
    }
    return copy;
}

void ug_envelope_ms::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(nullptr, std::string(kGateName), DR_IN, DT_AUDIO, "1", "",
                      IO_AUDIO_INPUT_MARK, kGateDescription);
    pins.emplace_back(nullptr, std::string(kOverallLevelName), DR_IN, DT_AUDIO, "10", "",
                      IO_AUDIO_INPUT_MARK, kOverallLevelDescription);
    pins.emplace_back(nullptr, std::string(kSignalOutName), DR_OUT, DT_AUDIO, "0", "", 0u, "");
    pins.emplace_back(&ignore_program_change_, "Ignore Program Change", DR_PARAMETER, DT_BOOL, "0",
                      "", 0u,
                      "Prevents this control responding to patch changes from 'Patch Select' "
                      "module");
}

env_segment_table_source* ug_envelope_ms::table_source() const {
    if (source_) {
        return source_;
    }
    return dynamic_cast<env_segment_table_source*>(module());
}

void ug_envelope_ms::attach_segment_table() {
    if (table_) {
        table_->reference_count.fetch_sub(1, std::memory_order_acq_rel);
    }
    env_segment_table_source* source = table_source();
    ug_env_seg_pointer* table = source ? source->current_segment_table() : nullptr;
    if (!table || !table->records || table->record_count <= 0) {
        table = &closing_only_table();
    }
    table->reference_count.fetch_add(1, std::memory_order_acq_rel);
    table_ = table;
    records_ = table->records;

    // The last record of type 1 before the end is the sustain; a table whose closing record
    // is missing ends at its last record.
    const int32_t count = std::min(table->record_count, kMostSegments + 1);
    int32_t sustain = -1;
    int32_t end = count - 1;
    // The scan stops at the first closing record, so records behind it have no effect. The types
    // plain, sustain, plain, closing give sustain 1, end 3 and a segment count of 4.
    for (int32_t i = 0; i < count; ++i) {
        if (records_[i].type == env_segment_record::kLast) {
            end = i;
            break;
        }
        if (records_[i].type == env_segment_record::kSustain) {
            sustain = i;
        }
    }
    // count is at most 32767, so end is at most 32766, and end + 1, which open uses as the resting
    // index, still fits 16 bits.
    end_segment_ = static_cast<int16_t>(end);
    segment_count_ = static_cast<int16_t>(end + 1);
    // Without a sustain record the envelope runs through to the end: no hold.
    sustain_segment_ = static_cast<int16_t>(sustain < 0 ? end : sustain);
}

const env_segment_record& ug_envelope_ms::record(int segment) const {
    if (!records_) {
        return kClosingOnly[0];
    }
    // The clamp lets the resting index, end_segment_ + 1, read the closing record instead of
    // running past the table.
    return records_[std::clamp<int>(segment, 0, end_segment_)];
}

void ug_envelope_ms::reattach_segment_table() {
    attach_segment_table();
    if (current_segment_ > end_segment_) {
        current_segment_ = end_segment_;
    }
    if (current_segment_ == sustain_segment_ && target_ != record(sustain_segment_).level) {
        // setup_segment plans a hold while step_ is 0, so a held sustain needs this mark to get a
        // ramp to its new level. The real step is worked out there.
        step_ = kMovingMark;
        if (gate_streams()) {
            set_process_routine(&ug_envelope_base::run_segments_gate_scan);
        } else {
            set_process_routine(&ug_envelope_base::run_segments);
        }
    }
    // An envelope resting at 0 stays as it is.
    if (current_segment_ < end_segment_ || level_ != 0.0f) {
        setup_segment();
    }
}

void ug_envelope_ms::on_ui_notify(int code, int value) {
    if (code != kNotifyTableEdited) {
        ug_control::on_ui_notify(code, value);
        return;
    }
    wake();
    reattach_segment_table();
}

void ug_envelope_ms::on_plug_state_change(sample_time time, connector* wire, state_type state) {
    const UPlug* input = wire ? wire->to : nullptr;
    if (input && input == gate_plug()) {
        if (state == ST_RUN) {
            set_process_routine(&ug_envelope_base::run_segments_gate_scan);
        } else {
            set_process_routine(&ug_envelope_base::run_segments);
            // Without a stream the edges are no longer looked for in the samples, so the settled
            // value is handed over here, before the segment is planned.
            on_gate_change(gate_value());
        }
    }
    setup_segment();
    // ug_control's own handling looks at its automation pins, which this envelope lacks.
    ug_base::on_plug_state_change(time, wire, state);
}

void ug_envelope_ms::on_program_change(int channel, int program) {
    if (ignore_program_change_) {
        return;
    }
    ug_control::on_program_change(channel, program);
}

void ug_envelope_ms::open() {
    // A voice copy runs after the units that shared its number.
    if (primary_unit() != this) {
        set_sort_order(sort_order() - 1);
    }
    // Attached first, so the engine's open knows how many segments there are.
    attach_segment_table();
    ug_envelope_base::open();
    step_ = 0.0f;
    // Before any segment: rest at 0 until the first gate rise starts segment 0.
    current_segment_ = static_cast<int16_t>(end_segment_ + 1);
    setup_segment();
}

int ug_envelope_ms::ramp_samples(double distance, float step) {
    const double quotient = distance / step;
    // A distance of 1 at a step of 0.3 gives 3 samples. A step of 0 gives infinity, or not a
    // number when the distance is 0 too, and both count as 1 sample.
    if (!std::isfinite(quotient) || quotient < 1.0) {
        return 1;
    }
    if (quotient >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int>(quotient);
}

void ug_envelope_ms::setup_segment() {
    if (gate_streams()) {
        set_process_routine(&ug_envelope_base::run_segments_gate_scan);
    } else {
        set_process_routine(&ug_envelope_base::run_segments);
    }
    const bool overall_streams = overall_level_streams();
    if (step_ == 0.0f) {
        // A hold keeps the level where it is.
        if (overall_streams) {
            set_segment_routine(&ug_envelope_base::process_follow_overall);
            announce(ST_RUN);
        } else {
            overall_level_ = overall_level_value();
            set_segment_routine(&ug_envelope_base::process_hold);
            reset_sleep_countdown();
            announce_hold(overall_level_ * level_);
        }
        return;
    }

    if (overall_streams) {
        set_segment_routine(&ug_envelope_base::process_ramp_modulated);
    } else {
        set_segment_routine(&ug_envelope_base::process_ramp);
    }
    overall_level_ = overall_level_value();
    output_value_ = overall_level_ * level_;
    const env_segment_record& segment = record(current_segment_);
    const double rate = sample_rate();
    // Rates are level change per second: 10 at 40000 samples per second is a step of 0.00025, so a
    // distance of 0.5 takes about 2000 samples.
    step_ = rate > 0.0 ? static_cast<float>(segment.rate / rate) : 0.0f;
    target_ = segment.level;
    if (fast_release_) {
        target_ = 0.0f;
        // A step in proportion to the level makes the release equally long from any level above 0,
        // since the level cancels out in distance / step.
        step_ = level_ * kFastReleaseStepOfLevel;
    }
    const double distance = static_cast<double>(target_) - level_;
    // The direction comes from the distance, which keeps the quotient in ramp_samples from being
    // negative.
    step_ = std::copysign(step_, static_cast<float>(distance));
    start_ramp(ramp_samples(distance, step_));
    output_step_ = step_ * overall_level_;
    announce(ST_RUN);
}
