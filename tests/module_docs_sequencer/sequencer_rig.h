// A headless project rig for the sequencer documents: a module registry with the real panel unit
// classes (the sequencer unit among them), a MIDI probe on the "MIDI Out" row that records what
// reaches it with its sample times, and this library's document classes. Projects are made,
// saved, loaded, built and run through the document API.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "document/container.h"
#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "document/project_engine.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "module_docs/sequencer/parameter_sequencer.h"
#include "module_docs/sequencer/sequencer_document_classes.h"
#include "engine/gui_update_queue.h"
#include "engine/vl_audio_master.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/midi_test_units.h"
#include "platform/archive.h"
#include "tests/document/project_fixture.h"

namespace sequencer_test {

// The registry row under which the probe is registered as the unit class, which makes a "MIDI Out"
// module run as a midi_probe.
inline constexpr int kMidiSinkRow = 30;  // "MIDI Out"

struct Timed {
    int64_t time;
    uint32_t message;
    bool operator==(const Timed&) const = default;
};
// Lets a failed comparison print readable values. The stream is put back to decimal so that later
// numbers are not printed in hexadecimal.
inline std::ostream& operator<<(std::ostream& out, const Timed& t) {
    return out << "{" << t.time << ", 0x" << std::hex << t.message << std::dec << "}";
}

// Packs the status into the lowest byte and the data bytes above it: Msg(0x90, 35, 110) is
// 0x6E2390. Each argument must fit in eight bits or it would spill into the next.
inline uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2) {
    return status | (data1 << 8) | (data2 << 16);
}

using Events = std::vector<std::pair<int32_t, uint32_t>>;

// A bar a document built: its events as {tick from the bar start, message}, as stored, and its
// length.
struct BuiltBar {
    Events events;
    std::vector<MidiEvent> raw;
    int32_t length = 0;
};
// Lets the document fill a MidiBar and copies the result out, so a test can examine a pattern
// without building or running an engine.
inline BuiltBar BuildBar(step_sequencer_document& document, int pattern) {
    MidiBar bar;
    bar.reserve();
    document.BuildMidiBar(pattern, bar);
    BuiltBar built;
    int32_t tick = 0;
    for (int i = 0; i < bar.size(); ++i) {
        // Stored events carry the distance from the event before. Summing turns deltas of 0, 3 and
        // 9 into ticks 0, 3 and 12.
        tick += bar.at(i).delta;
        built.events.emplace_back(tick, bar.at(i).message);
        built.raw.push_back(bar.at(i));
    }
    // Taken from the bar and not from the last event, because a bar can be longer than its events:
    // a drum pattern without steps has none and lasts six ticks.
    built.length = bar.length;
    return built;
}

// Counts what a listener hears, by code.
class Heard : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t) override { codes.push_back(code); }
    int Count(int32_t code) const {
        int n = 0;
        for (int32_t c : codes)
            n += c == code ? 1 : 0;
        return n;
    }
    std::vector<int32_t> codes;
};

// Collects the panel unit classes plus the probe for the engine side, and the container plus the
// sequencers for the document side.
inline Module_Registry::Options sequencer_registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : panel_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    options.unit_classes.push_back({kMidiSinkRow, &make_unit<midi_test::midi_probe>});
    // Assigns the whole list, so it has to come before the loop that appends the sequencer
    // classes.
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : sequencer_document_classes())
        options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& sequencer_classes() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // archives that read with it.
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_sequencer_archive_classes(r);
        return r;
    }();
    return registry;
}

class SequencerProject : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;

    SequencerProject()
        : registry_(sequencer_registry_options()), previous_(ModuleTypeLookup::installed()) {
        // The lookup and the refresh queue are installed before the first document object is
        // created. The lookup found earlier is kept in previous_ for the destructor to restore.
        ModuleTypeLookup::install(&registry_);
        CUG::SetRefreshQueue(&refreshes_);
        std::unique_ptr<CDocOb> made = registry_.CreateEditorObject("Container");
        root_.reset(dynamic_cast<CContainer*>(made.release()));
        root_->SetDocument(&document_);
        root_->SetTitle("Main");
    }
    ~SequencerProject() override {
        // The engine goes first because it was built from the root and the master; the modules
        // follow while the registry and the refresh queue are still installed.
        engine_.reset();
        root_.reset();
        CUG::SetRefreshQueue(nullptr);
        ModuleTypeLookup::install(previous_);
    }

    template <class T = CUG>
    T* Add(std::string_view type_id) {
        std::unique_ptr<CDocOb> object = registry_.CreateEditorObject(type_id);
        T* module = dynamic_cast<T*>(object.get());
        EXPECT_NE(module, nullptr) << type_id;
        // Ownership moves to the root container. The returned pointer is valid until root_ is
        // reset or replaced.
        root_->AddChild(std::move(object));
        return module;
    }
    // A sequencer wired to a MIDI probe.
    template <class T>
    T* AddWiredSequencer(std::string_view type_id) {
        T* sequencer = Add<T>(type_id);
        // Each call replaces sink_, so Notes reads the probe of the sequencer wired last.
        sink_ = Add<CUG>("MIDI Out");
        EXPECT_NE(sequencer->FindPlug("MIDI Out")->Connect(sink_->FindPlug("MIDI In")), nullptr);
        return sequencer;
    }

    bool Build(double sample_rate = 48000.0) {
        // An earlier engine has to go before its master is replaced on the next line.
        engine_.reset();
        master_ = std::make_unique<VlAudioMaster>();
        master_->SetHostBlockSize(kBlock);
        master_->SetSampleRate(sample_rate);
        // Returns null on failure and describes the reason in failure_, which tests print with
        // their assertion.
        engine_ = ProjectEngine::Build(*root_, *master_, &failure_);
        if (engine_ == nullptr)
            return false;
        engine_->Start();
        master_->SetRunning(true);
        return true;
    }
    void Run(int samples) {
        // Works in whole blocks and rounds up: Run(100) processes two blocks, 128 samples.
        for (int done = 0; done < samples; done += kBlock)
            master_->Process(kBlock);
    }
    // Everything the probe received except timing clocks and start, in order.
    std::vector<Timed> Notes() const {
        std::vector<Timed> found;
        // Needs a wired sequencer and a successful Build, since the probe is the unit behind the
        // sink module. Any other unit fails the test and gives an empty list.
        const auto* probe = dynamic_cast<midi_test::midi_probe*>(sink_->Unit());
        EXPECT_NE(probe, nullptr);
        if (probe == nullptr)
            return found;
        for (const auto& r : probe->received_) {
            if (r.message != 0xF8 && r.message != 0xFA)
                found.push_back({static_cast<int64_t>(r.time), r.message});
        }
        return found;
    }

    // Writes a bare object record without a version header; ReadRecord therefore has to be told
    // the version.
    std::vector<uint8_t> RecordOf(const vl::CObject& object) {
        vl::Archive ar = vl::Archive::writing();
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }
    template <class T>
    std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes, int32_t version,
                                  size_t* left_over = nullptr) {
        vl::Archive ar = vl::Archive::reading(bytes, sequencer_classes());
        ar.set_context(&registry_);
        ar.set_file_version(version);
        std::unique_ptr<T> object = ar.read_owned<T>();
        ar.require_all_owned();
        // Bytes still unread after the object; zero shows that the reader consumed the record to
        // its end.
        if (left_over != nullptr)
            *left_over = ar.remaining();
        return object;
    }

    // Members are destroyed in reverse order, so the registry, declared first, outlives the
    // modules and the engine.
    Module_Registry registry_;
    ModuleTypeLookup* previous_;
    GuiUpdateQueue refreshes_;
    doc_test::FakeDocument document_;
    std::unique_ptr<CContainer> root_;
    CUG* sink_ = nullptr;
    std::unique_ptr<VlAudioMaster> master_;
    std::unique_ptr<ProjectEngine> engine_;
    EngineBuildFailure failure_;
    project_test::Messages messages_;
};

}  // namespace sequencer_test
