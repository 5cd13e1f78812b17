/*
 * Positions count up without wrapping and become slots only through the remainder by capacity_, so
 * a reader's lag is a plain subtraction. Each input passes in its own position, which lets several
 * inputs read one output independently.
 */
#include "engine/midi_ring.h"

#include <algorithm>

midi_output::midi_output(int capacity) {
    set_capacity(capacity);
}

midi_output::midi_output(read_only_tag) : midi_output(kDefaultCapacity) {
    // Set once the ring is built; push then returns early, so write_count_ stays 0 and readers
    // find nothing.
    read_only_ = true;
}

midi_output& midi_output::shared_empty() {
    static midi_output empty{read_only_tag{}};
    return empty;
}

void midi_output::set_capacity(int capacity) {
    capacity_ = std::max(capacity, 1);
    messages_ = std::make_unique<midi_msg[]>(static_cast<size_t>(capacity_));
    write_count_ = 0;
    last_read_position_ = 0;
}

void midi_output::push(const midi_msg& message) {
    if (read_only_) {
        return;
    }
    messages_[static_cast<size_t>(write_count_ % capacity_)] = message;
    ++write_count_;
}

int64_t midi_output::oldest_position() const {
    return std::max<int64_t>(0, write_count_ - capacity_);
}

int64_t midi_output::clamp_position(int64_t position) const {
    return std::clamp(position, oldest_position(), write_count_);
}

midi_msg midi_output::peek_at(int64_t position) const {
    position = clamp_position(position);
    // The slot for write_count_ holds an overwritten-next or zeroed message, not a waiting one.
    if (position == write_count_) {
        return {};
    }
    return messages_[static_cast<size_t>(position % capacity_)];
}

midi_msg midi_output::next_at(int64_t& position) {
    position = clamp_position(position);
    if (position == write_count_) {
        return {};
    }
    const midi_msg message = messages_[static_cast<size_t>(position % capacity_)];
    ++position;
    last_read_position_ = position;
    return message;
}

void midi_input::set_source(midi_output* source) {
    source_ = source;
    position_ = source ? source->write_count() : 0;
    lost_ = 0;
}

bool midi_input::is_empty() const {
    return !source_ || std::max(position_, source_->oldest_position()) >= source_->write_count();
}

midi_msg midi_input::peek() const {
    return source_ ? source_->peek_at(position_) : midi_msg{};
}

midi_msg midi_input::next() {
    if (!source_) {
        return {};
    }
    // The loss is counted before next_at moves position_ past the gap. With capacity 400 and 450
    // messages written, the oldest position is 50, so a reader at 10 adds 40 to lost_.
    const int64_t oldest = source_->oldest_position();
    if (position_ < oldest) {
        lost_ += oldest - position_;
    }
    return source_->next_at(position_);
}
