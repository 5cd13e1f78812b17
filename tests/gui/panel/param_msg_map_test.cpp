// The property maps of the properties pages: each kind's data type, list, text and description,
// a controller or NRPN written as text reaching the watched parameter and coming back as a change
// of the map, and a map whose parameter went answering empty values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/notifiable.h"
#include "document/notification_codes.h"
#include "engine/midi_controller_names.h"
#include "gui/panel/param_msg_map.h"
#include "tests/gui/skinned_panel.h"

namespace {

using namespace skinned_panel;

// A volts parameter with a controller and an NRPN assignment, as a panel control keeps them.
class Assignable : public Volts {
public:
    Assignable() : Volts("2.5") {}
    int midi_controller_id() const override { return controller; }
    int midi_nrpn() const override { return nrpn; }
    void set_midi_controller_id(int id) override {
        controller = id;
        Notify(NC_MIDI_CONTROLLER, 0);
    }
    void set_midi_nrpn(int n) override {
        nrpn = n;
        Notify(NC_NRPN, 0);
    }
    int controller = -1;
    int nrpn = -1;
};

class Counter : public Notifiable {
public:
    void OnNotify(Notifier*, int32_t code, intptr_t) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

TEST(ParamMsgMap, EachKindShowsItsPropertyOfTheWatchedParameter) {
    Assignable watched;
    struct Case {
        int kind;
        int datatype;
        std::string list;
        std::string text;
        std::string description;
        bool editable;
    };
    const Case cases[] = {
        {ParamMsgMap::kName, DT_TEXT, "", "Volts", "Parameter Name", true},
        {ParamMsgMap::kValue, DT_TEXT, "", "2.5", "A level", false},
        {ParamMsgMap::kController, DT_ENUM, "<None>=-1," + std::string(kMidiControllerIdList), "-1",
         "Controller", true},
        {ParamMsgMap::kNrpn, DT_ENUM, "range 0,16383", "-1", "Non Registered Parameter Number",
         true},
    };
    for (const Case& c : cases) {
        ParamMsgMap map(&watched, c.kind);
        EXPECT_EQ(map.datatype(), c.datatype) << c.kind;
        EXPECT_EQ(map.choice_list(), c.list) << c.kind;
        EXPECT_EQ(map.get_text(), c.text) << c.kind;
        EXPECT_EQ(map.description(), c.description) << c.kind;
        EXPECT_EQ(map.is_editable(), c.editable) << c.kind;
        EXPECT_EQ(map.get_name(), "err");
        EXPECT_FALSE(map.can_be_automated());
        EXPECT_FALSE(map.HitTest({0, 0}));
        EXPECT_TRUE(map.GetBounds().empty());
        EXPECT_TRUE(map.HasFlags(VF_OWNED));
    }
}

TEST(ParamMsgMap, AControllerWrittenAsTextReachesTheParameterAndComesBackAsAChange) {
    Assignable watched;
    ParamMsgMap controller(&watched, ParamMsgMap::kController);
    ParamMsgMap nrpn(&watched, ParamMsgMap::kNrpn);
    Counter widget;
    controller.AddListener(&widget);
    controller.set_text("99");
    EXPECT_EQ(watched.controller, 99);
    EXPECT_EQ(controller.get_text(), "99");
    EXPECT_EQ(widget.codes, (std::vector<int32_t>{NC_VALUE_CHANGED}));
    // Leading digits count; text without any gives 0.
    nrpn.set_text("1200 steps");
    EXPECT_EQ(watched.nrpn, 1200);
    nrpn.set_text("none");
    EXPECT_EQ(watched.nrpn, 0);
    // The NRPN's change is not the controller map's.
    EXPECT_EQ(widget.codes.size(), 1u);
    controller.RemoveListener(&widget);
}

TEST(ParamMsgMap, AMapWhoseParameterWentAnswersEmptyAndIgnoresWrites) {
    auto watched = std::make_unique<Assignable>();
    ParamMsgMap map(watched.get(), ParamMsgMap::kController);
    Counter widget;
    map.AddListener(&widget);
    watched.reset();
    EXPECT_EQ(map.Watched(), nullptr);
    EXPECT_EQ(map.get_text(), "");
    EXPECT_FALSE(map.is_editable());
    map.set_text("7");
    EXPECT_TRUE(widget.codes.empty());
    map.RemoveListener(&widget);
}

TEST(ParamMsgMap, ItsWidgetHearsWhenTheMapGoes) {
    Assignable watched;
    Counter widget;
    {
        ParamMsgMap map(&watched, ParamMsgMap::kValue);
        map.AddListener(&widget);
    }
    ASSERT_FALSE(widget.codes.empty());
    EXPECT_EQ(widget.codes.front(), NC_OBJECT_DYING);
}

}  // namespace
