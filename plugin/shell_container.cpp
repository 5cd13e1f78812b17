/*
 * Plug searches built on PlugCount and Plug alone.
 */
#include "plugin/shell_container.h"

int ShellModule::FindPlug(std::string_view name) const {
    const int count = PlugCount();
    for (int i = 0; i < count; ++i)
        if (Plug(i).name == name)
            return i;
    return -1;
}

int ShellModule::FindPlugByKind(int direction, int data_type, int index) const {
    const int count = PlugCount();
    for (int i = 0; i < count; ++i) {
        const ShellPlug plug = Plug(i);
        if (plug.spare_auto_duplicate || plug.direction != direction || plug.data_type != data_type)
            continue;
        // Counts down over matches only: among audio, MIDI, audio inputs, audio index 1 gives plug
        // 2.
        if (index-- == 0)
            return i;
    }
    return -1;
}

int ShellModule::CountAudioPlugs(int direction) const {
    int found = 0;
    // found is also the next index to ask for, so the first miss leaves the total.
    while (FindPlugByKind(direction, DT_AUDIO, found) >= 0)
        ++found;
    return found;
}
