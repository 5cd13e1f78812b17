// What the SoundFont units need of their editor object (the document module that loads the
// bank and keeps the panel's selection). The document class of those modules implements it
// beside ug_module_link; a unit finds it through its module link.
//
// The editor object holds the bank it loaded as one counted holder. While the engine runs it
// changes its selection table and the bank's channel table only through the GUI-to-audio
// notifications below; the units read this interface on the audio thread when one arrives.
#pragma once

#include <cstdint>

class SoundfontBank;

class soundfont_editor_link {
public:
    // Notification codes the editor object sends its engine units.
    static constexpr int kSelectionChanged = 1;  // apply the selection table to the bank
    static constexpr int kBankReplaced = 9;      // stop and take the newly loaded bank

    struct selection {
        uint8_t program = 255;  // 255: none
        uint8_t bank = 0;
        uint8_t extra = 0;
    };

    virtual ~soundfont_editor_link() = default;
    // The bank loaded last; none until a file loads.
    virtual SoundfontBank* soundfont_bank() const = 0;
    // The MIDI channel (0-15) the panel shows.
    virtual int soundfont_channel() const = 0;
    // The panel's choice for a channel 0-15.
    virtual selection soundfont_selection(int channel) const = 0;
};
