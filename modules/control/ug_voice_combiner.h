// "Voice Combiner": sums the voices of a polyphonic container into one signal. It is the float
// adder, kept out of the polyphony walks so that it is never copied per voice: every voice's
// copy of the unit that feeds it is wired into its growing "In".
#pragma once

#include <memory>
#include <string_view>

#include "modules/signal/ug_adder.h"

class ug_voice_combiner : public ug_adder {
public:
    ug_voice_combiner();
    ~ug_voice_combiner() override;

    std::unique_ptr<ug_base> create_instance() const override;
    std::string_view unit_class_name() const override { return "ug_voice_combiner"; }
};
