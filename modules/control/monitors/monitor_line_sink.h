// Where the debug monitors print: their console on the panel takes one text line at a time. The
// monitors print on the audio thread, so a console must take a line without allocating, locking
// or waiting; a line it has no room for is dropped. monitor_line_ring is such a console's store.
#pragma once

#include <string_view>

class monitor_line_sink {
public:
    virtual ~monitor_line_sink() = default;

    // Audio thread (or any thread): one line. Newline characters in it are not part of the
    // line. Never allocates, locks or waits.
    virtual void append_line(std::string_view line) = 0;
};
