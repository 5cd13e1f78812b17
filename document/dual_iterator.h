// Two iterators walked one after the other (a module's plugs, then its own parameters). Owns
// both; either may be absent.
#pragma once

#include <memory>
#include <utility>

#include "document/iterator.h"

// Chains two iterators behind one interface, with on_first_ telling which part answers. A walk
// starts with first(), which rewinds the first part and goes straight on to the second when the
// first is absent or empty. next() makes the same switch when the first part runs out: with parts
// of 2 and 1 items, the second next() lands on the second part's item.
template <class T>
class DualIterator : public GenericIterator<T> {
public:
    DualIterator(std::unique_ptr<GenericIterator<T>> first_part,
                 std::unique_ptr<GenericIterator<T>> second_part)
        : first_part_(std::move(first_part)), second_part_(std::move(second_part)) {}

    void first() override {
        on_first_ = true;
        if (first_part_)
            first_part_->first();
        if (!first_part_ || first_part_->is_done())
            start_second();
    }
    void next() override {
        if (on_first_) {
            // Between calls on_first_ is true only while the first part exists and has an item
            // left, so no null test is needed.
            first_part_->next();
            if (first_part_->is_done())
                start_second();
        } else if (second_part_) {
            second_part_->next();
        }
    }
    bool is_done() const override {
        if (on_first_)
            return false;
        return !second_part_ || second_part_->is_done();
    }
    T* current() override {
        if (on_first_)
            return first_part_->current();
        return second_part_ ? second_part_->current() : nullptr;
    }

private:
    void start_second() {
        on_first_ = false;
        // The second part is rewound only here, as it takes over.
        if (second_part_)
            second_part_->first();
    }

    std::unique_ptr<GenericIterator<T>> first_part_;
    std::unique_ptr<GenericIterator<T>> second_part_;
    bool on_first_ = false;  // the first part is in use
};
