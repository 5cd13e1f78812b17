// Shared by the plug-in tests: a scratch folder, files, the built programs and libraries, and
// projects made to order through the document API: a root "Main" with one top container whose
// audio inputs pass to its outputs channel by channel and whose MIDI input passes to its MIDI
// output, with panel controls and a "Patch Select" when asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/cug.h"
#include "document/generic_parameter.h"
#include "document/module_registry.h"
#include "document/panel_control.h"
#include "document/plug2.h"
#include "platform/archive.h"
#include "plugin/document_project_services.h"
#include "plugin/project_header.h"

class CContainer;
class Module_Registry;

namespace plugin_test {

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
std::string built(const std::string& relative);  // a file of the build tree
int run_program(const std::string& command, std::string* output = nullptr);

// A panel control of the tests' own (the real ones belong to a later part of the program): a
// module that is a host parameter, its value a number of 0 to 10 kept per program as text.
// Only this test program knows the class, so projects holding one load in this process only,
// never in the built plug-in library.
// Archive record ("VlTestPanelControl"): the module record, control id, automatable flag,
// unit label and the 128 values.
class TestPanelControl : public CUG, public generic_parameter, public PanelControl {
public:
    static constexpr int kPrograms = 128;
    // The "Slider" row (its own classes are not built).
    static constexpr int kRow = 5;

    explicit TestPanelControl(Module_Info* type = nullptr);
    ~TestPanelControl() override;
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(vl::Archive& ar) override;
    // One listener list for both notifier bases.
    ListenerList* Listeners() override { return CDocOb::Listeners(); }

    void Configure(int id, bool automatable, std::string label);
    std::string Value(int program) const { return values_[static_cast<size_t>(program)]; }
    void SetValue(int program, std::string text) { values_[static_cast<size_t>(program)] = text; }

    // PanelControl
    std::string FormatProgramValue(int program) const override { return Value(program); }
    void SetProgramText(int program, std::string_view text) override;
    void CopyProgramRange(int source, int first, int last) override;
    // The new program's value shows: listeners hear of it as a program change.
    void OnProgramChanged(int program) override;

    // generic_parameter
    bool can_be_automated() const override { return automatable_; }
    int control_id() const override { return id_; }
    std::string unit_label() const override { return label_; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return true; }
    std::string get_text() const override;
    // Stores the text for the current program and notifies 31 with argument 0.
    void set_text(std::string_view text) override;
    void set_normalised(float normalised) override;
    std::string get_name() const override;
    void set_name(std::string_view name) override { SetTitle(name); }
    int datatype() const override { return DT_DOUBLE; }
    std::string choice_list() const override { return "100, 0, 10, 0"; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

private:
    int CurrentProgram() const;

    int32_t id_ = 0;
    bool automatable_ = false;
    std::string label_;
    std::vector<std::string> values_;
};

// Registers the test control's classes for its row and a unit without plugs for "Patch
// Select" (once per process), so that projects with them build engines in this process.
void register_test_classes();
// Services of the plug-in with the test control's archive class added.
std::unique_ptr<DocumentProjectServices> make_test_services(const std::string& folder = {},
                                                            const std::string& module_path = {});

struct ProjectShape {
    int inputs = 2;
    int outputs = 2;
    bool midi = true;
    bool patch_select = true;
    // Three panel controls: "Cutoff frequency of the big ladder filter" (automatable, "volts",
    // 2.5 in every program but program 1, which holds 7.5), "Mode" (not automatable, 5) and
    // "Attack" (automatable, 0). In-process tests only.
    bool controls = false;
    // More modules inside the top container: it may wire the inside ends of the audio outputs
    // (the entries it wires it sets to none; the others play silence).
    std::function<void(Module_Registry&, CContainer& top, std::vector<CPlug2*>& outputs)> inside =
        nullptr;
};

// Building blocks of projects (a logic_error when the registry or a plug refuses).
template <class T = CUG>
T& add_module(Module_Registry& registry, CContainer& container, std::string_view type) {
    std::unique_ptr<CDocOb> object = registry.CreateEditorObject(type);
    auto* module = dynamic_cast<T*>(object.get());
    if (module == nullptr)
        throw std::logic_error("the registry makes no " + std::string(type));
    container.AddChild(std::move(object));
    return *module;
}
CPlug2& plug_of(CUG& module, std::string_view name);
void wire(CPlug2& a, CPlug2& b);

// The project's root, made by the registry of the services (the process registry).
std::unique_ptr<CContainer> make_project_root(const ProjectShape& shape, Module_Registry& registry);
ProjectSettings make_settings();
// A whole project of the current version (or an older header, records as ever).
std::vector<uint8_t> project_bytes(const ProjectSettings& settings, const CContainer& root,
                                   Module_Registry& registry,
                                   int32_t version = vl::Archive::kCurrentFileVersion);
std::vector<uint8_t> make_project_bytes(const ProjectShape& shape = {},
                                        int32_t version = vl::Archive::kCurrentFileVersion);
// A root container with nothing but its IO module: a project without a top container.
std::vector<uint8_t> make_empty_project_bytes(const ProjectSettings& settings = {});

// The top container of a loaded or made root; none without one.
CContainer* top_container_of(const CContainer& root);
// The module of that title (or, without a title of its own, of that type) among the
// container's children; none when there is none.
CUG* child_named(const CContainer& container, std::string_view name);

}  // namespace plugin_test
