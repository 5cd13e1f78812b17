// The "VST Plugin" module: finding its library by file name in the plug-in folder (and nowhere
// else), plugs shaped from the plug-in's channel counts, its parameters, the unit it makes
// processing through the plug-in, and its project record in every form and old layout.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_rect.h"
#include "document/document_archive_classes.h"
#include "document/module_class_table.h"
#include "document/module_registry.h"
#include "document/notifiable.h"
#include "document/plug2.h"
#include "engine/test_units.h"
#include "hosting/ctl_vst_plugin.h"
#include "hosting/hosting_unit_classes.h"
#include "hosting/ug_vst_plugin.h"
#include "hosting_test_support.h"
#include "platform/archive.h"
#include "platform/message_sink.h"
#include "vst_unit_rig.h"

namespace {

using engine_test::test_recorder;
using engine_test::test_source;
using vst_rig::scripted;

constexpr const char* kEffectFile = "vl_test_effect.so";
constexpr int32_t kEffectId = 0x566C5465;  // "VlTe"

// A registry built from the classes this library registers at start-up, with a plug-in folder
// of its own.
class ModuleBench {
public:
    // Registers the unit and document classes before the registry is constructed, then installs
    // that registry for type lookups. The install is a static call, so the tests use one bench at
    // a time: a second would replace the first one's registry.
    ModuleBench() {
        vl::MessageSink::instance().set_echo(false);
        std::vector<UnitClassRow> rows;
        for (const BuiltUnitClass& entry : hosting_unit_classes())
            rows.push_back({entry.row, entry.create, entry.runs});
        register_unit_classes(rows);
        register_document_classes(hosting_document_classes());
        Module_Registry::Options options;
        options.folder = scratch_.path();
        registry_ = std::make_unique<Module_Registry>(options);
        ModuleTypeLookup::install(registry_.get());
        add_document_archive_classes(classes_);
        add_hosting_archive_classes(classes_);
    }
    // The destructor body runs before the members are destroyed, so the lookup is cleared while
    // registry_ still exists and is not left pointing at a dead registry.
    ~ModuleBench() { ModuleTypeLookup::install(nullptr); }

    // Puts a library into the plug-in folder and lists it.
    std::string Provide(const std::string& source, const std::string& name, bool listed = true) {
        const std::string path = registry_->FileType("dll").default_folder + name;
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        // With listed false the copy is on disk but unknown to the registry, which lets a test
        // show that lying in the folder is not enough to be loaded.
        if (listed)
            registry_->AddFile("", name, path);
        return path;
    }
    std::unique_ptr<Ctl_VST_Plugin> NewModule() {
        std::unique_ptr<CDocOb> object = registry_->CreateEditorObject("VST Plugin");
        auto* module = dynamic_cast<Ctl_VST_Plugin*>(object.get());
        if (module == nullptr)
            return nullptr;
        // Ownership moves after the cast has succeeded; on the early return above, object still
        // owns the module and destroys it.
        object.release();
        return std::unique_ptr<Ctl_VST_Plugin>(module);
    }
    std::vector<uint8_t> Store(Ctl_VST_Plugin& module) {
        vl::Archive out = vl::Archive::writing();
        out.set_context(registry_.get());
        module.Serialize(out);
        return out.take_bytes();
    }
    // Reads a record into a bare module, so what it holds afterwards comes from the bytes and from
    // the library they name. An older version makes Serialize expect that version's layout. An
    // ArchiveError from a bad record passes through to the caller.
    std::unique_ptr<Ctl_VST_Plugin> Read(const std::vector<uint8_t>& bytes,
                                         int32_t version = vl::Archive::kCurrentFileVersion) {
        vl::Archive in = vl::Archive::reading(bytes, classes_);
        in.set_context(registry_.get());
        in.set_file_version(version);
        auto module = std::make_unique<Ctl_VST_Plugin>();
        module->Serialize(in);
        EXPECT_TRUE(in.at_end()) << "the record is read to its end";
        return module;
    }
    Module_Registry& registry() { return *registry_; }
    const std::string& folder() { return scratch_.path(); }

private:
    vl::test::ScratchFolder scratch_;
    std::unique_ptr<Module_Registry> registry_;
    vl::ArchiveClassRegistry classes_;
};

std::vector<std::string> plug_names(const CUG& module) {
    std::vector<std::string> names;
    for (const auto& plug : module.Plugs())
        names.push_back(plug->get_name());
    return names;
}

// Parameters that are left out are null entries that keep their place, so they get a marker text
// here and positions still match the plug-in's parameter numbers.
std::vector<std::string> parameter_names(const Ctl_VST_Plugin& module) {
    std::vector<std::string> names;
    for (const auto& p : module.PluginParameters())
        names.push_back(p ? p->get_name() : "<null>");
    return names;
}

class CountingListener : public Notifiable {
public:
    int value_changes = 0;
    void OnNotify(Notifier*, int32_t code, intptr_t) override {
        if (code == NC_VALUE_CHANGED)
            ++value_changes;
    }
};

// ---- loading ------------------------------------------------------------------------------------

TEST(VstPluginModule, LoadsByFileNameFromThePluginFolderAndShapesItsPlugs) {
    ModuleBench bench;
    const std::string path = bench.Provide(vl::test::test_effect_path(), kEffectFile);
    auto module = bench.NewModule();
    ASSERT_NE(module, nullptr);
    // Six of the eight plugs do not depend on the channels and the other two are one audio input
    // and one output; the effect loaded below, with two of each, makes that 6 + 2 + 2 = 10.
    EXPECT_EQ(module->PlugCount(), 8) << "one plug per pin before a plug-in is loaded";
    module->FindAndLoadPlugin("VL_Test_Effect.SO");  // case does not count
    ASSERT_TRUE(module->IsPluginLoaded());
    EXPECT_EQ(module->DllPath(), path);
    EXPECT_EQ(module->FileName(), kEffectFile);
    EXPECT_EQ(module->UniqueId(), kEffectId);
    // AfterLoad is what fits the audio plugs to the loaded plug-in's channel counts, so the plug
    // list is checked after it.
    module->AfterLoad();
    EXPECT_EQ(plug_names(*module),
              (std::vector<std::string>{"MIDI In", "Channel", "MIDI Out", "Signal in", "Signal in",
                                        "Signal Out", "Signal Out", "ProcessReplacing Fix",
                                        "Data Alignment Fix", "MIDI Automation"}));
    EXPECT_FALSE(module->FindPlug("MIDI Out")->IsHidden());
    EXPECT_EQ(parameter_names(*module),
              (std::vector<std::string>{"Gain", "Parameter name of ex", "Mode", "Host Block",
                                        "Program Name", "Program"}));
    // The module's own parameters come first when it is asked for its parameters.
    auto it = module->CreateParameterIterator();
    it->first();
    ASSERT_FALSE(it->is_done());
    EXPECT_EQ(it->current()->get_name(), "Gain");
}

// Tries names that must fail for different reasons: a full path even though that very file is
// listed, paths with either kind of slash, a file present but not listed, a missing file and an
// empty name. A refused name leaves the module with its eight starting plugs.
TEST(VstPluginModule, NamesThatAreNotBareFileNamesOrNotListedAreNotLoaded) {
    ModuleBench bench;
    const std::string listed = bench.Provide(vl::test::test_effect_path(), kEffectFile);
    bench.Provide(vl::test::test_effect_path(), "unlisted.so", false);
    for (const std::string& name :
         {listed, std::string("../") + kEffectFile, std::string("sub/") + kEffectFile,
          std::string("..\\") + kEffectFile, std::string("unlisted.so"), std::string("missing.so"),
          std::string("")}) {
        SCOPED_TRACE(name);
        auto module = bench.NewModule();
        module->FindAndLoadPlugin(name);
        EXPECT_FALSE(module->IsPluginLoaded());
        EXPECT_EQ(module->PlugCount(), 8);
    }
}

TEST(VstPluginModule, ChannelCountsShapeTheAudioPlugsAndMidiOutShowsOnlyWhenUsed) {
    struct Case {
        int inputs, outputs;
        bool sends_midi;
    };
    for (const Case c : {Case{0, 3, false}, Case{1, 1, true}, Case{4, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.inputs << " " << c.outputs);
        ModuleBench bench;
        // The scripted plug-in is described by one shared object, so it is reset before each case;
        // the fields are set before LoadEntry because the module takes its channel counts from the
        // plug-in it loads.
        vst_rig::reset_scripted();
        scripted().inputs = c.inputs;
        scripted().outputs = c.outputs;
        scripted().sends_midi = c.sends_midi;
        auto module = bench.NewModule();
        ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
        module->AfterLoad();
        int ins = 0, outs = 0;
        for (const auto& plug : module->Plugs()) {
            ins += plug->get_name() == "Signal in";
            outs += plug->get_name() == "Signal Out";
        }
        EXPECT_EQ(ins, c.inputs);
        EXPECT_EQ(outs, c.outputs);
        // Six plugs do not depend on the channels: 0 in and 3 out make 9 plugs, 4 in and 0 out
        // make 10. MIDI Out is among the six, as it is hidden when unused, not removed.
        EXPECT_EQ(module->PlugCount(), 6 + c.inputs + c.outputs);
        EXPECT_EQ(module->FindPlug("MIDI Out")->IsHidden(), !c.sends_midi);
    }
}

TEST(VstPluginModule, CompatibilityFixesTitleAndProbe) {
    ModuleBench bench;
    vst_rig::reset_scripted();
    scripted().name = "Pro-52 Version 2";
    scripted().accumulating_adds_into_replacing = true;  // says it replaces, but adds
    auto module = bench.NewModule();
    ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    // LoadEntry took the entry function directly, without a library file. The fixes now put the
    // plug-in's name into the title and, for this plug-in, set both fix plugs to 1.
    module->ApplyCompatibilityFixes();
    EXPECT_EQ(module->GetTitle(), "Pro-52 Version 2");
    EXPECT_EQ(module->FindPlug("ProcessReplacing Fix")->ValueText(), "1");
    EXPECT_EQ(module->FindPlug("Data Alignment Fix")->ValueText(), "1");

    // Reset first, because the accumulating flag set above would otherwise stay on for this
    // plug-in too. Without that flag and with another name, both fix plugs read 0.
    vst_rig::reset_scripted();
    scripted().name = "Mono One Extra";
    auto other = bench.NewModule();
    ASSERT_TRUE(other->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    other->ApplyCompatibilityFixes();
    EXPECT_EQ(other->FindPlug("ProcessReplacing Fix")->ValueText(), "0");
    EXPECT_EQ(other->FindPlug("Data Alignment Fix")->ValueText(), "0");
}

// ---- parameters ---------------------------------------------------------------------------------

TEST(VstPluginModule, UnnamedParametersPastThirtyTwoAndInvalidOnesAreLeftOut) {
    vst_rig::reset_scripted();
    scripted().params = 40;
    scripted().param_names.assign(40, "");
    for (int i = 0; i < 35; ++i)
        scripted().param_names[static_cast<size_t>(i)] = "P" + std::to_string(i);
    scripted().param_names[3] = "invalid index";
    scripted().param_names[20] = "";  // unnamed, but within the first 33
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    const auto& p = module.PluginParameters();
    // Parameters that are left out stay as null entries, so the size is 40 plus the two program
    // parameters. Index 3 is null because of its name, 20 is kept though unnamed, 33 and 34 are
    // kept because they are named, and 35 to 39 are null.
    ASSERT_EQ(p.size(), 42u);
    for (int i = 0; i < 40; ++i) {
        const bool present = i != 3 && i < 35;
        EXPECT_EQ(p[static_cast<size_t>(i)] != nullptr, present) << i;
    }
    EXPECT_EQ(p[40]->get_name(), "Program Name");
    EXPECT_EQ(p[41]->get_name(), "Program");
}

TEST(VstPluginModule, ParametersReadAndWriteThePlugin) {
    vst_rig::reset_scripted();
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    parameter_vst& cutoff = *module.PluginParameters()[0];
    CountingListener listener;
    cutoff.AddListener(&listener);
    cutoff.set_normalised(0.25f);
    EXPECT_EQ(scripted().values[0], 0.25f);
    EXPECT_EQ(listener.value_changes, 1);
    cutoff.set_text("0.75");
    EXPECT_EQ(scripted().values[0], 0.75f);
    EXPECT_EQ(listener.value_changes, 1) << "a text sets without notification";
    EXPECT_EQ(cutoff.get_text(), "0.750000");
    EXPECT_EQ(cutoff.get_display_text(), "75");
    EXPECT_EQ(cutoff.unit_label(), "%");
    EXPECT_EQ(cutoff.datatype(), DT_HOSTED_NORMALISED);
    EXPECT_TRUE(cutoff.can_be_automated());
    EXPECT_FALSE(module.PluginParameters()[3]->can_be_automated());
    EXPECT_EQ(cutoff.description(), "Cutoff");
    // The plug-in's editor moved it: the parameter reports a change.
    module.Automate(0, 0.5f);
    EXPECT_EQ(listener.value_changes, 2);
    module.Automate(99, 0.5f);  // no such parameter
    // The listener is declared after the module and is destroyed first, so it is taken off the
    // parameter here while both exist.
    cutoff.RemoveListener(&listener);

    // The scripted plug-in has four parameters, so 4 and 5 are the program name and program
    // entries that follow them.
    parameter_vst& name = *module.PluginParameters()[4];
    parameter_vst& program = *module.PluginParameters()[5];
    EXPECT_EQ(program.datatype(), DT_ENUM);
    EXPECT_EQ(name.datatype(), DT_TEXT);
    program.set_text("2");
    EXPECT_EQ(scripted().current_program, 2);
    EXPECT_EQ(program.get_text(), "2");
    name.set_text("Lead");
    EXPECT_EQ(scripted().program_names[2], "Lead");
    EXPECT_EQ(name.get_text(), "Lead");
    // The list joins the program names with commas, and the =0 on the first starts the numbering
    // at 0, so Lead gets 2. When the first name is empty, as further down, the list begins with a
    // bare comma and no =0.
    EXPECT_EQ(name.choice_list(), "Program 1=0,Program 2,Lead");
    EXPECT_EQ(program.maximum(), 3);
    program.set_text("9");  // no such program
    EXPECT_EQ(scripted().current_program, 2);
    program.set_text("0");
    name.set_text("");
    EXPECT_EQ(name.choice_list(), ",Program 2,Lead");
}

TEST(VstPluginModule, CopyingAProgramNamesTheCopies) {
    vst_rig::reset_scripted();
    scripted().programs = 6;
    Ctl_VST_Plugin module;
    ASSERT_TRUE(module.LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    module.SetProgramName("Pad");
    // The source is the current program, 0, and the range includes both ends: 3, 4 and 5 are
    // written, with copy numbers counted from 1. The current program is still 0 afterwards.
    module.CopyProgramToRange(3, 5);
    EXPECT_EQ(scripted().program_names[3], "(Copy 1) Pad");
    EXPECT_EQ(scripted().program_names[4], "(Copy 2) Pad");
    EXPECT_EQ(scripted().program_names[5], "(Copy 3) Pad");
    EXPECT_EQ(scripted().program_names[0], "Pad");
    EXPECT_EQ(scripted().current_program, 0);
}

// ---- the unit it makes --------------------------------------------------------------------------

TEST(VstPluginModule, MakesAUnitThatProcessesThroughItsPlugin) {
    ModuleBench bench;
    bench.Provide(vl::test::test_effect_path(), kEffectFile);
    auto module = bench.NewModule();
    module->FindAndLoadPlugin(kEffectFile);
    ASSERT_TRUE(module->IsPluginLoaded());
    module->AfterLoad();
    {
        // The rig lives in its own block so that the unit and the engine parts are destroyed while
        // the module, whose wrapper the unit uses, still exists.
        vst_rig::Rig rig(64);
        std::unique_ptr<ug_base> made = module->CreateUnit(&rig.master());
        auto* unit = dynamic_cast<ug_vst_plugin*>(made.get());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->wrapper(), &module->Wrapper());
        ASSERT_EQ(unit->plug_count(), 10);
        rig.adopt(std::unique_ptr<ug_vst_plugin>(static_cast<ug_vst_plugin*>(made.release())));
        auto* ramp = rig.add<test_source>();
        ramp->stream_at(0, 1.0f);
        auto* held = rig.add<test_source>();
        held->held_ = -0.25f;
        // Plugs 3 and 4 are the two Signal in plugs, and 5 and 6 the two Signal Out, after MIDI
        // In, Channel and MIDI Out at 0 to 2.
        vst_rig::Rig::wire(ramp, 0, unit, 3);
        vst_rig::Rig::wire(held, 0, unit, 4);
        auto* left = rig.add<test_recorder>();
        auto* right = rig.add<test_recorder>();
        vst_rig::Rig::wire(unit, 5, left, 0);
        vst_rig::Rig::wire(unit, 6, right, 0);
        rig.start();
        rig.run(192);
        ASSERT_EQ(left->samples_.size(), 192u);
        for (size_t t = 0; t < 192; ++t) {
            // The ramp rises by 1 per sample from 1, so t = 0 expects 1 and t = 191 expects 192; a
            // dropped or repeated block among the three of 64 would break the sequence.
            ASSERT_EQ(left->samples_[t], 1.0f + static_cast<float>(t)) << t;
            ASSERT_EQ(right->samples_[t], -0.25f) << t;
        }
        // A controller assigned while the engine runs reaches the unit's map; an NRPN number
        // alone does not rebuild it.
        module->PluginParameters()[0]->set_midi_controller_id(7);
        rig.run(64);
        // Controller 7 also enters the list of 39, which is 7 + 32, the low-order partner that
        // MIDI gives to controllers 0 to 31.
        EXPECT_EQ(unit->automation_list_size(7), 1);
        EXPECT_EQ(unit->automation_list_size(39), 1);
        module->PluginParameters()[1]->set_midi_nrpn(12);
        rig.run(64);
        // Controller 6 is MIDI's data entry, through which NRPN values arrive; its list is still
        // empty after another block because the number alone did not rebuild the map.
        EXPECT_EQ(unit->automation_list_size(6), 0);
        rig.stop();
        // The module outlives the rig, which owns the unit, so it is told to let go of the unit
        // before the block ends.
        module->ForgetUnit();
    }
    // The plug-in asked for the block size while it resumed and heard the size it was told.
    EXPECT_EQ(module->Wrapper().VendorSpecific(kEffectId, 0, nullptr, 0), 64);
    EXPECT_EQ(module->Wrapper().VendorSpecific(kEffectId, 5, nullptr, 0), 64);
}

// ---- the project record
// --------------------------------------------------------------------------

TEST(VstPluginModule, RecordRoundTripWithAChunk) {
    ModuleBench bench;
    bench.Provide(vl::test::test_effect_path(), kEffectFile);
    auto module = bench.NewModule();
    module->FindAndLoadPlugin(kEffectFile);
    module->AfterLoad();
    ASSERT_TRUE(module->ProgramsAreChunks());
    module->PluginParameters()[0]->set_normalised(0.125f);
    module->SelectProgram(1);
    module->SetProgramName("Lead");
    module->SelectProgram(2);
    module->PluginParameters()[0]->set_midi_controller_id(7);
    module->PluginParameters()[2]->set_midi_controller_id(99);
    module->PluginParameters()[2]->set_midi_nrpn(300);
    const std::vector<uint8_t> bytes = bench.Store(*module);
    EXPECT_EQ(module->GetCurrentProgram(), 2) << "saving leaves the current program";

    auto read = bench.Read(bytes);
    ASSERT_TRUE(read->IsPluginLoaded());
    EXPECT_EQ(read->UniqueId(), kEffectId);
    EXPECT_EQ(plug_names(*read), plug_names(*module));
    EXPECT_EQ(read->GetCurrentProgram(), 2);
    EXPECT_EQ(read->ProgramNameAt(1), "Lead");
    EXPECT_EQ(read->PluginParameters()[0]->get_normalised(), 0.125f);
    EXPECT_EQ(read->PluginParameters()[0]->midi_controller_id(), 7);
    EXPECT_EQ(read->PluginParameters()[2]->midi_controller_id(), 99);
    EXPECT_EQ(read->PluginParameters()[2]->midi_nrpn(), 300);
    EXPECT_EQ(read->PluginParameters()[1]->midi_controller_id(), -1);
    // Storing the module just read must give the same bytes, which also covers fields that have no
    // check of their own above.
    EXPECT_EQ(bench.Store(*read), bytes);
}

// Writes the record a module of an older file version holds: its module part as that version
// wrote it (no plugs), then the plug-in part by the caller.
class OldRecord {
public:
    // The head depends on the version: before 37 it is the plug count, the title and a 16-bit
    // word; from 37 the type id comes first and a rectangle last; from 37 to 58 a null object
    // follows the id. Version 38 thus writes id, null, count, title, word, rectangle. Callers
    // append the plug-in part through out().
    explicit OldRecord(int32_t version) : version_(version) {
        if (version >= 37) {
            out_.write_i32(ug_vst_plugin::kModuleId);  // the registry index of the type
            if (version < 59)
                out_.write_object(nullptr);  // the container reference of those files
        }
        out_.write_count(0);  // plugs
        out_.write_text("Old");
        out_.write_u16(0);
        if (version >= 37) {
            DocRect rect{0, 0, 40, 40};
            archive_rect(out_, rect);
        }
    }
    vl::Archive& out() { return out_; }
    std::vector<uint8_t> bytes() { return out_.take_bytes(); }
    int32_t version() const { return version_; }

private:
    int32_t version_;
    vl::Archive out_ = vl::Archive::writing();
};

// Builds the 24 bytes of the effect's bank: a 4-byte tag, four floats at offsets 4 to 19 and the
// program number at 20, copied in the machine's own byte order.
std::vector<uint8_t> effect_chunk(float a, float b, float c, float d, int32_t program) {
    std::vector<uint8_t> chunk(24);
    std::memcpy(chunk.data(), "VLTE", 4);
    const float values[4] = {a, b, c, d};
    std::memcpy(chunk.data() + 4, values, sizeof values);
    std::memcpy(chunk.data() + 20, &program, 4);
    return chunk;
}

TEST(VstPluginModule, OldRecordsStoredThePathPerProgramChunksAndNeedTheFixes) {
    ModuleBench bench;
    bench.Provide(vl::test::test_effect_path(), kEffectFile);
    // Version 38: the path, legacy block, a chunk per program, no assignments, and the fixes.
    OldRecord record(38);
    vl::Archive& ar = record.out();
    ar.write_i32(2);  // legacy block: 2 words, 16 bytes
    ar.write_i32(11);
    ar.write_i32(12);
    const uint8_t legacy[16] = {};
    ar.write_bytes(legacy, sizeof legacy);
    ar.write_text("C:\\VST\\vl_test_effect.so");
    ar.write_i32(1);  // chunks
    ar.write_i32(4);
    ar.write_i32(3);
    ar.write_i32(1);  // current program
    const std::vector<std::vector<uint8_t>> chunks = {effect_chunk(0.1f, 0.2f, 0.3f, 0.4f, 0),
                                                      effect_chunk(0.6f, 0.7f, 0.8f, 0.9f, 1),
                                                      effect_chunk(0.9f, 0.8f, 0.7f, 0.6f, 2)};
    // In this layout a program's name, chunk size and chunk stand together; the versions in the
    // next test, 45 and later, hold one chunk and then the names.
    for (int p = 0; p < 3; ++p) {
        ar.write_text("Old " + std::to_string(p));
        ar.write_i32(24);
        ar.write_bytes(chunks[static_cast<size_t>(p)].data(), 24);
    }
    auto module = bench.Read(record.bytes(), 38);
    ASSERT_TRUE(module->IsPluginLoaded());
    EXPECT_EQ(module->FileName(), kEffectFile);
    // Not stored by then: the loaded plug-in's.
    EXPECT_EQ(module->UniqueId(), kEffectId);
    EXPECT_EQ(module->ProgramNameAt(0), "Old 0");
    EXPECT_EQ(module->ProgramNameAt(2), "Old 2");
    // Each program's chunk went in as the bank's: the last one holds.
    EXPECT_EQ(module->PluginParameters()[0]->get_normalised(), 0.9f);
    // The third chunk carries program 2, yet 1 is current: the number stored in the record is
    // applied after the chunks.
    EXPECT_EQ(module->GetCurrentProgram(), 1);
    // Before version 43 the fixes run: title and audio plugs come from the plug-in (the
    // record held no plugs).
    EXPECT_EQ(module->GetTitle(), "Velostrum Test Effect");
    EXPECT_EQ(plug_names(*module),
              (std::vector<std::string>{"Signal in", "Signal in", "Signal Out", "Signal Out"}));
}

// The cases stand on both sides of the changes: the unique id appears between 54 and 55, and
// assignments take effect between 63 and 64. The legacy block is there at 45 and 47 and gone by
// 54, with two more words after it at 47.
TEST(VstPluginModule, VersionThresholdsOfTheRecord) {
    struct Case {
        int32_t version;
        bool legacy_block, legacy_extra, unique_id, assignments, assignment_values;
    };
    const Case cases[] = {
        {45, true, false, false, true, false},  {47, true, true, false, true, false},
        {54, false, false, false, true, false}, {55, false, false, true, true, false},
        {63, false, false, true, true, false},  {64, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ModuleBench bench;
        bench.Provide(vl::test::test_effect_path(), kEffectFile);
        OldRecord record(c.version);
        vl::Archive& ar = record.out();
        if (c.legacy_block) {
            // One legacy word here, against two in the version 38 record, so the reader has to go
            // by this count to reach the fixed 16 bytes.
            ar.write_i32(1);
            ar.write_i32(5);
            const uint8_t legacy[16] = {};
            ar.write_bytes(legacy, sizeof legacy);
            if (c.legacy_extra) {
                ar.write_i32(6);
                ar.write_i32(7);
            }
        }
        // Up to 54 a full path is stored, from 55 a bare file name followed by the unique id;
        // either way the module must end up with the same FileName and UniqueId.
        ar.write_text(c.unique_id ? kEffectFile : "D:\\plugins\\vl_test_effect.so");
        if (c.unique_id)
            ar.write_i32(kEffectId);
        ar.write_i32(1);
        ar.write_i32(4);
        ar.write_i32(3);
        ar.write_i32(2);
        const std::vector<uint8_t> chunk = effect_chunk(0.3f, 0.5f, 0.5f, 0.5f, 0);
        ar.write_i32(24);
        ar.write_bytes(chunk.data(), 24);
        for (int p = 0; p < 3; ++p)
            ar.write_text("N" + std::to_string(p));
        if (c.assignments) {
            // Six words, for four parameters plus the program name and program. The controller is
            // in the high 16 bits and the NRPN number in the low 16: (101 << 16) | 9 is controller
            // 101, NRPN 9. A high half of 0xFFFF is -1 as a signed 16-bit number, the value of a
            // parameter without a controller.
            ar.write_i32(6);
            ar.write_u32((7u << 16) | 0u);
            ar.write_u32(0xFFFF0000u);
            ar.write_u32((101u << 16) | 9u);
            ar.write_u32(0xFFFF0000u);
            ar.write_u32(0);
            ar.write_u32(0);
        }
        auto module = bench.Read(record.bytes(), c.version);
        ASSERT_TRUE(module->IsPluginLoaded());
        EXPECT_EQ(module->FileName(), kEffectFile);
        EXPECT_EQ(module->UniqueId(), kEffectId);
        EXPECT_EQ(module->PluginParameters()[0]->get_normalised(), 0.3f);
        EXPECT_EQ(module->ProgramNameAt(1), "N1");
        EXPECT_EQ(module->GetCurrentProgram(), 2);
        // Before 64 the words are read past and dropped, which leaves controller -1 and NRPN 0.
        // They still have to be consumed, or Read would not find the record at its end.
        EXPECT_EQ(module->PluginParameters()[0]->midi_controller_id(),
                  c.assignment_values ? 7 : -1);
        EXPECT_EQ(module->PluginParameters()[2]->midi_controller_id(),
                  c.assignment_values ? 101 : -1);
        EXPECT_EQ(module->PluginParameters()[2]->midi_nrpn(), c.assignment_values ? 9 : 0);
        EXPECT_EQ(module->GetTitle(), "Old") << "no fixes from version 43 on";
    }
}

TEST(VstPluginModule, ParameterValuesPerProgramAndAMismatchKeepsOnlyNames) {
    ModuleBench bench;
    vst_rig::reset_scripted();
    auto module = bench.NewModule();
    ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    module->AfterLoad();
    ASSERT_FALSE(module->ProgramsAreChunks());
    for (int p = 0; p < 3; ++p) {
        module->SelectProgram(p);
        // The scripted plug-in keeps one set of values: what is stored per program is what it
        // answers while that program is selected.
        module->PluginParameters()[1]->set_normalised(0.1f * static_cast<float>(p + 1));
    }
    module->SelectProgram(1);
    module->SetProgramName("Bass");
    // By now the plug-in's one set of values holds 0.1 x 3 = 0.3 for parameter 1, the last value
    // written, so saving gets 0.3 for each of the three programs.
    const std::vector<uint8_t> bytes = bench.Store(*module);
    EXPECT_EQ(scripted().current_program, 1);

    // The same plug-in held by the reading module (as after an insert): values go back.
    scripted().values.assign(4, 0.0f);
    auto same = std::make_unique<Ctl_VST_Plugin>();
    // The plug-in is loaded before Serialize because scripted.so is in no folder, so the name in
    // the record could not bring it in. This is why the archive is set up by hand here instead of
    // through bench.Read, which starts from a bare module.
    ASSERT_TRUE(same->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    {
        vl::ArchiveClassRegistry classes;
        add_document_archive_classes(classes);
        vl::Archive in = vl::Archive::reading(bytes, classes);
        in.set_context(&bench.registry());
        same->Serialize(in);
        EXPECT_TRUE(in.at_end());
    }
    EXPECT_EQ(scripted().values[1], 0.3f) << "the last program's values were applied last";
    EXPECT_EQ(scripted().program_names[1], "Bass");
    EXPECT_EQ(scripted().current_program, 1);

    // Another version of the plug-in (other parameter count): names only.
    vst_rig::reset_scripted();
    // The record holds four values per program and this plug-in has five parameters, so the two
    // cannot be matched up: the values stay at 0.5, and the program names, which do not depend on
    // that count, are taken over.
    scripted().params = 5;
    scripted().param_names.push_back("Extra");
    auto other = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(other->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    {
        vl::ArchiveClassRegistry classes;
        add_document_archive_classes(classes);
        vl::Archive in = vl::Archive::reading(bytes, classes);
        in.set_context(&bench.registry());
        other->Serialize(in);
        EXPECT_TRUE(in.at_end());
    }
    EXPECT_EQ(scripted().values, std::vector<float>(5, 0.5f));
    EXPECT_EQ(scripted().program_names[1], "Bass");
}

TEST(VstPluginModule, AMissingLibraryKeepsPlugsAndStoredStateThroughASave) {
    ModuleBench bench;
    vst_rig::reset_scripted();
    auto module = bench.NewModule();
    ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    module->AfterLoad();
    module->PluginParameters()[0]->set_normalised(0.75f);
    module->PluginParameters()[1]->set_midi_controller_id(74);
    module->SetProgramName("Keep me");
    const std::vector<uint8_t> bytes = bench.Store(*module);

    // "scripted.so" is in no plug-in folder.
    auto read = bench.Read(bytes);
    EXPECT_FALSE(read->IsPluginLoaded());
    // The module could not load its plug-in but keeps the state it read, including the value,
    // controller 74 and program name set above, and writes it back on the next save.
    EXPECT_TRUE(read->HoldsStoredState());
    EXPECT_EQ(plug_names(*read), plug_names(*module));
    read->AfterLoad();
    EXPECT_EQ(plug_names(*read), plug_names(*module)) << "nothing reshapes them";
    EXPECT_EQ(bench.Store(*read), bytes) << "the plug-in's state goes back unchanged";

    // Without anything stored: chunk flag 0, no parameters, one program.
    auto fresh = bench.NewModule();
    const std::vector<uint8_t> empty = bench.Store(*fresh);
    auto again = bench.Read(empty);
    EXPECT_FALSE(again->IsPluginLoaded());
    EXPECT_EQ(again->PlugCount(), 8);
}

TEST(VstPluginModule, MalformedCountsAreRefused) {
    ModuleBench bench;
    auto module = bench.NewModule();
    std::vector<uint8_t> bytes = bench.Store(*module);
    // The record ends: program count, current program, one empty name, assignment count 0.
    const size_t programs_at = bytes.size() - (4 + 1 + 4 + 4);
    int32_t stored = 0;
    std::memcpy(&stored, &bytes[programs_at], 4);
    // Confirms the offset before the bytes are patched: if the tail of the record changes, the
    // test stops here and does not overwrite some other field.
    ASSERT_EQ(stored, 1);
    // The largest signed 32-bit count is still positive, so a check for negative numbers alone
    // would let it through; it has to be refused with an ArchiveError.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(&bytes[programs_at], &huge, 4);
    EXPECT_THROW(bench.Read(bytes), vl::ArchiveError);
}

// ---- program and bank files of parameter values ----------------------------------------------

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Puts together a big-endian number, the byte order of these files: 43 63 6E 4B gives 0x43636E4B.
// The shifted bytes are widened to unsigned first, so that a set high bit moved to the top stays
// well defined. The caller must make sure that at + 3 is inside the vector.
uint32_t be32(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

void describe_plain_plugin(int programs, int params) {
    vst_rig::reset_scripted();
    scripted().programs = programs;
    scripted().params = params;
    scripted().param_names.assign(static_cast<size_t>(params), "P");
}

TEST(VstPluginModule, BankFileOfParameterValues) {
    ModuleBench bench;
    describe_plain_plugin(16, 10);
    auto module = bench.NewModule();
    ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    ASSERT_FALSE(module->ProgramsAreChunks());
    module->SelectProgram(3);
    const std::string path = bench.folder() + "/bank.fxb";
    // The first argument picks the kind of file: false for a bank of all programs, true for the
    // current program alone.
    module->SaveProgramFile(false, path);
    const std::vector<uint8_t> bytes = file_bytes(path);
    // A 156-byte bank header, then per program a 56-byte header and 10 floats of 4 bytes: 156 + 16
    // x 96 = 1692.
    ASSERT_EQ(bytes.size(), 156u + 16u * (56u + 40u));
    EXPECT_EQ(be32(bytes, 0), 0x43636E4Bu);  // CcnK
    EXPECT_EQ(be32(bytes, 4), 0u);
    EXPECT_EQ(be32(bytes, 8), 0x4678426Bu);  // FxBk
    EXPECT_EQ(be32(bytes, 12), 1u);
    EXPECT_EQ(be32(bytes, 16), static_cast<uint32_t>(scripted().unique_id));
    EXPECT_EQ(be32(bytes, 20), 7u);
    EXPECT_EQ(be32(bytes, 24), 16u);
    const size_t second = 156 + 56 + 40;
    EXPECT_EQ(be32(bytes, second + 4), 0u);
    EXPECT_EQ(be32(bytes, second + 8), 0x4678436Bu);  // FxCk
    EXPECT_EQ(be32(bytes, second + 24), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[second + 28])), "Program 2");
    EXPECT_EQ(be32(bytes, second + 56), 0x3F000000u);  // 0.5
    EXPECT_EQ(scripted().current_program, 3) << "the current program is selected again";

    // A bank of 32 programs read by the same plug-in with 16: the first 16 records.
    describe_plain_plugin(32, 10);
    auto big = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(big->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    // Index 15 is the last program that fits into the smaller bank and 20 lies beyond it, so the
    // two names mark both sides of the cut.
    big->SelectProgram(15);
    big->SetProgramName("Sixteenth");
    big->SelectProgram(20);
    big->SetProgramName("Beyond");
    const std::string big_path = bench.folder() + "/big.fxb";
    big->SaveProgramFile(false, big_path);
    describe_plain_plugin(16, 10);
    auto small = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(small->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    vl::MessageSink::instance().clear();
    small->LoadProgramFile(false, big_path);
    EXPECT_EQ(scripted().program_names[15], "Sixteenth");
    EXPECT_TRUE(vl::MessageSink::instance().messages().empty());
}

TEST(VstPluginModule, ProgramFileGoesIntoTheCurrentProgramAndForeignFilesAreRefused) {
    ModuleBench bench;
    describe_plain_plugin(8, 3);
    auto module = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(module->LoadEntry(&vst_rig::scripted_entry, "scripted.so"));
    module->SelectProgram(5);
    module->SetProgramName("Five");
    module->PluginParameters()[0]->set_normalised(0.875f);
    const std::string path = bench.folder() + "/five.fxp";
    module->SaveProgramFile(true, path);
    EXPECT_EQ(file_bytes(path).size(), 56u + 12u);
    // Another program and another value are chosen before loading, so the checks show that the
    // file goes into the current program, 2, and not into program 5, from which it was saved.
    module->SelectProgram(2);
    module->PluginParameters()[0]->set_normalised(0.125f);
    module->LoadProgramFile(true, path);
    EXPECT_EQ(scripted().current_program, 2);
    EXPECT_EQ(scripted().program_names[2], "Five");
    EXPECT_EQ(scripted().values[0], 0.875f);

    // Another plug-in's file.
    describe_plain_plugin(8, 3);
    // Same shape, different unique id: the id alone decides that the file is refused, and the
    // program names stay as they were.
    scripted().unique_id = 0x4F746872;
    auto other = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(other->LoadEntry(&vst_rig::scripted_entry, "other.so"));
    vl::MessageSink::instance().clear();
    other->LoadProgramFile(true, path);
    EXPECT_EQ(vl::MessageSink::instance().messages(),
              std::vector<std::string>{"This file not compatible\n"});
    EXPECT_EQ(scripted().program_names[0], "Program 1");
}

// ---- a real plug-in in a patch ---------------------------------------------------------------

TEST(VstPluginModule, AnInstalledSynthPlaysTheNotesWiredToIt) {
    const std::string kars = "/usr/lib/vst/Kars-vst.so";
    if (!vl::test::file_exists(kars))
        GTEST_SKIP() << kars << " is not installed";
    ModuleBench bench;
    bench.Provide(kars, "Kars-vst.so");
    auto module = bench.NewModule();
    module->FindAndLoadPlugin("Kars-vst.so");
    ASSERT_TRUE(module->IsPluginLoaded());
    module->ApplyCompatibilityFixes();
    EXPECT_EQ(module->GetTitle(), "Kars");
    // This synth has no audio inputs and so no Signal in, which puts Signal Out at index 3, the
    // plug wired to the recorder below.
    EXPECT_EQ(plug_names(*module),
              (std::vector<std::string>{"MIDI In", "Channel", "MIDI Out", "Signal Out",
                                        "ProcessReplacing Fix", "Data Alignment Fix",
                                        "MIDI Automation"}));
    {
        vst_rig::Rig rig(64, 48000.0);
        std::unique_ptr<ug_base> made = module->CreateUnit(&rig.master());
        auto* unit =
            rig.adopt(std::unique_ptr<ug_vst_plugin>(dynamic_cast<ug_vst_plugin*>(made.release())));
        ASSERT_NE(unit, nullptr);
        *static_cast<int16_t*>(unit->get_plug(1)->holder()) = -1;
        auto* notes = rig.add<engine_test::test_midi_source>();
        vst_rig::Rig::wire(notes, 0, unit, 0);
        auto* out = rig.add<test_recorder>();
        vst_rig::Rig::wire(unit, 3, out, 0);
        // Note 69 is the A at 440 Hz, started at sample 1000; both later checks rest on this,
        // silence before 1000 and the pitch after it.
        notes->ring_.push(1000, pack_midi(0x90, 69, 100));
        rig.start();
        rig.run(12000);
        rig.stop();
        module->ForgetUnit();
        ASSERT_EQ(out->samples_.size(), 12000u);
        for (size_t t = 0; t < 1000; ++t)
            ASSERT_EQ(out->samples_[t], 0.0f) << t;
        const double hz = vl::test::estimate_frequency_hz(out->samples_, 2000, 4800, 48000.0);
        // Within 2 percent means about 431 to 449 Hz, well inside the 6 percent or so to the next
        // semitone, so a neighbouring note fails.
        EXPECT_NEAR(hz / 440.0, 1.0, 0.02) << hz;
    }
}

}  // namespace
