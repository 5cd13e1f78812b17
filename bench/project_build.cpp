// Loading a project and building its engine: a root that holds a MIDI input, an output stage
// and 71 synth containers of 16 voices each (500 modules in all):
//
//   root: MIDI In ──> [synth x 71, 16 voices: IO ──> Midi to CV ──Pitch──> Oscillator ──>
//                      1 Pole LP ──> VCA ──> IO, Gate ──> ADSR ──> VCA "Volume"] ──> VCA (output)
//
// The project is made through the document API and saved once; the benchmarks read it back
// (archive records, after-load steps), build the engine from it (units made, adopted, wired,
// boundaries dissolved, sorted, 16 voices copied per synth) and delete it again.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "engine/ug_container.h"
#include "engine/vl_audio_master.h"
#include "modules/control/ug_adder_midi.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_voice_monitor.h"
#include "modules/signal/ug_adder.h"
#include "modules/signal/generators/ug_adsr.h"
#include "modules/signal/filters/ug_filter_1pole.h"
#include "modules/signal/generators/ug_oscillator2.h"
#include "modules/signal/math/ug_vca.h"
#include "platform/archive.h"
#include "platform/archive_class_registry.h"
#include "platform/message_sink.h"

namespace {

// Makes a large project through the document API, keeps just its archived bytes, and times three
// things: reading the document back, building an engine from it, and both together. The project is
// a single shared object, made on first use, which also owns the module registry that creating and
// loading modules depends on. Each load returns a new, independent document tree. The engine
// benchmarks build from such a tree into an audio master of their own, which must outlive the
// engine.
constexpr int kSynths = 71;
constexpr const char* kPolyphony = "16";
constexpr int kHostBlock = 512;

const UnitClassRow kUnitRows[] = {
    {0, &make_unit<ug_oscillator2>},   {2, &make_unit<ug_adsr>},
    {9, &make_unit<ug_midi_to_cv>},    {13, &make_unit<ug_vca>},
    {16, &make_unit<ug_midi_in>},      {32, &make_unit<ug_voice_monitor>},
    {58, &make_unit<ug_filter_1pole>}, {71, &make_unit<ug_adder>},
    {74, &make_unit<ug_adder_midi>},
};

const vl::ArchiveClassRegistry& project_classes() {
    static const vl::ArchiveClassRegistry classes = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        return r;
    }();
    return classes;
}

// Returns a bare pointer to the new module, which the box owns from then on. The cast yields null
// for a missing object as well as for one of another type, so both end in the exception, before
// the box is changed.
CUG* add(Module_Registry& registry, CContainer& box, const char* type) {
    std::unique_ptr<CDocOb> object = registry.CreateEditorObject(type);
    auto* module = dynamic_cast<CUG*>(object.get());
    if (module == nullptr)
        throw std::runtime_error(std::string("no module type ") + type);
    box.AddChild(std::move(object));
    return module;
}

// A null plug and a refused wire both throw, and nothing here catches it: a project with a wire
// missing would be measured as if it were complete.
void connect(CPlug2* from, CPlug2* to) {
    if (from == nullptr || to == nullptr || from->Connect(to) == nullptr)
        throw std::runtime_error("a wire of the benchmark project was refused");
}

// Through a boundary: the far plug's partner inside (or outside) the container.
CPlug2* across(CPlug2* boundary) {
    // Null passes through, so that connect() reports it.
    return boundary != nullptr ? boundary->LinkedPlug() : nullptr;
}

class Project {
public:
    Project() {
        register_unit_classes(kUnitRows);
        registry_ = std::make_unique<Module_Registry>(Module_Registry::Options{});
        // Installed before Make(), which creates modules through the registry; the lookup holds a
        // bare pointer to it.
        ModuleTypeLookup::install(registry_.get());
        vl::MessageSink::instance().set_echo(false);
        Make();
    }
    // Runs before the members are destroyed, so the lookup is cleared while the registry still
    // exists.
    ~Project() { ModuleTypeLookup::install(nullptr); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int Modules() const { return modules_; }

    std::unique_ptr<CContainer> Load() const {
        vl::Archive ar = vl::Archive::reading(bytes_, project_classes());
        // The same registry is set as context when writing in Make(); it has to be there before
        // the first object is read.
        ar.set_context(registry_.get());
        ar.read_version_header();
        std::unique_ptr<CContainer> root = ar.read_owned<CContainer>();
        // The ownership check and the after-load steps wait until the whole tree has been read;
        // AfterLoad is called on the root alone.
        ar.require_all_owned();
        root->AfterLoad();
        return root;
    }

private:
    void Make() {
        std::unique_ptr<CDocOb> made = registry_->CreateEditorObject("Container");
        std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.release()));
        CUG* midi = add(*registry_, *root, "MIDI In");
        CUG* output = add(*registry_, *root, "VCA");
        for (int s = 0; s < kSynths; ++s) {
            std::unique_ptr<CDocOb> box_object = registry_->CreateEditorObject("Container");
            auto* synth = dynamic_cast<CContainer*>(box_object.get());
            // The root takes ownership here, and synth stays valid as a bare pointer to the same
            // container.
            root->AddChild(std::move(box_object));
            synth->FindPlug("Polyphony")->SetValueText(kPolyphony);
            CUG* notes = add(*registry_, *synth, "Midi to CV");
            CUG* envelope = add(*registry_, *synth, "ADSR");
            CUG* oscillator = add(*registry_, *synth, "Oscillator");
            CUG* filter = add(*registry_, *synth, "1 Pole LP");
            CUG* vca = add(*registry_, *synth, "VCA");
            // The pointer is kept for both wires: the one from the MIDI input ends on the outer
            // side of this plug, and across() then leads to its partner inside the container.
            CPlug2* midi_in = synth->FindPlug("Spare");
            connect(midi->FindPlug("MIDI Data"), midi_in);
            connect(across(midi_in), notes->FindPlug("MIDI In"));
            connect(notes->FindPlug("Pitch"), oscillator->FindPlug("Pitch"));
            connect(notes->FindPlug("Gate"), envelope->FindPlug("Gate"));
            connect(oscillator->FindPlug("Audio Out"), filter->FindPlug("Signal"));
            connect(filter->FindPlug("Output"), vca->FindPlug("Signal"));
            connect(envelope->FindPlug("Signal Out"), vca->FindPlug("Volume"));
            // The output goes the other way round: the wire starts on the inside, at the IO
            // module, and across() gives the outer plug. All 71 synths end on the same Signal plug
            // of the output stage.
            CPlug2* out_inside = synth->FindOrCreateIoModule()->FindPlug("Spare");
            connect(vca->FindPlug("Output"), out_inside);
            connect(across(out_inside), output->FindPlug("Signal"));
        }
        modules_ = CountModules(*root);
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(registry_.get());
        ar.write_version_header();
        ar.write_object(root.get());
        // The document itself is dropped when this method returns; the benchmarks work from these
        // bytes.
        bytes_ = ar.take_bytes();
    }
    // Counts the modules below the box, not the box itself. A nested container counts as one plus
    // its contents, so a container with six modules adds seven.
    static int CountModules(CContainer& box) {
        int count = 0;
        for (CUG* module : box.ChildModules()) {
            ++count;
            if (auto* inner = dynamic_cast<CContainer*>(module))
                count += CountModules(*inner);
        }
        return count;
    }

    std::unique_ptr<Module_Registry> registry_;
    std::vector<uint8_t> bytes_;
    int modules_ = 0;
};

Project& project() {
    static Project instance;
    return instance;
}

int count_units(const ug_container& box) {
    std::vector<ug_base*> units;
    box.collect_units(units);
    return static_cast<int>(units.size());
}

void BM_LoadProject(benchmark::State& state) {
    // Fetched before the loop, so that making the project is not timed.
    const Project& p = project();
    for (auto _ : state) {
        std::unique_ptr<CContainer> root = p.Load();
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["modules"] = p.Modules();
    state.counters["bytes"] = static_cast<double>(p.Bytes().size());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_BuildEngine(benchmark::State& state) {
    // One document serves all passes: loading it stays outside the timing, and each pass builds a
    // new engine from it.
    std::unique_ptr<CContainer> root = project().Load();
    int units = 0;
    for (auto _ : state) {
        // Declared before the engine, so the engine is destroyed first. Both end with the pass,
        // which puts their destruction into the measured time.
        VlAudioMaster master;
        master.SetHostBlockSize(kHostBlock);
        std::unique_ptr<ProjectEngine> engine = ProjectEngine::Build(*root, master);
        if (!engine) {
            state.SkipWithError("the benchmark project did not build");
            return;
        }
        // Taken inside the loop because the engine is gone after each pass.
        units = count_units(engine->RootUnit());
        benchmark::DoNotOptimize(engine.get());
    }
    state.counters["modules"] = project().Modules();
    state.counters["units"] = units;
}
BENCHMARK(BM_BuildEngine)->Unit(benchmark::kMillisecond);

void BM_LoadAndBuild(benchmark::State& state) {
    for (auto _ : state) {
        // Loaded anew in each pass and declared first, so the document outlives the master and the
        // engine built from it.
        std::unique_ptr<CContainer> root = project().Load();
        VlAudioMaster master;
        master.SetHostBlockSize(kHostBlock);
        std::unique_ptr<ProjectEngine> engine = ProjectEngine::Build(*root, master);
        if (!engine) {
            state.SkipWithError("the benchmark project did not build");
            return;
        }
        benchmark::DoNotOptimize(engine.get());
    }
    state.counters["modules"] = project().Modules();
}
BENCHMARK(BM_LoadAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace
