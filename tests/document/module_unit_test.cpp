// A module and its engine unit: creation (and refusal), plugs lined up with the document plugs,
// values handed to the unit, the unit plugs of an IO module's pairs, GUI notifications to the
// unit, the debug title, and the link the engine reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cug.h"
#include "document/line2.h"
#include "document/plug_io2.h"
#include "document_test_support.h"
#include "engine/gui_update_queue.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "engine/vl_audio_master.h"
#include "module_test_support.h"

namespace {

using doc_test::RecordingListener;
using module_test::InstalledRegistry;
using module_test::TestContainer;
using module_test::tone_unit;

// Builds document modules in root_, gives them engine units through ConnectUnit, and compares the
// two sides. Values set on a plug before ConnectUnit are what the new unit starts with, while an
// edit made afterwards is read when master_.Start opens the unit. Modules and units point at each
// other, but root_ owns the modules and units_ takes part on the engine side, so the links have to
// be cut before either side is torn down.
class ModuleUnitTest : public ::testing::Test {
protected:
    ModuleUnitTest() {
        master_.SetHostBlockSize(64);
        units_ = std::make_unique<ug_container>();
        units_->set_audio_master(&master_);
        units_->create_plugs_from_pins();
    }
    // Left to themselves the members would go in reverse order, root_ before units_. Resetting
    // units_ here turns that round, after the links are cut. The loop visits direct children of
    // root_ and not modules nested deeper, so a test that connects a nested module has to call
    // ForgetUnit on it itself.
    ~ModuleUnitTest() override {
        // The engine goes first: modules forget their units.
        for (CDocOb* child : root_->children) {
            if (auto* module = dynamic_cast<CUG*>(child))
                module->ForgetUnit();
        }
        units_.reset();
    }

    // Declared first because the initializer of root_ uses it, and so that it outlives the modules
    // whose types it holds. In the same way master_ stands before units_, which keeps a pointer to
    // it.
    InstalledRegistry registry_;
    VlAudioMaster master_;
    std::unique_ptr<ug_container> units_;
    std::unique_ptr<TestContainer> root_ = module_test::make_container(*registry_);
};

// The unit describes seven pins and none of them duplicates, so document index and unit index are
// the same throughout this test.
TEST_F(ModuleUnitTest, AUnitGetsOnePlugPerDocumentPlugAndTheirValues) {
    CUG* tone = root_->Add("Oscillator");
    tone->FindPlug("Mode")->SetValueText("0");
    tone->FindPlug("Name")->SetValueText("lead");
    tone->FindPlug("Gain")->SetValueText("7.25");
    tone->SetTitle("Tone 1");

    auto* unit = dynamic_cast<tone_unit*>(tone->ConnectUnit(*units_, units_.get()));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(tone->Unit(), unit);
    EXPECT_EQ(tone->unit(), unit);
    EXPECT_EQ(unit->module(), tone);
    EXPECT_EQ(tone->unit_title(), "Tone 1");
    EXPECT_EQ(unit->plug_count(), tone->PlugCount());
    EXPECT_EQ(unit->container(), units_.get());
    for (int i = 0; i < tone->PlugCount(); ++i) {
        EXPECT_EQ(tone->UnitForPlug(tone->PlugAt(i)), unit->get_plug(i));
        EXPECT_EQ(tone->PlugAt(i)->DspPlug(), unit->get_plug(i));
    }
    // The pin defaults are 1, "abc" and 2.5, so these results can come only from the texts set on
    // the document plugs before the unit was made.
    EXPECT_EQ(unit->mode_, 0);
    EXPECT_EQ(unit->name_, "lead");
    EXPECT_DOUBLE_EQ(unit->gain_, 7.25);

    // A later edit of an unwired input reaches the unit (through the parameter that feeds the
    // input, which the unit reads when it opens).
    tone->FindPlug("Mode")->SetValueText("1");
    master_.Start(*units_);
    EXPECT_EQ(unit->mode_, 1);

    tone->SetTitle("Renamed");
    EXPECT_EQ(tone->unit_title(), "Tone 1");  // what the running engine shows stays put
}

TEST_F(ModuleUnitTest, AWiredInputTakesItsValueFromTheWireOnly) {
    CUG* list = root_->Add("List Entry");
    CUG* tone = root_->Add("Oscillator");
    // The wire has to exist before ConnectUnit, so that the unit is made with Mode already fed
    // from outside.
    ASSERT_NE(list->FindPlug("Choice")->Connect(tone->FindPlug("Mode")), nullptr);
    auto* unit = dynamic_cast<tone_unit*>(tone->ConnectUnit(*units_, units_.get()));
    ASSERT_NE(unit, nullptr);
    const int16_t before = unit->mode_;
    // Picks a text that must differ from the present value: 7 normally, 8 if the unit already
    // holds 7. Otherwise an edit that wrongly got through could go unnoticed.
    tone->FindPlug("Mode")->SetValueText(before == 7 ? "8" : "7");
    EXPECT_EQ(unit->mode_, before);

    // With the feeding module disabled the wire no longer counts.
    list->SetDisabled(true);
    EXPECT_EQ(tone->FindPlug("Mode")->EnabledWireCount(), 0);
    EXPECT_TRUE(tone->FindPlug("Mode")->UsesOwnValue());
}

// These cases answer null quietly, unlike a type whose unit cannot be built, which throws. Callers
// have to handle both outcomes.
TEST_F(ModuleUnitTest, DisabledAndDocumentOnlyModulesGetNoUnit) {
    CUG* tone = root_->Add("Oscillator");
    tone->SetDisabled(true);
    EXPECT_EQ(tone->ConnectUnit(*units_, units_.get()), nullptr);
    EXPECT_EQ(tone->Unit(), nullptr);
    CUG* group = root_->Add("Group");
    EXPECT_EQ(group->ConnectUnit(*units_, units_.get()), nullptr);
    CUG* line = root_->Add("Line");
    EXPECT_EQ(line->CreateUnit(&master_), nullptr);
}

TEST_F(ModuleUnitTest, AModuleWhoseUnitIsNotBuiltRefusesLoudly) {
    // The test registry names no unit class for this type, so creation has to fail.
    CUG* filter = root_->Add("Moog Filter");
    try {
        filter->ConnectUnit(*units_, units_.get());
        FAIL() << "a unit was made";
    } catch (const ModuleUnitUnavailable& refusal) {
        // The message has to carry both the module type, for the user, and the engine class that
        // is wanted, checked just below.
        EXPECT_NE(std::string(refusal.what()).find("\"Moog Filter\" cannot be created yet"),
                  std::string::npos);
        EXPECT_NE(std::string(refusal.what()).find("ug_filter_biquad"), std::string::npos);
    }
    // The exception must leave the module without a half-made link.
    EXPECT_EQ(filter->Unit(), nullptr);
}

// Document plugs 0, 1, 2 map to unit plugs 0, none, 1. A document index therefore can't be used
// directly on the unit once a spare precedes it; UnitForPlug does the translation.
TEST_F(ModuleUnitTest, ASparePlugHasNoUnitPlugAndLaterPlugsMoveDown) {
    CUG* module = root_->Add("SV Filter");  // plugs A, the spare "Dup", B
    ASSERT_EQ(module->PlugCount(), 3);
    ug_base* unit = module->ConnectUnit(*units_, units_.get());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->plug_count(), 2);
    EXPECT_EQ(module->UnitForPlug(module->PlugAt(0)), unit->get_plug(0));
    EXPECT_EQ(module->UnitForPlug(module->PlugAt(1)), nullptr);
    EXPECT_EQ(module->UnitForPlug(module->PlugAt(2)), unit->get_plug(1));

    // The argument is a document index, so the spare still has a description and keeps its pin
    // index 1 although the unit has no plug for it.
    const ug_document_plug spare = module->document_plug(1);
    EXPECT_TRUE(spare.spare_auto_duplicate);
    EXPECT_EQ(spare.pin_index, 1);
    const ug_document_plug b = module->document_plug(2);
    EXPECT_FALSE(b.spare_auto_duplicate);
    EXPECT_EQ(b.direction, DR_OUT);
    EXPECT_EQ(b.data_type, DT_AUDIO);
    EXPECT_FALSE(b.keeps_own_value);
    EXPECT_EQ(module->document_plug(3).pin_index, 0);  // outside: an empty description
}

TEST_F(ModuleUnitTest, AnIoModulesPairedPlugsArePartnersInTheEngine) {
    CUG* tone = root_->Add("Oscillator");
    // Ownership passes to root_ through its child list, since the destructor of TestContainer
    // deletes its children.
    auto* inner = module_test::make_container(*registry_).release();
    inner->SetContainer(root_.get());
    // Goes to the front because modules must stay ahead of the wires at the tail of the list.
    root_->children.insert(root_->children.begin(), inner);
    ASSERT_NE(tone->FindPlug("Out")->Connect(inner->PlugAt(0)), nullptr);
    // Asked for after the wire is made: an IO module that is already there is returned, and a new
    // one is added only if none is found.
    CUG* io = inner->FindOrCreateIoModule();

    ug_base* container_unit = inner->ConnectUnit(*units_, units_.get());
    ASSERT_NE(container_unit, nullptr);
    auto& inner_units = *static_cast<ug_container*>(container_unit);
    // The IO module's unit belongs inside the inner container's unit, so the container has to be
    // connected first.
    ug_base* io_unit = io->ConnectUnit(inner_units, &inner_units);
    ASSERT_NE(io_unit, nullptr);
    UPlug* outside = inner->UnitForPlug(inner->PlugAt(0));
    UPlug* inside = io->UnitForPlug(io->PlugAt(0));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->partner(), outside);
    EXPECT_EQ(outside->partner(), inside);
    // The signal from the oscillator enters the container from outside, and the same signal leaves
    // the IO module towards the inside. Partners therefore have opposite directions.
    EXPECT_EQ(outside->direction(), DR_IN);
    EXPECT_EQ(inside->direction(), DR_OUT);
    // The IO module is a grandchild of root_, out of reach of the fixture's destructor. That
    // destructor calls ForgetUnit on the inner container a second time, which has to be harmless.
    io->ForgetUnit();
    inner->ForgetUnit();
}

TEST_F(ModuleUnitTest, NotificationsReachTheUnitOnceTheEngineStarted) {
    CUG* tone = root_->Add("Oscillator");
    tone->SendToClones(3, 4);  // no unit: nothing happens
    auto* unit = dynamic_cast<tone_unit*>(tone->ConnectUnit(*units_, units_.get()));
    ASSERT_NE(unit, nullptr);
    master_.Start(*units_);
    // Drops whatever arrived up to and including the start, so that the comparison sees just the
    // next two calls. The reset command reaches the unit as the pair 0, 0.
    unit->notified_.clear();
    tone->SendToClones(3, 4);
    tone->OnCommand(0, CMD_RESET_UNIT);
    EXPECT_EQ(unit->notified_, (std::vector<std::pair<int, int>>{{3, 4}, {0, 0}}));
}

TEST_F(ModuleUnitTest, TheDebugTitleShowsOrderVoiceAndPolyphony) {
    CUG* tone = root_->Add("Oscillator");
    tone->SetTitle("Filter");
    std::vector<std::string> titles;
    struct TitleListener : Notifiable {
        std::vector<std::string>* titles;
        void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
            // The argument is a text pointer for this code alone as far as the listener knows, so
            // the code is checked before the cast.
            if (code == NC_TITLE)
                titles->push_back(reinterpret_cast<const char*>(argument));
        }
    } listener;
    listener.titles = &titles;
    tone->AddListener(&listener);
    tone->UpdateDebugTitle();  // no unit: nothing
    ug_base* unit = tone->ConnectUnit(*units_, units_.get());
    ASSERT_NE(unit, nullptr);
    // Order -1 shows as "?". Order 12 with voice 0 and polyphony gives "+12v0 ", and dropping the
    // voice and polyphony while the order stays 12 gives plain "12".
    unit->set_sort_order(-1);
    unit->set_voice_id(-1);
    tone->UpdateDebugTitle();
    unit->set_sort_order(12);
    unit->set_voice_id(0);
    unit->set_polyphonic(true);
    tone->UpdateDebugTitle();
    unit->set_polyphonic(false);
    unit->set_voice_id(-1);
    tone->UpdateDebugTitle();
    EXPECT_EQ(titles, (std::vector<std::string>{"?Filter", "+12v0 Filter", "12Filter"}));
    EXPECT_EQ(tone->GetTitle(), "Filter");
    // The listener is local and dies before the module, which would otherwise keep a dangling
    // pointer.
    tone->RemoveListener(&listener);
}

TEST_F(ModuleUnitTest, RefreshRequestsGoThroughTheInstalledQueueOnce) {
    struct Counting : CUG {
        using CUG::CUG;
        void Refresh() override { ++refreshes; }
        int refreshes = 0;
    };
    Counting module(registry_->TypeAtPosition(0));
    module.request_gui_refresh();  // no queue installed: dropped
    GuiUpdateQueue queue;
    CUG::SetRefreshQueue(&queue);
    module.request_gui_refresh();
    module.request_gui_refresh();
    // Two requests before a drain collapse into one entry, and the request made without a queue
    // was not saved up for later.
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(module.refreshes, 1);
    {
        Counting queued(registry_->TypeAtPosition(0));
        queued.request_gui_refresh();
    }  // a module that goes leaves the queue
    EXPECT_EQ(queue.Drain(), 0u);
    // The queue is declared after the module and dies before it, so the shared pointer must be
    // cleared first.
    CUG::SetRefreshQueue(nullptr);
}

TEST_F(ModuleUnitTest, AModuleThatGoesLeavesItsUnit) {
    auto tone = std::make_unique<CUG>(registry_->TypeAtPosition(0));
    // CreateUnit hands ownership to the caller, so here the unit can outlive its module. The
    // module's destructor then has to clear the unit's back pointer.
    std::unique_ptr<ug_base> unit = tone->CreateUnit(&master_);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->module(), tone.get());
    tone.reset();
    EXPECT_EQ(unit->module(), nullptr);
}

}  // namespace
