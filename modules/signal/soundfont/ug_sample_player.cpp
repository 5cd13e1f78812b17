/*
 * Writes zeros to both outputs for each span it is given and counts those samples towards sleep.
 * The constructor and open both select this one process routine, and open restarts the sleep
 * countdown that the routine runs down.
 */
#include "modules/signal/soundfont/ug_sample_player.h"

#include <algorithm>

ug_sample_player::ug_sample_player() {
    set_process_routine(&ug_sample_player::sub_process_silence);
}

std::unique_ptr<ug_base> ug_sample_player::create_instance() const {
    return std::make_unique<ug_sample_player>();
}

void ug_sample_player::describe_plugs(std::vector<InterfaceObject>& pins) {
    pins.emplace_back(
        &file_name_, "File Name", DR_IN, DT_TEXT, "SoundFont", "sf2", IO_FILENAME,
        "A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)");
    pins.emplace_back(nullptr, "Left Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &left_);
    pins.emplace_back(nullptr, "Right Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &right_);
}

void ug_sample_player::open() {
    ug_notesource::open();
    reset_sleep_countdown();
    // Set again after the base class's open, so the silent routine holds whatever routine that
    // call leaves.
    set_process_routine(&ug_sample_player::sub_process_silence);
}

void ug_sample_player::sub_process_silence(int start_offset, int sample_count) {
    std::fill_n(left_ + start_offset, sample_count, 0.0f);
    std::fill_n(right_ + start_offset, sample_count, 0.0f);
    count_down_static(sample_count);
}
