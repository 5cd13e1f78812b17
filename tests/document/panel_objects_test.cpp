// Panel groups, sub-panels, tabbed boxes and free controls: what they keep through a save and a
// load, the settings they offer as parameters, and the notifications their visuals follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "document/control_ob.h"
#include "document/notification_codes.h"
#include "document/panel_box2.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "document/view_kinds.h"
#include "project_fixture.h"

namespace project_test {
namespace {

// The codes one notifier sends.
class CodeLog : public Notifiable {
public:
    // The notifier and the argument are dropped, so a test sees just which codes arrived and in
    // what order.
    void OnNotify(Notifier*, int32_t code, intptr_t) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

// The result is used after the iterator has gone out of scope, so a parameter has to outlive the
// iteration that found it. An unknown name gives null, and several callers dereference the result
// at once, so a renamed parameter crashes those tests instead of failing an expectation.
generic_parameter* parameter_named(CDocOb& object, const std::string& name) {
    auto it = object.CreateParameterIterator();
    for (it->first(); !it->is_done(); it->next())
        if (it->current()->get_name() == name)
            return it->current();
    return nullptr;
}

// The round-trip tests share one pattern: take the object's bytes with RecordOf, call Reload(),
// look the object up again with Find instead of using the earlier pointer, then compare getters
// and finally the bytes of a second RecordOf. The byte comparison also catches stored fields that
// no getter in the test reads.
class PanelObjects : public ProjectFixture {
protected:
    // One object's record (with the records it refers to first).
    std::vector<uint8_t> RecordOf(const CDocOb& object) {
        vl::Archive ar = vl::Archive::writing();
        // The context has to be in place before write_object, because the object's Serialize runs
        // inside that call. The reading side in read_old sets the same registry.
        ar.set_context(&registry_);
        ar.write_object(&object);
        return ar.take_bytes();
    }
    // Searches direct children only and returns the first match in list order. The dynamic_cast
    // also accepts classes derived from T, so a test that mixes related classes needs a stricter
    // check.
    template <class T>
    T* Find(CContainer& container) {
        for (CDocOb* child : container.Children())
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        return nullptr;
    }
};

TEST_F(PanelObjects, APanelGroupKeepsItsTitleAndRectangle) {
    auto* group = Add<CPanelBox2>(root(), "Panel Group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetTitle(), "Group");
    EXPECT_EQ(group->GetRect(VIEW_PANEL), (DocRect{0, 0, 200, 150}));
    // The title goes in through the parameter, and GetTitle reads it back after the reload, which
    // ties the parameter to the field that is saved.
    parameter_named(*group, "Title")->set_text("Filters");
    group->SetRect(VIEW_PANEL, DocRect{10, 20, 110, 220});
    CodeLog log;
    group->AddListener(&log);
    group->SetRect(VIEW_PANEL, DocRect{10, 20, 110, 220});  // the same: nothing
    group->SetRect(VIEW_STRUCTURE, DocRect{1, 1, 2, 2});    // not the panel: ignored
    EXPECT_TRUE(log.codes.empty());
    EXPECT_EQ(group->GetRect(VIEW_STRUCTURE), DocRect{});
    // The log is a local that the group knows by address, so it is detached before the reload and
    // before the scope ends.
    group->RemoveListener(&log);

    const std::vector<uint8_t> bytes = RecordOf(*group);
    Reload();
    auto* read = Find<CPanelBox2>(root());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTitle(), "Filters");
    EXPECT_EQ(read->GetRect(VIEW_PANEL), (DocRect{10, 20, 110, 220}));
    EXPECT_EQ(RecordOf(*read), bytes);
}

// A choice is a position in a list that is built on request, while the portal keeps the title of
// the chosen container. The order of calls matters here: the same set_text("2") is tried before
// and after choice_list().
TEST_F(PanelObjects, ASubPanelChoosesAmongTheContainersBesideIt) {
    AddContainer(root(), "Voices");
    AddContainer(root(), "Drums");
    auto* portal = Add<CPortal>(root(), "Sub Panel");
    generic_parameter* shown = parameter_named(*portal, "Sub Panel");
    ASSERT_NE(shown, nullptr);
    // Before the choices were asked for, the value is 0 and setting it changes nothing.
    EXPECT_EQ(shown->get_text(), "0");
    shown->set_text("2");
    EXPECT_EQ(portal->ShownModule(), "");
    EXPECT_EQ(portal->FindShownModule(), nullptr);

    // Children in list order, newest first.
    EXPECT_EQ(shown->choice_list(), "<none>,Drums,Voices");
    CodeLog portal_log, container_log;
    portal->AddListener(&portal_log);
    root().AddListener(&container_log);
    shown->set_text("2");
    EXPECT_EQ(portal->ShownModule(), "Voices");
    EXPECT_EQ(portal->FindShownModule()->GetTitle(), "Voices");
    EXPECT_EQ(shown->get_text(), "2");
    // Just the first code is checked for the portal, which leaves room for others behind it. The
    // container's log has to match exactly, so a second structure notification would fail the
    // test.
    EXPECT_EQ(portal_log.codes.front(), NC_SUBPANEL_CHANGED);
    EXPECT_EQ(container_log.codes, std::vector<int32_t>{NC_STRUCTURE_CHANGED});
    shown->set_text("7");  // no entry carries it
    EXPECT_EQ(portal->ShownModule(), "Voices");
    parameter_named(*portal, "Scroll Bars")->set_text("2");
    EXPECT_EQ(portal->ScrollBarsMode(), CPortal::kScrollEnable);
    portal->RemoveListener(&portal_log);
    root().RemoveListener(&container_log);

    const std::vector<uint8_t> bytes = RecordOf(*portal);
    Reload();
    auto* read = Find<CPortal>(root());
    ASSERT_NE(read, nullptr);
    // A portal's title is the title of the container it shows, so this line checks that the choice
    // survived the reload.
    EXPECT_EQ(read->GetTitle(), "Voices");
    EXPECT_EQ(read->ScrollBarsMode(), CPortal::kScrollEnable);
    EXPECT_EQ(RecordOf(*read), bytes);
}

// Records of earlier formats are made by hand and then read by the present classes. The fields an
// old record lacks must get fixed values: the old scroll mode for a portal, the "Panel Group" type
// for a group.
TEST_F(PanelObjects, OldFilesGiveSubPanelsTheOldScrollModeAndGroupsTheirType) {
    // Pairs the archive class of a real document class with a hand-written body. The body's calls
    // must follow the order in which that class reads its fields for the version under test, since
    // nothing in the body names a field.
    struct Old : vl::CObject {
        const vl::ArchiveClass& record;
        std::function<void(vl::Archive&)> body;
        Old(const vl::ArchiveClass& r, std::function<void(vl::Archive&)> b)
            : record(r), body(std::move(b)) {}
        // Returning the real class's record makes the archive label the object as that class, so
        // reading creates a CPortal or a CPanelBox2 and not an Old.
        const vl::ArchiveClass& GetRuntimeClass() const override { return record; }
        void Serialize(vl::Archive& ar) override { body(ar); }
    };
    // Writes the object and reads it back as if it came from a file of the given version. The
    // version must be set before read_owned, because the class chooses its fields by it while
    // reading.
    const auto read_old = [&](const vl::CObject& object, int32_t version) {
        vl::Archive out = vl::Archive::writing();
        out.write_object(&object);
        const std::vector<uint8_t> bytes = out.take_bytes();
        vl::Archive in = vl::Archive::reading(bytes, project_classes());
        in.set_context(&registry_);
        in.set_file_version(version);
        std::unique_ptr<CDocOb> read = in.read_owned<CDocOb>();
        // Reading must use up exactly the bytes the old body wrote, so one field too many or too
        // few shows up here. It is an EXPECT because gtest's ASSERT macros need a function that
        // returns void, and this lambda returns the object.
        EXPECT_TRUE(in.at_end());
        return read;
    };
    // Version 67: a registry index for the type, no scroll mode.
    Old portal(CPortal::archive_class(), [](vl::Archive& ar) {
        ar.write_i32(102);
        ar.write_text("Voices");
        // The four numbers are the rectangle in DocRect order, which is why distinct values are
        // used: a swapped pair would show.
        for (int32_t v : {1, 2, 3, 4})
            ar.write_i32(v);
    });
    std::unique_ptr<CDocOb> read_portal = read_old(portal, 67);
    auto* sub_panel = dynamic_cast<CPortal*>(read_portal.get());
    ASSERT_NE(sub_panel, nullptr);
    EXPECT_EQ(sub_panel->ScrollBarsMode(), CPortal::kScrollOld);
    EXPECT_EQ(sub_panel->GetRect(VIEW_PANEL), (DocRect{1, 2, 3, 4}));
    // Version 40: no document-object part at all; the type is "Panel Group".
    Old group(CPanelBox2::archive_class(), [](vl::Archive& ar) {
        ar.write_text("Old group");
        for (int32_t v : {5, 6, 7, 8})
            ar.write_i32(v);
    });
    std::unique_ptr<CDocOb> read_group = read_old(group, 40);
    ASSERT_NE(read_group, nullptr);
    EXPECT_EQ(read_group->GetTitle(), "Old group");
    // The bytes carry no type for this version, so the class has to supply it by itself while
    // loading.
    ASSERT_NE(read_group->ModuleType(), nullptr);
    EXPECT_EQ(read_group->ModuleType()->TypeId(), "Panel Group");
}

// Five children are tagged 0 to 4, and then three tabs are set. The last tab has index 2, so tags
// 3 and 4 become 2 while 0, 1 and 2 stay as they are.
TEST_F(PanelObjects, ATabbedBoxMovesChildrenPastItsLastTabOntoIt) {
    auto* box = Add<CTabBox>(root(), "Tabbed Box");
    std::vector<CPanelBox2*> children;
    for (int i = 0; i < 5; ++i) {
        children.push_back(Add<CPanelBox2>(root(), "Panel Group"));
        // The child already belongs to the root container; tagging it adds a reference and a tab
        // number, not a second owner.
        box->AddTaggedChild(children.back(), i);
    }
    parameter_named(*box, "Tab List")->set_text("Osc,Filter,Amp");
    ASSERT_EQ(box->Tabs().size(), 3u);
    EXPECT_EQ(box->Tabs()[1].text, "Filter");
    // The first 6 is the number of characters in "Filter", multiplied by the fixed character
    // width; the second 6 is added on top of the text.
    EXPECT_EQ(box->Tabs()[1].width_pixels, 6 * CTabBox::kHeadlessCharWidthPixels + 6);
    std::vector<int32_t> tabs;
    for (const tagedDocObject& entry : box->TaggedChildren())
        tabs.push_back(entry.tab);
    EXPECT_EQ(tabs, (std::vector<int32_t>{0, 1, 2, 2, 2}));

    const std::vector<uint8_t> bytes = RecordOf(*box);
    Reload();
    auto* read = Find<CTabBox>(root());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->TabList(), "Osc,Filter,Amp");
    ASSERT_EQ(read->TaggedChildren().size(), 5u);
    // This entry was added with tab 3, so reading 2 shows that the moved tab was saved, not the
    // original one.
    EXPECT_EQ(read->TaggedChildren()[3].tab, 2);
    // The tagged objects are the container's own children, not copies.
    EXPECT_NE(std::find(root().Children().begin(), root().Children().end(),
                        read->TaggedChildren()[0].object),
              root().Children().end());
    EXPECT_EQ(RecordOf(*read), bytes);

    // The list is changed again only after the byte comparison, because the change rewrites the
    // tab numbers of the entries.
    parameter_named(*read, "Tab List")->set_text("");
    for (const tagedDocObject& entry : read->TaggedChildren())
        EXPECT_EQ(entry.tab, -1);
}

// Selection widens the reported rectangle by 8 on each side: 10 - 8 = 2 and 50 + 8 = 58. The
// stored rectangle does not change, so clearing the selection gives 10 to 50 again.
TEST_F(PanelObjects, ASelectedFreeControlReportsRoomForItsFrame) {
    auto* control = Add<control_ob>(root(), "Free Control");
    control->SetRect(VIEW_PANEL, DocRect{10, 10, 50, 50});
    control->SetSelected(true, false);
    EXPECT_EQ(control->GetRect(VIEW_PANEL), (DocRect{2, 2, 58, 58}));
    CodeLog log;
    control->AddListener(&log);
    // While selected, SetRect takes the rectangle with its frame. Taking 8 off each side gives the
    // stored {10, 10, 50, 50}, so nothing has changed and no notification goes out.
    control->SetRect(VIEW_PANEL, DocRect{2, 2, 58, 58});
    EXPECT_TRUE(log.codes.empty());
    control->RemoveListener(&log);
    control->SetSelected(false, false);
    EXPECT_EQ(control->GetRect(VIEW_PANEL), (DocRect{10, 10, 50, 50}));
}

TEST_F(PanelObjects, FreeControlsKeepTypeModuleAndBindingsAndGroupsTheirMembers) {
    CUG* target = Add(root(), "Oscillator", "Osc");
    auto* control = Add<control_ob>(root(), "Free Control");
    parameter_named(*control, "Object Type")->set_text("2");
    EXPECT_EQ(control->object_type(), control_ob::kTintedBitmap);
    control->set_module(target);
    control->add_binding(3, target, 0, kMapperDirectLink);
    control->add_binding(4, target, 1, kMapperFloatToEvent);
    // Bindings are keyed by property id. The earlier entry for 3 is removed and the new one goes
    // to the end, so the order becomes 4, 3; the checks on bindings()[1] here and bindings()[0]
    // after the reload depend on that.
    control->add_binding(3, target, 2, kMapperDirectLink);  // replaces the first
    ASSERT_EQ(control->bindings().size(), 2u);
    EXPECT_EQ(control->bindings()[1].feature_index, 2);

    auto group_made = registry_.CreateEditorObject("Control Group");
    // The raw pointer is taken before ownership moves to the container, and it stays valid because
    // the object itself does not move.
    auto* group = dynamic_cast<control_group_ob*>(group_made.get());
    ASSERT_NE(group, nullptr);
    root().AddChild(std::move(group_made));
    // The third rectangle is empty and must not count. The other two give left 10, top 40, right
    // 50 and bottom 90; counting the empty one would pull left and top to 0.
    for (const DocRect& r : {DocRect{30, 40, 50, 60}, DocRect{10, 50, 20, 90}, DocRect{}}) {
        auto member = std::make_unique<control_ob>(registry_.TypeAtPosition(119));
        member->SetRect(VIEW_PANEL, r);
        group->add_member(std::move(member));
    }
    group->fit_to_members();
    EXPECT_EQ(group->GetRect(VIEW_PANEL), (DocRect{10, 40, 50, 90}));
    // Fitting also makes member rectangles relative to the group's corner (10, 40): {30, 40, 50,
    // 60} becomes {20, 0, 40, 20}. The parent, however, is the container and not the group.
    EXPECT_EQ(group->members()[0]->GetRect(VIEW_PANEL), (DocRect{20, 0, 40, 20}));
    EXPECT_EQ(group->members()[0]->GetParent(), &root());

    const std::vector<uint8_t> control_bytes = RecordOf(*control);
    const std::vector<uint8_t> group_bytes = RecordOf(*group);
    Reload();
    control_ob* read = nullptr;
    // Comparing the runtime class takes a plain free control and nothing derived from it, which
    // Find would accept.
    for (CDocOb* child : root().Children())
        if (&child->GetRuntimeClass() == &control_ob::archive_class())
            read = dynamic_cast<control_ob*>(child);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->object_type(), control_ob::kTintedBitmap);
    ASSERT_NE(read->module(), nullptr);
    EXPECT_EQ(read->module()->GetTitle(), "Osc");
    ASSERT_EQ(read->bindings().size(), 2u);
    EXPECT_EQ(read->bindings()[0].property_id, 4);
    EXPECT_EQ(read->bindings()[0].mapper_kind, kMapperFloatToEvent);
    // The binding and the control must end up with the same module object, so references to one
    // module are not loaded as separate copies.
    EXPECT_EQ(read->bindings()[0].module, read->module());
    auto* read_group = Find<control_group_ob>(root());
    ASSERT_NE(read_group, nullptr);
    ASSERT_EQ(read_group->members().size(), 3u);
    EXPECT_EQ(read_group->members()[1]->GetParent(), &root());
    EXPECT_EQ(RecordOf(*read), control_bytes);
    EXPECT_EQ(RecordOf(*read_group), group_bytes);

    // Dissolving hands the members back to the container, selected and at the front of its
    // children. The group object itself remains, which is why it can still be asked for its
    // members.
    read_group->dissolve(root());
    EXPECT_TRUE(read_group->members().empty());
    ASSERT_GE(root().Children().size(), 3u);
    auto* back = dynamic_cast<control_ob*>(root().Children().front());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSelected());
}

// The target is deleted while the control and its binding still refer to it, and nothing in the
// test clears them. The binding survives the reload as an entry with a null module, so code that
// walks bindings must expect null.
TEST_F(PanelObjects, AFreeControlWhoseModuleWasDeletedWritesNone) {
    CUG* target = Add(root(), "Oscillator", "Osc");
    auto* control = Add<control_ob>(root(), "Free Control");
    control->set_module(target);
    control->add_binding(3, target, 0, kMapperDirectLink);
    target->DeleteObject();
    Reload();
    control_ob* read = Find<control_ob>(root());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->module(), nullptr);
    ASSERT_EQ(read->bindings().size(), 1u);
    EXPECT_EQ(read->bindings()[0].module, nullptr);
}

}  // namespace
}  // namespace project_test
