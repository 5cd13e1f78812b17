/*
 * Gives each unit a sort order above that of every unit it feeds, and throws VlException when the
 * wiring loops. compute_sort_order follows wires downstream from an unsorted unit to a chain end,
 * numbers that end, then works back through the sources with a queue. sort_order_ doubles as
 * working state: 0 and up is a final number, kUnsorted is untouched, kMarked is in progress or
 * queued. For A feeding B feeding C, without boosts, C gets 0, B 4 and A 8.
 */
#include "engine/processing_order.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

#include "engine/connector.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"
#include "engine/vl_exception.h"

namespace {

constexpr int kUnsorted = -1;
constexpr int kMarked = -2;
constexpr int kOrderStep = 4;

// The boost carries upstream too, since a source's order builds on the largest order it feeds.
int boosted(const ug_base* unit, int order) {
    return unit->has_flag(UGF_SORT_PLUS_200) ? order + kSortOrderBoost : order;
}

// Calls visit(far unit) for every wire leaving the unit, plugs last to first, wires in order;
// stops when visit returns false.
template <class Visit>
bool for_each_far_unit(const ug_base* unit, Visit&& visit) {
    for (int i = unit->plug_count() - 1; i >= 0; --i) {
        const UPlug* plug = unit->get_plug(i);
        for (const connector* wire : plug->connectors()) {
            if (wire->from == plug && !visit(wire->to->owner())) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Steps to an unsorted far unit until there is none, marking each unit it leaves so a loop cannot
// trap the walk: if A and B feed each other, a start at A ends at B. The marks are undone before
// returning.
ug_base* ug_base::find_chain_end() {
    std::vector<ug_base*> marked;
    ug_base* current = this;
    for (;;) {
        ug_base* next = nullptr;
        for_each_far_unit(current, [&](ug_base* far) {
            if (far->sort_order_ == kUnsorted) {
                next = far;
                return false;
            }
            return true;
        });
        if (!next) {
            break;
        }
        current->sort_order_ = kMarked;
        marked.push_back(current);
        current = next;
    }
    for (ug_base* unit : marked) {
        unit->sort_order_ = kUnsorted;
    }
    return current;
}

// Yields one more than the largest far value, so 0 for a unit that feeds nothing. Marking before
// the recursion ends it in a loop, as a unit met again returns kMarked. The marks remain, and the
// caller clears them through visited.
int ug_base::sort_depth(std::vector<ug_base*>& visited) {
    if (sort_order_ != kUnsorted) {
        return sort_order_;
    }
    sort_order_ = kMarked;
    visited.push_back(this);
    int deepest = -1;
    for_each_far_unit(this, [&](ug_base* far) {
        deepest = std::max(deepest, far->sort_depth(visited));
        return true;
    });
    return 1 + deepest;
}

void ug_base::check_feedback(std::deque<ug_base*>& work) {
    int smallest = INT_MAX;
    for (int i = plug_count() - 1; i >= 0; --i) {
        const UPlug* plug = get_plug(i);
        for (const connector* wire : plug->connectors()) {
            if (wire->to != plug) {
                continue;
            }
            ug_base* source = wire->from->owner();
            // A unit wired to itself is caught here. In assign_sort_order its own negative number
            // counts as an unnumbered far unit, so it stays unsorted until it is chosen as a chain
            // end.
            if (source == this) {
                throw VlException(VlException::kFeedbackPath, this, this);
            }
            if (source->sort_order_ == kUnsorted) {
                source->sort_order_ = kMarked;
                work.push_back(source);
            } else if (source->sort_order_ >= 0) {
                smallest = std::min(smallest, source->sort_order_);
                if (smallest < sort_order_) {
                    throw VlException(VlException::kFeedbackPath, this, source);
                }
            }
        }
    }
}

int ug_base::assign_sort_order(std::deque<ug_base*>& work) {
    if (sort_order_ >= 0) {
        return sort_order_;
    }
    int largest_far = -1;
    int smallest_source = INT_MAX;
    ug_base* offender = nullptr;
    std::vector<ug_base*> collected;
    for (int i = plug_count() - 1; i >= 0; --i) {
        const UPlug* plug = get_plug(i);
        for (const connector* wire : plug->connectors()) {
            if (wire->from == plug) {
                const int far = wire->to->owner()->sort_order_;
                if (far < 0) {
                    // It cannot be numbered before every unit it feeds is.
                    return sort_order_;
                }
                largest_far = std::max(largest_far, far);
            } else if (wire->to == plug) {
                ug_base* source = wire->from->owner();
                if (source == this) {
                    offender = this;
                } else if (source->sort_order_ == kUnsorted) {
                    // Only gathered for now: a wire seen later may still cause the early return,
                    // which then leaves these sources unmarked and unqueued.
                    collected.push_back(source);
                } else if (source->sort_order_ >= 0 && source->sort_order_ < smallest_source) {
                    smallest_source = source->sort_order_;
                    offender = source;
                }
            }
        }
    }
    for (ug_base* source : collected) {
        // A source wired in twice was gathered twice; its mark keeps it from being queued again.
        if (source->sort_order_ == kUnsorted) {
            source->sort_order_ = kMarked;
            work.push_back(source);
        }
    }
    sort_order_ = boosted(this, largest_far + kOrderStep);
    // A numbered source must not be below this unit. If A and B feed each other and B got 1, A
    // becomes 5 while its source B is at 1, so this throws.
    if (smallest_source < sort_order_) {
        throw VlException(VlException::kFeedbackPath, this, offender);
    }
    return sort_order_;
}

void compute_sort_order(std::span<ug_base* const> units) {
    size_t next = 0;
    for (;;) {
        while (next < units.size() && units[next]->sort_order() >= 0) {
            ++next;
        }
        if (next == units.size()) {
            return;
        }
        ug_base* end = units[next]->find_chain_end();

        std::vector<ug_base*> visited;
        const int depth = end->sort_depth(visited);
        // check_feedback queues only sources that are kUnsorted, so the marks from sort_depth must
        // go first.
        for (ug_base* unit : visited) {
            unit->set_sort_order(kUnsorted);
        }
        end->set_sort_order(boosted(end, depth));

        std::deque<ug_base*> work;
        end->check_feedback(work);
        while (!work.empty()) {
            ug_base* unit = work.front();
            work.pop_front();
            // The unit still feeds an unnumbered one. Back at kUnsorted, it can be queued again
            // when that one gets its number.
            if (unit->assign_sort_order(work) == kMarked) {
                unit->set_sort_order(kUnsorted);
            }
        }
    }
}
