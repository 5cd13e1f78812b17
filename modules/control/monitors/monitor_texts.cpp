/*
 * Formats packed MIDI messages and sample times as text appended to a monitor_line. Both message
 * functions first unpack the message with fields_of, then choose the wording by its kind, sharing
 * append_note, append_controller_name and append_bytes where their texts agree. Nothing is kept
 * between calls, and the line is never cleared here, so a caller can put a time and a message on
 * the same line.
 */
#include "modules/control/monitors/monitor_texts.h"

#include <algorithm>
#include <string_view>

#include "engine/midi_controller_names.h"

namespace {

constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kPolyPressure = 0xA0;
constexpr uint32_t kController = 0xB0;
constexpr uint32_t kProgram = 0xC0;
constexpr uint32_t kChannelPressure = 0xD0;
constexpr uint32_t kBender = 0xE0;
constexpr uint32_t kSystem = 0xF0;
constexpr size_t kNameCharacters = 20;

struct midi_fields {
    uint32_t kind;  // status & 0xF0, a note-on of velocity 0 turned into a note-off
    uint32_t status;
    int data1;
    int data2;
};

// The status is the lowest byte, followed by the two data bytes: 0x643C90 gives status 0x90, data1
// 60 and data2 100. The data bytes keep all 8 bits, so values above 127 can reach the texts.
midi_fields fields_of(uint32_t message) {
    midi_fields f{};
    f.status = message & 0xFF;
    f.data1 = static_cast<int>((message >> 8) & 0xFF);
    f.data2 = static_cast<int>((message >> 16) & 0xFF);
    f.kind = f.status & 0xF0;
    // Only kind changes; status keeps the byte as it arrived, and the channel is read from there.
    if (f.kind == kNoteOn && f.data2 == 0) {
        f.kind = kNoteOff;
    }
    return f;
}

// Controllers above 127 have no entry; they show their number the way unnamed ones do.
void append_controller_name(monitor_line& line, int controller) {
    if (controller < kMidiControllerCount) {
        const std::string_view name = controller_name(controller);
        // Cut to kNameCharacters so that one long name cannot fill the line.
        line.text(name.substr(0, std::min(name.size(), kNameCharacters)));
    } else {
        line.number(controller, 3);
    }
}

void append_bytes(monitor_line& line, const midi_fields& f) {
    line.text("Byte = ").hex(f.kind, 2).text(" ").hex(static_cast<uint32_t>(f.data1), 2);
    line.text(" ").hex(static_cast<uint32_t>(f.data2), 2);
}

// The label brings the opening bracket: note 60 with velocity 100 under "Note On  (" becomes "Note
// On  ( 60,100)".
void append_note(monitor_line& line, std::string_view label, const midi_fields& f) {
    line.text(label).number(f.data1, 3).text(",").number(f.data2, 3).text(")");
}

}  // namespace

void append_midi_monitor_text(monitor_line& line, uint32_t message) {
    const midi_fields f = fields_of(message);
    // System messages have no channel, their low four bits being part of the message type. For the
    // others, 0 to 15 is shown as 1 to 16, so status 0x90 starts the line with "C 1 ".
    if (f.kind != kSystem) {
        line.text("C").number((f.status & 0x0F) + 1, 2).text(" ");
    }
    switch (f.kind) {
        case 0x00:
            line.text("Zeros bytes!");
            break;
        case kNoteOff:
            append_note(line, "Note Off (", f);
            break;
        case kNoteOn:
            append_note(line, "Note On  (", f);
            break;
        case kPolyPressure:
            line.text("Pattern (").number(f.data1).text(")");
            break;
        case kController:
            // Tested here as well because this monitor words an unknown controller differently;
            // the number fallback in append_controller_name is reached only from
            // append_monitor_midi_text.
            if (f.data1 < kMidiControllerCount) {
                line.text("Cntlr: ");
                append_controller_name(line, f.data1);
                line.text(" (").number(f.data2).text(")");
            } else {
                line.text("Cntlr: ILEGAL CNTRLR");
            }
            break;
        case kProgram:
            // A data byte of 0 prints as "  1" here and as "  0" in append_monitor_midi_text.
            line.text("Prg change (").number(f.data1 + 1, 3).text(")");
            break;
        case kChannelPressure:
            line.text("Channel Pressure (").number(f.data1, 3).text(")");
            break;
        case kBender:
            // The second data byte is the high part of the bend, with its centre at 64: 64 prints
            // 0, 0 prints -64 and 127 prints 63.
            line.text("Bender (").number(f.data2 - 64, 3).text(")");
            break;
        case kSystem: {
            // All three bytes are compared, so a clock is recognised only when both data bytes are
            // zero: 0xF8 prints "CLOCK", while 0x01F8 prints "SYSTEM (1f8)".
            const uint32_t whole = message & 0xFFFFFF;
            switch (whole) {
                case 0xF8:
                    line.text("CLOCK");
                    break;
                case 0xFA:
                    line.text("CLOCK - Start");
                    break;
                case 0xFB:
                    line.text("CLOCK - Continue");
                    break;
                case 0xFC:
                    line.text("CLOCK - Stop");
                    break;
                default:
                    line.text("SYSTEM (").hex(whole).text(")");
                    break;
            }
            break;
        }
        default:  // 0x10 to 0x70: not a status byte
            append_bytes(line, f);
            break;
    }
}

void append_monitor_midi_text(monitor_line& line, uint32_t message) {
    const midi_fields f = fields_of(message);
    switch (f.kind) {
        case 0x00:
            line.text("Zeros bytes!");
            break;
        case kNoteOff:
            append_note(line, "Note Off (", f);
            break;
        case kNoteOn:
            append_note(line, "Note On  (", f);
            break;
        case kPolyPressure:
            line.text("Patern (").number(f.data1).text(")");
            break;
        case kController:
            line.text("Control (");
            // No range test is needed first: controller 200 with value 64 prints "Control (200
            // 0x40 )".
            append_controller_name(line, f.data1);
            line.text(" 0x").hex(static_cast<uint32_t>(f.data2), 2).text(" )");
            break;
        case kProgram:
            line.text("Prg change (").number(f.data1, 3).text(")");
            break;
        case kChannelPressure:
            line.text("Channel Pressure (").number(f.data1, 3).text(")");
            break;
        case kBender:
            line.text("Bender (").number(f.data1, 3).text(")");
            break;
        default:  // 0x10 to 0x70 and system messages
            append_bytes(line, f);
            break;
    }
}

void append_time_text(monitor_line& line, sample_time clock, double sample_rate) {
    // A fractional rate is truncated. Rates below 1, too large or NaN fall back to 1, so the
    // divisions below never meet a zero.
    const uint64_t rate = sample_rate >= 1.0 && sample_rate < 4.0e9
                              ? static_cast<uint64_t>(sample_rate)
                              : uint64_t{1};
    const auto ticks = static_cast<uint64_t>(clock);
    const uint64_t seconds = ticks / rate;
    const uint64_t samples = ticks % rate;
    // samples is below rate, and rate below 4.0e9, so the product stays far inside 64 bits. Clock
    // 100000 at 44100 Hz leaves 11800 samples, or 267 ms, and prints "  2.267 sec (11800 samps) ".
    const uint64_t milliseconds = samples * 1000 / rate;
    line.number(static_cast<int64_t>(seconds), 3).text(".");
    line.number(static_cast<int64_t>(milliseconds), 3, true).text(" sec (");
    line.number(static_cast<int64_t>(samples), 5, true).text(" samps) ");
}
