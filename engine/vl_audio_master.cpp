#include "engine/vl_audio_master.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine_host.h"
#include "engine/event_pool.h"
#include "engine/ug_base.h"
#include "engine/usamp_block.h"
#include "platform/denormals.h"
#include "platform/steady_clock.h"

namespace {

// The engine block aims at this many samples.
constexpr int kTargetBlock = 96;
// A divisor found below the target must be above this many samples.
constexpr int kSmallestBlockBelowTarget = 30;
// Time information is always asked for with quarter-note and bar positions.
constexpr int32_t kTimeInfoAlwaysRequested = kTimeInfoPpqValid | kTimeInfoBarsValid;
constexpr double kMidiClocksPerQuarter = 24.0;
constexpr double kSecondsPerMinute = 60.0;

int32_t to_int32_toward_zero(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

}  // namespace

void VlEngineHost::show_user_message(std::string_view) {}

std::string VlEngineHost::resolve_file_path(std::string_view file_name, std::string_view) {
    return std::string(file_name);
}

VlAudioMaster::VlAudioMaster(VlEngineHost* host, Config config)
    : host_(host),
      event_pool_(std::make_shared<EventPool>(config.event_pool_events)),
      ring_(config.notification_capacity),
      lane_width_(voice_lanes::best_width()) {
    set_event_pool(event_pool_);
    silence_ = std::make_unique<USampBlock>(block_size_);
}

VlAudioMaster::~VlAudioMaster() {
    state_.store(EngineState::stopped, std::memory_order_release);
    for (ug_base* unit = first_unit_; unit;) {
        ug_base* next = unit->next_;
        unit->prev_ = unit->next_ = nullptr;
        unit->in_active_list_ = false;
        unit = next;
    }
    first_unit_ = last_unit_ = nullptr;
}

int VlAudioMaster::EngineBlockSizeFor(int host_block_size) {
    const int n = std::max(host_block_size, 1);
    if (n < kTargetBlock) {
        return n;
    }
    // The smallest block of at least 96 samples that divides n into at most q blocks...
    const int q = n / kTargetBlock;
    int block = kTargetBlock;
    for (int c = q; c >= 1; --c) {
        if (n % c == 0) {
            block = n / c;
            break;
        }
    }
    // ...unless a divisor below 96 (and above 30) lies closer to 96.
    const int d = std::max(2 * kTargetBlock - block, kSmallestBlockBelowTarget);
    for (int c = q + 1; c < n / d; ++c) {
        if (n % c == 0) {
            block = n / c;
            break;
        }
    }
    return block;
}

bool VlAudioMaster::SetHostBlockSize(int host_block_size) {
    if (State() != EngineState::building) {
        return false;
    }
    const int announced = host_block_size > 0 ? host_block_size : kDefaultHostBlockSize;
    block_size_ = EngineBlockSizeFor(announced);
    silence_ = std::make_unique<USampBlock>(block_size_);
    return true;
}

void VlAudioMaster::reset_clocks() {
    clock_ = 0;
    block_start_ = 0;
    piece_end_ = 0;
    host_block_start_ = 0;
    // A stop asked for while the engine was built (a unit reported a fatal problem) stands.
    first_unit_ = last_unit_ = nullptr;
    running_unit_ = walk_next_ = nullptr;
    piece_running_ = false;
}

void VlAudioMaster::Start(ug_base& root) {
    reset_clocks();
    set_audio_master(this);
    root.set_audio_master(this);
    root.open();
    state_.store(EngineState::started, std::memory_order_release);
}

void VlAudioMaster::Start(std::span<ug_base* const> units) {
    reset_clocks();
    set_audio_master(this);
    for (ug_base* unit : units) {
        unit->set_audio_master(this);
        unit->open();
    }
    state_.store(EngineState::started, std::memory_order_release);
}

void VlAudioMaster::SetRunning(bool running) {
    if (running) {
        EngineState expected = EngineState::started;
        state_.compare_exchange_strong(expected, EngineState::running);
    } else {
        state_.store(EngineState::stopped, std::memory_order_release);
    }
}

void VlAudioMaster::RequestStop() {
    stop_requested_.store(true, std::memory_order_release);
    work_pending_.store(true, std::memory_order_release);
}

void VlAudioMaster::RequestStop(ug_base* raising_unit) {
    if (stop_scope_ == StopScope::raising_unit && raising_unit != nullptr) {
        raising_unit->end_work();
        return;
    }
    RequestStop();
}

void VlAudioMaster::SetHostParametersPending() {
    host_parameters_pending_.store(true, std::memory_order_release);
    work_pending_.store(true, std::memory_order_release);
}

bool VlAudioMaster::on_audio_thread_in_block() const {
    return in_block_.load(std::memory_order_acquire) &&
           audio_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool VlAudioMaster::Process(int sample_count) {
    if (sample_count <= 0) {
        return IsRunning();
    }
    if (stop_requested_.load(std::memory_order_acquire)) {
        state_.store(EngineState::stopped, std::memory_order_release);
        return false;
    }
    if (!IsRunning()) {
        return false;
    }
    vl::ScopedFlushDenormals denormals_off;
    audio_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    in_block_.store(true, std::memory_order_release);

    DrainNotifications();
    run_own_events();

    host_block_start_ = clock_;
    sample_time next_grid_point = block_start_ + block_size_;
    int remaining = sample_count;
    do {
        sample_time piece = next_grid_point - clock_;
        if (piece <= 0) {
            block_start_ = next_grid_point;
            next_grid_point += block_size_;
            piece = block_size_;
        }
        piece = std::min<sample_time>(piece, remaining);
        run_piece(static_cast<int>(piece));
        clock_ += piece;
        remaining -= static_cast<int>(piece);
    } while (remaining > 0);

    in_block_.store(false, std::memory_order_release);
    return true;
}

void VlAudioMaster::run_piece(int piece) {
    piece_end_ = clock_ + piece;
    piece_running_ = true;
    // walk_next_ is the cursor of the walk: RemoveUnit moves it past a unit that leaves, and
    // InsertUnit sets it to a unit placed right after everything already run, so units may
    // sleep, wake and be suspended during the walk. A unit that already ran this piece (and
    // slept and woke again during it) is not run twice.
    for (ug_base* unit = first_unit_; unit; unit = walk_next_) {
        walk_next_ = unit->next_;
        if (unit->ran_until_ == piece_end_) {
            continue;
        }
        if (unit->lane_routine_ && lane_width_ > 1 && run_side_by_side(unit, piece)) {
            continue;
        }
        unit->ran_until_ = piece_end_;
        running_unit_ = unit;
        if (unit->work_ended()) {
            unit->run_ended();
        } else {
            unit->run_block(piece);
        }
    }
    running_unit_ = nullptr;
    walk_next_ = nullptr;
    piece_running_ = false;
}

void VlAudioMaster::SetLaneWidth(int width) {
    lane_width_ = voice_lanes::usable_width(width);
}

sample_time VlAudioMaster::lane_span_end(const ug_base& unit) const {
    const ug_event* front = unit.front_event();
    if (!front || front->time_stamp >= piece_end_) {
        return piece_end_;
    }
    return std::max(front->time_stamp, clock_);
}

bool VlAudioMaster::can_join_lanes(const ug_base& unit, int offset, sample_time end) const {
    // As run_block would run it: from the piece's start, in one call of the routine up to `end`.
    if (unit.clock_ != clock_ || unit.work_ended() || lane_span_end(unit) != end) {
        return false;
    }
    return !unit.lane_routine_->can_join ||
           unit.lane_routine_->can_join(unit, offset, static_cast<int>(end - clock_));
}

bool VlAudioMaster::run_side_by_side(ug_base* unit, int piece) {
    // Units of one order do not feed one another (a unit is always ordered above what it feeds),
    // so those of the group further down the list may run now, ahead of the others of the order.
    constexpr int kLookAhead = 64;
    const int offset = static_cast<int>(clock_ - block_start_);
    const lane_routine* lanes = unit->lane_routine_;
    // The group runs up to the unit's first event in the piece, with the units whose first event
    // comes at the same sample (the voices of a chord change together) or, without one, with
    // those that have none; each then runs the rest of the piece alone, as run_block would.
    const sample_time end = lane_span_end(*unit);
    if (end <= clock_) {
        return false;
    }
    ug_base* group[voice_lanes::kMaxLanes] = {unit};
    int count = 0;  // 1 once the unit itself is found fit, on meeting the first of its kind
    int looked = 0;
    for (ug_base* other = unit->next_; other && other->sort_order_ == unit->sort_order_ &&
                                       looked < kLookAhead && count < lane_width_;
         other = other->next_, ++looked) {
        if (other->lane_routine_ != lanes || other->process_routine_ != unit->process_routine_ ||
            other->ran_until_ == piece_end_) {
            continue;
        }
        if (count == 0) {
            if (!can_join_lanes(*unit, offset, end)) {
                return false;
            }
            count = 1;
        }
        if (can_join_lanes(*other, offset, end)) {
            group[count++] = other;
        }
    }
    if (count < 2) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        group[i]->ran_until_ = piece_end_;
    }
    running_unit_ = unit;
    const int span = static_cast<int>(end - clock_);
    lanes->run(group, count, lane_width_, offset, span);
    for (int i = 0; i < count; ++i) {
        group[i]->clock_ = end;
    }
    if (end < piece_end_) {
        for (int i = 0; i < count; ++i) {
            running_unit_ = group[i];
            group[i]->run_span(offset + span, piece - span);
        }
    }
    ++lane_groups_;
    lane_units_ += static_cast<uint64_t>(count);
    return true;
}

void VlAudioMaster::run_own_events() {
    while (events_pending() && front_event()->time_stamp <= clock_) {
        ug_event* event = pop_front_event();
        handle_event(event);
        free_event(event);
    }
}

void VlAudioMaster::handle_event(ug_event* event) {
    if (event->event_type != UET_IO_FUNC || !event->call.unit || !event->call.operation) {
        return;
    }
    ug_base* unit = event->call.unit;
    unit->set_clock(clock_);
    (unit->*event->call.operation)();
    event->parm3 = 0;
}

void VlAudioMaster::InsertUnit(ug_base* unit) {
    if (unit->in_active_list_) {
        return;
    }
    // After every unit of greater or equal order: first come, first served.
    ug_base* before = first_unit_;
    bool passed_cursor = false;
    while (before && before->sort_order_ >= unit->sort_order_) {
        if (piece_running_ && before == walk_next_) {
            passed_cursor = true;
        }
        before = before->next_;
    }
    ug_base* after = before ? before->prev_ : last_unit_;
    unit->prev_ = after;
    unit->next_ = before;
    (after ? after->next_ : first_unit_) = unit;
    (before ? before->prev_ : last_unit_) = unit;
    unit->in_active_list_ = true;

    if (!piece_running_) {
        unit->clock_ = clock_;
    } else if (unit->ran_until_ == piece_end_) {
        // It ran this piece before it slept: it goes on at the piece end.
        unit->clock_ = piece_end_;
    } else if (before == walk_next_) {
        // Right after everything run so far: it runs in this piece, from its start.
        walk_next_ = unit;
        unit->clock_ = clock_;
    } else if (passed_cursor) {
        unit->clock_ = clock_;
    } else {
        // Before the running unit: it is not run in this piece.
        unit->clock_ = piece_end_;
    }
}

void VlAudioMaster::ActivateUnit(ug_base* unit) {
    if (!unit->sleeping_) {
        InsertUnit(unit);
    }
}

void VlAudioMaster::WakeUnit(ug_base* unit) {
    if (unit->sleeping_) {
        InsertUnit(unit);
    }
}

void VlAudioMaster::RemoveUnit(ug_base* unit) {
    if (!unit->in_active_list_) {
        return;
    }
    if (unit == walk_next_) {
        walk_next_ = unit->next_;
    }
    (unit->prev_ ? unit->prev_->next_ : first_unit_) = unit->next_;
    (unit->next_ ? unit->next_->prev_ : last_unit_) = unit->prev_;
    unit->prev_ = unit->next_ = nullptr;
    unit->in_active_list_ = false;
}

size_t VlAudioMaster::ActiveUnitCount() const {
    size_t count = 0;
    for (const ug_base* unit = first_unit_; unit; unit = unit->next_) {
        ++count;
    }
    return count;
}

void VlAudioMaster::QueueNotification(ug_base* unit, int code, int value) {
    if (!unit || stop_requested_.load(std::memory_order_acquire)) {
        return;
    }
    if (on_audio_thread_in_block()) {
        unit->add_event(new_event(clock_, UET_UI_NOTIFY, code, value), true);
        return;
    }
    switch (State()) {
        case EngineState::stopped:
            return;
        case EngineState::started:
            unit->on_ui_notify(code, value);
            return;
        case EngineState::building:
        case EngineState::running:
            ring_.push({unit, code, value, vl::steady_milliseconds32()});
            work_pending_.store(true, std::memory_order_release);
            return;
    }
}

void VlAudioMaster::DrainNotifications() {
    work_pending_.store(false, std::memory_order_release);
    ring_.drain([this](const ui_notification& entry) {
        entry.unit->add_event(new_event(clock_, UET_UI_NOTIFY, entry.code, entry.value), true);
    });
    if (host_parameters_pending_.exchange(false, std::memory_order_acq_rel) && host_) {
        host_->apply_host_parameters();
    }
}

void VlAudioMaster::Idle() {
    ring_.flush_overflow();
    if (ring_.size() > 0) {
        work_pending_.store(true, std::memory_order_release);
    }
    DeliverUserMessages();
}

void VlAudioMaster::DeliverUserMessages() {
    std::string text;
    while (messages_.take(text)) {
        if (host_) {
            host_->show_user_message(text);
        }
    }
}

const VlTimeInfo* VlAudioMaster::GetTimeInfo(int32_t flags) {
    if (!host_ || !host_->get_host_time_info(flags | kTimeInfoAlwaysRequested, time_info_)) {
        return nullptr;
    }
    // Negative when the engine block began in the previous host block.
    const double offset = static_cast<double>(block_start_ - host_block_start_);
    time_info_.samplePos += offset;
    if (flags & kTimeInfoPpqValid) {
        const double rate = sample_rate_hz_;
        const double tempo = time_info_.tempo;
        if (tempo > 0.0 && rate > 0.0 && std::isfinite(tempo) && std::isfinite(rate)) {
            const double clocks_per_sample =
                tempo * kMidiClocksPerQuarter / (rate * kSecondsPerMinute);
            const double clocks =
                time_info_.ppqPos * kMidiClocksPerQuarter + clocks_per_sample * offset;
            time_info_.ppqPos = clocks / kMidiClocksPerQuarter;
            if (flags & kTimeInfoBarsValid) {
                time_info_.barStartPos = std::floor(time_info_.ppqPos);
            }
            time_info_.samplesToNextClock =
                to_int32_toward_zero((std::floor(clocks) - clocks) / clocks_per_sample);
            time_info_.flags |= kTimeInfoPpqValid;
        } else {
            // No tempo (or no rate): the quarter-note position cannot be moved.
            time_info_.samplesToNextClock = 0;
        }
    }
    return &time_info_;
}

void VlAudioMaster::PostUserMessage(std::string_view text) {
    messages_.post(text);
    if (host_) {
        host_->user_message_posted();
    }
}

void VlAudioMaster::PostUserMessage(std::string_view name, std::string_view separator,
                                    std::string_view text) {
    messages_.post(name, separator, text);
    if (host_) {
        host_->user_message_posted();
    }
}

std::string VlAudioMaster::ResolveFilePath(std::string_view file_name,
                                           std::string_view extension) const {
    return host_ ? host_->resolve_file_path(file_name, extension) : std::string(file_name);
}

std::string VlAudioMaster::DataFolder() const {
    return host_ ? host_->data_folder() : std::string();
}
