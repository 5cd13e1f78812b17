// The iterator interface of the document model. Usage is always: create, first(), then while
// !is_done(): use current(), next(); the caller owns the iterator.
#pragma once

class Iterator {
public:
    // Slot order: first, next, is_done, destructor (then current in the typed form).
    virtual void first() = 0;
    virtual void next() = 0;
    // True when past the last item.
    virtual bool is_done() const = 0;
    virtual ~Iterator() = default;
};

template <class T>
class GenericIterator : public Iterator {
public:
    // The item at the position; none when done.
    virtual T* current() = 0;
};
