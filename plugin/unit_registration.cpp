/*
 * Collects the program's unit classes in one list and enters them in the module registry, followed
 * by the document classes. The list starts with the shell and core table above the gathering
 * function and continues with one span per module family. It is built on first use and kept, so
 * lookups and registration read the same entries. Registration converts each entry to a class
 * table row and passes all the rows on in one call.
 */
#include "plugin/unit_registration.h"

#include <mutex>
#include <vector>

#include "modules/signal/math/math_unit_classes.h"
#include "modules/signal/filters/filters_unit_classes.h"
#include "modules/signal/delays/delays_unit_classes.h"
#include "modules/signal/generators/generators_unit_classes.h"
#include "modules/signal/soundfont/soundfont_unit_classes.h"
#include "modules/signal/wave_file/wave_file_unit_classes.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/midi/midi_unit_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/control/monitors/monitors_unit_classes.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/displays/displays_document_classes.h"
#include "module_docs/module_document_classes.h"
#include "module_docs/evolver/evolver_document_classes.h"
#include "module_docs/envelope/envelope_document_classes.h"
#include "module_docs/sequencer/sequencer_document_classes.h"
#include "module_docs/soundfont/soundfont_document_classes.h"
#include "module_docs/waveshaper/waveshaper_document_classes.h"
#include "engine/ug_notesource.h"
#include "hosting/hosting_unit_classes.h"
#include "modules/control/ug_adder_midi.h"
#include "modules/control/ug_midi_filter.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_out.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_voice_combiner.h"
#include "modules/control/ug_voice_monitor.h"
#include "modules/signal/ug_adder.h"
#include "plugin/ug_vst_in.h"
#include "plugin/ug_vst_out.h"

namespace {

// Rows are fixed by the project format; where a unit class names its own row, that is used, so
// that the two can never drift apart.
constexpr BuiltUnitClass kShellAndCoreUnitClasses[] = {
    {"Midi to CV", 9, "ug_midi_to_cv", &make_unit<ug_midi_to_cv>},
    {"MIDI In", 16, "ug_midi_in", &make_unit<ug_midi_in>},
    {"MIDI Adder(obsolete)", 18, "ug_adder_midi", &make_unit<ug_adder_midi>},
    {"Notesource", 28, "ug_notesource", &make_unit<ug_notesource>},
    {"MIDI Out", 30, "ug_midi_out", &make_unit<ug_midi_out>},
    {"VoiceMonitor", 32, "ug_voice_monitor", &make_unit<ug_voice_monitor>},
    {"Float Adder", 71, "ug_adder", &make_unit<ug_adder>},
    {"MIDI Adder2", 74, "ug_adder_midi", &make_unit<ug_adder_midi>},
    {"MIDI Filter", 92, "ug_midi_filter", &make_unit<ug_midi_filter>},
    {"VST Input", 94, "ug_vst_in", &make_unit<ug_vst_in>},
    {"VST Output", 95, "ug_vst_out", &make_unit<ug_vst_out>},
    {"Voice Combiner", 118, "ug_voice_combiner", &make_unit<ug_voice_combiner>},
};

// The classes of the core module libraries and the shell above, then every module family's.
std::vector<BuiltUnitClass> gather_unit_classes() {
    // The fixed table comes first, and the families follow in the order in which they are named
    // below.
    std::vector<BuiltUnitClass> all(std::begin(kShellAndCoreUnitClasses),
                                    std::end(kShellAndCoreUnitClasses));
    // Each family hands over a view, and insert copies its entries into the list. A new family's
    // units reach the registry only once its span is named here.
    for (std::span<const BuiltUnitClass> family : {
        hosting_unit_classes(), math_unit_classes(),
        filters_unit_classes(),
        delays_unit_classes(),
        generators_unit_classes(),
        soundfont_unit_classes(),
        wave_file_unit_classes(),
        logic_unit_classes(),
        midi_unit_classes(),
        panel_unit_classes(),
        monitors_unit_classes()})
        all.insert(all.end(), family.begin(), family.end());
    return all;
}

}  // namespace

std::span<const BuiltUnitClass> built_unit_classes() {
    // A local static is initialised once even when several threads arrive together, and the others
    // wait for it. The vector is not changed afterwards, so returned spans keep pointing at valid
    // entries until the process tears down its statics.
    static const std::vector<BuiltUnitClass> all = gather_unit_classes();
    return all;
}

void register_built_unit_classes() {
    // A host may create plug-in instances on several threads at once; the class table itself
    // has no lock, so only the first caller writes it and the others wait until it has.
    static std::once_flag once;
    // If the step throws, call_once leaves the flag unset and passes the exception to the caller,
    // and the next call runs the whole step again from the start.
    std::call_once(once, [] {
        std::vector<UnitClassRow> rows;
        rows.reserve(built_unit_classes().size());
        // Only the row, the factory and the runs value go into the table; the texts of an entry
        // stay in the list.
        for (const BuiltUnitClass& entry : built_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        // Document classes are entered family by family and are not part of the gathered list, so
        // a family that has both kinds, as hosting does, must be named in both places.
        register_document_classes(module_document_classes());
        register_document_classes(controls_document_classes());
        register_document_classes(sequencer_document_classes());
        register_document_classes(soundfont_document_classes());
        register_document_classes(envelope_document_classes());
        register_document_classes(waveshaper_document_classes());
        register_document_classes(displays_document_classes());
        register_document_classes(evolver_document_classes());
        register_document_classes(hosting_document_classes());
    });
}
