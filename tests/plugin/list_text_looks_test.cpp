// The list and text controls on the panel: a List Entry shown as a combo box follows the routes
// of the switch its "Choice" output feeds and writes the chosen route's value; a Text Entry
// shows an edit field, with the browse button beside it while it feeds a file-name input.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/control_look_factory.h"
#include "gui/controls/bitmap_control.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group_loose.h"
#include "gui/panel/text_label.h"
#include "gui/skins/anim_bitmap.h"
#include "gui/skins/skin_info.h"
#include "gui/skins/skin_manager.h"
#include "gui/structure/multi_line.h"
#include "gui/visual/paint_object.h"
#include "gui/widgets/control_looks.h"
#include "gui/widgets/my_browse_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/rotary_switch_layout.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/controls/ctl_combo.h"
#include "module_docs/controls/ctl_text.h"
#include "tests/gui/widgets/widget_rig.h"
#include "tests/module_docs/module_docs_project_rig.h"

namespace {

using namespace editor_test;

// Routes "a" to "d" as a switch's targets, and a file-name input a Text Entry can feed.
class looks_probe_unit : public ug_base {
public:
    // One input per route name. describe_plugs() hands out the address of each element, so the
    // array has to be at least as long as the list of audio names there.
    float* in_[4] = {};
    std::string file_;
    // The pins vector has to be empty on entry: the audio pins use its current size as their index
    // into in_, so "a" gets in_[0] and "d" gets in_[3]. "File" comes after them because a pin
    // added earlier would shift every index by one.
    void describe_plugs(std::vector<InterfaceObject>& pins) override {
        for (const char* name : {"a", "b", "c", "d"})
            pins.emplace_back(nullptr, name, DR_IN, DT_AUDIO, "0", "", 0u, "", &in_[pins.size()]);
        pins.emplace_back(&file_, "File", DR_IN, DT_TEXT, "", "wav", IO_FILENAME, "Sample file");
    }
    std::unique_ptr<ug_base> create_instance() const override {
        return std::make_unique<looks_probe_unit>();
    }
    std::string_view unit_class_name() const override { return "looks_probe_unit"; }
};

// Starts from the editor tests' own options and replaces single rows in them. Each replaced row is
// erased before the new one is added, so a row number keeps exactly one class. Rows that are not
// replaced stay as the editor tests have them.
Module_Registry::Options looks_registry_options() {
    Module_Registry::Options options = editor_registry_options();
    std::erase_if(options.unit_classes,
                  [](const UnitClassRow& row) { return row.row == kRouteProbeRow; });
    // The tests create this unit under the type name "SV Filter", whose row it takes over here;
    // that is why a module of that name has the plugs "a" to "d" and "File".
    options.unit_classes.push_back({kRouteProbeRow, &make_unit<looks_probe_unit>});
    // The real list and text documents in place of the tests' own.
    for (const DocumentClassRow& row : controls_document_classes()) {
        // Only entries with the same row number go. Without this step the tests' own document
        // class would remain in the table next to the real one.
        std::erase_if(options.document_classes,
                      [&](const DocumentClassRow& own) { return own.row == row.row; });
        options.document_classes.push_back(row);
    }
    return options;
}

// Builds the registry on the first call and returns the same object afterwards. Being a
// function-local static, it outlives every fixture that was given the reference.
const vl::ArchiveClassRegistry& looks_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        return r;
    }();
    return registry;
}

// A module's paint object: it holds the widgets its control adds.
class ModulePaint : public CPaintObject {
public:
    // The corners are (10, 10) and (200, 60), so the object is 190 wide and 50 high. A test that
    // clicks at a child's own rectangle has to add this offset of 10 itself.
    ModulePaint() { rect_ = {10, 10, 200, 60}; }
    // Close() is called here because children_ still exists and Children() still reaches this
    // class. Once the base destructor runs, the list is already destroyed and the override is out
    // of play.
    ~ModulePaint() override { Close(); }
    ChildList* Children() override { return &children_; }

private:
    ChildList children_;
};

// Fixture for the looks that need no skin. A test adds modules to the document, wires them, lets
// the control fill paint through AddPanelVisuals(), and then opens the surface to click or type.
class ListTextLooks : public doc_project::DocumentProject {
protected:
    ListTextLooks() : DocumentProject(looks_registry_options(), looks_classes()) {
        // The factory has to be in place before a test calls AddPanelVisuals(). It is a
        // process-wide setting, so the destructor resets it to null to keep it from reaching later
        // tests.
        ControlLookFactory::install(&vl::gui::ControlLooks::instance());
    }
    ~ListTextLooks() override { ControlLookFactory::install(nullptr); }

    // Looks only at the direct children of paint, in their order, and does not descend into
    // groups. The list is built anew on each call, so it reflects children added or deleted since
    // the last one.
    template <class Widget>
    std::vector<Widget*> widgets() {
        std::vector<Widget*> found;
        for (CVisualOb* child : *paint->Children())
            if (auto* widget = dynamic_cast<Widget*>(child))
                found.push_back(widget);
        return found;
    }

    // Must stay declared before paint: members are initialised in declaration order, and the
    // initialiser of paint calls surface.add().
    widget_rig::Surface surface{240, 200};
    ModulePaint* paint = surface.add(new ModulePaint());
};

// Each wire from "Spare Output" creates one more route, named after the plug it leads to and
// numbered from 0 in wiring order. The test covers both directions: wiring changes refill the box,
// and a choice in the box changes the control's value.
TEST_F(ListTextLooks, AComboBoxListEntryFollowsItsSwitchsRoutesAndWritesTheChosenOne) {
    CUG* fan_out = Add("Switch (1->Many)", "Switch");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<Ctl_Combo>("List Entry", "List");
    ASSERT_NE(list, nullptr);
    Wire(list, "Choice", fan_out, "Choice");
    for (const char* target : {"a", "b", "c"})
        Wire(fan_out, "Spare Output", probe, target);
    list->AddPanelVisuals(paint);
    surface.open();
    EXPECT_TRUE(paint->HasFlags(VF_SIZE_GRIP));
    ASSERT_EQ(widgets<CMyCombobox>().size(), 1u);
    CMyCombobox* combo = widgets<CMyCombobox>()[0];
    // Reads the entries again at each call, so the same lambda shows the list before and after the
    // fourth wire is added, without AddPanelVisuals() being called a second time.
    auto names = [&] {
        std::string text;
        for (const CMyCombobox::Entry& entry : combo->Entries())
            text += entry.name + "=" + std::to_string(entry.value) + " ";
        return text;
    };
    EXPECT_EQ(names(), "a=0 b=1 c=2 ");
    // A fourth route: the box refills with it.
    Wire(fan_out, "Spare Output", probe, "d");
    EXPECT_EQ(names(), "a=0 b=1 c=2 d=3 ");
    // The third route, chosen from the open list, becomes the control's value.
    const vl::ui::Rect box = combo->GetRect();
    // The box's rectangle is relative to paint, which sits at (10, 10) on the surface. The first
    // 10 in each sum converts to surface coordinates; the other 10 and the 5 move the click inside
    // the box.
    surface.click(box.left + 10 + 10, box.top + 10 + 5);
    ASSERT_TRUE(combo->IsDroppedDown());
    const vl::ui::Rect open = combo->DropListRect();
    // One pixel of border at the top and one at the bottom are taken off before dividing by the
    // four routes. A list 50 high, for example, gives rows of (50 - 2) / 4 = 12.
    const int row = (open.height() - 2) / 4;
    // Skips the border and two whole rows, then goes half a row down to hit the middle of the
    // third. With rows of 12 that is 1 + 24 + 6 = 31 below the list's top. The open list's
    // rectangle is already in surface coordinates, so no offset of 10 is added.
    surface.click(open.left + 10, open.top + 1 + 2 * row + row / 2);
    EXPECT_EQ(list->get_text(), "2");
    EXPECT_EQ(combo->SelectedIndex(), 2);
    surface.write_png("list_entry_combo.png");
}

// With appearance 3 there is no combo box to refill. A changed set of routes is instead expected
// to show up at the root's listeners as a structure change that carries the list's own address.
TEST_F(ListTextLooks, AnotherAppearanceOfTheListAsksTheContainerToRebuildInstead) {
    CUG* fan_out = Add("Switch (1->Many)", "Switch");
    CUG* probe = Add("SV Filter", "Targets");
    auto* list = Add<Ctl_Combo>("List Entry", "List");
    // Set before AddPanelVisuals(), which picks the look from this value.
    Plug(list, "Appearance")->set_text("3");
    Wire(list, "Choice", fan_out, "Choice");
    Wire(fan_out, "Spare Output", probe, "a");
    list->AddPanelVisuals(paint);
    EXPECT_TRUE(widgets<CMyCombobox>().empty());
    // Keeps the arguments of structure changes and ignores every other notification code.
    struct Listener : Notifiable {
        void OnNotify(Notifier*, int32_t code, intptr_t argument) override {
            if (code == NC_STRUCTURE_CHANGED)
                rebuilt.push_back(argument);
        }
        std::vector<intptr_t> rebuilt;
    } listener;
    // Attached only after the first route is wired and the look is built, so just the
    // notifications caused by the second wire are collected. It is removed again before the local
    // listener goes out of scope.
    root().AddListener(&listener);
    Wire(fan_out, "Spare Output", probe, "b");
    root().RemoveListener(&listener);
    // The cast to CDocOb* comes first because a base class pointer can hold a different address
    // from the Ctl_Combo pointer, and the notification's argument is compared as a plain number.
    const intptr_t own = reinterpret_cast<intptr_t>(static_cast<CDocOb*>(list));
    // Searches instead of comparing the whole list, so further structure changes from the same
    // wire do not fail the test.
    EXPECT_NE(std::find(listener.rebuilt.begin(), listener.rebuilt.end(), own),
              listener.rebuilt.end());
}

// Builds the look twice, first with the output unconnected and then feeding "File", because the
// browse button depends on what the output is wired to at the moment AddPanelVisuals() runs.
TEST_F(ListTextLooks, ATextEntryFeedingAFileNameInputGetsABrowseButtonBesideItsEdit) {
    CUG* probe = Add("SV Filter", "Targets");
    auto* text = Add<Ctl_Text>("Text Entry", "Sample");
    ASSERT_NE(text, nullptr);
    text->AddPanelVisuals(paint);
    EXPECT_EQ(widgets<CMyEdit>().size(), 1u);
    EXPECT_TRUE(widgets<CMyBrowseButton>().empty());
    // Clears the first look. Otherwise the second AddPanelVisuals() would leave two edits in paint
    // and the count of one below would fail.
    paint->DeleteOwnedChildren();
    Wire(text, "Text Out", probe, "File");
    EXPECT_TRUE(text->is_file_name());
    text->AddPanelVisuals(paint);
    surface.open();
    ASSERT_EQ(widgets<CMyEdit>().size(), 1u);
    ASSERT_EQ(widgets<CMyBrowseButton>().size(), 1u);
    CMyEdit* edit = widgets<CMyEdit>()[0];
    CMyBrowseButton* browse = widgets<CMyBrowseButton>()[0];
    // Equal edges mean the button starts exactly where the edit ends, with neither gap nor
    // overlap.
    EXPECT_EQ(browse->GetRect().left, edit->GetRect().right);
    // The extension comes from the connected input: "wav" is what looks_probe_unit declares for
    // its "File" pin.
    EXPECT_EQ(browse->FileExtension(), "wav");
    // Typed into and left: the Text Entry holds the text.
    edit->SetFocus();
    surface.type("kick.wav");
    surface.top.SetFocus();
    EXPECT_EQ(text->get_text(), "kick.wav");
}

}  // namespace

namespace {

// The List Entry's other looks over a skin of hand-made pictures: "led" (6 x 6) and "button_sm"
// (8 x 8) have an unlit and a lit frame and are clicked, the knob "switch_rotary" (10 x 10) has
// four frames and is turned, the arrows (8 x 8) are clicked; the label fonts are 12 points.
constexpr vl::ui::ColourRef kUnlitColour = vl::ui::rgb(0, 60, 0);
constexpr vl::ui::ColourRef kLitColour = vl::ui::rgb(0, 255, 0);
// Given to both label fonts of the test skin. The rotary switch test expects the tick marks in it
// too, so the ticks have to take their colour from the font.
constexpr vl::ui::ColourRef kTickColour = vl::ui::rgb(255, 200, 0);

// Stacks the frames from top to bottom in one picture: the first is unlit and all later ones are
// lit. A side of 6 with 2 frames gives a 6 x 12 picture whose rows 0 to 5 are unlit and 6 to 11
// lit; with a single frame there is no lit part.
std::shared_ptr<vl::gui::CAnimBitmap> two_state(const std::string& name, int side, int frames,
                                                int response_code) {
    vl::gui::AnimGeometry g;
    g.type = int32_t(vl::gui::PictureType::knob);
    g.frame_width = side;
    g.frame_height = side;
    // The index of the last frame, not the number of frames: 4 frames give 3.
    g.last_frame = frames - 1;
    g.response_code = response_code;
    std::vector<uint32_t> words;
    for (int y = 0; y < side * frames; ++y)
        for (int x = 0; x < side; ++x) {
            const vl::ui::ColourRef c = y < side ? kUnlitColour : kLitColour;
            // Red goes to bits 8 to 15, green to 16 to 23 and blue to 24 to 31, while the lowest
            // byte stays 0. The lit colour (0, 255, 0) becomes 0x00FF0000.
            words.push_back(uint32_t(vl::ui::red_of(c)) << 8 | uint32_t(vl::ui::green_of(c)) << 16 |
                            uint32_t(vl::ui::blue_of(c)) << 24);
        }
    return vl::gui::CAnimBitmap::Archived(
        name, vl::gui::SkinPicture::from_words(side, side * frames, std::move(words), false), g);
}

// A module's paint object in the test skin.
class SkinnedPaint : public ModulePaint {
public:
    // Looks the skin up at each call instead of storing it, since paint is constructed before the
    // fixture's constructor body adds the skin to the manager.
    vl::gui::SkinInfo* GetSkin() override {
        return vl::gui::SkinManager::instance()->FindSkin("default");
    }
};

// Fixture for the looks drawn from skin pictures. ListOf() builds the document and the look, all()
// finds the resulting visuals at any depth, and click() and on_surface() work in surface
// coordinates.
class ListEntryLooks : public doc_project::DocumentProject {
protected:
    ListEntryLooks() : DocumentProject(looks_registry_options(), looks_classes()) {
        vl::gui::SkinManager& manager = vl::gui::SkinManager::Acquire();
        auto skin = std::make_unique<vl::gui::SkinInfo>(manager, "default", 0);
        skin->AdoptArchived("default",
                            {two_state("led", 6, 2, 2), two_state("button_sm", 8, 2, 2),
                             two_state("switch_rotary", 10, 4, 3), two_state("arrow_left", 8, 1, 2),
                             two_state("arrow_right", 8, 1, 2)},
                            {{"selector_text", "Arial", 12, kTickColour},
                             {"switch_label", "Arial", 12, kTickColour}});
        // The manager owns the skin from here on, so nothing may use the local pointer after this
        // line.
        manager.AddSkin(std::move(skin));
        GuiViewFactory::Install();
        ControlLookFactory::install(&vl::gui::ControlLooks::instance());
    }
    ~ListEntryLooks() override {
        // The look's visuals go first, while the skin, the factories and the manager they were
        // built with are still there. The rest is then undone in the reverse order of the
        // constructor.
        paint->DeleteOwnedChildren();
        ControlLookFactory::install(nullptr);
        GuiViewFactory::Uninstall();
        vl::gui::SkinManager::Release();
    }

    // A List Entry of that appearance wired to a switch with as many routes as names.
    Ctl_Combo* ListOf(int appearance, std::initializer_list<const char*> routes, bool open = true) {
        CUG* fan_out = Add("Switch (1->Many)", "Switch");
        CUG* probe = Add("SV Filter", "Targets");
        auto* list = Add<Ctl_Combo>("List Entry", "List");
        Plug(list, "Appearance")->set_text(std::to_string(appearance));
        Wire(list, "Choice", fan_out, "Choice");
        for (const char* target : routes)
            Wire(fan_out, "Spare Output", probe, target);
        list->AddPanelVisuals(paint);
        if (open)
            surface.open();
        return list;
    }

    // Walks the tree depth first and adds a visual before its children. Tests index into the
    // result, so they rely on this order matching the order in which a look adds its controls. A
    // visual without a child list ends the descent.
    template <class Kind>
    static void collect(CVisualOb* visual, std::vector<Kind*>& found) {
        if (auto* kind = dynamic_cast<Kind*>(visual))
            found.push_back(kind);
        if (CVisualOb::ChildList* children = visual->Children())
            for (CVisualOb* child : *children)
                collect(child, found);
    }
    template <class Kind>
    std::vector<Kind*> all() {
        std::vector<Kind*> found;
        for (CVisualOb* child : *paint->Children())
            collect(child, found);
        return found;
    }
    // A visual's rectangle and middle on the surface.
    static vl::ui::Rect on_surface(CVisualOb* visual) {
        const vl::ui::Rect r = visual->GetRect();
        const vl::ui::Point at = visual->ToWindowCoords(0, 0);
        return {at.x, at.y, at.x + r.width(), at.y + r.height()};
    }
    static vl::ui::Point centre(CVisualOb* visual) {
        const vl::ui::Rect r = on_surface(visual);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void click(CVisualOb* visual) {
        const vl::ui::Point p = centre(visual);
        surface.click(p.x, p.y);
    }

    // Has to precede paint, whose initialiser uses it.
    widget_rig::Surface surface{240, 200};
    SkinnedPaint* paint = surface.add(new SkinnedPaint());
};

std::vector<std::string> images(const std::vector<CMyBmpCtrl*>& controls) {
    std::vector<std::string> names;
    for (CMyBmpCtrl* control : controls)
        names.push_back(control->ImageName());
    return names;
}

// Keeps only labels in the two fonts that the test skin defines for routes, so a label of any
// other category cannot get into the comparison with the route names.
std::vector<std::string> texts(const std::vector<CMyTextLabel*>& labels) {
    std::vector<std::string> names;
    for (CMyTextLabel* label : labels)
        if (label->FontCategory() == "selector_text" || label->FontCategory() == "switch_label")
            names.push_back(label->Text());
    return names;
}

TEST_F(ListEntryLooks, EachStackOrStepperShowsItsControlsAndLabelsForTheSwitchsRoutes) {
    using Names = std::vector<std::string>;
    // The pictures and labels are listed in the order all() finds them, which makes the comparison
    // check the order of the controls as well as their number.
    struct Case {
        int appearance;
        Names images;
        Names labels;
    };
    // Appearances 1 and 2 have the same step button and one LED per route, and differ only in the
    // labels. Appearance 4 has a button per route instead, while 3 and 7 have a single label that
    // names the current route.
    const Case cases[] = {
        {1, {"button_sm", "led", "led", "led"}, {}},
        {2, {"button_sm", "led", "led", "led"}, {"a", "b", "c"}},
        {3, {"button_sm"}, {"a"}},
        {4, {"button_sm", "button_sm", "button_sm"}, {"a", "b", "c"}},
        {7, {"arrow_left", "arrow_right"}, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance);
        // Removes the previous case's look, or the child count below would grow by two with each
        // case.
        paint->DeleteOwnedChildren();
        ListOf(c.appearance, {"a", "b", "c"}, false);
        ASSERT_EQ(paint->Children()->size(), 2u) << "the title and one look";
        EXPECT_EQ(images(all<CMyBmpCtrl>()), c.images);
        EXPECT_EQ(texts(all<CMyTextLabel>()), c.labels);
    }
}

TEST_F(ListEntryLooks, ClickingAButtonOfTheStackChoosesItsRouteAndLightsOnlyIt) {
    Ctl_Combo* list = ListOf(4, {"a", "b", "c"});
    const std::vector<CMyBmpCtrl*> buttons = all<CMyBmpCtrl>();
    // Comparing with top + 1 allows the rows to touch: the test is the same as bottom <= top.
    ASSERT_EQ(buttons.size(), 3u);
    // One row each, top to bottom.
    EXPECT_LT(on_surface(buttons[0]).bottom, on_surface(buttons[1]).top + 1);
    EXPECT_LT(on_surface(buttons[1]).bottom, on_surface(buttons[2]).top + 1);
    click(buttons[2]);
    EXPECT_EQ(list->get_text(), "2");
    // One pixel is enough to tell the frames apart, because each frame of the test pictures has a
    // single colour throughout.
    const auto lit = [&](CMyBmpCtrl* button) {
        const vl::ui::Point p = centre(button);
        return surface.at(p.x, p.y);
    };
    EXPECT_EQ(lit(buttons[0]), kUnlitColour);
    EXPECT_EQ(lit(buttons[1]), kUnlitColour);
    EXPECT_EQ(lit(buttons[2]), kLitColour);
    click(buttons[0]);
    EXPECT_EQ(list->get_text(), "0");
    EXPECT_EQ(lit(buttons[0]), kLitColour);
    EXPECT_EQ(lit(buttons[2]), kUnlitColour);
    surface.write_png("list_entry_button_stack.png");
}

// controls[0] is the step button, and controls[1] to controls[3] are the LEDs of routes 0 to 2.
TEST_F(ListEntryLooks, TheLedStacksButtonStepsThroughTheRoutesWhileTheLedsOnlyShowThem) {
    Ctl_Combo* list = ListOf(2, {"a", "b", "c"});
    const std::vector<CMyBmpCtrl*> controls = all<CMyBmpCtrl>();
    ASSERT_EQ(controls.size(), 4u);
    CMyBmpCtrl* step = controls[0];
    const auto colour = [&](CMyBmpCtrl* control) {
        const vl::ui::Point p = centre(control);
        return surface.at(p.x, p.y);
    };
    EXPECT_EQ(colour(controls[1]), kLitColour);
    // An LED is read-only: clicking it chooses nothing.
    click(controls[3]);
    EXPECT_EQ(list->get_text(), "0");
    // The four clicks on the button take the choice from 0 to 1, 2, back to 0 and then to 1 again,
    // which leaves the LED at controls[2] as the lit one.
    click(step);
    EXPECT_EQ(list->get_text(), "1");
    click(step);
    click(step);
    EXPECT_EQ(list->get_text(), "0") << "past the last route the first comes again";
    click(step);
    EXPECT_EQ(colour(controls[1]), kUnlitColour);
    EXPECT_EQ(colour(controls[2]), kLitColour);
    EXPECT_EQ(colour(controls[3]), kUnlitColour);
    surface.write_png("list_entry_labeled_led_stack.png");
}

TEST_F(ListEntryLooks, TheSelectorStepsTheChoiceAndItsLabelNamesIt) {
    Ctl_Combo* selector = ListOf(3, {"a", "b", "c"});
    const std::vector<CMyBmpCtrl*> controls = all<CMyBmpCtrl>();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(texts(all<CMyTextLabel>()), std::vector<std::string>{"a"});
    click(controls[0]);
    EXPECT_EQ(selector->get_text(), "1");
    // The labels are collected again after the click, so this sees the text the selector shows now
    // and not the one read before.
    EXPECT_EQ(texts(all<CMyTextLabel>()), std::vector<std::string>{"b"});
    surface.write_png("list_entry_selector.png");
}

TEST_F(ListEntryLooks, TheArrowsStepBackAndForthAroundTheRoutes) {
    Ctl_Combo* arrows = ListOf(7, {"a", "b", "c"});
    const std::vector<CMyBmpCtrl*> controls = all<CMyBmpCtrl>();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_LT(on_surface(controls[0]).right, on_surface(controls[1]).left + 1);
    // With three routes, a step back from 0 wraps to 2, and the step forward that follows wraps
    // from 2 to 0.
    click(controls[0]);
    EXPECT_EQ(arrows->get_text(), "2") << "back from the first route is the last";
    EXPECT_EQ(texts(all<CMyTextLabel>()), std::vector<std::string>{"c"});
    click(controls[1]);
    EXPECT_EQ(arrows->get_text(), "0");
    EXPECT_EQ(texts(all<CMyTextLabel>()), std::vector<std::string>{"a"});
}

// Calls the layout function with the same choices, font height, knob size and label sizes as the
// look, and uses its result as the expected placement. It checks that the look applies the layout,
// not that the layout itself is right.
TEST_F(ListEntryLooks, TheRotarySwitchPlacesItsLabelsAndTicksByTheLayoutAroundTheKnob) {
    Ctl_Combo* list = ListOf(5, {"a", "b", "c", "d"});
    ASSERT_EQ(paint->Children()->size(), 2u);
    // The title is the first child, so the look is the last one.
    auto* group = dynamic_cast<GroupLoose*>(paint->Children()->back());
    ASSERT_NE(group, nullptr);
    const std::vector<CMyBmpCtrl*> knobs = all<CMyBmpCtrl>();
    ASSERT_EQ(knobs.size(), 1u);
    EXPECT_EQ(knobs[0]->ImageName(), "switch_rotary");
    std::vector<CMyTextLabel*> labels;
    for (CMyTextLabel* label : all<CMyTextLabel>())
        if (label->FontCategory() == "switch_label")
            labels.push_back(label);
    const std::vector<MultiLine*> ticks = all<MultiLine>();
    ASSERT_EQ(labels.size(), 4u);
    ASSERT_EQ(ticks.size(), 4u);
    std::vector<vl::ui::Size> sizes;
    // Measured from the real labels, so the expected layout does not depend on the metrics of the
    // font in use.
    for (CMyTextLabel* label : labels)
        sizes.push_back(label->GetPreferredSize());
    vl::gui::RotarySwitchLayout layout =
        vl::gui::layout_rotary_switch(list->choice_list(), 12, {10, 10}, sizes);
    EXPECT_FALSE(layout.two_columns);
    // The group moved everything by the smallest left and top of its items; the knob keeps its
    // place relative to each label.
    const vl::ui::Rect knob = knobs[0]->GetRect();
    for (size_t t = 0; t < labels.size(); ++t) {
        SCOPED_TRACE(t);
        // Distances from the knob are compared, as the group's shift cancels out in them: a label
        // at 5 and a knob at 30 in the layout give -25 wherever the group has moved both.
        EXPECT_EQ(labels[t]->GetRect().left - knob.left,
                  layout.labels[t].top_left.x - layout.knob.left);
        EXPECT_EQ(labels[t]->GetRect().top - knob.top,
                  layout.labels[t].top_left.y - layout.knob.top);
        MultiLine* tick = ticks[t];
        ASSERT_EQ(tick->Points().size(), layout.labels[t].tick.size());
        const vl::ui::Point first = tick->Points().front();
        // A tick's points are relative to its own rectangle, so the rectangle's left edge is added
        // before comparing with the layout.
        EXPECT_EQ(tick->GetRect().left + first.x - knob.left,
                  layout.labels[t].tick.front().x - layout.knob.left);
        EXPECT_EQ(tick->Colour(), kTickColour);
    }
    // Starts above any coordinate on the 240 x 200 surface, so the first item always replaces it.
    int left = 999;
    int top = 999;
    for (CVisualOb* item : *group->Children()) {
        left = std::min(left, item->GetRect().left);
        top = std::min(top, item->GetRect().top);
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    // The knob shows the chosen route through its cyclic mapping.
    list->set_text("3");
    // Route 3 is the last of the four and maps to 1.0. The value was set on the document object
    // and not by a click, so this also shows the knob following the document.
    EXPECT_FLOAT_EQ(knobs[0]->Mapper()->get_value(), 1.0f);
    surface.write_png("list_entry_rotary_switch.png");
}

// Without labels and ticks the knob is added to paint directly, so the last child is the bitmap
// control itself and not a group as in appearance 5.
TEST_F(ListEntryLooks, TheRotaryWithoutTextIsTheKnobAlone) {
    ListOf(6, {"a", "b", "c"}, false);
    ASSERT_EQ(paint->Children()->size(), 2u);
    auto* knob = dynamic_cast<CMyBmpCtrl*>(paint->Children()->back());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->ImageName(), "switch_rotary");
    EXPECT_TRUE(all<MultiLine>().empty());
}

}  // namespace
