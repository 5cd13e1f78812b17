// The insert menus on the menu model: module types by group for the view, plain items before
// submenus in alphabetical order without regard to case, no "Debug" or hidden types, files only
// where the view allows them (library files at the top under "VST Plugins"), "Prefab..." only
// in the structure view, and entries numbered as the container's insert operation reads them.
#include <gtest/gtest.h>

#include <strings.h>

#include "document/container.h"
#include "document/module_info.h"
#include "document/module_registry.h"
#include "document/module_table.h"
#include "document/module_type_lookup.h"
#include "document/project_document.h"
#include "gui/menus/insert_menus.h"
#include "gui/visual/panel_root.h"

namespace {

using vl::gui::BuildInsertMenus;
using vl::gui::kFirstInsertCommand;

// Searches this level only and matches case exactly, so "Controls" and "controls" are different
// entries. The result points into the menu's own items and is valid only while that menu lives
// unchanged; nullptr means no such entry.
const CMenu::Item* find(const CMenu& menu, const std::string& text) {
    for (const CMenu::Item& item : menu.items())
        if (item.text == text)
            return &item;
    return nullptr;
}

// Every level: plain items first, each kind in order without regard to case.
void expect_ordered(const CMenu& menu, const std::string& where) {
    // Once set, this stays true for the rest of the level, so a plain item anywhere after the
    // first submenu fails.
    bool seen_submenu = false;
    const CMenu::Item* previous = nullptr;
    for (const CMenu::Item& item : menu.items()) {
        const bool is_submenu = item.submenu != nullptr;
        EXPECT_FALSE(seen_submenu && !is_submenu) << where << ": " << item.text;
        // Only neighbours of the same kind are compared, since the first submenu may well sort
        // before the last plain item. Names that differ only in case compare as equal and may
        // stand in either order.
        if (previous != nullptr && (previous->submenu != nullptr) == is_submenu) {
            EXPECT_LE(strcasecmp(previous->text.c_str(), item.text.c_str()), 0)
                << where << ": " << previous->text << " / " << item.text;
        }
        seen_submenu |= is_submenu;
        previous = &item;
        if (is_submenu)
            expect_ordered(*item.submenu, where + "\\" + item.text);
    }
}

// Counts the entries that can be chosen at all depths; a submenu adds its contents but not itself.
int count_commands(const CMenu& menu) {
    int count = 0;
    for (const CMenu::Item& item : menu.items())
        count += item.submenu != nullptr ? count_commands(*item.submenu) : 1;
    return count;
}

class InsertMenus : public ::testing::Test {
protected:
    // Each test gets a registry of its own, so files added in one test can't shift the command
    // numbers in another.
    Module_Registry registry{Module_Registry::Options{"/p/", "/p/X.so", {}, {}}};
};

TEST_F(InsertMenus, ThePanelMenuOffersItsTypesByGroupInOrderWithoutPrefabsOrDebugTypes) {
    registry.AddFile("Controls", "Fancy_Knob.vl1", "/p/X/Controls/Fancy_Knob.vl1");
    registry.AddFile("Effects", "Reverb.vl1", "/p/X/Effects/Reverb.vl1");
    CMenu menu;
    BuildInsertMenus(menu, kFirstInsertCommand, MI_PANEL_VIEW, registry);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(find(menu, "Prefab..."), nullptr);
    EXPECT_EQ(find(menu, "Debug"), nullptr);
    expect_ordered(menu, "");
    int offered = 0;
    // A type's command is the first command plus its position in the registry, whether or not its
    // neighbours are shown. Types left out therefore leave gaps in the numbers instead of moving
    // later ones down, and has_item is checked both ways to prove it.
    for (int i = 0; i < registry.TypeCount(); ++i) {
        const Module_Info& type = *registry.TypeAtPosition(i);
        const bool shown = (type.Flags() & MI_PANEL_VIEW) != 0 && (type.Flags() & MI_HIDDEN) == 0 &&
                           type.GroupName() != "Debug";
        offered += shown;
        EXPECT_EQ(menu.has_item(kFirstInsertCommand + i), shown) << type.Name();
    }
    // The "Controls" file is offered with blanks for underscores; the other file is not.
    const CMenu::Item* controls = find(menu, "Controls");
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(controls->submenu, nullptr);
    const CMenu::Item* knob = find(*controls->submenu, "Fancy Knob");
    ASSERT_NE(knob, nullptr);
    // Files are numbered after all the types with one number skipped: with 50 types, these take
    // offsets 0 to 49 and the first file gets 51.
    EXPECT_EQ(knob->id, kFirstInsertCommand + registry.TypeCount() + 1);
    // The one command beyond the types is the knob, which proves that the "Effects" file is
    // nowhere in the menu.
    EXPECT_EQ(count_commands(menu), offered + 1);
}

TEST_F(InsertMenus, TheStructureMenuStartsWithPrefabAndPutsTopLevelLibrariesUnderVstPlugins) {
    // Two files without a group and one with a group, to show that only the first kind is gathered
    // under "VST Plugins".
    registry.AddFile("", "My_Synth.dll", "/p/X/My_Synth.dll");
    registry.AddFile("", "Other.so", "/p/X/Other.so");
    registry.AddFile("Drums", "Kit.vl1", "/p/X/Drums/Kit.vl1");
    CMenu menu;
    BuildInsertMenus(menu, kFirstInsertCommand, MI_STRUCTURE_VIEW, registry);
    ASSERT_FALSE(menu.empty());
    // Appended before the entries, it sorts among the plain items like any other.
    ASSERT_NE(find(menu, "Prefab..."), nullptr);
    EXPECT_EQ(find(menu, "Prefab...")->id, vl::gui::kPrefabCommand);
    expect_ordered(menu, "");
    const CMenu::Item* plugins = find(menu, "VST Plugins");
    ASSERT_NE(plugins, nullptr);
    ASSERT_NE(plugins->submenu, nullptr);
    // File numbers run on across submenus: the two libraries and then "Kit" take consecutive
    // commands, although "Kit" sits in another submenu.
    const int first_file = kFirstInsertCommand + registry.TypeCount() + 1;
    ASSERT_NE(find(*plugins->submenu, "My Synth"), nullptr);
    EXPECT_EQ(find(*plugins->submenu, "My Synth")->id, first_file);
    ASSERT_NE(find(*plugins->submenu, "Other"), nullptr);
    EXPECT_EQ(find(*plugins->submenu, "Other")->id, first_file + 1);
    const CMenu::Item* drums = find(menu, "Drums");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(find(*drums->submenu, "Kit")->id, first_file + 2);
    CMenu alternative;
    // The first command passed in also decides which prefab command the menu carries: with a base
    // 1000 higher it is the alternative one.
    BuildInsertMenus(alternative, kFirstInsertCommand + 1000, MI_STRUCTURE_VIEW, registry);
    EXPECT_EQ(find(alternative, "Prefab...")->id, vl::gui::kPrefabCommandAlternative);
}

TEST_F(InsertMenus, GroupsDifferingInCaseStaySeparateAndAnEntryNeverSitsInItsOwnSubmenu) {
    // The file has the same name as the last part of its group, the case in which an entry could
    // end up inside a submenu named like itself.
    registry.AddFile("Controls\\Sliders", "Sliders.vl1", "/p/X/a.vl1");
    registry.AddFile("controls", "Lower.vl1", "/p/X/b.vl1");
    CMenu menu;
    BuildInsertMenus(menu, kFirstInsertCommand, MI_STRUCTURE_VIEW, registry);
    const CMenu::Item* upper = find(menu, "Controls");
    const CMenu::Item* lower = find(menu, "controls");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper->submenu, lower->submenu);
    // "Controls\Sliders\Sliders" goes into "Controls", not into a "Sliders" of its own.
    const CMenu::Item* sliders = find(*upper->submenu, "Sliders");
    ASSERT_NE(sliders, nullptr);
    // Plain items come first in a level, so find meets the entry before any submenu of the same
    // name; a null submenu shows that it can be chosen directly.
    EXPECT_EQ(sliders->submenu, nullptr);
    expect_ordered(menu, "");
}

// The smallest document a container accepts here: every callback does nothing, and the public flag
// lets a test lock the document after the container has been connected to it.
class EditableDocument : public ProjectDocument {
public:
    void OnObjectNotification(int32_t, CDocOb*) override {}
    void SetModified() override {}
    bool IsEditable() const override { return editable; }
    void OpenObjectView(CDocOb&, int, const std::string&) override {}
    void ShowHelp(const std::string&) override {}
    void RequestIdle(CDocOb&) override {}
    void CancelIdle(CDocOb&) override {}
    bool editable = true;
};

TEST_F(InsertMenus, TheContextMenuOfAnEditablePanelCarriesTheInsertSubmenuOnly) {
    // AddContextMenuItems takes no registry, so the panel has to find the module types through the
    // installed lookup.
    ModuleTypeLookup* previous = ModuleTypeLookup::installed();
    ModuleTypeLookup::install(&registry);
    EditableDocument document;
    CContainer container;
    // The container is given only the document's address. Declaring document, container and panel
    // in this order destroys them in reverse, so none goes before the one that refers to it.
    container.SetDocument(&document);
    CMyView panel;
    panel.SetContainer(&container);
    CMenu menu;
    panel.AddContextMenuItems(&menu, 0, 0);
    ASSERT_EQ(menu.items().size(), 1u);
    EXPECT_EQ(menu.items()[0].text, "&Insert");
    ASSERT_NE(menu.items()[0].submenu, nullptr);
    // The top level holds just the one item, so has_item must look into submenus to find this
    // command.
    EXPECT_TRUE(menu.has_item(kFirstInsertCommand + registry.IndexOf("List Entry")));
    EXPECT_EQ(CVisualOb::contextObject, &panel);
    // Locked (as the plug-in's panel always is): no insert menu.
    document.editable = false;
    // A fresh menu, because AddContextMenuItems appends to what it is given and the first menu
    // already has its entry.
    CMenu locked;
    panel.AddContextMenuItems(&locked, 0, 0);
    EXPECT_TRUE(locked.empty());
    // Building the menu left this static pointer on the local panel; it must be cleared before the
    // panel is destroyed, or later code would find a dangling address.
    CVisualOb::contextObject = nullptr;
    ModuleTypeLookup::install(previous);
}

}  // namespace
