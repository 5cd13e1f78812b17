// A headless project rig for the patch evolver: a module registry with the real "GenProg" and
// "GenProg Trigger" unit classes and the evolver's document class, and two test instruments (a
// sine on an FFT bin while a note is held). The Clone's pitch is a per-program parameter of
// its module, so the search has something to change. Projects are built and run through the
// document API; refreshes are drained as the application's idle step would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/evolver/ctl_genprog.h"
#include "module_docs/evolver/evolver_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/midi_ring.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "engine/value_list.h"
#include "engine/vl_audio_master.h"
#include "modules/control/monitors/monitors_unit_classes.h"
#include "modules/control/monitors/ug_genprog.h"
#include "platform/archive.h"
#include "platform/text_number.h"
#include "tests/document/project_fixture.h"

namespace evolver_test {

// Rows under which evolver_registry_options registers tone_instrument. Both name the same class,
// so the Original and the Clone differ in sound only through the pitch each one reads.
inline constexpr int kOriginalRow = 1;  // "Audio Out", played by a test instrument
inline constexpr int kCloneRow = 12;    // "SV Filter", played by a test instrument
// Pitches 0 to 7 give bins 100, 110 and so on up to 170. Each pitch has a bin of its own, so a
// wrong pitch shows up as a different spectrum.
inline constexpr int kLowestBin = 100;
inline constexpr int kBinStep = 10;

// A sine sitting on FFT bin `kLowestBin + kBinStep x pitch` while a note is held.
class tone_instrument : public ug_base {
public:
    midi_input reader_;
    float* out_ = nullptr;
    // Read unless Build redirects pitch_. The Original keeps it, so its tone sits on bin 100 + 10
    // x 3 = 130 and the Clone matches it at pitch 3.
    std::atomic<int> fixed_pitch_{3};
    // Not owned. In the Clone it points into the module's parameter after Build, so that parameter
    // must outlive the unit.
    const std::atomic<int>* pitch_ = &fixed_pitch_;
    float amplitude_ = 0.25f;

    tone_instrument() { set_process_routine(&tone_instrument::sub_process); }
    // The order of the pins is their index: 0 is the MIDI input and 1 the audio output, which
    // open() addresses by number.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&reader_, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, "");
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "", "", 0u, "", &out_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<tone_instrument>();
    }
    std::string_view unit_class_name() const override { return "tone_instrument"; }
    // Keeps sub_process running between notes as well, where it writes explicit zeros.
    bool can_sleep() const override { return false; }
    void open() override {
        ug_base::open();
        get_plug(1)->TransmitState(clock(), ST_RUN);
    }
    // MIDI waiting in the reader is queued before the base class runs the block, so that
    // handle_event can see a note in the same block.
    void run_block(int count) override {
        queue_midi(reader_, -1, 0);
        ug_base::run_block(count);
    }
    void handle_event(ug_event* event) override {
        if (event->event_type != UET_MIDI) {
            ug_base::handle_event(event);
            return;
        }
        // A short message is packed with the status in the low byte, then the two data bytes.
        // 0x643C90 is a note-on for key 60 at velocity 100. A note-on with velocity 0 counts as a
        // note-off, and the channel is ignored.
        const auto message = static_cast<uint32_t>(event->parm1);
        playing_ = (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
        if (playing_) {
            // The pitch is loaded once per note. A candidate loaded while a note sounds is heard
            // from the next note on, so one note never mixes two pitches.
            onset_ = clock();
            bin_ = kLowestBin + kBinStep * pitch_->load();
        }
    }
    void sub_process(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            // Phase counts from the note's onset, not from the block, so the sine continues across
            // blocks and two units started together at one pitch give equal samples. With a whole
            // number of cycles in 1024 samples, such as 130, the tone falls on a single FFT bin.
            const double n = static_cast<double>(clock() + i - onset_);
            out_[offset + i] =
                playing_ ? amplitude_ *
                               static_cast<float>(std::sin(6.283185307179586 * bin_ * n / 1024.0))
                         : 0.0f;
        }
    }

private:
    bool playing_ = false;
    sample_time onset_ = 0;
    int bin_ = kLowestBin;
};

// "Pitch": a per-program choice "range 0,7" kept in the Clone's module, read by its unit.
class pitch_parameter : public generic_parameter {
public:
    // Atomic because the Clone's unit loads it through a pointer while set_text stores to it.
    std::atomic<int> value_{0};
    int sets_ = 0;

    std::string unit_label() const override { return {}; }
    // Switchable, so that a test can add a parameter which the search has to leave out.
    bool is_per_program() const override { return per_program_; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return vl::format_int(value_.load()); }
    // Stores the number as parsed; keeping to the choice list is up to the caller. The count rises
    // even if the value stays the same.
    void set_text(std::string_view text) override {
        value_ = vl::parse_int(text);
        ++sets_;
    }
    std::string get_name() const override { return name_; }
    void set_name(std::string_view name) override { name_ = std::string(name); }
    int datatype() const override { return datatype_; }
    // Both ends belong to the range, which makes eight choices.
    std::string choice_list() const override { return "range 0,7"; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

    bool per_program_ = true;
    int datatype_ = DT_ENUM;
    std::string name_ = "Pitch";
};

// Builds the registry's tables: the real monitor units, the two instruments on their rows, then
// the document classes. The document class list is assigned first and appended to afterwards; the
// other way round, the assignment would drop the evolver's rows.
inline Module_Registry::Options evolver_registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : monitors_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    options.unit_classes.push_back({kOriginalRow, &make_unit<tone_instrument>});
    options.unit_classes.push_back({kCloneRow, &make_unit<tone_instrument>});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : evolver_document_classes())
        options.document_classes.push_back(row);
    return options;
}

// Built on the first call and shared by later callers, since the local static is initialised just
// once.
inline const vl::ArchiveClassRegistry& evolver_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_evolver_archive_classes(r);
        return r;
    }();
    return registry;
}

// Owns a whole project for one test. The usual order is MakeProject, then Build, then
// RunUntilMeasurements. The modules belong to root_, and the raw module pointers below only
// observe them.
class EvolverProject : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;

    // The previously installed lookup is saved in the initialiser list, before the body replaces
    // it, so the destructor can put it back for the next test.
    EvolverProject()
        : registry_(evolver_registry_options()), previous_(ModuleTypeLookup::installed()) {
        ModuleTypeLookup::install(&registry_);
        CUG::SetRefreshQueue(&refreshes_);
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        // Ownership passes from the factory's pointer to root_. The "Container" type must yield a
        // CContainer, because the following lines use root_ at once.
        root_.reset(dynamic_cast<CContainer*>(made.release()));
        root_->SetDocument(&document_);
        root_->SetTitle("Main");
    }
    // The order matters. The engine goes first because the Clone's unit points into a parameter
    // owned by root_. Pending refreshes are dropped before the modules go, and the queue and the
    // registry stay installed until the modules are destroyed.
    ~EvolverProject() override {
        engine_.reset();
        refreshes_.Clear();
        root_.reset();
        CUG::SetRefreshQueue(nullptr);
        ModuleTypeLookup::install(previous_);
    }

    // Creates a module by type name and hands it to root_, so the returned pointer is valid as
    // long as root_ keeps the module. A module of another type than T records a failure and
    // returns null.
    template <class T = CUG>
    T* Add(std::string_view type_id, std::string_view title) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        T* module = dynamic_cast<T*>(object.get());
        EXPECT_NE(module, nullptr) << type_id;
        root_->AddChild(std::move(object));
        if (module != nullptr)
            module->SetTitle(title);
        return module;
    }
    // Joins two plugs found by name. A missing name records a failure and gives null instead of
    // ending the test, and the message tells which plug was not found.
    static CLine2* Wire(CUG* from, std::string_view out, CUG* to, std::string_view in) {
        CPlug2* a = from->FindPlug(out);
        CPlug2* b = to->FindPlug(in);
        EXPECT_NE(a, nullptr) << out;
        EXPECT_NE(b, nullptr) << in;
        CLine2* wire = a != nullptr && b != nullptr ? a->Connect(b) : nullptr;
        EXPECT_NE(wire, nullptr) << out << " -> " << in;
        return wire;
    }
    // Trigger -> Original and Clone -> GenProg; the Clone's pitch is searched.
    Ctl_GenProg* MakeProject(bool wire_clone = true) {
        trigger_ = Add("GenProg Trigger", "Trigger");
        original_ = Add("Audio Out", "Original");
        clone_ = Add("SV Filter", "Clone");
        genprog_ = Add<Ctl_GenProg>("GenProg", "Evolver");
        // The cast needs no check, as the object passed in is a pitch_parameter. The Clone owns
        // it, and pitch_ only observes it.
        pitch_ = static_cast<pitch_parameter*>(
            clone_->AddParameter(std::make_unique<pitch_parameter>()));
        Wire(trigger_, "MIDI Out(Original)", original_, "MIDI In");
        Wire(trigger_, "MIDI Out(Clone)", clone_, "MIDI In");
        Wire(original_, "Out", genprog_, "Original");
        // Without this wire the Clone is still triggered, but its sound does not reach the
        // GenProg.
        if (wire_clone)
            Wire(clone_, "Out", genprog_, "Clone");
        return genprog_;
    }
    // Can be called again to rebuild. The old engine is destroyed before the master it was built
    // on is replaced. On failure it returns false with the reason in failure_, and nothing is
    // started.
    bool Build() {
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        master_->SetHostBlockSize(kBlock);
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        if (engine_ == nullptr)
            return false;
        // Has to be repeated for each build, as it sets a pointer inside the unit, and comes
        // before Start so that no note uses the fixed pitch.
        if (auto* clone = dynamic_cast<tone_instrument*>(clone_->Unit()); clone != nullptr)
            clone->pitch_ = &pitch_->value_;
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    // Null if the module has no unit or one of another class.
    ug_genprog* Unit() { return dynamic_cast<ug_genprog*>(genprog_->Unit()); }
    // Runs blocks, draining refreshes after each, until the unit has finished `count`
    // measurements (or the sample limit is reached).
    void RunUntilMeasurements(int count, sample_time limit = 2000000) {
        // Both bounds are absolute: measurements() and the master's clock are compared as they
        // stand, not from the moment of the call. The default limit is 31250 blocks of 64 samples.
        // Reaching it is not reported, so the caller has to check the count.
        while (Unit() != nullptr && Unit()->measurements() < count && master_->Clock() < limit) {
            master_->Process(kBlock);
            refreshes_.Drain();
        }
    }
    // Serialises one object to bytes with the fixture's registry as the archive's context.
    std::vector<uint8_t> RecordOf(const CDocOb& object) {
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }

    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    GuiUpdateQueue refreshes_;
    doc_test::FakeDocument document_;
    std::unique_ptr<CContainer> root_;
    // Declared before engine_, so that automatic destruction also removes the engine first.
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    project_test::Messages messages_;
    CUG* trigger_ = nullptr;
    CUG* original_ = nullptr;
    CUG* clone_ = nullptr;
    Ctl_GenProg* genprog_ = nullptr;
    pitch_parameter* pitch_ = nullptr;
};

}  // namespace evolver_test
