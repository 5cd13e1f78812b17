// What the step and drum sequencer unit reads of its sequencer document: the song settings and
// the build of a pattern into a bar. The document implements it; a unit without such a document
// plays empty bars.
#pragma once

#include "modules/control/panel/midi_bar.h"

class step_sequencer_document {
public:
    // Entries of the song's bar table (entry 0 is never played).
    static constexpr int kSongLength = 100;

    virtual ~step_sequencer_document() = default;

    // Audio thread; none of these may wait or allocate.
    virtual bool song_mode() const = 0;
    // Pattern number of a bar-table entry 0..99; -1 (any negative) = empty.
    virtual int song_entry(int position) const = 0;
    // The pattern the panel shows.
    virtual int current_pattern() const = 0;
    // Appends the pattern's events in time order to the empty bar (through MidiBar::append) and
    // sets its length; a negative pattern gives an empty bar of length 6.
    virtual void BuildMidiBar(int pattern, MidiBar& bar) = 0;
};
