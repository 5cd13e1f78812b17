// The properties page with the panel's own widgets, on a container with a real panel control:
// the name cell renames the control when its edit commits, the controller list assigns the
// control's MIDI controller (and its "<None>"/"<none>" entries clear it), the NRPN cell's edit
// and spin button write the NRPN, each shows again what the document holds when it changes, Tab
// walks the value widgets row by row, the help button asks for the module's help, a control
// deleted under its row leaves the cells writing nothing, and the page is drawn with its
// widgets; a hosted plug-in's table shows its parameters as knobs with their value text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "document/it_parameter_list.h"
#include "document/notification_codes.h"
#include "gui/containers/layout_view_factory.h"
#include "gui/containers/scroll_decorator.h"
#include "gui/controls/bitmap_control.h"
#include "gui/gui_view_factory.h"
#include "gui/panel/group.h"
#include "gui/panel/param_msg_map.h"
#include "gui/panel/text_label.h"
#include "gui/save_png.h"
#include "gui/skins/skin_manager.h"
#include "gui/structure/panel_page_widgets.h"
#include "gui/structure/properties_page.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/root_view.h"
#include "gui/widgets/my_button.h"
#include "gui/widgets/my_combobox.h"
#include "gui/widgets/my_edit.h"
#include "gui/widgets/my_spin_button_ctrl.h"
#include "gui/widgets/widget_look.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/controls/ctl_slider.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "platform/message_sink.h"
#include "tests/support/document_project.h"

namespace {

using vl::ui::ColourRef;
using vl::ui::rgb;

constexpr ColourRef kLabelColour = rgb(255, 255, 255);
constexpr int kHome = 36;
constexpr int kEscape = 27;

Module_Registry::Options registry_options() {
    Module_Registry::Options options;
    for (const BuiltUnitClass& entry : panel_unit_classes())
        options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    options.document_classes = {{3, &CContainer::Create}};
    for (const DocumentClassRow& row : controls_document_classes())
        options.document_classes.push_back(row);
    return options;
}

const vl::ArchiveClassRegistry& archive_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        return r;
    }();
    return registry;
}

class PanelPage : public doc_project::DocumentProject {
protected:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 640;

    PanelPage() : DocumentProject(registry_options(), archive_classes()) {}

    void SetUp() override {
        // The cells' widgets are default widgets, as the editor's factory makes them.
        GuiViewFactory::Install();
        vl::MessageSink::instance().set_echo(false);
        manager_ = &vl::gui::SkinManager::Acquire();
        manager_->set_skins_root("/nonexistent-skins-root/");
        auto skin = std::make_unique<vl::gui::SkinInfo>(*manager_, "default", 0);
        skin->AdoptArchived("default", {},
                            {{"control_edit", "Arial", 13, rgb(0, 0, 0)},
                             {"control_label", "Arial", 13, kLabelColour}});
        manager_->AddSkin(std::move(skin));
        display_.set_clock([this] { return now_ms_; });
        slider_ = Add<Ctl_Slider>("Slider", "Cutoff");
        ASSERT_NE(slider_, nullptr);
    }
    void TearDown() override {
        root_view_.Close();
        root_view_.SetDisplay(nullptr);
        vl::gui::SkinManager::Release();
        GuiViewFactory::Uninstall();
    }

    // The object's page in its scroll decorator, as the editor's view factory makes it.
    void Show(CDocOb& object) {
        root_view_.SetDocument(&root());
        root_view_.SetDisplay(&display_);
        root_view_.SetRect({0, 0, kWidth, kHeight});
        LayoutViewFactory editor_views;
        editor_views.AddPropertiesPage(object, &root_view_);
        auto* decorator = dynamic_cast<ScrollDecorator*>(root_view_.Child());
        ASSERT_NE(decorator, nullptr);
        page_ = dynamic_cast<CControlClient_properties*>(decorator->Child());
        ASSERT_NE(page_, nullptr);
        decorator->SetRect({0, 0, kWidth, kHeight});
        root_view_.Open();
        display_.paint_all();
    }

    // The item in a cell of the page.
    CVisualOb* Cell(int row, int column) {
        for (CVisualOb* child : *page_->Children()) {
            int r = 0, c = 0;
            if (page_->CellOf(child, r, c) && r == row && c == column)
                return child;
        }
        return nullptr;
    }
    // The row whose name cell reads the text.
    int RowNamed(const std::string& name) {
        for (int row = 0; row < page_->RowCount(); ++row) {
            CVisualOb* cell = Cell(row, CControlClient_properties::kNameColumn);
            if (auto* edit = dynamic_cast<CMyEdit*>(cell);
                edit != nullptr && edit->WindowText() == name)
                return row;
            if (auto* label = dynamic_cast<CMyTextLabel*>(cell);
                label != nullptr && label->Text() == name)
                return row;
        }
        return -1;
    }
    // What each row holds, as "column:kind text" cells in column order.
    std::vector<std::string> RowTexts() {
        std::vector<std::string> rows;
        for (int row = 0; row < page_->RowCount(); ++row) {
            std::string line;
            for (int column = 0; column <= CControlClient_properties::kNrpnColumn; ++column) {
                CVisualOb* cell = Cell(row, column);
                if (cell == nullptr)
                    continue;
                line += (line.empty() ? "" : " ") + std::to_string(column) + ":" + Describe(cell);
            }
            rows.push_back(line);
        }
        return rows;
    }
    static std::string Describe(CVisualOb* cell) {
        if (auto* edit = dynamic_cast<CMyEdit*>(cell))
            return "edit " + edit->WindowText();
        if (auto* label = dynamic_cast<CMyTextLabel*>(cell))
            return "label " + label->Text();
        if (auto* button = dynamic_cast<CMyButton*>(cell))
            return "button " + button->Caption();
        if (auto* list = dynamic_cast<CMyCombobox*>(cell))
            return "list " + list->Entries()[size_t(std::max(list->SelectedIndex(), 0))].name;
        if (auto* group = dynamic_cast<CGroup*>(cell)) {
            CMyEdit* edit = nullptr;
            bool spin = false;
            for (CVisualOb* item : *group->Children()) {
                edit = edit != nullptr ? edit : dynamic_cast<CMyEdit*>(item);
                spin = spin || dynamic_cast<CMySpinButtonCtrl*>(item) != nullptr;
            }
            if (edit != nullptr && spin)
                return "edit+spin " + edit->WindowText();
        }
        return "other";
    }
    template <class Widget>
    Widget* CellAs(int row, int column) {
        return dynamic_cast<Widget*>(Cell(row, column));
    }
    // A visual's top-left on the surface.
    vl::ui::Point Origin(CVisualOb* visual) {
        const vl::ui::Rect r = visual->GetRect();
        return visual->Parent()->ToWindowCoords(r.left, r.top);
    }
    void Click(CVisualOb* visual, int dx = 4, int dy = 4) {
        const vl::ui::Point at = Origin(visual);
        display_.press(at.x + dx, at.y + dy, 0);
        display_.release(at.x + dx, at.y + dy, 0);
        display_.idle();
    }
    void Type(const std::string& text) {
        for (char c : text)
            display_.character(static_cast<unsigned char>(c), 0);
    }
    ColourRef At(int x, int y) { return display_.surface().colour_at(x, y); }
    int CountIn(const vl::ui::Rect& area, ColourRef colour) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) == colour ? 1 : 0;
        return count;
    }
    // Pixels of text ink: dark in every channel, as antialiased black text is.
    int DarkIn(const vl::ui::Rect& area) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const ColourRef c = At(x, y);
                count +=
                    vl::ui::red_of(c) < 80 && vl::ui::green_of(c) < 80 && vl::ui::blue_of(c) < 80
                        ? 1
                        : 0;
            }
        return count;
    }
    std::string ControllerPlug() { return Plug(slider_, "MIDI Controller ID")->ValueText(); }
    std::string NrpnPlug() { return Plug(slider_, "MIDI NRPN")->ValueText(); }

    vl::gui::SkinManager* manager_ = nullptr;
    vl::gui::HeadlessDisplay display_{kWidth, kHeight};
    CVelostrumViewVST root_view_;
    CControlClient_properties* page_ = nullptr;
    Ctl_Slider* slider_ = nullptr;
    int64_t now_ms_ = 1000;
};

TEST_F(PanelPage, RowsHoldThePanelsWidgets) {
    Show(root());
    const std::vector<std::string> expected = {
        "0:label Module 2:button Help...",
        "0:label Title 1:edit Main",
        "0:label Plugs",
        "0:label Label 1:label Default 2:label Units",
        "0:label Options",
        "0:label Label 1:label Default 2:label Units",
        "0:label Polyphony 1:edit+spin 6 2:label ",
        "0:label MIDI Automation 1:other 2:label ",
        "0:label Skin 1:list default 2:label ",
        "0:label Automation",
        "0:label Label 1:label Default 3:label Ctrlr 4:label RPN",
        "0:edit Cutoff 1:edit 0.000 3:list <None> 4:edit+spin 0",
    };
    EXPECT_EQ(RowTexts(), expected);
    // The name of a parameter that cannot be renamed is a label; the maps behind the name,
    // controller and NRPN cells are invisible children of the page.
    int maps = 0;
    for (CVisualOb* child : *page_->Children())
        if (auto* map = dynamic_cast<ParamMsgMap*>(child)) {
            ++maps;
            EXPECT_TRUE(map->HasFlags(VF_OWNED));
            EXPECT_FALSE(map->HitTest({0, 0}));
        }
    // Title, Polyphony, MIDI Automation, Skin, and the control's name, controller and NRPN.
    EXPECT_EQ(maps, 7);
}

TEST_F(PanelPage, TypingANameAndCommittingRenamesTheControl) {
    Show(root());
    const int row = RowNamed("Cutoff");
    ASSERT_GE(row, 0);
    auto* name = CellAs<CMyEdit>(row, CControlClient_properties::kNameColumn);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetTooltipText(), "Parameter Name");
    // The panel's title label of the control follows the module's title.
    CMyTextLabel title("Cutoff", {0, 0, 60, 16}, true);
    static_cast<CDocOb*>(slider_)->AddListener(&title);
    // A click at the end of the text, Shift+Home selects it all; typing replaces it.
    Click(name, name->GetRect().width() - 3);
    EXPECT_EQ(CVisualOb::focusObject, name);
    display_.set_modifiers(MK_SHIFT);
    display_.key_down(kHome, MK_SHIFT);
    display_.key_up(kHome, MK_SHIFT);
    display_.set_modifiers(0);
    EXPECT_EQ(name->SelectedText(), "Cutoff");
    Type("Bright");
    // Nothing is written while typing, only when the edit commits.
    EXPECT_EQ(slider_->GetTitle(), "Cutoff");
    document_.events.clear();
    display_.character('\r', 0);
    EXPECT_NE(CVisualOb::focusObject, name);
    EXPECT_EQ(slider_->GetTitle(), "Bright");
    EXPECT_EQ(slider_->get_name(), "Bright");
    EXPECT_NE(std::find(document_.events.begin(), document_.events.end(), "modified"),
              document_.events.end());
    EXPECT_EQ(title.Text(), "Bright");
    EXPECT_EQ(name->WindowText(), "Bright");
    static_cast<CDocOb*>(slider_)->RemoveListener(&title);
    // The edit shows what it holds.
    display_.idle();
    const vl::ui::Point at = Origin(name);
    const vl::ui::Rect r = name->GetRect();
    EXPECT_GT(
        CountIn({at.x + 2, at.y + 2, at.x + r.width() - 2, at.y + r.height() - 2}, rgb(0, 0, 0)),
        10);
}

TEST_F(PanelPage, TheControllerListAssignsAndClearsTheControlsController) {
    Show(root());
    const int row = RowNamed("Cutoff");
    auto* list = CellAs<CMyCombobox>(row, CControlClient_properties::kControllerColumn);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTooltipText(), "Controller");
    // "<None>" first, then the controller list's own "<none>", then the controllers.
    ASSERT_GT(list->Entries().size(), 3u);
    EXPECT_EQ(list->Entries()[0].name, "<None>");
    EXPECT_EQ(list->Entries()[0].value, -1);
    EXPECT_EQ(list->Entries()[1].name, "<none>");
    EXPECT_EQ(list->Entries()[1].value, -1);
    EXPECT_EQ(list->Entries()[2].name, "0 - Bank Select");
    EXPECT_EQ(list->SelectedIndex(), 0);
    // A character picks the next entry that begins with it: controller 7.
    Click(list);
    display_.key_down(kEscape, 0);
    display_.key_up(kEscape, 0);
    Type("7");
    EXPECT_EQ(ControllerPlug(), "7");
    EXPECT_EQ(slider_->midi_controller_id(), 7);
    EXPECT_EQ(list->Entries()[size_t(list->SelectedIndex())].name.rfind("7 ", 0), 0u);
    // The NRPN entry stands for 99.
    const auto nrpn = std::find_if(list->Entries().begin(), list->Entries().end(),
                                   [](const CMyCombobox::Entry& e) { return e.value == 99; });
    ASSERT_NE(nrpn, list->Entries().end());
    EXPECT_EQ(nrpn->name, "98/99 - NRPN");
    list->Choose(int(nrpn - list->Entries().begin()));
    EXPECT_EQ(slider_->midi_controller_id(), 99);
    // Both "<None>" and "<none>" clear the assignment.
    for (int entry : {1, 0}) {
        list->Choose(12);
        ASSERT_NE(slider_->midi_controller_id(), -1);
        list->Choose(entry);
        EXPECT_EQ(ControllerPlug(), "-1") << entry;
        EXPECT_EQ(slider_->midi_controller_id(), -1) << entry;
    }
    // An assignment made elsewhere shows in the list.
    slider_->set_midi_controller_id(64);
    EXPECT_EQ(list->Entries()[size_t(list->SelectedIndex())].value, 64);
}

TEST_F(PanelPage, TheNrpnCellsEditAndSpinButtonWriteTheControlsNrpn) {
    Show(root());
    const int row = RowNamed("Cutoff");
    auto* group = CellAs<CGroup>(row, CControlClient_properties::kNrpnColumn);
    ASSERT_NE(group, nullptr);
    CMyEdit* edit = nullptr;
    CMySpinButtonCtrl* spin = nullptr;
    for (CVisualOb* item : *group->Children()) {
        edit = edit != nullptr ? edit : dynamic_cast<CMyEdit*>(item);
        spin = spin != nullptr ? spin : dynamic_cast<CMySpinButtonCtrl*>(item);
    }
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Buddy(), edit);
    EXPECT_EQ(spin->RangeLow(), 0);
    EXPECT_EQ(spin->RangeHigh(), 16383);
    EXPECT_EQ(edit->GetTooltipText(), "Non Registered Parameter Number");
    // Typed, and committed by a click elsewhere (the cell is not in the Tab order, so Tab and
    // Enter keep the focus in it).
    edit->SetFocus();
    Type("1234");
    display_.character('\t', 0);
    EXPECT_EQ(CVisualOb::focusObject, edit);
    EXPECT_EQ(NrpnPlug(), "0");
    Click(CellAs<CMyEdit>(1, CControlClient_properties::kValueColumn));
    EXPECT_EQ(NrpnPlug(), "1234");
    EXPECT_EQ(slider_->midi_nrpn(), 1234);
    EXPECT_EQ(spin->Position(), 1234);
    // A click on the upper arrow steps up at once, and the step reaches the control (in plain
    // digits past a thousand).
    Click(spin, 2, 2);
    EXPECT_EQ(edit->WindowText(), "1235");
    EXPECT_EQ(slider_->midi_nrpn(), 1235);
    const vl::ui::Rect s = spin->GetRect();
    Click(spin, 2, s.height() - 3);
    EXPECT_EQ(slider_->midi_nrpn(), 1234);
    EXPECT_EQ(NrpnPlug(), "1234");
    // Changed elsewhere, the cell shows it again.
    slider_->set_midi_nrpn(300);
    EXPECT_EQ(edit->WindowText(), "300");
    EXPECT_EQ(spin->Position(), 300);
}

TEST_F(PanelPage, TabWalksTheValueWidgetsRowByRowAndWrapsToTheTitle) {
    Show(root());
    std::vector<std::pair<int, int>> order;  // (tab index, row)
    for (CVisualOb* child : *page_->Children()) {
        int r = 0, c = 0;
        if (child->TabIndex() >= 0 && page_->CellOf(child, r, c)) {
            EXPECT_EQ(c, CControlClient_properties::kValueColumn);
            order.push_back({child->TabIndex(), r});
        }
    }
    std::sort(order.begin(), order.end());
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 6}, {2, 7}, {3, 8}, {4, 11}};
    EXPECT_EQ(order, expected);
    // From the title's edit, Tab goes into the next row's edit and spin group, on to the flag
    // button, the list and the control's value, then back to the title.
    auto* title = CellAs<CMyEdit>(1, CControlClient_properties::kValueColumn);
    ASSERT_NE(title, nullptr);
    Click(title);
    std::vector<int> rows;
    for (int step = 0; step < 5; ++step) {
        display_.character('\t', 0);
        int r = -1, c = 0;
        for (CVisualOb* v = CVisualOb::focusObject; v != nullptr; v = v->Parent())
            if (v->Parent() == page_)
                page_->CellOf(v, r, c);
        rows.push_back(r);
    }
    EXPECT_EQ(rows, (std::vector<int>{6, 7, 8, 11, 1}));
    EXPECT_EQ(CVisualOb::focusObject, title);
}

TEST_F(PanelPage, ThePageIsDrawnWithItsWidgets) {
    Show(root());
    slider_->set_midi_controller_id(7);
    display_.idle();
    display_.paint_all();
    vl::test::save_png(display_.surface(), "properties_page_widgets.png");
    const int row = RowNamed("Cutoff");
    auto inside = [this](CVisualOb* visual) {
        const vl::ui::Point at = Origin(visual);
        const vl::ui::Rect r = visual->GetRect();
        return vl::ui::Rect{at.x, at.y, at.x + r.width(), at.y + r.height()};
    };
    // The section titles: white text on blue.
    auto* automation = CellAs<CMyTextLabel>(row - 2, 0);
    ASSERT_NE(automation, nullptr);
    EXPECT_EQ(automation->Text(), "Automation");
    const vl::ui::Rect title = inside(automation);
    EXPECT_GT(CountIn(title, rgb(0, 0, 255)), title.width() * title.height() / 2);
    EXPECT_GT(CountIn(title, rgb(255, 255, 255)), 5);
    // The edits: a black frame round a white field with the text in black.
    const vl::ui::Rect name = inside(Cell(row, 0));
    EXPECT_EQ(At(name.left, name.top + name.height() / 2), rgb(0, 0, 0));
    EXPECT_EQ(At(name.right - 2, name.top + name.height() / 2), rgb(255, 255, 255));
    EXPECT_GT(CountIn({name.left + 2, name.top + 2, name.right - 2, name.bottom - 2}, rgb(0, 0, 0)),
              10);
    // The list shows the chosen controller's name beside its arrow button.
    const vl::ui::Rect list = inside(Cell(row, 3));
    EXPECT_GT(CountIn(list, vl::gui::widget_look::face()), 20);
    EXPECT_GT(DarkIn({list.left + 2, list.top + 2, list.left + 30, list.bottom - 2}), 10);
    // The header labels in their blue-grey, the row lines in light grey.
    EXPECT_GT(CountIn({0, 0, kWidth, kHeight}, CControlClient_properties::kHeaderColour), 20);
    EXPECT_GT(CountIn({0, 0, kWidth, kHeight}, CGroup::kLineColour), 400);
}

TEST_F(PanelPage, TheHelpButtonShowsTheModulesHelpOnItsRelease) {
    Show(root());
    auto* help = CellAs<CMyButton>(0, 2);
    ASSERT_NE(help, nullptr);
    const vl::ui::Point at = Origin(help);
    display_.press(at.x + 4, at.y + 4, 0);
    EXPECT_TRUE(help->IsPushed());
    auto helps = [this] {
        return std::count_if(document_.events.begin(), document_.events.end(),
                             [](const std::string& e) { return e.rfind("help ", 0) == 0; });
    };
    EXPECT_EQ(helps(), 0);
    display_.release(at.x + 4, at.y + 4, 0);
    EXPECT_EQ(helps(), 1);
}

TEST_F(PanelPage, AControlDeletedUnderItsRowLeavesTheCellsWritingNothing) {
    Show(root());
    const int row = RowNamed("Cutoff");
    auto* name = CellAs<CMyEdit>(row, CControlClient_properties::kNameColumn);
    auto* list = CellAs<CMyCombobox>(row, CControlClient_properties::kControllerColumn);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(list, nullptr);
    const size_t children = root().Children().size();
    slider_->DeleteObject();
    slider_ = nullptr;
    EXPECT_EQ(root().Children().size(), children - 1);
    // The maps of its name, controller and NRPN have let it go and answer empty texts.
    int orphans = 0;
    for (CVisualOb* child : *page_->Children()) {
        auto* map = dynamic_cast<ParamMsgMap*>(child);
        if (map != nullptr && map->Watched() == nullptr) {
            ++orphans;
            EXPECT_EQ(map->get_text(), "");
        }
    }
    EXPECT_EQ(orphans, 3);
    list->Choose(5);
    name->SetFocus();
    Type("Gone");
    Click(CellAs<CMyEdit>(1, CControlClient_properties::kValueColumn));
    EXPECT_EQ(name->WindowText(), "Gone");
    display_.paint_all();
}

// A hosted plug-in's own parameter: a normalised value the plug-in keeps.
class HostedParameter : public generic_parameter {
public:
    explicit HostedParameter(std::string name) : name_(std::move(name)) {}
    std::string unit_label() const override { return "Hz"; }
    bool is_per_program() const override { return true; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override { return true; }
    std::string get_text() const override { return text_; }
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        notify_value_changed();
    }
    std::string get_name() const override { return name_; }
    void set_name(std::string_view) override {}
    int datatype() const override { return DT_HOSTED_NORMALISED; }
    std::string choice_list() const override { return {}; }
    std::string description() const override { return "Cutoff of the plug-in"; }
    std::string file_extension() const override { return {}; }
    bool is_file_name() const override { return false; }

private:
    std::string name_;
    std::string text_ = "0.25";
};

class HostedPlugin : public CDocOb {
public:
    std::unique_ptr<GenericIterator<generic_parameter>> CreateParameterIterator() override {
        return std::make_unique<it_parameter_list>(parameters);
    }
    std::vector<std::unique_ptr<generic_parameter>> parameters;
};

TEST_F(PanelPage, AHostedPluginsTableShowsAKnobWithItsValueText) {
    HostedPlugin plugin;
    plugin.parameters.push_back(std::make_unique<HostedParameter>("Cutoff"));
    CControlClient_vst1 table(plugin, PanelPageWidgets::instance());
    std::vector<std::string> rows;
    for (int row = 0; row < table.RowCount(); ++row) {
        std::string line;
        for (CVisualOb* child : *table.Children()) {
            int r = 0, c = 0;
            if (table.CellOf(child, r, c) && r == row)
                line += std::to_string(c) + ":" + Describe(child) + " ";
        }
        rows.push_back(line);
    }
    // The row's cells come in the order the table makes them: value, unit, name.
    const std::vector<std::string> expected = {"0:label Name 1:label Value 2:label Units ",
                                               "1:other 2:label Hz 0:label Cutoff "};
    EXPECT_EQ(rows, expected);
    auto* knob = dynamic_cast<CGroup*>([&]() -> CVisualOb* {
        for (CVisualOb* child : *table.Children())
            if (child->TabIndex() == 0)
                return child;
        return nullptr;
    }());
    ASSERT_NE(knob, nullptr);
    CMyBmpCtrl* control = nullptr;
    CMyTextLabel* readout = nullptr;
    for (CVisualOb* item : *knob->Children()) {
        control = control != nullptr ? control : dynamic_cast<CMyBmpCtrl*>(item);
        readout = readout != nullptr ? readout : dynamic_cast<CMyTextLabel*>(item);
    }
    ASSERT_NE(control, nullptr);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(control->ImageName(), "knob_sm");
    EXPECT_EQ(readout->Text(), "0.25");
    plugin.parameters[0]->set_text("0.5");
    EXPECT_EQ(readout->Text(), "0.5");
}

}  // namespace
