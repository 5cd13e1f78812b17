/*
 * Turns the one-pole lowpass into its highpass by clearing one flag.
 */
#include "modules/signal/filters/ug_filter_1pole_hp.h"

ug_filter_1pole_hp::ug_filter_1pole_hp() {
    make_highpass();
}

std::unique_ptr<ug_base> ug_filter_1pole_hp::create_instance() const {
    return std::make_unique<ug_filter_1pole_hp>();
}
