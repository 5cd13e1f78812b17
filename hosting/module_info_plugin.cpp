/*
 * Turns one shared library into a module type, and that type into units bound to instances of the
 * library. A query opens the library, binds a temporary unit through the exported entry, reads
 * texts, flags and pins into the type and drops the unit. Units made later go through the same
 * loading, binding and pin reading, and are kept only when their pins match the queried ones. All
 * of this shares one library handle, opened on first need and closed only when the plug-in list
 * counts no unit of the type. Failures travel up as false or null.
 */
#include "hosting/module_info_plugin.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <utility>

#include "document/module_table.h"
#include "engine/unit_class_row.h"
#include "hosting/cplugin.h"
#include "hosting/library_machine.h"
#include "hosting/plugin_wrapper_list2.h"
#include "hosting/ug_plugin.h"
#include "platform/message_sink.h"

namespace {

// RTLD_NOW resolves every function at load, so a missing one fails in dlopen, where it can be
// reported, and not at a later call. RTLD_LOCAL keeps the library's symbols out of the lookups of
// libraries loaded after it.
constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;

Module_Info::Description description_of(std::string type_id, std::string group, int numeric_id) {
    Module_Info::Description description;
    description.type_id = std::move(type_id);
    description.group_text = std::move(group);
    description.editor_creator = &CPlugin::Create;
    description.dsp_creator = &make_unit<ug_plugin>;
    description.flags = MI_STRUCTURE_VIEW;
    description.numeric_id = numeric_id;
    description.unit_class = "ug_plugin";
    return description;
}

// The two accepted words are VLP_MAGIC_FROM_MARKER plus one of the markers. The subtraction is
// done unsigned because it may wrap, which signed arithmetic must not do.
bool is_magic(int32_t magic) {
    const auto word = static_cast<uint32_t>(magic);
    return word - VLP_MAGIC_FROM_MARKER == VLP_MARKER_A ||
           word - VLP_MAGIC_FROM_MARKER == VLP_MARKER_B;
}

// A text the library wrote into one of our buffers: false when it is empty or fills the buffer
// to its last byte (no end of its own).
bool buffer_text(const std::array<char, VLP_TEXT_BUFFER_SIZE>& buffer, std::string& out) {
    // strnlen stops at the end of the array, so a text without a terminator gives the full size as
    // its length and is not read past the buffer.
    const size_t length = strnlen(buffer.data(), buffer.size());
    if (length == 0 || length == buffer.size())
        return false;
    out.assign(buffer.data(), length);
    return true;
}

// The same plugs in the same order: what a module of the type was made with.
bool same_pins(const std::vector<InterfaceObject>& a, const std::vector<InterfaceObject>& b) {
    // Default text, choice text and description are not compared: an instance may differ from the
    // query in those and still be accepted.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Direction() != b[i].Direction() || a[i].Datatype() != b[i].Datatype() ||
            a[i].Name() != b[i].Name() || a[i].Flags() != b[i].Flags())
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Module_Info> Module_Info_Plugin::Make(const std::string& path,
                                                      const std::string& type_id,
                                                      const std::string& group, int numeric_id) {
    auto type = std::make_unique<Module_Info_Plugin>(path, type_id, group, numeric_id);
    // The temporary unit of the query is destroyed inside QueryPlugin, before FreeDll counts the
    // units. The library is closed on success too; the first real unit opens it again through
    // LoadDll.
    const bool usable = type->QueryPlugin();
    type->FreeDll();
    if (!usable)
        return nullptr;
    return type;
}

Module_Info_Plugin::Module_Info_Plugin(std::string path, std::string type_id, std::string group,
                                       int numeric_id)
    : Module_Info(description_of(std::move(type_id), std::move(group), numeric_id)),
      dll_path_(std::move(path)) {}

Module_Info_Plugin::~Module_Info_Plugin() {
    FreeDll();
}

std::string Module_Info_Plugin::IdString() const {
    return plugin_id_;
}

void Module_Info_Plugin::Refuse(const std::string& reason) const {
    // Only posts the message; the caller still has to undo its own steps and return the failure.
    vl::post_message("Can't load VL Plugin(" + reason + "). (" + dll_path_ + ").");
}

bool Module_Info_Plugin::LoadDll() const {
    if (module_ != nullptr)
        return true;
    // The loader's own words for a library of another machine say little ("wrong ELF class"),
    // and a Windows DLL is not even tried.
    const vl::LibraryMachine machine = vl::library_machine_of(dll_path_);
    if (machine != vl::LibraryMachine::native) {
        Refuse(vl::library_machine_problem(machine));
        return false;
    }
    // Clears any older loader error, so that the text read after a failed dlopen belongs to this
    // call.
    dlerror();
    module_ = dlopen(dll_path_.c_str(), kLoadFlags);
    if (module_ == nullptr) {
        const char* error = dlerror();
        Refuse(error != nullptr ? error : "unknown error");
        return false;
    }
    return true;
}

void Module_Info_Plugin::FreeDll() const {
    // The registry serves every plug-in instance of the process: a unit of another one may
    // still run the library's code.
    if (module_ != nullptr && Plugin_Wrapper_List2::instance().CountOfType(this) == 0) {
        dlclose(module_);
        module_ = nullptr;
    }
}

// Needs LoadDll to have succeeded first. On false the unit is back outside the list and without a
// type.
bool Module_Info_Plugin::BindInstance(ug_plugin& unit) const {
    if (module_ == nullptr)
        return false;
    void* entry = dlsym(module_, "main");
    if (entry == nullptr) {
        vl::post_message("Can't load VL Plugin. (dosn't export 'main()' function). (" + dll_path_ +
                         ").");
        return false;
    }
    // The unit gets its type and joins the list before the entry runs, because the entry receives
    // the host callback and may use it before it returns a descriptor. The cast is needed because
    // units are made through const functions.
    unit.set_type(const_cast<Module_Info_Plugin*>(this));
    Plugin_Wrapper_List2::instance().AddUnit(&unit);
    auto main_entry = reinterpret_cast<VlpMainEntry>(entry);
    VlpDescriptor* descriptor = main_entry(&plugin_host_callback);
    if (descriptor != nullptr && is_magic(descriptor->magic)) {
        if (descriptor->dispatcher != nullptr && descriptor->process != nullptr) {
            unit.bind(descriptor);
            return true;
        }
        Refuse("its instance has no dispatcher or no process entry");
    }
    // Undoes both steps from above. A refused unit left in the list would still count for this
    // type and keep FreeDll from closing the library.
    unit.set_type(nullptr);
    Plugin_Wrapper_List2::instance().RemoveUnit(&unit);
    return false;
}

std::unique_ptr<ug_plugin> Module_Info_Plugin::BoundInstance() const {
    if (!LoadDll())
        return nullptr;
    auto unit = std::make_unique<ug_plugin>();
    if (!BindInstance(*unit))
        return nullptr;
    return unit;
}

bool Module_Info_Plugin::ReadPins(ug_plugin& unit) const {
    std::string problem;
    if (!unit.read_pins(problem)) {
        Refuse("it answers nonsense: " + problem);
        return false;
    }
    return true;
}

std::unique_ptr<ug_plugin> Module_Info_Plugin::NewBoundUnit() const {
    std::unique_ptr<ug_plugin> unit = BoundInstance();
    if (!unit || !ReadPins(*unit))
        return nullptr;
    // Modules have their plugs from the type's pins, so an instance with, say, four pins where the
    // query found three is refused. Before a query has succeeded there is nothing to compare with.
    if (queried_ && !same_pins(unit->pins(), Pins())) {
        Refuse("an instance reports other pins than the library did when it was queried");
        return nullptr;
    }
    unit->set_flag(unit_flags_, true);
    return unit;
}

std::unique_ptr<ug_base> Module_Info_Plugin::CreateDspObject() const {
    return NewBoundUnit();
}

bool Module_Info_Plugin::ReadInformation(ug_plugin& unit) {
    VlpInfoRecord info{};
    // The descriptor and its dispatcher can be used without a check because BindInstance accepts
    // no unit that lacks them.
    VlpDescriptor* descriptor = unit.descriptor();
    descriptor->dispatcher(descriptor, VLP_OP_GET_INFO, 0, 0, &info, 0.0f);
    std::string name, id, description;
    // The record starts zeroed, so an id that is still null means the library did not fill it in;
    // name and id are then asked for one by one below.
    if (info.id != nullptr) {
        if (!ug_plugin::read_library_text(info.id, id) || id.empty() ||
            !ug_plugin::read_library_text(info.name, name) ||
            !ug_plugin::read_library_text(info.description, description)) {
            Refuse("it answers nonsense: its information has a missing, empty or endless text");
            return false;
        }
        // The permitted bits add up to 0x46: flags of 0x6 pass, while 0x8 or 0xE is refused
        // because of bit 0x8.
        if ((static_cast<uint32_t>(info.flags) & ~kLibraryUnitFlags) != 0) {
            Refuse("it answers nonsense: it asks for unit flags a library cannot have");
            return false;
        }
        unit_flags_ |= static_cast<uint32_t>(info.flags);
    } else {
        std::array<char, VLP_TEXT_BUFFER_SIZE> buffer{};
        descriptor->dispatcher(descriptor, VLP_OP_GET_NAME, 0, 0, buffer.data(), 0.0f);
        const bool named = buffer_text(buffer, name);
        // The buffer is shared by both requests. Without clearing it, a library that ignores the
        // id request would leave its name there to be taken for the id.
        buffer.fill('\0');
        descriptor->dispatcher(descriptor, VLP_OP_GET_ID, 0, 0, buffer.data(), 0.0f);
        if (!named || !buffer_text(buffer, id)) {
            Refuse("it answers nonsense: no name or no id, or one that fills its buffer");
            return false;
        }
        // This way of asking yields no description and no flags: the id doubles as the description
        // and the flags stay as QueryPlugin reset them. The copy must come before the id is moved
        // from below.
        description = id;
    }
    plugin_id_ = std::move(id);
    SetDisplayTexts(std::move(name), std::move(description));
    return true;
}

bool Module_Info_Plugin::QueryPlugin() {
    // Everything from an earlier query is dropped first, so a failed reload cannot leave the old
    // pins in place.
    MutablePins().clear();
    queried_ = false;
    plugin_id_.clear();
    unit_flags_ = 0;
    std::unique_ptr<ug_plugin> unit = BoundInstance();
    if (!unit || !ReadInformation(*unit) || !ReadPins(*unit))
        return false;
    // The type's pins describe plugs of modules; the variables belong to the temporary
    // instance and go with it.
    std::vector<InterfaceObject>& pins = MutablePins();
    for (const InterfaceObject& pin : unit->pins()) {
        pins.emplace_back(nullptr, pin.Name(), pin.Direction(), pin.Datatype(), pin.DefaultText(),
                          pin.ChoiceText(), pin.Flags(), pin.Description());
    }
    // Set last, so that NewBoundUnit compares only against a complete pin list.
    queried_ = true;
    return true;
}

bool Module_Info_Plugin::Reload() {
    FreeDll();
    // A handle that survives FreeDll means units of the type are still listed. The earlier query's
    // answers are then left untouched.
    if (IsLoaded()) {
        Refuse("it is in use: its modules must leave the engine before it is loaded again");
        return false;
    }
    return QueryPlugin();
}
