// Base of the retired module types that old projects still name: their units keep the old
// plugs so that the projects load and wire up, tell the user once at start that the module is
// disabled, and do nothing else.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/midi_ring.h"
#include "engine/ug_base.h"

class ug_obsolete : public ug_base {
public:
    static constexpr std::string_view kObsoleteMessage =
        " This patch contains an obsolete module, it will be disabled";

    // The base open, then the message.
    void open() override;

protected:
    // Value targets of the old plugs that need one.
    int16_t channel_ = 0;
    midi_input midi_in_;
};
