/*
 * Turns the two host modules of an interim container into engine units, wires them straight to
 * each other and numbers them for processing. Build does this once per engine; the graph it
 * returns then starts the units on the master and closes them. The graph owns the units, while the
 * modules belong to the container and only point back at them, so the container must outlive the
 * graph.
 */
#include "plugin/interim_engine_builder.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/processing_order.h"
#include "engine/ug_container_link.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "plugin/interim_container.h"
#include "plugin/ug_vst_in.h"
#include "plugin/ug_vst_out.h"

namespace {

// Two endpoint units wired directly need no adders, IO module or voices.
class NoContainer : public ug_container_link {
public:
    ug_base* create_adder(int) override { return nullptr; }
    ug_base* find_or_create_io_module() override { return nullptr; }
    Voice* voice_of(int) override { return nullptr; }
};

class InterimEngineGraph : public EngineGraph {
public:
    // Units are closed while they still exist, and the modules forget them before they are freed,
    // so no module is left with a dangling pointer.
    ~InterimEngineGraph() override {
        Close();
        for (InterimHostModule* module : modules_)
            module->SetUnit(nullptr);
        units_.clear();
    }

    template <class Unit>
    Unit* Add(InterimHostModule& module, VlAudioMaster& master) {
        auto unit = std::make_unique<Unit>();
        unit->set_container(&container_);
        unit->setup_plugs(&module, &master);
        module.SetUnit(unit.get());
        modules_.push_back(&module);
        // Taken before the move, which leaves `unit` empty.
        Unit* raw = unit.get();
        units_.push_back(std::move(unit));
        return raw;
    }

    // Build calls this after the last wire; Start reads the result back through sort_order().
    void Sort() {
        std::vector<ug_base*> units = Units();
        compute_sort_order(units);
    }

    void Start(VlAudioMaster& master) override {
        std::vector<ug_base*> units = Units();
        // Only this local list is sorted; units_ keeps the order of adding, which Close walks
        // backwards. Units with equal numbers stay in that order.
        std::stable_sort(units.begin(), units.end(),
                         [](ug_base* a, ug_base* b) { return a->sort_order() < b->sort_order(); });
        master.Start(std::span<ug_base* const>(units));
    }

    void Close() override {
        for (auto it = units_.rbegin(); it != units_.rend(); ++it)
            if ((*it)->is_open())
                (*it)->close();
    }

private:
    std::vector<ug_base*> Units() const {
        std::vector<ug_base*> units;
        for (const auto& unit : units_)
            units.push_back(unit.get());
        return units;
    }

    // Declared before units_ so that it is destroyed after them; the units were given its address.
    NoContainer container_;
    std::vector<std::unique_ptr<ug_base>> units_;
    std::vector<InterimHostModule*> modules_;
};

}  // namespace

std::unique_ptr<EngineGraph> InterimEngineBuilder::Build(ShellContainer& root,
                                                         VlAudioMaster& master) {
    auto* container = dynamic_cast<InterimContainer*>(&root);
    if (container == nullptr)
        throw std::runtime_error("the interim engine runs only interim containers");
    ++builds_;
    auto graph = std::make_unique<InterimEngineGraph>();
    InterimHostModule* in_module = container->HostModule("VST Input");
    InterimHostModule* out_module = container->HostModule("VST Output");
    ug_vst_in* in = in_module != nullptr ? graph->Add<ug_vst_in>(*in_module, master) : nullptr;
    ug_vst_out* out = out_module != nullptr ? graph->Add<ug_vst_out>(*out_module, master) : nullptr;
    ShellContainer* top = root.FirstContainerChild();
    // Without both units and a child container nothing is wired, but the graph still holds
    // whatever units were made.
    if (in != nullptr && out != nullptr && top != nullptr) {
        // The smaller unit sets the channel count, less one for its MIDI plug: 3 and 5 plugs give
        // 3 - 1 = 2 channels, 0 and 1. Plugs beyond that stay unconnected.
        const int channels = std::min(in->plug_count(), out->plug_count()) - 1;
        for (int k = 0; k < channels; ++k)
            ug_base::connect_plugs(in->get_plug(k + ug_vst_in::kFirstAudioPlug),
                                   out->get_plug(k + ug_vst_out::kFirstAudioPlug));
        if (top->HasMidiPlug(DR_IN) && top->HasMidiPlug(DR_OUT))
            ug_base::connect_plugs(in->get_plug(ug_vst_in::kMidiPlug),
                                   out->get_plug(ug_vst_out::kMidiPlug));
    }
    graph->Sort();
    return graph;
}
