// A panel for the owner-drawn displays in tests: a project with the real document classes and
// engine units of the self-drawing controls, and a headless editor surface in which one module
// frame holds the display window of a document object. Pixels are read in the display window's
// client coordinates; input goes in at them too. What a test draws can be kept as a PNG in
// build/test_output/gui/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/container_classes.h"
#include "document/document_archive_classes.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/displays/owner_drawn_displays.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/paint_object.h"
#include "gui/visual/panel_root.h"
#include "gui/visual/root_view.h"
#include "module_docs/controls/controls_document_classes.h"
#include "module_docs/displays/displays_document_classes.h"
#include "module_docs/envelope/envelope_document_classes.h"
#include "module_docs/evolver/evolver_document_classes.h"
#include "module_docs/soundfont/soundfont_document_classes.h"
#include "module_docs/waveshaper/waveshaper_document_classes.h"
#include "modules/control/logic/logic_unit_classes.h"
#include "modules/control/midi/midi_unit_classes.h"
#include "modules/control/monitors/monitors_unit_classes.h"
#include "modules/control/panel/panel_unit_classes.h"
#include "modules/signal/filters/filters_unit_classes.h"
#include "modules/signal/generators/generators_unit_classes.h"
#include "platform/ui/png_file.h"
#include "platform/ui/system_colours.h"
#include "tests/engine/test_units.h"
#include "tests/support/document_project.h"

namespace displays_gui_test {

inline constexpr int kMidiSinkRow = 30;  // "MIDI Out"
inline constexpr vl::ui::ColourRef kPanelColour = vl::ui::rgb(90, 60, 30);

inline Module_Registry::Options registry_options() {
    Module_Registry::Options options;
    auto add = [&](std::span<const BuiltUnitClass> family) {
        for (const BuiltUnitClass& entry : family)
            options.unit_classes.push_back({entry.row, entry.create, entry.runs});
    };
    add(panel_unit_classes());
    add(monitors_unit_classes());
    add(logic_unit_classes());
    add(midi_unit_classes());
    add(generators_unit_classes());
    add(filters_unit_classes());
    options.unit_classes.push_back({kMidiSinkRow, &make_unit<engine_test::test_midi_sink>});
    options.document_classes = {{3, &CContainer::Create}};
    for (auto rows :
         {controls_document_classes(), displays_document_classes(), envelope_document_classes(),
          waveshaper_document_classes(), evolver_document_classes(), soundfont_document_classes()})
        for (const DocumentClassRow& row : rows)
            options.document_classes.push_back(row);
    return options;
}

inline const vl::ArchiveClassRegistry& archive_classes() {
    static const vl::ArchiveClassRegistry registry = [] {
        vl::ArchiveClassRegistry r;
        add_document_archive_classes(r);
        add_container_archive_classes(r);
        add_controls_archive_classes(r);
        add_displays_archive_classes(r);
        return r;
    }();
    return registry;
}

// The module visual around a display: it shows the document object, so clicks select it and
// its menu items come from it.
class ModuleFrame : public CPaintObject {
public:
    ModuleFrame(CDocOb& object, vl::ui::Rect rect) : object_(object) { rect_ = rect; }
    ~ModuleFrame() override {
        Close();
        DeleteOwnedChildren();
    }
    CDocOb* DocumentObject() override { return &object_; }
    ChildList* Children() override { return &children_; }
    void Paint(DC& dc) override { dc.fill_solid_rect(GetBounds(), kPanelColour); }

private:
    CDocOb& object_;
    ChildList children_;
};

class DisplayPanel : public doc_project::DocumentProject {
protected:
    static constexpr int kSurfaceWidth = 320;
    static constexpr int kSurfaceHeight = 200;
    // Where the display window sits on the surface.
    static constexpr vl::ui::Point kOrigin{20, 30};

    DisplayPanel() : DocumentProject(registry_options(), archive_classes()) {
        // The plug-in's panel is locked.
        document_.editable = false;
        display_.set_clock([this] { return now_ms_; });
    }
    ~DisplayPanel() override { Close(); }

    // The object's display window at kOrigin with the given client size.
    CMyOwnerDrawn* Show(CDocOb& object, vl::ui::Size size) {
        Close();
        root_view_ = std::make_unique<CVelostrumViewVST>();
        root_view_->SetDisplay(&display_);
        root_view_->SetRect({0, 0, kSurfaceWidth, kSurfaceHeight});
        frame_ = new ModuleFrame(
            object, {kOrigin.x, kOrigin.y, kOrigin.x + size.width, kOrigin.y + size.height});
        frame_->SetFlags(VF_OWNED, true);
        window_ = vl::gui::AddOwnerDrawnDisplay(object, frame_);
        EXPECT_NE(window_, nullptr);
        if (window_ != nullptr)
            window_->SetRect({0, 0, size.width, size.height});
        AdoptIntoPanel(frame_);
        display_.paint_all();
        return window_;
    }
    // Under a panel root over the project's container, as the editor builds it, then opened.
    void AdoptIntoPanel(CVisualOb* frame) {
        auto* panel = new CMyView();
        panel->SetContainer(&root());
        panel->AdoptChild(frame, false);
        root_view_->AdoptChild(panel, true);
        root_view_->Open();
    }
    void Close() {
        if (root_view_ != nullptr)
            root_view_->Close();
        root_view_.reset();
        window_ = nullptr;
        frame_ = nullptr;
    }

    // A document object outside the project that lives until the panel is closed.
    template <class T>
    T& Keep() {
        kept_.push_back(std::make_unique<T>());
        return static_cast<T&>(*kept_.back());
    }

    // Display coordinates.
    vl::ui::ColourRef At(int x, int y) {
        return display_.surface().colour_at(kOrigin.x + x, kOrigin.y + y);
    }
    // The rows of a column drawn in that colour.
    std::vector<int> RowsOf(int x, vl::ui::ColourRef colour, int height) {
        std::vector<int> rows;
        for (int y = 0; y < height; ++y)
            if (At(x, y) == colour)
                rows.push_back(y);
        return rows;
    }
    int CountIn(vl::ui::Rect area, vl::ui::ColourRef colour) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) == colour ? 1 : 0;
        return count;
    }
    // Pixels of the area that are neither the window's background nor any of the colours.
    int InkIn(vl::ui::Rect area, std::initializer_list<vl::ui::ColourRef> except) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const vl::ui::ColourRef c = At(x, y);
                bool listed = c == Background();
                for (vl::ui::ColourRef e : except)
                    listed = listed || c == e;
                count += listed ? 0 : 1;
            }
        return count;
    }
    static vl::ui::ColourRef Background() {
        return vl::ui::system_colour(vl::ui::SystemColour::dark_shadow_3d);
    }
    void Repaint() {
        display_.idle();
        display_.paint_all();
    }
    void Press(int x, int y, int flags = 0) { display_.press(kOrigin.x + x, kOrigin.y + y, flags); }
    void Move(int x, int y, int flags = MK_LBUTTON) {
        display_.move(kOrigin.x + x, kOrigin.y + y, flags);
    }
    void Release(int x, int y, int flags = 0) {
        display_.release(kOrigin.x + x, kOrigin.y + y, flags);
    }
    // Time passes and the display's idle step runs (its timers, then its repaints).
    void Idle(int64_t ms) {
        now_ms_ += ms;
        display_.idle();
    }
    void SavePng(const std::string& name) {
        const std::filesystem::path folder =
            std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        display_.paint_all();
        EXPECT_TRUE(vl::ui::write_png(display_.surface(), (folder / (name + ".png")).string()));
    }

    std::vector<std::unique_ptr<CDocOb>> kept_;
    int64_t now_ms_ = 1000;
    vl::gui::HeadlessDisplay display_{kSurfaceWidth, kSurfaceHeight};
    std::unique_ptr<CVelostrumViewVST> root_view_;
    ModuleFrame* frame_ = nullptr;
    CMyOwnerDrawn* window_ = nullptr;
};

}  // namespace displays_gui_test
