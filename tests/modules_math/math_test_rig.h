// A unit of the math family on a headless engine: a scripted source on each input named, every
// other input and setting at its pin default, and a recording sink on one output.
#pragma once

#include <initializer_list>
#include <vector>

#include "modules/scripted_source.h"

namespace math_test {

using module_test::module_engine;
using module_test::sample_sink;
using module_test::scripted_source;

// The engine block of these rigs (a host block below 96 samples is the engine block).
inline constexpr int kBlock = 64;

// A wave that streams one value (ST_RUN although it never changes).
inline scripted_source::wave steady(float value) {
    return [value](sample_time) { return value; };
}

// A streaming ramp: first + step x t.
inline scripted_source::wave ramp(float first, float step) {
    return [first, step](sample_time t) { return first + step * static_cast<float>(t); };
}

template <class Unit>
struct unit_rig {
    module_engine e;
    Unit* unit = nullptr;
    std::vector<scripted_source*> in;
    sample_sink* out = nullptr;

    unit_rig(std::initializer_list<int> input_plugs, int output_plug, double rate = 44100.0)
        : e(kBlock, rate) {
        unit = e.add<Unit>();
        for (int plug : input_plugs) {
            auto* source = e.add<scripted_source>();
            module_engine::wire(source, 0, unit, plug);
            in.push_back(source);
        }
        out = e.sink_of(unit, output_plug);
        module_engine::apply_defaults(unit);
    }
    // Input i holds a value from t, or streams it.
    void set(size_t i, sample_time t, float value, bool streams = false) {
        if (streams) {
            in.at(i)->stream(t, steady(value));
        } else {
            in.at(i)->hold(t, value);
        }
    }
    void start() { e.start(); }
    void run(int samples) { e.run(samples); }
    // States told to the sink after the first look at time 0.
    std::vector<sample_sink::told> changes() const { return out->states_after_start(); }
    state_type last_state() const {
        return out->states().empty() ? ST_STOP : out->states().back().state;
    }
};

// The current routine of a unit as a plain pointer to member, for comparisons.
template <class Unit>
ug_base::process_routine routine(void (Unit::*r)(int, int)) {
    return static_cast<ug_base::process_routine>(r);
}

}  // namespace math_test
