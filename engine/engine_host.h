// What the audio master needs of the application that owns it. The application object
// implements it; every operation says which thread calls it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/host_time_info.h"

class VlEngineHost {
public:
    virtual ~VlEngineHost() = default;

    // Audio thread, at the start of a host block after SetHostParametersPending: hand the
    // host parameter values flagged since the last block to their units.
    virtual void apply_host_parameters() {}
    // Audio thread: the host's time information for these request flags; false when the
    // host gives none.
    virtual bool get_host_time_info(int32_t /*flags*/, VlTimeInfo& /*info*/) { return false; }
    // Not the audio thread (VlAudioMaster::DeliverUserMessages): one message a unit posted.
    virtual void show_user_message(std::string_view text);
    // Any thread, the audio thread included, must not block: a unit posted a message, which
    // waits for DeliverUserMessages.
    virtual void user_message_posted() {}
    // Build time: full path of a file a project names (registry path completion).
    virtual std::string resolve_file_path(std::string_view file_name, std::string_view extension);
};
