/*
 * Leaves the decision about a name to the platform's is_name_inside_folder.
 */
#include "modules/signal/wave_file/wave_file_names.h"

#include "platform/recording_path.h"

bool is_confined_file_name(std::string_view name) {
    return vl::is_name_inside_folder(name);
}
