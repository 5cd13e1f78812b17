// An iterator over a collection that someone else owns (a container's child list, a module's
// plug list, a hosted plug-in's parameter slots): it yields the elements that `Pick` turns into
// a T, in collection order, and skips those it answers none for. The collection must outlive
// the iterator and must not change while it is walked.
#pragma once

#include <type_traits>

#include "document/iterator.h"

// The address an element holds, for raw pointers and smart pointers alike (null stays null).
template <class E>
auto* element_address(const E& element) {
    if constexpr (std::is_pointer_v<E>) {
        return element;
    } else {
        return element.get();
    }
}

template <class T, class Range, class Pick>
class it_filtered_range : public GenericIterator<T> {
public:
    explicit it_filtered_range(const Range& range, Pick pick = Pick())
        : range_(&range), pick_(pick), position_(range.end()) {}

    void first() override {
        position_ = range_->begin();
        skip_unpicked();
    }
    void next() override {
        if (position_ == range_->end())
            return;
        ++position_;
        skip_unpicked();
    }
    bool is_done() const override { return position_ == range_->end(); }
    T* current() override { return position_ == range_->end() ? nullptr : pick_(*position_); }

private:
    void skip_unpicked() {
        while (position_ != range_->end() && pick_(*position_) == nullptr)
            ++position_;
    }

    const Range* range_;
    Pick pick_;
    typename Range::const_iterator position_;
};

// Picks every element that is present (raw or smart pointers), as a T.
template <class T>
struct PickPresent {
    template <class E>
    T* operator()(const E& element) const {
        return element_address(element);
    }
};

// Picks the elements that are T as well (a container's children that are parameters).
template <class T>
struct PickKindOf {
    template <class E>
    T* operator()(const E& element) const {
        return dynamic_cast<T*>(element_address(element));
    }
};
