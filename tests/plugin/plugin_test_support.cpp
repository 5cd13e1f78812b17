/*
 * Builds small projects in memory and serializes them to the bytes a plug-in loads, with the file,
 * process and panel-control helpers the tests need around that. Making project bytes first
 * registers the test classes and creates the services, then builds a container tree through their
 * registry, and last writes the settings header and the tree into an archive. The class tables are
 * shared by the whole process, so registration has to precede anything that creates modules.
 * Mistakes in wiring throw instead of yielding a half-built project.
 */
#include "plugin_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "document/container.h"
#include "document/module_class_table.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "engine/ug_control.h"
#include "platform/text_number.h"
#include "plugin/unit_registration.h"

namespace plugin_test {

Scratch::Scratch() {
    // mkdtemp writes the chosen letters over the X's in place, so the path is kept in a string of
    // its own that can be modified.
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-plugin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

Scratch::~Scratch() {
    // The error_code form does not throw on a file system error, which matters inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // An existing file is replaced whole, so a test can swap a project under the same name between
    // two loads.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream-buffer iterators take the bytes raw, without skipping white space. A file that
    // cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string built(const std::string& relative) {
    return std::string(VELOSTRUM_BINARY_DIR) + "/" + relative;
}

int run_program(const std::string& command, std::string* output) {
    // The command goes through the shell, so variable assignments in front of it work but paths
    // with spaces would be split. Stderr joins stdout in one text.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, so a child with much to say is not stuck on a full pipe or
    // cut off.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    // Gives -1 when the shell did not exit normally, the same answer as when the pipe could not be
    // opened. In that earlier case output is left untouched.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- The test panel control -------------------------------------------------------------------

namespace {

// The test control's engine side: a panel-control unit that only keeps the value it is given.
class test_control_unit : public ug_control {
public:
    bool set_normalised(float value) override {
        value_ = value;
        return true;
    }
    float get_normalised() const override { return value_; }
    // A fresh unit that starts at 0; the current value is not carried over.
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_control_unit>();
    }
    std::string_view unit_class_name() const override { return "test_control_unit"; }

private:
    float value_ = 0.0f;
};

// Stands in for "Patch Select" in the engine: no plugs, nothing to do.
class test_patch_select_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>&) override {}
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<test_patch_select_unit>();
    }
    std::string_view unit_class_name() const override { return "test_patch_select_unit"; }
};

constexpr int kPatchSelectRow = 15;

}  // namespace

TestPanelControl::TestPanelControl(Module_Info* type)
    : CUG(type), values_(static_cast<size_t>(kPrograms), "0") {}

TestPanelControl::~TestPanelControl() {
    // generic_parameter's own code 8 would reach no one by then (the list is the module's), so
    // both sides say it here: a listener knows the object by the side it listens to.
    generic_parameter::Notify(NC_OBJECT_DYING, 0);
    CDocOb::Notify(NC_OBJECT_DYING, 0);
}

std::unique_ptr<CDocOb> TestPanelControl::Create(Module_Info* type) {
    return std::make_unique<TestPanelControl>(type);
}

const vl::ArchiveClass& TestPanelControl::archive_class() {
    // A function-local static, so every caller gets the same record. The services must be told of
    // it through AddArchiveClass, as make_test_services does.
    static const vl::ArchiveClass record("VlTestPanelControl", 1, vl::SchemaRule::exact,
                                         &CUG::archive_class(),
                                         vl::archive_factory<TestPanelControl>());
    return record;
}

// Base part, id, label, automatable flag, then the program values; reading has to follow the same
// order as writing. The io calls serve both directions, and only the last two fields need separate
// branches.
void TestPanelControl::Serialize(vl::Archive& ar) {
    CUG::Serialize(ar);
    ar.io(id_);
    ar.io(label_);
    if (ar.is_storing()) {
        ar.write_u8(automatable_ ? 1 : 0);
        ar.write_text_array(values_);
        return;
    }
    automatable_ = ar.read_u8() != 0;
    // Checked in a local first, so a malformed project cannot leave values_ with another length.
    // The getters index it by program without a check of their own.
    std::vector<std::string> values = ar.read_text_array();
    if (values.size() != static_cast<size_t>(kPrograms))
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "Wrong number of program values");
    values_ = std::move(values);
}

// Sets the fields without notifying, so it is meant for building a project, before anyone listens.
void TestPanelControl::Configure(int id, bool automatable, std::string label) {
    id_ = id;
    automatable_ = automatable;
    label_ = std::move(label);
}

void TestPanelControl::SetProgramText(int program, std::string_view text) {
    // A program outside 0 to kPrograms - 1 changes nothing. Listeners hear of a change only when
    // it touches the program now showing.
    if (program >= 0 && program < kPrograms)
        values_[static_cast<size_t>(program)] = std::string(text);
    if (program == CurrentProgram())
        notify_value_changed_by_program();
}

void TestPanelControl::CopyProgramRange(int source, int first, int last) {
    // The range is clamped at both ends: first -2 and last 1 write programs 0 and 1. The source is
    // used as given and must be valid. Nothing is notified.
    for (int p = std::max(first, 0); p <= last && p < kPrograms; ++p)
        values_[static_cast<size_t>(p)] = values_[static_cast<size_t>(source)];
}

void TestPanelControl::OnProgramChanged(int) {
    // The new number is not needed, because get_text asks the container for the current program
    // each time.
    notify_value_changed_by_program();
}

int TestPanelControl::CurrentProgram() const {
    const CContainer* container = GetContainer<CContainer>();
    // A control outside any container works on program 0.
    return container != nullptr ? container->CurrentProgram() : 0;
}

std::string TestPanelControl::get_text() const {
    return values_[static_cast<size_t>(CurrentProgram())];
}

void TestPanelControl::set_text(std::string_view text) {
    // Changes the current program only. This notice differs from the one SetProgramText and
    // OnProgramChanged send, so listeners can tell an edit from a program change.
    values_[static_cast<size_t>(CurrentProgram())] = std::string(text);
    notify_value_changed();
}

void TestPanelControl::set_normalised(float normalised) {
    // Maps 0 to 1 onto 0 to 10 as text, so 0.25 becomes "2.5". Going through set_text stores it in
    // the current program and sends the notice.
    set_text(vl::format_general(static_cast<double>(normalised) * 10.0, 6));
}

std::string TestPanelControl::get_name() const {
    return const_cast<TestPanelControl*>(this)->GetTitle();
}

void register_test_classes() {
    // Entered again by every test that asks: a test of the program's own classes in the same
    // process may have put the built ones back.
    register_built_unit_classes();
    const UnitClassRow units[] = {
        {TestPanelControl::kRow, &make_unit<test_control_unit>},
        {kPatchSelectRow, &make_unit<test_patch_select_unit>},
    };
    // Entered after the built classes, so these rows take the place of the built ones. In the
    // other order the built rows would win.
    register_unit_classes(units);
    const DocumentClassRow documents[] = {{TestPanelControl::kRow, &TestPanelControl::Create}};
    register_document_classes(documents);
}

std::unique_ptr<DocumentProjectServices> make_test_services(const std::string& folder,
                                                            const std::string& module_path) {
    // Comes before the services, so modules created through their registry already use the test
    // rows.
    register_test_classes();
    auto services = std::make_unique<DocumentProjectServices>(folder, module_path);
    services->AddArchiveClass(TestPanelControl::archive_class());
    return services;
}

// ---- Projects ---------------------------------------------------------------------------------

CPlug2& plug_of(CUG& module, std::string_view name) {
    // Throws with both names, so a misspelt plug in a test project shows at once and callers can
    // use the reference without a check.
    CPlug2* plug = module.FindPlug(name);
    if (plug == nullptr)
        throw std::logic_error(module.GetTitle() + " has no plug " + std::string(name));
    return *plug;
}

void wire(CPlug2& a, CPlug2& b) {
    // A null answer means the connection was refused, for example between plugs that do not fit.
    // Throwing keeps a project with a missing wire from being tested.
    if (a.Connect(&b) == nullptr)
        throw std::logic_error("a wire was refused: " + a.get_name() + " -> " + b.get_name());
}

namespace {

// A new plug of the top container, wired from (or to) a module outside and named for the host.
// Answers the IO module's plug it is paired with, inside.
CPlug2& new_boundary_plug(CContainer& top, CPlug2& outside_end, const std::string& name) {
    // Takes whichever plug is called "Spare" at this moment. Renaming it below keeps the next call
    // from finding the same one.
    CPlug2& spare = plug_of(top, "Spare");
    // The source goes first in wire(), so the outside end's direction decides the order of the two
    // arguments.
    if (outside_end.Direction() == DR_OUT) {
        wire(outside_end, spare);
    } else {
        wire(spare, outside_end);
    }
    spare.set_name(name);
    // Asked for only after the wire is made, since that gives the plug its direction and type.
    // Callers wire the inside of the project to this partner.
    CPlug2* inside = spare.LinkedPlug();
    if (inside == nullptr)
        throw std::logic_error("a boundary plug was not paired");
    return *inside;
}

}  // namespace

std::unique_ptr<CContainer> make_project_root(const ProjectShape& shape,
                                              Module_Registry& registry) {
    std::unique_ptr<CDocOb> made = registry.CreateEditorObject("Container");
    // Ownership moves to a pointer of the container type. The modules added below belong to the
    // tree under it, so the raw pointers and references used here are valid only while root lives.
    std::unique_ptr<CContainer> root(dynamic_cast<CContainer*>(made.release()));
    root->SetTitle("Main");
    CContainer& top = add_module<CContainer>(registry, *root, "Container");
    top.SetTitle("Synth Container With A Title Longer Than Thirty-One");

    // A container's plugs take their direction and type from the first wire they get. The
    // outside ends here stand for the host endpoints the plug-in wires later; they go again
    // once the inside is wired, and the plugs stay because the inside keeps them wired.
    CUG& audio_source = add_module(registry, *root, "Oscillator");
    CUG& audio_sink = add_module(registry, *root, "VCA");
    CUG& midi_source = add_module(registry, *root, "MIDI In");
    CUG& midi_sink = add_module(registry, *root, "MIDI Out");
    std::vector<CPlug2*> ins, outs;
    for (int k = 0; k < shape.inputs; ++k)
        ins.push_back(&new_boundary_plug(top, plug_of(audio_source, "Audio Out"),
                                         "In " + vl::format_int(k + 1)));
    CPlug2* midi_in = shape.midi
                          ? &new_boundary_plug(top, plug_of(midi_source, "MIDI Data"), "MIDI In")
                          : nullptr;
    for (int k = 0; k < shape.outputs; ++k)
        outs.push_back(
            &new_boundary_plug(top, plug_of(audio_sink, "Signal"), "Out " + vl::format_int(k + 1)));
    CPlug2* midi_out =
        shape.midi ? &new_boundary_plug(top, plug_of(midi_sink, "MIDI In"), "MIDI Out") : nullptr;

    // Runs while the outputs are still unwired. The callback may connect some of them itself and
    // has to set those entries to null.
    if (shape.inside)
        shape.inside(registry, top, outs);
    // Closing the gaps shifts the pairing. With two inputs and two outputs, if the callback takes
    // the first output, input 1 goes to output 2 and input 2 ends in the unused module.
    outs.erase(std::remove(outs.begin(), outs.end(), nullptr), outs.end());
    // Inside: input k straight to output k (boundary to boundary, so the engine passes the
    // host's samples untouched); outputs without an input play silence, inputs without an
    // output end at a module that goes nowhere.
    const size_t through = std::min(ins.size(), outs.size());
    for (size_t k = 0; k < through; ++k)
        wire(*ins[k], *outs[k]);
    if (outs.size() > through) {
        CUG& silence = add_module(registry, top, "VCA");
        silence.SetTitle("Silence");
        for (size_t k = through; k < outs.size(); ++k)
            wire(plug_of(silence, "Output"), *outs[k]);
    }
    if (ins.size() > through) {
        CUG& unused = add_module(registry, top, "VCA");
        unused.SetTitle("Unused inputs");
        for (size_t k = through; k < ins.size(); ++k)
            wire(*ins[k], plug_of(unused, "Signal"));
    }
    if (midi_in != nullptr) {
        // A chain of boundary plugs alone takes its type from no module: MIDI passes through a
        // merger of one input, which keeps every message and its time.
        CUG& merger = add_module(registry, top, "MIDI Adder2");
        wire(*midi_in, plug_of(merger, "In"));
        wire(plug_of(merger, "Out"), *midi_out);
    }
    for (CUG* outside : {&audio_source, &audio_sink, &midi_source, &midi_sink})
        outside->DeleteObject();

    top.SetProgramNameAt(0, "Init");
    // Deliberately longer than the 24 characters a host gets back, so a test can see where it is
    // cut.
    top.SetProgramNameAt(1, "A program name longer than twenty-four letters");
    if (shape.patch_select)
        add_module(registry, top, "Patch Select");
    if (shape.controls) {
        struct Control {
            const char* name;
            bool automatable;
            const char* label;
            const char* value;
        };
        // Three cases: a long name with a label, a control that is not automatable, and one
        // without a label. The ids follow this order: 1, 2, 3.
        const Control controls[] = {
            {"Cutoff frequency of the big ladder filter", true, "volts", "2.5"},
            {"Mode", false, "", "5"},
            {"Attack", true, "", "0"}};
        int id = 1;
        for (const Control& c : controls) {
            // Asking for "Slider" yields the test control only because register_test_classes has
            // put it in that row.
            auto& control = add_module<TestPanelControl>(registry, top, "Slider");
            control.SetTitle(c.name);
            control.Configure(id++, c.automatable, c.label);
            for (int p = 0; p < TestPanelControl::kPrograms; ++p)
                control.SetValue(p, c.value);
        }
        // Program 1 alone differs, 7.5 against 2.5 in the others, so that changing programs has a
        // visible effect on a control.
        dynamic_cast<TestPanelControl*>(child_named(top, controls[0].name))->SetValue(1, "7.5");
    }
    return root;
}

ProjectSettings make_settings() {
    // Fixed values that tests compare against: the id text becomes the unique id, the product text
    // is read back whole, and the vendor text is deliberately over 63 characters.
    ProjectSettings s;
    s.header_text = "header";
    s.flag1 = true;
    s.editable = true;
    s.copy_plugin_before_load = true;
    s.id_text = "VLts";
    s.text2 = "second";
    s.flag3 = true;
    s.about_text = "About this patch";
    s.can_mono = false;
    s.panel_width = 640;
    s.panel_height = 480;
    s.plugin_flags = kPluginFlagSynth | kPluginFlagStereoOutputs;
    s.program_count = 32;
    s.vendor_text = "A vendor whose name runs on far beyond sixty-three characters in all";
    s.text4 = "fourth";
    s.product_text = "Test Product";
    s.skins_stored = 0;
    return s;
}

std::vector<uint8_t> project_bytes(const ProjectSettings& settings, const CContainer& root,
                                   Module_Registry& registry, int32_t version) {
    vl::Archive ar = vl::Archive::writing();
    // Set before the tree is written, so the registry is at hand while the objects serialize
    // themselves. The header must come first in the bytes, then the root object.
    ar.set_context(&registry);
    ProjectHeader::Write(ar, settings, version);
    ar.write_object(&root);
    constexpr int32_t kTrailingTextAfter = 10, kTrailingTextBefore = 16;
    // Only versions 11 to 15 carry one more text at the end; 10 and 16 do not.
    if (version > kTrailingTextAfter && version < kTrailingTextBefore)
        ar.write_text("");
    return ar.take_bytes();
}

std::vector<uint8_t> make_project_bytes(const ProjectShape& shape, int32_t version) {
    // Declared before the root and so destroyed after it: the modules were made by this registry,
    // which should outlive them.
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    const std::unique_ptr<CContainer> root = make_project_root(shape, services->Registry());
    return project_bytes(make_settings(), *root, services->Registry(), version);
}

std::vector<uint8_t> make_empty_project_bytes(const ProjectSettings& settings) {
    const std::unique_ptr<DocumentProjectServices> services = make_test_services();
    // A root without children. There is no top container in it, so top_container_of gives null for
    // such a project.
    std::unique_ptr<CDocOb> root = services->Registry().CreateEditorObject("Container");
    return project_bytes(settings, dynamic_cast<CContainer&>(*root), services->Registry());
}

CContainer* top_container_of(const CContainer& root) {
    // Looks at direct children only and takes the first container; one nested deeper is not found.
    for (CUG* module : root.ChildModules())
        if (auto* container = dynamic_cast<CContainer*>(module))
            return container;
    return nullptr;
}

CUG* child_named(const CContainer& container, std::string_view name) {
    // An exact match among direct children. With equal titles the first wins, and null means there
    // is none.
    for (CUG* module : container.ChildModules())
        if (module->GetTitle() == name)
            return module;
    return nullptr;
}

}  // namespace plugin_test
