// A headless project rig for the container, engine-build, program and chunk tests: a module
// registry whose rows for a few types get small engine units of the tests' own (their real units
// live in libraries above the document model), a panel control and a MIDI automator of the
// tests' own on the document side, and a fixture that makes containers, modules and wires through
// the document API in a few lines, saves and loads projects and builds and runs their engines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/panel_control.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "document_test_support.h"
#include "engine/connector.h"
#include "engine/midi_ring.h"
#include "engine/test_units.h"
#include "engine/ug_container.h"
#include "engine/ug_control.h"
#include "engine/ug_notesource.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "engine/vl_audio_master.h"
#include "engine/voice.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/text_number.h"

namespace project_test {

// Rows the tests give units (and document classes) of their own.
inline constexpr int kRecorderRow = 1;          // "Audio Out"
// These numbers are positions in the registry's type table. They key the two lists in
// project_registry_options and are what TypeAtPosition takes, so they must follow the table if its
// rows move.
inline constexpr int kContainerRow = 3;         // "Container"
inline constexpr int kControlRow = 5;           // "Slider"
inline constexpr int kNoteSourceRow = 9;        // "Midi to CV"
inline constexpr int kGainRow = 11;             // "Level Adj"
// project_registry_options gives this row neither a unit nor a document class.
inline constexpr int kPatchSelectRow = 15;      // "Patch Select"
inline constexpr int kMidiInRow = 16;           // "MIDI In"
inline constexpr int kAdderRow = 71;            // "Float Adder"
inline constexpr int kRampRow = 80;             // "1 KHz Tone"
inline constexpr int kAutomatorRow = 90;        // "MIDI Automator"
inline constexpr int kAutomatorOutputRow = 91;  // "MIDI Automator Output"
inline constexpr int kCommandRow = 110;         // "OS Command"

// ---- Engine units ----------------------------------------------------------------------------

// Streams out[n] = n x 0.001 at the absolute sample clock n.
class ramp_unit : public ug_base {
public:
    // The pin gets the address of this pointer, so the engine can aim it at the output buffer;
    // until then it is null and sub_process must not run.
    float* out_ = nullptr;

    ramp_unit() { set_process_routine(&ramp_unit::sub_process); }
    // Static, so a test can work out the expected value with the very same float arithmetic:
    // sample_at(1000) is about 1.0.
    static float sample_at(sample_time n) { return static_cast<float>(n) * 0.001f; }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "Ramp", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<ramp_unit>();
    }
    std::string_view unit_class_name() const override { return "ramp_unit"; }
    // The base class opens first; then the output is announced as running, so that units fed by it
    // treat the signal as changing. Plug 0 is "Out", the only pin described above.
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock(), ST_RUN);
    }
    // offset is a place in the buffer and clock() is the time of the first sample in this call, so
    // only i is added to the clock. Adding offset there as well would make the ramp jump when a
    // block is processed in pieces.
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i)
            out_[offset + i] = sample_at(clock() + i);
    }
};

// out = in x "Gain" (a stored parameter), sample by sample.
class gain_unit : public ug_base {
public:
    float* in_ = nullptr;
    float* out_ = nullptr;
    // Filled from the "Gain" parameter through its pin, whose default text is "1"; the 0.0 only
    // holds before that.
    double gain_ = 0.0;

    gain_unit() { set_process_routine(&gain_unit::sub_process); }
    // The order of the pins fixes the plug numbers: In is 0, Gain is 1, Out is 2. open() relies on
    // the 2, so a pin inserted before Out means changing it there.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "Signal in", &in_);
        pins.emplace_back(&gain_, "Gain", DR_PARAMETER, DT_DOUBLE, "1", "", 0u, "Gain");
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "Signal out", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<gain_unit>();
    }
    std::string_view unit_class_name() const override { return "gain_unit"; }
    // Refuses sleep, so the output is computed for every stretch, even while the input stands
    // still.
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(2)->TransmitState(clock(), ST_RUN);
    }
    void sub_process(int offset, int count) {
        // The gain is read once per call, so all samples of one stretch use the same factor.
        const float gain = static_cast<float>(gain_);
        for (int i = offset; i < offset + count; ++i)
            out_[i] = in_[i] * gain;
    }
};

// Records every sample of its input; one per patch (its input is not polyphonic).
class recorder_unit : public ug_base {
public:
    float* in_ = nullptr;
    // The samples in the order they arrived, with no gap between blocks; index 0 is the first
    // sample this unit processed.
    std::vector<float> samples_;

    recorder_unit() {
        // Room for 32768 samples, which is 512 blocks of 64. Memory is taken here once, so that
        // processing does not allocate.
        samples_.reserve(1 << 15);
        set_process_routine(&recorder_unit::sub_process);
    }
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", IO_NOT_POLYPHONIC, "In", &in_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<recorder_unit>();
    }
    std::string_view unit_class_name() const override { return "recorder_unit"; }
    // With sleep allowed, silent stretches could be missing from samples_ and an index would no
    // longer match the time.
    bool can_sleep() const override { return false; }
    void sub_process(int offset, int count) {
        // Stops at the reserved capacity instead of growing the vector: later samples are dropped
        // and the earlier ones stay where they are.
        for (int i = 0; i < count && samples_.size() < samples_.capacity(); ++i)
            samples_.push_back(in_[offset + i]);
    }
};

// "Float Adder": sums every wire into "In" (the engine tests' adder).
using adder_unit = engine_test::test_adder;

// A MIDI source whose ring the test fills.
class midi_source_unit : public ug_base {
public:
    // The pin gets the ring's address, so events a test puts into it leave through "MIDI Out". The
    // unit has no process routine of its own.
    midi_output ring_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&ring_, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<midi_source_unit>();
    }
    std::string_view unit_class_name() const override { return "midi_source_unit"; }
};

// A note source whose voices output "Gate": velocity / 127 while the note is held, 0 after.
class note_source_unit : public ug_notesource {
public:
    float* gate_out_ = nullptr;
    // The level this voice currently puts out. The note calls set it and process_outputs repeats
    // it, so it lasts across blocks until the next note event.
    float gate_ = 0.0f;

    // The base class adds its own plugs first and "Gate" follows them, so its number depends on
    // how many the base has.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        ug_notesource::describe_plugs(pins);
        pins.emplace_back(nullptr, "Gate", DR_OUT, DT_AUDIO, "0", "", 0u, "", &gate_out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<note_source_unit>();
    }
    std::string_view unit_class_name() const override { return "note_source_unit"; }
    // Velocity 127 gives 1.0 and 64 gives about 0.504. The level is stored before the output
    // change is announced at the current clock.
    void note_on(int channel, int note, int velocity) override {
        ug_notesource::note_on(channel, note, velocity);
        gate_ = static_cast<float>(velocity) / 127.0f;
        gate_plug()->TransmitState(clock(), ST_ONE_OFF);
    }
    // The arguments are unused: the end of whatever note this voice holds drops its gate to 0.
    void note_off(int, int, int) override {
        gate_ = 0.0f;
        gate_plug()->TransmitState(clock(), ST_ONE_OFF);
    }
    // A gate is flat between note events, so the whole stretch gets one value.
    void process_outputs(int offset, int count) override {
        std::fill_n(gate_out_ + offset, count, gate_);
    }

private:
    // Looks the plug up by name, because its number shifts with the plugs of the base class.
    UPlug* gate_plug() { return find_plug_by_name("Gate"); }
};

// A panel control's unit: the automation plugs of every control, and an output.
class control_unit : public ug_control {
public:
    float* out_ = nullptr;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        ug_control::describe_plugs(pins);
        pins.emplace_back(nullptr, "Value", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<control_unit>();
    }
    std::string_view unit_class_name() const override { return "control_unit"; }
};

// Has plugs but no processing: a channel and a hidden MIDI output. TestAutomator makes it together
// with automator_output_unit and reports both to the container unit.
class automator_unit : public ug_base {
public:
    int16_t channel_ = 0;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&channel_, "Channel", DR_IN, DT_ENUM, "0", "", 0u, "");
        pins.emplace_back(nullptr, "Hidden Output", DR_OUT, DT_MIDI, "0", "", IO_HIDDEN, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<automator_unit>();
    }
};

// The other half of the automator pair, with a hidden MIDI input. It has no document module of its
// own, since TestAutomator creates it straight from its table row.
class automator_output_unit : public ug_base {
public:
    midi_input reader_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&reader_, "Hidden Input", DR_IN, DT_MIDI, "0", "", IO_HIDDEN, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<automator_output_unit>();
    }
};

// A module that takes a command line (what host values must never choose).
class command_unit : public ug_base {
public:
    // Holds whatever text reaches the "Command" plug, so a test can read what a build or a host
    // value put there.
    std::string command_;
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&command_, "Command", DR_IN, DT_TEXT, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<command_unit>();
    }
};

// ---- Document classes ------------------------------------------------------------------------

// A panel control: a module and a parameter with a text value per program and a control id.
// Archive record ("TestControl"): the module record, the control id, then the 128 values.
class TestControl : public CUG, public generic_parameter, public PanelControl {
public:
    // Every program starts with a text of its own, "v0" to "v127", so a test can see which program
    // a value came from.
    explicit TestControl(Module_Info* type = nullptr) : CUG(type) {
        for (size_t p = 0; p < values_.size(); ++p)
            values_[p] = "v" + vl::format_int(static_cast<long long>(p));
    }
    // Sent while the object is still whole: in this destructor body Listeners() still resolves to
    // this class. The call is qualified because both CDocOb and generic_parameter bring in a
    // Notifier.
    ~TestControl() override { CDocOb::Notify(NC_OBJECT_DYING, 0); }
    static std::unique_ptr<CDocOb> Create(Module_Info* type) {
        return std::make_unique<TestControl>(type);
    }

    // The static record is built on first use and shared by all controls, so writing, loading and
    // project_classes() refer to the same object.
    static const vl::ArchiveClass& archive_class() {
        static const vl::ArchiveClass record("TestControl", 1, vl::SchemaRule::exact,
                                             &CUG::archive_class(),
                                             vl::archive_factory<TestControl>());
        return record;
    }
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    // The same calls serve saving and loading, so their order is the file layout. Any change to
    // it, or to the 128 values, breaks reading of records written before.
    void Serialize(vl::Archive& ar) override {
        CUG::Serialize(ar);
        ar.io(id_);
        for (std::string& value : values_)
            ar.io(value);
    }

    // One listener list for both Notifier bases.
    ListenerList* Listeners() override { return CDocOb::Listeners(); }

    // PanelControl
    std::string FormatProgramValue(int program) const override {
        return values_[static_cast<size_t>(program)];
    }
    // The program must be 0 to 127, as it indexes the array unchecked. Only this way in is
    // counted: set_text changes the current program's value and leaves program_sets alone.
    void SetProgramText(int program, std::string_view text) override {
        values_[static_cast<size_t>(program)] = std::string(text);
        ++program_sets;
    }
    // Both ends are included and the upper one is cut at 127; source and first must already be
    // valid programs. A range that covers the source is harmless, because that step copies a value
    // onto itself.
    void CopyProgramRange(int source, int first, int last) override {
        for (int p = first; p <= last && p < 128; ++p)
            values_[static_cast<size_t>(p)] = values_[static_cast<size_t>(source)];
    }
    // Keeps each program it was told about, in order, so a test can check the number of calls as
    // well as the last value.
    void OnProgramChanged(int program) override { programs_seen.push_back(program); }

    // generic_parameter
    bool can_be_automated() const override { return automatable; }
    int control_id() const override { return id_; }
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    // Follows the container's current program: after a switch to 5, an untouched control returns
    // "v5" without any value being moved.
    std::string get_text() const override { return values_[static_cast<size_t>(current())]; }
    void set_text(std::string_view text) override {
        values_[static_cast<size_t>(current())] = std::string(text);
    }
    // The cast is needed because this method is const and GetTitle is not. The title serves as the
    // parameter name, so set_name renames the module too.
    std::string get_name() const override { return const_cast<TestControl*>(this)->GetTitle(); }
    void set_name(std::string_view name) override { SetTitle(name); }
    int datatype() const override { return DT_TEXT; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

    void SetId(int id) { id_ = id; }
    std::string Value(int program) const { return values_[static_cast<size_t>(program)]; }

    // A test switches this off to get a control that the host cannot automate; can_be_automated
    // returns it directly.
    bool automatable = true;
    int program_sets = 0;
    std::vector<int> programs_seen;

private:
    // Without a container, as before AddChild, the control works on program 0.
    int current() const {
        const CContainer* container = GetContainer<CContainer>();
        return container != nullptr ? container->CurrentProgram() : 0;
    }

    // Saved in the archive record, so it has a fixed width of 32 bits.
    int32_t id_ = 0;
    std::array<std::string, 128> values_;
};

// A plain published parameter that is no panel control (its text is the same in every program).
class PlainParameterModule : public CUG, public generic_parameter {
public:
    explicit PlainParameterModule(Module_Info* type = nullptr) : CUG(type) {}
    // As in TestControl, the notice must go out before the bases and their listener list are
    // destroyed.
    ~PlainParameterModule() override { CDocOb::Notify(NC_OBJECT_DYING, 0); }
    ListenerList* Listeners() override { return CDocOb::Listeners(); }
    int control_id() const override { return id; }
    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return text; }
    // Each call is logged, even one that sets the text already there, so tests can count writes
    // that leave no other trace.
    void set_text(std::string_view value) override {
        text = std::string(value);
        sets.push_back(text);
    }
    std::string get_name() const override { return name; }
    void set_name(std::string_view value) override { name = std::string(value); }
    int datatype() const override { return DT_TEXT; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

    int id = 0;
    std::string name = "Plain";
    std::string text = "plain";
    std::vector<std::string> sets;
};

// The "MIDI Automator" module: makes its own unit and a "MIDI Automator Output" unit, both of
// this module, and records them in the container unit.
class TestAutomator : public CUG {
public:
    explicit TestAutomator(Module_Info* type = nullptr) : CUG(type) {}
    static std::unique_ptr<CDocOb> Create(Module_Info* type) {
        return std::make_unique<TestAutomator>(type);
    }
    // Adds a second unit to what the base class does. The returned pointer is still the module's
    // own unit; the output unit is reachable through the container unit only.
    ug_base* ConnectUnit(ug_container& unit_list, ug_container* parent) override {
        ug_base* unit = CUG::ConnectUnit(unit_list, parent);
        // TypeAtPosition belongs to the concrete registry, so the installed lookup is cast down to
        // it.
        auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed());
        // The output unit needs a main unit to pair with, a registry to come from and a container
        // to be recorded in. If one is absent, the result is what CUG made.
        if (unit == nullptr || registry == nullptr || parent == nullptr)
            return unit;
        std::unique_ptr<ug_base> output =
            registry->TypeAtPosition(kAutomatorOutputRow)->CreateDspObject();
        // The audio master and the plugs are given while the unit is still owned here, so the unit
        // list receives it complete.
        output->set_audio_master(unit_list.audio_master());
        output->create_plugs_from_pins();
        // Ties the output unit to this module as well, so that two units share one module.
        output->set_module(this);
        // Ownership passes to the unit list, which leaves output empty; the steps below must use
        // the returned pointer.
        ug_base* adopted = unit_list.adopt_unit(std::move(output));
        adopted->set_container(parent);
        adopted->set_parent(parent);
        parent->set_midi_automator(unit, adopted);
        return unit;
    }
};

// Pairs table rows with the classes above. A row in the first list changes what the engine runs,
// one in the second what the document creates; "Slider" and "MIDI Automator" appear in both.
inline Module_Registry::Options project_registry_options() {
    Module_Registry::Options options;
    options.unit_classes = {{kRecorderRow, &make_unit<recorder_unit>},
                            {kControlRow, &make_unit<control_unit>},
                            {kNoteSourceRow, &make_unit<note_source_unit>},
                            {kGainRow, &make_unit<gain_unit>},
                            {kMidiInRow, &make_unit<midi_source_unit>},
                            {kAdderRow, &make_unit<adder_unit>},
                            {kRampRow, &make_unit<ramp_unit>},
                            {kAutomatorRow, &make_unit<automator_unit>},
                            {kAutomatorOutputRow, &make_unit<automator_output_unit>},
                            {kCommandRow, &make_unit<command_unit>}};
    // "Container" gets the real CContainer, so tests exercise the true container code around the
    // small modules.
    options.document_classes = {{kContainerRow, &CContainer::Create},
                                {kControlRow, &TestControl::Create},
                                {kAutomatorRow, &TestAutomator::Create}};
    return options;
}

// Loading finds classes through this list, so a class with a record of its own must be added here
// before a project holding it can be read back. The list is built once, on first use.
inline const vl::ArchiveClassRegistry& project_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        r.add(TestControl::archive_class());
        return r;
    }();
    return registry;
}

// Keeps the messages of one test apart and off stderr.
class Messages {
public:
    // The sink is one object for the whole process, so messages left by an earlier test are
    // dropped before this one starts counting.
    Messages() {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
    }
    // Echo is switched on again, so code running after the test prints its messages as usual.
    ~Messages() {
        vl::MessageSink::instance().clear();
        vl::MessageSink::instance().set_echo(true);
    }
    std::vector<std::string> all() const { return vl::MessageSink::instance().messages(); }
    void clear() { vl::MessageSink::instance().clear(); }
};

// The rig: an installed registry, a root container with a document, and helpers.
class ProjectFixture : public ::testing::Test {
protected:
    // Samples per host block: Build announces this size to the master and Run processes exactly
    // this many at a time.
    static constexpr int kBlock = 64;

    // previous_ is read in the initialiser list, before install replaces the lookup, so the
    // destructor can put the old one back. messages_ is a member and so already active when
    // NewRoot runs.
    ProjectFixture()
        : registry_(project_registry_options()), previous_(ModuleTypeLookup::installed()) {
        ModuleTypeLookup::install(&registry_);
        document_.classes = &project_classes();
        root_ = NewRoot();
    }
    // The engine was built from the root's modules, so it goes first. The root follows while its
    // registry is still installed, and only then is the earlier lookup restored, before registry_
    // itself is destroyed.
    ~ProjectFixture() override {
        engine_.reset();
        root_.reset();
        ModuleTypeLookup::install(previous_);
    }

    std::unique_ptr<CContainer> NewRoot() {
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        // The registry returns the base type, so ownership is carried over the cast by hand. The
        // "Container" row in the options is what makes the object a CContainer.
        auto root = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(made.release()));
        root->SetDocument(&document_);
        root->SetTitle("Main");
        return root;
    }

    CContainer& root() { return *root_; }

    // A new module of the type inside the container.
    template <class T = CUG>
    T* Add(CContainer& container, std::string_view type_id, std::string_view title = {}) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        // The typed pointer is taken before the object is moved. It stays usable afterwards
        // because the container then owns the module, and it dies with that container.
        T* module = dynamic_cast<T*>(object.get());
        // EXPECT is used because ASSERT only works in functions returning void. On a wrong type
        // the object is still added and the caller gets null.
        EXPECT_NE(module, nullptr) << type_id;
        container.AddChild(std::move(object));
        if (module != nullptr && !title.empty())
            module->SetTitle(title);
        return module;
    }
    CContainer* AddContainer(CContainer& parent, std::string_view title) {
        return Add<CContainer>(parent, "Container", title);
    }
    template <class T>
    T* AddObject(CContainer& container, std::unique_ptr<T> object) {
        T* raw = object.get();
        container.AddChild(std::move(object));
        return raw;
    }

    // A wrong name fails the test and returns null, but does not stop it.
    static CPlug2* Plug(CUG* module, std::string_view name) {
        CPlug2* plug = module->FindPlug(name);
        EXPECT_NE(plug, nullptr) << name;
        return plug;
    }
    // A wire between two named plugs (refusals fail the test).
    static CLine2* Wire(CUG* from, std::string_view out, CUG* to, std::string_view in) {
        CLine2* wire = Plug(from, out)->Connect(Plug(to, in));
        EXPECT_NE(wire, nullptr) << out << " -> " << in;
        return wire;
    }
    // Through a container's boundary: into its spare plug from outside, then from the IO
    // module's paired plug to the module inside. Returns the outside plug.
    static CPlug2* WireInto(CUG* source, std::string_view out, CContainer* box, CUG* inner,
                            std::string_view in) {
        // Connecting uses up the spare plug: it becomes a real boundary plug with a partner
        // inside. LinkedPlug must therefore be asked after Connect, and the same pointer serves as
        // the outside plug.
        CPlug2* spare = Plug(box, "Spare");
        Plug(source, out)->Connect(spare);
        CPlug2* inside = spare->LinkedPlug();
        EXPECT_NE(inside, nullptr);
        if (inside != nullptr) {
            EXPECT_NE(inside->Connect(Plug(inner, in)), nullptr);
        }
        return spare;
    }
    // From a module inside out through the boundary to a module outside.
    static CPlug2* WireOut(CUG* inner, std::string_view out, CContainer* box, CUG* target,
                           std::string_view in) {
        // Seen from inside, the boundary is the container's IO module, which is made here if the
        // container has none yet. Its spare plug then gains a partner on the outside of the box.
        CUG* io = box->FindOrCreateIoModule();
        CPlug2* spare = Plug(io, "Spare");
        Plug(inner, out)->Connect(spare);
        CPlug2* outside = spare->LinkedPlug();
        EXPECT_NE(outside, nullptr);
        if (outside != nullptr) {
            EXPECT_NE(outside->Connect(Plug(target, in)), nullptr);
        }
        return outside;
    }

    // ---- Archives ---------------------------------------------------------------------------
    std::vector<uint8_t> Save(const CContainer& container) {
        // The steps mirror Load: registry as context, version header, then one object. Both must
        // change together, or the bytes cannot be read back.
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_version_header();
        ar.write_object(&container);
        return ar.take_bytes();
    }
    std::unique_ptr<CContainer> Load(const std::vector<uint8_t>& bytes) {
        vl::Archive ar = vl::Archive::reading(bytes, project_classes());
        ar.set_context(&registry_);
        ar.read_version_header();
        std::unique_ptr<CContainer> loaded = ar.read_owned<CContainer>();
        // Comes after the container has been taken, as it demands that every object read has found
        // an owner by then.
        ar.require_all_owned();
        if (loaded) {
            // The document is set before AfterLoad, so work done there can already reach it.
            loaded->SetDocument(&document_);
            loaded->AfterLoad();
        }
        return loaded;
    }
    // Saves the root, loads it back as the new root.
    void Reload() {
        // The bytes are taken before anything is torn down, and the engine goes before the modules
        // it was built from. Pointers to modules and plugs of the old root are invalid afterwards;
        // tests have to look them up again.
        const std::vector<uint8_t> bytes = Save(*root_);
        engine_.reset();
        root_.reset();
        root_ = Load(bytes);
        ASSERT_NE(root_, nullptr);
    }

    // ---- Engine -----------------------------------------------------------------------------
    bool Build() {
        // The old engine runs on the old master, so it must go before master_ is replaced.
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        // The block size is given before the build, so the engine is made for it.
        master_->SetHostBlockSize(kBlock);
        // A null result means the build failed, with the reason in failure_.
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        return engine_ != nullptr;
    }
    bool BuildAndStart() {
        if (!Build())
            return false;
        // The engine is started before the master is set running; until both have happened, Run
        // must not be called.
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    void Run(int samples) {
        // Whole blocks only, so the count is rounded up: Run(100) processes 128 samples and Run(0)
        // none.
        for (int done = 0; done < samples; done += kBlock)
            master_->Process(kBlock);
    }
    template <class Unit>
    static Unit* UnitOf(CUG* module) {
        // Gives null for a null module, for one without a unit and for a unit of another class, so
        // one check covers all three.
        return module != nullptr ? dynamic_cast<Unit*>(module->Unit()) : nullptr;
    }

    // Every module of the tree (containers included) that still holds a unit.
    static int ModulesWithUnits(CContainer& container) {
        // A container counts itself here, and the loop leaves inner containers to the recursive
        // call, so none is counted twice. A root, a slider and an inner container that all hold
        // units give 3.
        int count = container.Unit() != nullptr ? 1 : 0;
        for (CUG* module : container.ChildModules()) {
            if (auto* inner = dynamic_cast<CContainer*>(module)) {
                count += ModulesWithUnits(*inner);
            } else if (module->Unit() != nullptr) {
                ++count;
            }
        }
        return count;
    }

    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    doc_test::FakeDocument document_;
    std::unique_ptr<CContainer> root_;
    std::unique_ptr<VlAudioMaster> master_;
    // Declared after master_, so it is destroyed first even without the explicit reset.
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    Messages messages_;
};

}  // namespace project_test
