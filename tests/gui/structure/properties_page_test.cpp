// The properties page: the sections and their rows (title first, plugs, options, automation
// only when something can be automated), the columns each row fills, "Program" and "Program
// Name" left out, the Tab order of the value widgets, the help button, and the page drawn in its
// scroll decorator; and a hosted plug-in's parameter table.
#include "gui/structure/properties_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document_view_factory.h"
#include "document/it_parameter_list.h"
#include "document/module_info.h"
#include "document/plug2.h"
#include "engine/plug_types.h"
#include "gui/containers/panel_fixture.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/structure/page_label.h"

namespace vl::test {
namespace {

// A parameter with no pin behind it, whose answers come from the constructor or are fixed here.
// The automatable flag decides where a row lands: "Level" (true) goes under Automation, "Voices"
// (false) under Options.
class TestParameter : public generic_parameter {
public:
    TestParameter(std::string name, int type, bool automatable, bool per_program = false)
        : name_(std::move(name)),
          type_(type),
          automatable_(automatable),
          per_program_(per_program) {}
    bool can_be_automated() const override { return automatable_; }
    // The controller number is what the Automation row prints in column 3, so "Level" yields the
    // cell "3:7". Changing it changes the expected rows.
    int midi_controller_id() const override { return automatable_ ? 7 : -1; }
    std::string unit_label() const override { return "dB"; }
    bool is_per_program() const override { return per_program_; }
    // Not exposed but editable, so a row gets a name and a value widget, as with the plugs built
    // with the same two answers.
    bool is_exposed() const override { return false; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return text_; }
    void set_text(std::string_view text) override { text_ = std::string(text); }
    std::string get_name() const override { return name_; }
    void set_name(std::string_view name) override { name_ = std::string(name); }
    int datatype() const override { return type_; }
    std::string choice_list() const override { return type_ == DT_ENUM ? "range 1,16" : ""; }
    std::string description() const override { return {}; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

private:
    std::string name_;
    int type_;
    bool automatable_;
    bool per_program_;
    // Shown by the widgets as "[1]" wherever a row of one of these parameters is expected.
    std::string text_ = "1";
};

// Lets the base class initialiser of TestType receive a filled description in one expression;
// fields other than the type id keep their defaults.
Module_Info::Description described(const char* id) {
    Module_Info::Description description;
    description.type_id = id;
    return description;
}

// A module type with the pins the plugs below stand on; one of them is hidden.
class TestType : public Module_Info {
public:
    TestType() : Module_Info(described("Test")) {
        // The position in this list is the pin number passed to TestPlug, so reordering the pins
        // changes which plug is which. Direction picks the section: the DR_IN pins are expected
        // under Plugs and the DR_PARAMETER pin "Mode" under Options. The default texts "0" and "1"
        // are the values expected in the rows "Signal In" and "Mode".
        MutablePins() = {
            InterfaceObject(nullptr, "Signal In", DR_IN, DT_DOUBLE, "0", "", 0u, ""),
            InterfaceObject(nullptr, "MIDI In", DR_IN, DT_MIDI, "", "", 0u, ""),
            InterfaceObject(nullptr, "Quiet", DR_IN, DT_DOUBLE, "0", "", 0u, ""),
            InterfaceObject(nullptr, "Mode", DR_PARAMETER, DT_ENUM, "1", "range 1,4", 0u, ""),
            InterfaceObject(nullptr, "Spare", DR_IN, DT_DOUBLE, "0", "", IO_HIDDEN, ""),
        };
    }
};

// A plug whose listing answers the test chooses.
class TestPlug : public CPlug2 {
public:
    // The two answers are independent. Editable gives a row with a value widget and a unit,
    // exposed alone gives a bare name as for "MIDI In", and neither leaves the plug out as for
    // "Quiet".
    TestPlug(CUG* owner, int pin, bool exposed, bool editable)
        : CPlug2(owner, pin), exposed_(exposed), editable_(editable) {}
    bool is_exposed() const override { return exposed_; }
    bool is_editable() const override { return editable_; }
    std::string unit_label() const override { return "V"; }

private:
    bool exposed_;
    bool editable_;
};

class TestModule : public CDocOb {
public:
    // Hands out a new iterator over the module's own list on each call. The list holds unique
    // pointers and cannot be copied, so a test that edits it must do so before it builds the page.
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
        return std::make_unique<it_parameter_list>(parameters);
    }
    // Records instead of acting, so a test can count the commands a click sent and check their
    // codes.
    void OnCommand(int hint, int command) override { commands.push_back({hint, command}); }
    std::vector<std::unique_ptr<generic_parameter>> parameters;
    std::vector<std::pair<int, int>> commands;
};

// Default widgets that show the parameter's value text.
class TextWidgets : public DocumentViewFactory {
public:
    void AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) override {
        add_properties_page(object, paint_object);
    }
    // The label reads the parameter's text when asked, through a reference, so the parameter must
    // outlive the widget. The brackets let the expected rows tell a value widget from a plain
    // label.
    CVisualOb* CreateDefaultControl(generic_parameter& parameter,
                                    const DefaultControlChoice&) override {
        return new PageLabel([&parameter] { return "[" + parameter.get_text() + "]"; },
                             PropertyPageWidgets::kTransparent, rgb(0, 120, 0));
    }
    void AdoptItem(CVisualOb*, CVisualOb*) override {}
};

class PropertiesPage : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Must come before a test constructs its page, because the value widgets are made while
        // the page is built.
        DocumentViewFactory::install(&factory);
        auto& p = module.parameters;
        p.push_back(std::make_unique<TestPlug>(&owner, 0, false, true));
        p.push_back(std::make_unique<TestPlug>(&owner, 1, true, false));
        p.push_back(std::make_unique<TestPlug>(&owner, 2, false, false));
        p.push_back(std::make_unique<TestPlug>(&owner, 3, false, true));
        // Pin 4 is the hidden one. This plug is both exposed and editable and still gets no row,
        // which shows that the hidden flag outweighs both answers.
        p.push_back(std::make_unique<TestPlug>(&owner, 4, true, true));
        p.push_back(std::make_unique<TestParameter>("Title", DT_TEXT, false));
        // Automatable on purpose: left out by its name alone, even though it would otherwise
        // qualify for the Automation section.
        p.push_back(std::make_unique<TestParameter>("Program", DT_ENUM, true));
        p.push_back(std::make_unique<TestParameter>("Level", DT_DOUBLE, true));
        p.push_back(std::make_unique<TestParameter>("Voices", DT_ENUM, false));
        p.push_back(std::make_unique<TestParameter>("Program Name", DT_TEXT, false));
    }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        DocumentViewFactory::install(nullptr);
        PanelFixture::TearDown();
    }
    // What each row holds, as "column:text" cells in column order.
    static std::vector<std::string> rows(CGroup& page) {
        std::vector<std::string> out(size_t(page.RowCount()));
        std::vector<std::vector<std::pair<int, std::string>>> cells(out.size());
        for (CVisualOb* child : *page.Children()) {
            int row = 0, column = 0;
            // Children that occupy no cell are skipped, and the row and column are used only when
            // the lookup succeeds.
            if (!page.CellOf(child, row, column))
                continue;
            // Stays "?" for a child that is neither label nor button, so an unexpected kind of
            // widget shows up as a mismatch.
            std::string text = "?";
            if (auto* label = dynamic_cast<PageLabel*>(child))
                text = label->Text();
            else if (auto* button = dynamic_cast<PageButton*>(child))
                text = "(" + button->Caption() + ")";
            cells[size_t(row)].push_back({column, text});
        }
        for (size_t r = 0; r < out.size(); ++r) {
            // Children need not come in column order, so each row is sorted by column before it is
            // joined. For "Level" the cells (0, Level), (1, [1]), (3, 7) and (4, empty) become
            // "0:Level 1:[1] 3:7 4:"; a row without cells stays an empty string.
            std::sort(cells[r].begin(), cells[r].end());
            for (const auto& [column, text] : cells[r])
                out[r] += (out[r].empty() ? "" : " ") + std::to_string(column) + ":" + text;
        }
        return out;
    }

    TextWidgets factory;
    // Declaration order matters here: the owner is given the type's address and the module's plugs
    // are given the owner's. Destruction runs in reverse, so the plugs go first and the type last.
    TestType type;
    CUG owner{&type};
    TestModule module;
};

TEST_F(PropertiesPage, SectionsListTheirParametersWithTheirWidgets) {
    CControlClient_properties page(module);
    // Column 2 is absent from the "Level" row although the parameter has a unit, because the
    // Automation section has no Units column. Its RPN cell exists but is empty, hence the trailing
    // "4:".
    const std::vector<std::string> expected = {
        "0:Module 2:(Help...)",
        "0:Title 1:[1]",
        "0:Plugs",
        "0:Label 1:Default 2:Units",
        "0:Signal In 1:[0] 2:V",
        "0:MIDI In",
        "0:Options",
        "0:Label 1:Default 2:Units",
        "0:Mode 1:[1] 2:V",
        "0:Voices 1:[1] 2:dB",
        "0:Automation",
        "0:Label 1:Default 3:Ctrlr 4:RPN",
        "0:Level 1:[1] 3:7 4:",
    };
    EXPECT_EQ(rows(page), expected);
}

TEST_F(PropertiesPage, WithoutAutomatableParametersThereIsNoAutomationSection) {
    // The five plugs take indices 0 to 4, "Title" 5 and "Program" 6, so 7 is "Level". "Program"
    // stays and is automatable, so the test also shows that a left-out parameter does not bring
    // the section back.
    module.parameters.erase(module.parameters.begin() + 7);  // "Level"
    CControlClient_properties page(module);
    const std::vector<std::string> all = rows(page);
    EXPECT_EQ(all.back(), "0:Voices 1:[1] 2:dB");
    for (const std::string& row : all)
        EXPECT_EQ(row.find("Automation"), std::string::npos);
}

TEST_F(PropertiesPage, AnObjectWithoutParametersHasOnlyItsModuleTitleAndHelp) {
    TestModule empty;
    CControlClient_properties page(empty);
    // Plugs and Options keep their title and column heads even when empty, unlike Automation.
    const std::vector<std::string> expected = {"0:Module 2:(Help...)", "0:Plugs",
                                               "0:Label 1:Default 2:Units", "0:Options",
                                               "0:Label 1:Default 2:Units"};
    EXPECT_EQ(rows(page), expected);
}

TEST_F(PropertiesPage, TabCyclesThroughTheValueWidgetsInRowOrder) {
    CControlClient_properties page(module);
    std::vector<std::pair<int, std::string>> order;
    for (CVisualOb* child : *page.Children())
        if (child->TabIndex() >= 0)
            order.push_back({child->TabIndex(), dynamic_cast<PageLabel*>(child)->Text()});
    std::sort(order.begin(), order.end());
    // Title, Signal In, Mode, Voices and Level. "MIDI In" has no value widget and so takes no
    // index; the loop below checks that 0 to 4 are used without gaps.
    ASSERT_EQ(order.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(order[size_t(i)].first, i);
    int title_row = -1, level_row = -1, column = 0;
    CVisualOb* first = nullptr;
    CVisualOb* last = nullptr;
    for (CVisualOb* child : *page.Children()) {
        if (child->TabIndex() == 0)
            first = child;
        if (child->TabIndex() == 4)
            last = child;
    }
    page.CellOf(first, title_row, column);
    page.CellOf(last, level_row, column);
    EXPECT_EQ(title_row, 1);
    // Counting from the module row as 0, the section titles and column heads included, "Level" is
    // the thirteenth row.
    EXPECT_EQ(level_row, 12);
    // The page's focus goes to the first of them, and Tab walks on.
    page.SetFocus();
    EXPECT_EQ(CVisualOb::focusObject, first);
    first->FocusNext(true);
    EXPECT_EQ(CVisualOb::focusObject->TabIndex(), 1);
    // The focus pointer is static and the page dies with this scope, so it is reset rather than
    // left pointing at a destroyed widget.
    CVisualOb::focusObject = nullptr;
}

TEST_F(PropertiesPage, TheHelpButtonAsksForTheModulesHelp) {
    auto page_owned = std::make_unique<CControlClient_properties>(module);
    CControlClient_properties* page = page_owned.get();
    open_panel();
    auto* decorator = new ScrollDecorator();
    decorator->SetScrollMode(ScrollDecorator::kModeLimited);
    // The unique pointer gives the page up here; the raw pointer taken earlier is what the rest of
    // the test uses.
    decorator->AdoptChild(page_owned.release(), true);
    panel->AdoptChild(decorator, true);
    const vl::ui::Size size = decorator->GetPreferredSize();
    // The decorator asks for no room beyond the page's own, so at this size the page is shown
    // whole.
    EXPECT_EQ(size, page->GetPreferredSize());
    // Placed at (10, 10), which is why 10 is added to page coordinates in the clicks and pixel
    // checks below.
    decorator->SetRect({10, 10, 10 + size.width, 10 + size.height});
    decorator->Open();
    display.paint_all();
    save("properties_page.png");
    // Row 0, column 2: the button.
    CVisualOb* button = nullptr;
    for (CVisualOb* child : *page->Children())
        if (dynamic_cast<PageButton*>(child) != nullptr)
            button = child;
    ASSERT_NE(button, nullptr);
    const vl::ui::Rect r = button->GetRect();
    display.press(10 + r.left + 3, 10 + r.top + 3, 0);
    EXPECT_TRUE(dynamic_cast<PageButton*>(button)->Pushed());
    display.release(10 + r.left + 3, 10 + r.top + 3, 0);
    // One press and release sends exactly one command.
    ASSERT_EQ(module.commands.size(), 1u);
    EXPECT_EQ(module.commands[0].second, CMD_SHOW_HELP);
    // The section titles: opaque labels on blue.
    int title_row = 0, column = 0;
    for (CVisualOb* child : *page->Children()) {
        auto* label = dynamic_cast<PageLabel*>(child);
        if (label != nullptr && label->Text() == "Plugs") {
            page->CellOf(child, title_row, column);
            const vl::ui::Rect t = child->GetRect();
            // The bottom edge is exclusive, so bottom - 1 is the last row inside the label. The
            // corner is sampled to hit background rather than text.
            EXPECT_EQ(at(10 + t.left + 1, 10 + t.bottom - 1), rgb(0, 0, 255));
        }
    }
    // The row starts at 0, so this also fails if no "Plugs" label was found and the colour check
    // never ran.
    EXPECT_EQ(title_row, 2);
    // Row lines between the rows in light grey.
    EXPECT_TRUE(shows({10, 10, 10 + size.width, 10 + size.height}, CGroup::kLineColour));
}

TEST_F(PropertiesPage, AHostedPluginsTableListsItsOwnParameters) {
    TestModule plugin;
    plugin.parameters.push_back(std::make_unique<TestParameter>("Cutoff", DT_DOUBLE, true, true));
    plugin.parameters.push_back(std::make_unique<TestParameter>("Program", DT_ENUM, true, true));
    plugin.parameters.push_back(std::make_unique<TestParameter>("Bypass", DT_ENUM, false, false));
    plugin.parameters.push_back(
        std::make_unique<TestParameter>("Resonance", DT_DOUBLE, true, true));
    CControlClient_vst1 table(plugin);
    // One head row, with no module row or section titles. "Program" is left out though it has the
    // same flags as the listed rows; "Bypass", neither automatable nor per program, is left out
    // too.
    const std::vector<std::string> expected = {"0:Name 1:Value 2:Units", "0:Cutoff 1:[1] 2:dB",
                                               "0:Resonance 1:[1] 2:dB"};
    EXPECT_EQ(rows(table), expected);
}

}  // namespace
}  // namespace vl::test
