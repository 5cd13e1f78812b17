// A module type that a module library of our own format provides (a shared object with the
// extension "vlp", vlp_format.h). Made by the registry for each such file it finds; the type asks
// the library once for its name, id, description, unit flags and pins, and afterwards makes one
// `ug_plugin` per module, each bound to an instance of its own from the library's "main".
//
// A library that cannot run here (a 32-bit ELF or a Windows DLL, another processor, a file the
// loader refuses, no "main") or that answers nonsense is refused with a message that says why,
// and no type is made of it: a project's modules that name its id then keep their id, plugs and
// stored data under the generic "Plugin" type.
//
// Built and queried on the thread that builds the registry; units are made while the engine is
// built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/module_info.h"

class ug_plugin;

class Module_Info_Plugin : public Module_Info {
public:
    static constexpr const char* kExtension = "vlp";
    // Unit flag bits a library may ask for: display unit, polyphonic, one shared unit.
    static constexpr uint32_t kLibraryUnitFlags = 0x2 | 0x4 | 0x40;

    // The registry's factory: a queried type, or none (with the message) when the library is
    // refused. The library is unloaded again afterwards.
    static std::unique_ptr<Module_Info> Make(const std::string& path, const std::string& type_id,
                                             const std::string& group, int numeric_id);

    Module_Info_Plugin(std::string path, std::string type_id, std::string group, int numeric_id);
    ~Module_Info_Plugin() override;

    // The id the library reports; modules name the type by it in projects.
    std::string IdString() const override;
    // A unit bound to a new instance; none when the library cannot be loaded or the instance
    // is refused.
    std::unique_ptr<ug_base> CreateDspObject() const override;

    // Asks the library for its texts and pins through a temporary unit. False, with the
    // message shown, when it cannot run or answers nonsense; the type then has no pins.
    bool QueryPlugin();
    // Frees the library and queries it again (it stays loaded); refused while units of the
    // type exist.
    bool Reload();
    // Frees the library unless units of the type still run it.
    void FreeDll() const;
    bool IsLoaded() const { return module_ != nullptr; }

    // Binds a unit to a new instance: the unit joins the routing list and keeps the descriptor
    // that "main" returns when it carries one of the two magic words.
    bool BindInstance(ug_plugin& unit) const;
    // A bound unit whose pins are those the type was queried with, its flags set; none
    // otherwise (with a message when the library answered nonsense).
    std::unique_ptr<ug_plugin> NewBoundUnit() const;

    const std::string& DllPath() const { return dll_path_; }
    uint32_t UnitFlags() const { return unit_flags_; }

private:
    bool LoadDll() const;
    // A unit bound to a new instance that has not described its pins yet.
    std::unique_ptr<ug_plugin> BoundInstance() const;
    bool ReadPins(ug_plugin& unit) const;
    void Refuse(const std::string& reason) const;
    bool ReadInformation(ug_plugin& unit);

    std::string plugin_id_;
    std::string dll_path_;
    // Loaded on demand by const operations (units are made through the const creator).
    mutable void* module_ = nullptr;
    uint32_t unit_flags_ = 0;
    bool queried_ = false;
};
