// A registry with small engine units of our own for a few rows, a container that holds modules
// and wires and archives them, and helpers to write and read archives of document objects.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/cug.h"
#include "document/document_archive_classes.h"
#include "document/line2.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/plug2.h"
#include "document/wire_container.h"
#include "document_test_support.h"
#include "engine/midi_ring.h"
#include "engine/ug_base.h"
#include "platform/archive.h"
#include "platform/message_sink.h"

namespace module_test {

// Rows the tests give units of their own (their real units are not part of the program yet).
inline constexpr int kToneRow = 0;           // "Oscillator"
inline constexpr int kSwitchRow = 38;        // "Switch (1->Many)"
inline constexpr int kListRow = 7;           // "List Entry"
inline constexpr int kMidiRow = 16;          // "MIDI In"
inline constexpr int kLevelRow = 11;         // "Level Adj"
inline constexpr int kSpareBetweenRow = 12;  // "SV Filter"

// Pins of every kind the document side reads.
class tone_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "Signal", DR_IN, DT_AUDIO, "0", "100, 0, 10, 0", 0u, "Signal in",
                          &signal_);
        pins.emplace_back(&mode_, "Mode", DR_IN, DT_ENUM, "1", "On=1,Off=0", 0u, "Mode hint");
        pins.emplace_back(&name_, "Name", DR_IN, DT_TEXT, "abc", "", 0u, "");
        pins.emplace_back(nullptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0u, "", &out_);
        pins.emplace_back(&gain_, "Gain", DR_PARAMETER, DT_DOUBLE, "2.5", "", 0u, "");
        pins.emplace_back(&file_, "File", DR_IN, DT_TEXT, "", "wav", IO_FILENAME, "");
        pins.emplace_back(nullptr, "Spare In", DR_IN, DT_AUDIO, "0", "", IO_HIDDEN, "", &hidden_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<tone_unit>();
    }
    void on_ui_notify(int code, int value) override {
        notified_.push_back({code, value});
        ug_base::on_ui_notify(code, value);
    }

    std::vector<std::pair<int, int>> notified_;
    float* signal_ = nullptr;
    float* out_ = nullptr;
    float* hidden_ = nullptr;
    int16_t mode_ = 0;
    std::string name_;
    double gain_ = 0.0;
    std::string file_;
};

// An input and an auto-duplicating output that takes the name of what it is wired to.
class switch_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "In", DR_IN, DT_AUDIO, "0", "", 0u, "", &in_);
        pins.emplace_back(nullptr, "Spare Out", DR_OUT, DT_AUDIO, "0", "",
                          IO_RENAME | IO_AUTODUPLICATE | IO_DYNAMIC, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<switch_unit>();
    }
    float* in_ = nullptr;
};

// A list control's face: an enum output with a value of its own, and an enum and a text input.
class list_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(&choice_, "Choice", DR_OUT, DT_ENUM, "0", "", IO_OUTPUT_VALUE, "");
        pins.emplace_back(&select_, "Select", DR_IN, DT_ENUM, "0", "Off=0,On=1", 0u, "");
        pins.emplace_back(&text_, "Text", DR_OUT, DT_TEXT, "", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<list_unit>();
    }
    int16_t choice_ = 0;
    int16_t select_ = 0;
    std::string text_;
};

// Plugs A, an auto-duplicating output and B: the spare sits between two plugs.
class spare_between_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "A", DR_IN, DT_AUDIO, "0", "", 0u, "", &a_);
        pins.emplace_back(nullptr, "Dup", DR_OUT, DT_AUDIO, "0", "", IO_AUTODUPLICATE | IO_DYNAMIC,
                          "");
        pins.emplace_back(nullptr, "B", DR_OUT, DT_AUDIO, "0", "", 0u, "", &b_);
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<spare_between_unit>();
    }
    float* a_ = nullptr;
    float* b_ = nullptr;
};

class midi_unit : public ug_base {
public:
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        pins.emplace_back(nullptr, "MIDI In", DR_IN, DT_MIDI, "0", "", 0u, "");
        pins.emplace_back(nullptr, "MIDI Out", DR_OUT, DT_MIDI, "0", "", 0u, "");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<midi_unit>();
    }
};

inline Module_Registry::Options test_registry_options(std::string folder = {},
                                                      std::string module_path = {}) {
    Module_Registry::Options options;
    options.folder = std::move(folder);
    options.module_path = std::move(module_path);
    options.unit_classes = {{kToneRow, &make_unit<tone_unit>},
                            {kSwitchRow, &make_unit<switch_unit>},
                            {kListRow, &make_unit<list_unit>},
                            {kMidiRow, &make_unit<midi_unit>},
                            {kSpareBetweenRow, &make_unit<spare_between_unit>}};
    return options;
}

// A registry installed as the process's module type lookup while it lives.
class InstalledRegistry {
public:
    explicit InstalledRegistry(Module_Registry::Options options = test_registry_options())
        : registry_(std::move(options)), previous_(ModuleTypeLookup::installed()) {
        ModuleTypeLookup::install(&registry_);
    }
    ~InstalledRegistry() { ModuleTypeLookup::install(previous_); }
    Module_Registry& operator*() { return registry_; }
    Module_Registry* operator->() { return &registry_; }

private:
    Module_Registry registry_;
    ModuleTypeLookup* previous_;
};

// A container of the simplest kind that still behaves like one: modules first, wires at the
// tail of its child list; an IO module made on demand. Its record (for the tests only): the
// module record, then a 32-bit count and each child as an object reference.
class TestContainer : public CUG, public WireContainer {
public:
    explicit TestContainer(Module_Info* type = nullptr, doc_test::FakeDocument* document = nullptr)
        : CUG(type), document_(document) {}
    ~TestContainer() override {
        std::vector<CDocOb*> wires;
        std::vector<CDocOb*> others;
        for (CDocOb* child : children)
            (dynamic_cast<CLine2*>(child) ? wires : others).push_back(child);
        for (CDocOb* wire : wires)
            delete wire;
        for (CDocOb* child : others) {
            std::erase(children, child);
            delete child;
        }
    }

    static const vl::ArchiveClass& archive_class() {
        static const vl::ArchiveClass record("TestContainer", 1, vl::SchemaRule::exact,
                                             &CUG::archive_class(),
                                             vl::archive_factory<TestContainer>());
        return record;
    }
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override {
        CUG::Serialize(ar);
        if (ar.is_storing()) {
            ar.write_u32(static_cast<uint32_t>(children.size()));
            for (CDocOb* child : children)
                ar.write_object(child);
            return;
        }
        const uint32_t count = ar.read_u32();
        ar.require_elements(count, 2);
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<CDocOb> child = ar.read_owned<CDocOb>();
            if (child) {
                child->SetContainer(this);
                children.push_back(child.release());
            }
        }
    }
    void AfterLoad() override {
        CUG::AfterLoad();
        for (CDocOb* child : children)
            child->AfterLoad();
    }

    ProjectDocument* GetDocument() override {
        return document_ != nullptr ? document_ : CUG::GetDocument();
    }
    bool IsEditable() override { return true; }
    void RemoveChild(CDocOb* child) override {
        std::erase(children, child);
        Notify(NC_CHILD_REMOVED, reinterpret_cast<intptr_t>(child));
    }

    CLine2* AddWire(CPlug2* a, CPlug2* b) override {
        auto* wire = new CLine2(a, b);
        wire->SetContainer(this);
        children.push_back(wire);
        return wire;
    }
    CUG* FindOrCreateIoModule() override {
        for (CDocOb* child : children) {
            auto* module = dynamic_cast<CUG*>(child);
            if (module != nullptr && module->Type() != nullptr &&
                module->Type()->HasFlag(MI_IO_MODULE))
                return module;
        }
        return Add("IO Mod");
    }

    // A new module of the type, placed before the wires.
    CUG* Add(std::string_view type_id) {
        auto* registry = dynamic_cast<Module_Registry*>(ModuleTypeLookup::installed());
        std::unique_ptr<CDocOb> object = registry->CreateEditorObject(type_id);
        auto* module = dynamic_cast<CUG*>(object.get());
        if (module == nullptr)
            return nullptr;
        object.release();
        module->SetContainer(this);
        const auto first_wire = std::find_if(children.begin(), children.end(), [](CDocOb* c) {
            return dynamic_cast<CLine2*>(c) != nullptr;
        });
        children.insert(first_wire, module);
        return module;
    }
    size_t WireCount() const {
        return static_cast<size_t>(std::count_if(children.begin(), children.end(), [](CDocOb* c) {
            return dynamic_cast<CLine2*>(c) != nullptr;
        }));
    }

    std::vector<CDocOb*> children;

private:
    doc_test::FakeDocument* document_;
};

inline const vl::ArchiveClassRegistry& test_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        r.add(TestContainer::archive_class());
        return r;
    }();
    return registry;
}

// A container of the "Container" type, made through the registry's type table.
inline std::unique_ptr<TestContainer> make_container(Module_Registry& registry,
                                                     doc_test::FakeDocument* document = nullptr) {
    return std::make_unique<TestContainer>(registry.TypeAtPosition(registry.IndexOf("Container")),
                                           document);
}

// Writes one object (with the current layout).
inline std::vector<uint8_t> store(const vl::CObject* object, Module_Registry& registry) {
    vl::Archive ar = vl::Archive::writing();
    ar.set_context(&registry);
    ar.write_object(object);
    return ar.take_bytes();
}

// Reads one object of class T as a file of the given version would hold it.
template <class T>
std::unique_ptr<T> load(const std::vector<uint8_t>& bytes, Module_Registry& registry,
                        int32_t version = vl::Archive::kCurrentFileVersion) {
    vl::Archive ar = vl::Archive::reading(bytes, test_classes());
    ar.set_context(&registry);
    ar.set_file_version(version);
    std::unique_ptr<T> object = ar.read_owned<T>();
    ar.require_all_owned();
    if (object)
        object->AfterLoad();
    return object;
}

// Keeps the messages of one test apart from the others' and off stderr.
class QuietMessages {
public:
    QuietMessages() {
        vl::MessageSink::instance().set_echo(false);
        vl::MessageSink::instance().clear();
    }
    ~QuietMessages() {
        vl::MessageSink::instance().clear();
        vl::MessageSink::instance().set_echo(true);
    }
    std::vector<std::string> messages() const { return vl::MessageSink::instance().messages(); }
};

}  // namespace module_test
