// An iterator over exactly one item (a panel group's one parameter); over nothing when the item
// is none.
#pragma once

#include "document/iterator.h"

template <class T>
class SingleIterator : public GenericIterator<T> {
public:
    explicit SingleIterator(T* item) : item_(item) {}

    void first() override { done_ = item_ == nullptr; }
    void next() override { done_ = true; }
    bool is_done() const override { return done_; }
    T* current() override { return done_ ? nullptr : item_; }

private:
    T* item_;
    bool done_ = true;  // unpositioned until first()
};
