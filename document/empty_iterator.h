// An iterator over nothing: done at once.
#pragma once

#include "document/iterator.h"

template <class T>
class EmptyIterator : public GenericIterator<T> {
public:
    void first() override {}
    void next() override {}
    bool is_done() const override { return true; }
    T* current() override { return nullptr; }
};
