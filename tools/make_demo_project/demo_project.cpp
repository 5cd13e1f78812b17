#include "tools/make_demo_project/demo_project.h"

#include <stdexcept>
#include <string_view>

#include "document/container.h"
#include "document/cug.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "module_docs/controls/control_base.h"
#include "platform/archive.h"
#include "platform/text_number.h"
#include "tools/make_demo_project/demo_skin.h"

namespace demo {
namespace {

// The voice's settings, in volts as the plugs hold them. Envelope rates follow the envelope
// time law (a full-scale change takes 2^(V - 6.67) s): the amp envelope rises in about 40 ms,
// falls to its sustain in about 0.3 s and releases in about 0.2 s; the filter envelope opens
// the cutoff to the top (10 V) and settles at 6.5 V, about 1.2 kHz, over about half a second.
// The VCA is linear and the amp envelope peaks at 4 V, so a voice peaks near 0.2 and a chord
// with its melody note stays well below full scale.
struct Setting {
    const char* plug;
    const char* value;
};
constexpr Setting kOscillator[] = {{"Waveform", "1"}};  // saw
constexpr Setting kFilter[] = {{"Resonance", "2.5"}};
constexpr Setting kFilterEnvelope[] = {
    {"Attack", "1"}, {"Decay", "6"}, {"Sustain", "6.5"}, {"Release", "5"}, {"Overall Level", "10"}};
constexpr Setting kAmpEnvelope[] = {
    {"Attack", "2"}, {"Decay", "5"}, {"Sustain", "7"}, {"Release", "5"}, {"Overall Level", "4"}};
constexpr Setting kVca[] = {{"Response Curve", "2"}};  // linear

class DemoBuilder {
public:
    explicit DemoBuilder(Module_Registry& registry) : registry_(registry) {}

    template <class T = CUG>
    T& Add(CContainer& container, std::string_view type, std::string_view title = {}) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type);
        auto* module = dynamic_cast<T*>(object.get());
        if (module == nullptr)
            throw std::runtime_error("the registry makes no \"" + std::string(type) + "\"");
        container.AddChild(std::move(object));
        if (!title.empty())
            module->SetTitle(title);
        return *module;
    }

    static CPlug2& Plug(CUG& module, std::string_view name) {
        CPlug2* plug = module.FindPlug(name);
        if (plug == nullptr)
            throw std::runtime_error(module.GetTitle() + " has no plug \"" + std::string(name) +
                                     "\"");
        return *plug;
    }

    static void Wire(CPlug2& from, CPlug2& to) {
        if (from.Connect(&to) == nullptr)
            throw std::runtime_error("the wire " + from.Owner()->GetTitle() + " \"" +
                                     from.get_name() + "\" -> " + to.Owner()->GetTitle() + " \"" +
                                     to.get_name() + "\" was refused");
    }
    static void Wire(CUG& from, std::string_view out, CUG& to, std::string_view in) {
        Wire(Plug(from, out), Plug(to, in));
    }

    // The spare plug of a container's IO module (inside), which a wire pairs with a new plug
    // of the container (outside).
    static CPlug2& IoSpare(CContainer& container) {
        CUG* io = container.FindOrCreateIoModule();
        if (io == nullptr)
            throw std::runtime_error(container.GetTitle() + " has no IO module");
        return Plug(*io, "Spare");
    }
    static CPlug2& Outside(CPlug2& inside) {
        CPlug2* outside = inside.LinkedPlug();
        if (outside == nullptr)
            throw std::runtime_error("a boundary plug was not paired");
        return *outside;
    }

    static void Set(CUG& module, const Setting* first, size_t count) {
        for (size_t i = 0; i < count; ++i)
            Plug(module, first[i].plug).SetValueText(first[i].value);
    }
    template <size_t N>
    static void Set(CUG& module, const Setting (&settings)[N]) {
        Set(module, settings, N);
    }

private:
    Module_Registry& registry_;
};

}  // namespace

ProjectSettings demo_settings() {
    ProjectSettings settings;
    settings.header_text = "Velostrum demo project";
    settings.editable = false;
    settings.id_text = "VLdm";
    settings.about_text = "A 16-voice saw synth with a ladder filter: the Velostrum demo.";
    settings.can_mono = false;
    settings.plugin_flags = kPluginFlagSynth | kPluginFlagStereoOutputs;
    settings.program_count = 1;
    settings.vendor_text = "Orbelion";
    settings.product_text = "Velostrum Demo";
    // The panel: the "Wet" knob on the demo's own skin, stored in the project.
    settings.panel_width = kPanelWidth;
    settings.panel_height = kPanelHeight;
    settings.skins_stored = 1;
    return settings;
}

std::unique_ptr<CContainer> build_demo_root(Module_Registry& registry) {
    DemoBuilder b(registry);
    std::unique_ptr<CDocOb> made = registry.CreateEditorObject("Container");
    std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.get()));
    if (root == nullptr)
        throw std::runtime_error("the registry makes no \"Container\"");
    made.release();
    root->SetTitle("Main");

    CContainer& top = b.Add<CContainer>(*root, "Container", kTopTitle);
    CContainer& voices = b.Add<CContainer>(top, "Container", kVoicesTitle);
    DemoBuilder::Plug(voices, "Polyphony").SetValueText(std::to_string(kVoices));

    CUG& cv = b.Add(voices, "Midi to CV");
    CUG& osc = b.Add(voices, "Oscillator");
    CUG& filter = b.Add(voices, "Moog Filter");
    CUG& filter_env = b.Add(voices, "ADSR", kFilterEnvelopeTitle);
    CUG& amp_env = b.Add(voices, "ADSR", kAmpEnvelopeTitle);
    CUG& vca = b.Add(voices, "VCA");
    DemoBuilder::Set(osc, kOscillator);
    DemoBuilder::Set(filter, kFilter);
    DemoBuilder::Set(filter_env, kFilterEnvelope);
    DemoBuilder::Set(amp_env, kAmpEnvelope);
    DemoBuilder::Set(vca, kVca);

    // Inside the voices. Boundary plugs are wired from the inside first: the module plug gives
    // the new boundary plug its direction, type and name.
    CPlug2& voices_midi_inside = DemoBuilder::IoSpare(voices);
    DemoBuilder::Wire(voices_midi_inside, DemoBuilder::Plug(cv, "MIDI In"));
    DemoBuilder::Wire(cv, "Pitch", osc, "Pitch");
    DemoBuilder::Wire(cv, "Gate", filter_env, "Gate");
    DemoBuilder::Wire(cv, "Gate", amp_env, "Gate");
    DemoBuilder::Wire(osc, "Audio Out", filter, "Signal");
    DemoBuilder::Wire(filter_env, "Signal Out", filter, "Pitch");
    DemoBuilder::Wire(filter, "Output", vca, "Signal");
    DemoBuilder::Wire(amp_env, "Signal Out", vca, "Volume");
    CPlug2& voices_out_inside = DemoBuilder::IoSpare(voices);
    DemoBuilder::Wire(DemoBuilder::Plug(vca, "Output"), voices_out_inside);
    CPlug2& voices_midi = DemoBuilder::Outside(voices_midi_inside);
    CPlug2& voices_out = DemoBuilder::Outside(voices_out_inside);

    // Inside the top container: its MIDI input to the voices, the voices to both outputs, and
    // to the right one also through an echo at half their level.
    CPlug2& top_midi_inside = DemoBuilder::IoSpare(top);
    DemoBuilder::Wire(top_midi_inside, voices_midi);
    CUG& echo = b.Add(top, "Delay", kEchoTitle);
    DemoBuilder::Plug(echo, "Delay Time (secs)").SetValueText(vl::format_general(kEchoSeconds, 6));
    CUG& echo_level = b.Add(top, "Level Adj", kEchoLevelTitle);
    // Volts: 10 V is full scale, so 5 V halves the echo.
    const std::string echo_volts = vl::format_general(static_cast<double>(kEchoGain) * 10.0, 6);
    DemoBuilder::Plug(echo_level, "Input 2").SetValueText(echo_volts);
    DemoBuilder::Wire(voices_out, DemoBuilder::Plug(echo, "Signal In"));
    DemoBuilder::Wire(echo, "Signal Out", echo_level, "Input 1");
    // The slider takes the input's range and value with its first wire, then its own title.
    auto& echo_slider = b.Add<CControl>(top, "Slider");
    DemoBuilder::Wire(echo_slider, "Signal Out", echo_level, "Input 2");
    echo_slider.SetTitle(kEchoSliderTitle);
    echo_slider.SetAllProgramsFromText(echo_volts);
    echo_slider.FindPlug("Appearance")->SetValueText("3");  // a knob
    echo_slider.SetRect(CControl::kPanelView, {kKnobLeft, kKnobTop, kKnobLeft + 1, kKnobTop + 1});
    CPlug2& left_inside = DemoBuilder::IoSpare(top);
    DemoBuilder::Wire(voices_out, left_inside);
    CPlug2& right_inside = DemoBuilder::IoSpare(top);
    DemoBuilder::Wire(voices_out, right_inside);
    DemoBuilder::Wire(DemoBuilder::Plug(echo_level, "Output"), right_inside);
    DemoBuilder::Outside(left_inside).set_name(kLeftOutput);
    DemoBuilder::Outside(right_inside).set_name(kRightOutput);
    DemoBuilder::Outside(top_midi_inside);
    return root;
}

std::vector<uint8_t> project_file_bytes(const ProjectSettings& settings, const CContainer& root,
                                        Module_Registry& registry) {
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&registry);
    const StoredSkinList skins = demo_skins();
    ProjectHeader::Write(ar, settings, vl::Archive::kCurrentFileVersion, {},
                         settings.skins_stored != 0 ? &skins : nullptr);
    ar.write_object(&root);
    return ar.take_bytes();
}

std::vector<uint8_t> demo_project_bytes(Module_Registry& registry) {
    const std::unique_ptr<CContainer> root = build_demo_root(registry);
    return project_file_bytes(demo_settings(), *root, registry);
}

}  // namespace demo
