// The texts the two debug monitors print for MIDI messages and times. "MIDI Monitor" and
// "Monitor" word some messages differently (programs from 1 or raw, the bend's high byte or its
// first data byte, a channel prefix or none); both tables are kept as users know them.
#pragma once

#include <cstdint>

#include "engine/ug_event.h"
#include "modules/control/monitors/monitor_line.h"

// "MIDI Monitor": the whole line for a packed message, channel prefix included.
void append_midi_monitor_text(monitor_line& line, uint32_t message);
// "Monitor": the text for a packed message, no channel prefix.
void append_monitor_midi_text(monitor_line& line, uint32_t message);
// "%3d.%03d sec (%05d samps) " for a sample clock at a sample rate (taken as a whole number,
// at least 1).
void append_time_text(monitor_line& line, sample_time clock, double sample_rate);
