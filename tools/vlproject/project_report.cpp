/*
 * Describes a project as text by loading it through the real plug-in under a minimal host, and
 * separately tests whether raw bytes load as a project. report_project creates VlVst, writes what
 * the loaded document holds, with TreeWriter walking the containers, and ends with a trial engine
 * build. check_project_bytes needs no host and loads into a scratch document. Both take their
 * messages from the one MessageSink instance: report_project clears it first, check_project_bytes
 * counts from where it stood.
 */
#include "tools/vlproject/project_report.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "document/container.h"
#include "document/cug.h"
#include "document/generic_parameter.h"
#include "document/imbedded_file.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/plug2.h"
#include "engine/plug_types.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/text_number.h"
#include "platform/vst2/opcodes.h"
#include "plugin/document_engine_builder.h"
#include "plugin/document_project_services.h"
#include "plugin/plugin_location.h"
#include "plugin/shell_container.h"
#include "plugin/velostrum_doc_base.h"
#include "plugin/vl_vst.h"

namespace vl {

namespace {

// The rate and block size the reporting "host" announces; the build uses them.
struct ReportingHost {
    // Static, since the callback is a plain function pointer with no object to read from. Each
    // report overwrites both before the plug-in is made, so reports must run one at a time.
    static inline double rate_hz = 44100;
    static inline int block_frames = 512;

    static intptr_t callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
        switch (opcode) {
            case HOST_VERSION:
                return kVstVersion;
            case HOST_GET_SAMPLE_RATE:
                // The answer is an integer, so 44100.5 is announced as 44100; setSampleRate later
                // gets the rate as a float, fraction included.
                return static_cast<intptr_t>(rate_hz);
            case HOST_GET_BLOCK_SIZE:
                return block_frames;
            default:
                return 0;
        }
    }
};

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string module_type_text(CUG& module) {
    Module_Info* type = module.Type();
    if (type == nullptr)
        return "no type";
    return type->Name() + ", " + type->IdString();
}

// Names one end of a wire as module.plug. A missing plug or owner gets a placeholder, so an
// unconnected wire still has its line in the tree.
std::string plug_end_text(const CPlug2* plug) {
    if (plug == nullptr)
        return "(nothing)";
    CPlug2& end = const_cast<CPlug2&>(*plug);
    std::string owner = end.Owner() != nullptr ? in_quotes(end.Owner()->GetTitle()) : "(no module)";
    return owner + "." + in_quotes(end.get_name());
}

// Each word is three characters wide, blanks included, so that the plug names line up.
const char* direction_word(int direction) {
    switch (direction) {
        case DR_IN:
            return "in ";
        case DR_OUT:
            return "out";
        case DR_CONTAINER_IO:
            return "io ";
        case DR_PARAMETER:
            return "set";
        default:
            return "?  ";
    }
}

// Appends to a string it only borrows, which must outlive it. Container calls itself for nested
// containers, and depth alone carries the indentation: with the root at depth 1, its line starts
// after 2 blanks, its plugs and modules after 4, and a module's plugs after 6.
class TreeWriter {
public:
    explicit TreeWriter(std::string& out) : out_(out) {}

    void Container(CContainer& box, int depth) {
        Line(depth, "container " + in_quotes(box.GetTitle()) + " (" + module_type_text(box) + ")");
        Plugs(box, depth + 1);
        for (CDocOb* child : box.Children()) {
            // Tested before CUG because a container is a CUG too: in the other order it would be
            // listed as a module without its contents.
            if (auto* inner = dynamic_cast<CContainer*>(child)) {
                Container(*inner, depth + 1);
            } else if (auto* module = dynamic_cast<CUG*>(child)) {
                Line(depth + 1, "module " + in_quotes(module->GetTitle()) + " (" +
                                    module_type_text(*module) + ")" +
                                    (module->IsDisabled() ? ", disabled" : ""));
                Plugs(*module, depth + 2);
            } else if (auto* wire = dynamic_cast<CLine2*>(child)) {
                Line(depth + 1,
                     "wire " + plug_end_text(wire->From()) + " -> " + plug_end_text(wire->To()));
            } else if (child != nullptr) {
                Line(depth + 1, "object " + in_quotes(child->GetTitle()));
            }
        }
    }

private:
    void Plugs(CUG& module, int depth) {
        for (const auto& plug : module.Plugs()) {
            if (plug == nullptr)
                continue;
            std::string text =
                std::string(direction_word(plug->Direction())) + " " + in_quotes(plug->get_name());
            if (plug->Datatype() != DT_AUDIO && plug->Datatype() != DT_MIDI)
                text += " = " + in_quotes(plug->ValueText());
            if (plug->HasWires())
                text += ", " + format_int(static_cast<long long>(plug->WireCount())) +
                        (plug->WireCount() == 1 ? " wire" : " wires");
            Line(depth, text);
        }
    }
    void Line(int depth, const std::string& text) {
        out_.append(static_cast<size_t>(depth) * 2, ' ');
        out_ += text;
        out_ += '\n';
    }

    std::string& out_;
};

void settings_lines(const CVelostrumDocBase& document, std::string& out) {
    const ProjectSettings& s = document.Settings();
    out += "file version " + format_int(document.FileVersion()) + ", unique id " +
           in_quotes(s.id_text) + ", programs " + format_int(s.program_count) + ", panel " +
           format_int(s.panel_width) + " x " + format_int(s.panel_height) + "\n";
    out += std::string("kind: ") + ((s.plugin_flags & kPluginFlagSynth) ? "synth" : "effect") +
           ((s.plugin_flags & kPluginFlagStereoOutputs) ? ", stereo output pairs" : "") +
           (s.can_mono ? ", can mono" : "") + "\n";
    if (!s.vendor_text.empty() || !s.product_text.empty())
        out +=
            "vendor " + in_quotes(s.vendor_text) + ", product " + in_quotes(s.product_text) + "\n";
    if (!s.about_text.empty())
        out += "about: " + in_quotes(s.about_text) + "\n";
}

// Starts at index from, so passing an earlier message count prints just what came later; nothing
// is added when there is no more.
void message_lines(const std::vector<std::string>& messages, size_t from, std::string& out) {
    for (size_t i = from; i < messages.size(); ++i)
        out += "  " + messages[i] + "\n";
}

}  // namespace

ProjectReportResult report_project(const std::string& plugin_path, double sample_rate_hz,
                                   int block_frames) {
    ProjectReportResult result;
    std::string& out = result.text;
    MessageSink& sink = MessageSink::instance();
    sink.set_echo(false);
    // The sink is shared, so messages left by an earlier load would otherwise be counted as this
    // project's.
    sink.clear();

    // A project file is read the way a bare plug-in beside it would read it.
    std::string module_path = plugin_path;
    if (lower_case_extension(plugin_path) == "dat")
        module_path = strip_extension(plugin_path) + ".so";
    out += "project of " + plugin_path + "\n";

    ReportingHost::rate_hz = sample_rate_hz;
    ReportingHost::block_frames = block_frames;
    VlVstSetup setup;
    auto services =
        std::make_unique<DocumentProjectServices>(plugin_folder(module_path), module_path);
    // Ownership moves to the setup and on to the plug-in; this raw pointer still reaches the
    // registry afterwards, and is good only while the plug-in keeps the services.
    DocumentProjectServices* kept_services = services.get();
    setup.services = std::move(services);
    setup.builder = std::make_unique<DocumentEngineBuilder>();
    setup.module_path = module_path;
    auto plugin = std::make_unique<VlVst>(&ReportingHost::callback, std::move(setup));

    if (plugin->LoadFailed()) {
        out += "the plug-in would not start:\n";
        message_lines(sink.messages(), 0, out);
        return result;
    }
    result.loaded = true;
    CVelostrumDocVST* document = plugin->App().GetDocument();
    settings_lines(*document, out);

    const auto& files = kept_services->Registry().EmbeddedFiles();
    out += "embedded files: " + format_int(static_cast<long long>(files.size())) + "\n";
    for (const auto& file : files)
        out += "  " + in_quotes(file->Path()) + ", " + format_int(file->Size()) + " bytes\n";

    out += "tree:\n";
    TreeWriter tree(out);
    if (auto* root = dynamic_cast<CContainer*>(document->Root()))
        tree.Container(*root, 1);

    out +=
        "host parameters: " + format_int(static_cast<long long>(plugin->Bindings().size())) + "\n";
    // The heading counts all bindings, but one without a parameter is skipped, so fewer lines may
    // follow.
    for (const auto& binding : plugin->Bindings()) {
        generic_parameter* parameter = binding->parameter();
        if (parameter == nullptr)
            continue;
        out += "  " + format_int(binding->index()) + ": " + in_quotes(parameter->get_name()) +
               " = " + in_quotes(parameter->get_text()) + " (normalised " +
               format_fixed(binding->cached(), 6) + ")\n";
    }

    // A copy taken before the build, because the sink keeps filling: with 3 messages here and 5
    // afterwards, the last 2 are reported as the build's.
    const std::vector<std::string> load_messages = sink.messages();
    out += "messages at load: " + format_int(static_cast<long long>(load_messages.size())) + "\n";
    message_lines(load_messages, 0, out);

    // Rate and block size are set before resume so that the build uses them. IsRunning has to be
    // read before suspend, as it is the sign that the engine was built.
    plugin->setSampleRate(static_cast<float>(sample_rate_hz));
    plugin->setBlockSize(block_frames);
    plugin->resume();
    const bool built = plugin->IsRunning();
    plugin->suspend();
    const std::vector<std::string> build_messages = sink.messages();
    // The main function of vlproject searches the report for "engine build: built" to choose its
    // exit status, so this wording must change in both places.
    out += std::string("engine build: ") + (built ? "built" : "refused") + ", messages " +
           format_int(static_cast<long long>(build_messages.size() - load_messages.size())) + "\n";
    message_lines(build_messages, load_messages.size(), out);
    return result;
}

namespace {

// Owns a temporary folder for one scope and removes it with its contents. An empty path means none
// was made, which the user must test.
struct CheckFolder {
    CheckFolder() {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "vl-check-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer. The error is tested
        // first: without a temporary directory the pattern would be a relative path, and the
        // folder would land in the current directory.
        if (!error && mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~CheckFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    // A copy's destructor would remove the folder while the other object still used it.
    CheckFolder(const CheckFolder&) = delete;
    CheckFolder& operator=(const CheckFolder&) = delete;
    std::string path;
};

}  // namespace

// Goes from cheap tests to costly ones: length, version, then a full load. why is written only on
// refusal.
bool check_project_bytes(const std::vector<uint8_t>& bytes, std::string& why) {
    MessageSink& sink = MessageSink::instance();
    // The sink is not cleared, so earlier messages stay for others; the remembered size lets
    // new_messages join just the ones this load added.
    const size_t before = sink.messages().size();
    auto new_messages = [&] {
        const std::vector<std::string> all = sink.messages();
        std::string text;
        for (size_t i = before; i < all.size(); ++i)
            text += (text.empty() ? "" : "; ") + all[i];
        return text;
    };
    if (bytes.size() < sizeof(int32_t))
        return (why = "the file is too short to be a project (" +
                      format_int(static_cast<long long>(bytes.size())) + " bytes)",
                false);
    // The loader's own message for a version above its own is about newer editors; a tool
    // should say that the file may simply not be a project.
    const int32_t version = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    if (version < 0 || version > Archive::kCurrentFileVersion)
        return (why = "its header names file version " + format_int(version) +
                      ", which this plug-in does not read (versions 0 to " +
                      format_int(Archive::kCurrentFileVersion) +
                      "): it is not a project file, or one from a newer editor",
                false);
    // Loading writes the module libraries a project carries into the data folder; a check
    // keeps them in a folder of its own, gone when it ends, instead of the caller's directory.
    const CheckFolder folder;
    if (folder.path.empty())
        return (why = "no temporary folder for the check could be made", false);
    // Declared after folder, so the services, the document and the root are destroyed before the
    // folder is removed.
    DocumentProjectServices services(folder.path, "");
    CVelostrumDocVST document(services);
    std::unique_ptr<CDocOb> root;
    try {
        Archive archive = Archive::reading(bytes, services.ArchiveClasses());
        archive.set_context(services.ArchiveContext());
        if (!document.LoadProject(archive, root, false)) {
            why = new_messages();
            if (why.empty())
                why = "its root object is not a container";
            return false;
        }
    } catch (const std::exception& error) {
        // An exception while reading becomes a refusal carrying its text, and the folder is still
        // removed on return.
        why = std::string("not a readable project file (") + error.what() + ")";
        return false;
    }
    // A null root gives a null top and ends in the same refusal. Only direct children are looked
    // at, so a root holding just modules is refused even though it loaded.
    auto* top = dynamic_cast<CContainer*>(root.get());
    bool has_top_container = false;
    if (top != nullptr) {
        for (CDocOb* child : top->Children())
            has_top_container = has_top_container || dynamic_cast<CContainer*>(child) != nullptr;
    }
    if (!has_top_container)
        return (why = "the project holds no container to play (its root has none inside)", false);
    return true;
}

}  // namespace vl
