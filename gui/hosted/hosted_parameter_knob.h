// The default widget of a hosted plug-in's own parameter: a small skin knob ("knob_sm") that
// sets the parameter's normalised value, beside a readout of the value as the plug-in shows it.
// Both follow the parameter's changes (notification 31), whoever made them. The knob is the
// group's one focus stop; without the skin's picture only the readout shows. GUI thread only.
#pragma once

#include "gui/panel/group.h"

class CMyBmpCtrl;
class CMyTextLabel;
class generic_parameter;

class HostedParameterKnob : public CGroup {
public:
    static constexpr const char* kKnobImage = "knob_sm";
    // The readout keeps room for a value this long, so the row does not cut a longer one.
    static constexpr const char* kWidestReadout = "-0000.000 ";

    explicit HostedParameterKnob(generic_parameter& parameter);

    CMyBmpCtrl* Knob() const { return knob_; }
    CMyTextLabel* Readout() const { return readout_; }

private:
    CMyBmpCtrl* knob_;       // owned as an item
    CMyTextLabel* readout_;  // owned as an item
};
