// What the widget tests stand on: a parameter that keeps its text and records every write, and
// a small editor surface with a top window whose children the widgets are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/generic_parameter.h"
#include "gui/visual/headless_display.h"
#include "gui/visual/wnd_ob.h"
#include "platform/ui/png_file.h"

namespace widget_rig {

class RecordingParameter : public generic_parameter {
public:
    RecordingParameter(int data_type, std::string choices, std::string text)
        : data_type_(data_type), choices_(std::move(choices)), text_(std::move(text)) {}

    std::string unit_label() const override { return {}; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return true; }
    bool is_editable() const override { return editable; }
    std::string get_text() const override { return text_; }
    // Stores the text and tells the listeners, as a parameter does after an edit.
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        texts.push_back(text_);
        notify_value_changed();
    }
    void set_normalised(float value) override {
        normalised.push_back(value);
        if (data_type_ == DT_DOUBLE) {
            shown_normalised = value;
            text_ = std::to_string(value * 10.0f);
            notify_value_changed();
        } else {
            generic_parameter::set_normalised(value);
        }
    }
    float get_normalised() const override {
        return data_type_ == DT_DOUBLE ? shown_normalised : generic_parameter::get_normalised();
    }
    std::string get_name() const override { return "p"; }
    void set_name(std::string_view) override {}
    int datatype() const override { return data_type_; }
    std::string choice_list() const override { return choices_; }
    std::string description() const override { return hint; }
    std::string file_extension() const override { return extension; }
    bool is_file_name() const override { return !extension.empty(); }

    void set_choices(std::string choices) {
        choices_ = std::move(choices);
        notify_choices_changed();
    }
    void set_editable(bool state) {
        editable = state;
        notify_editable_changed();
    }

    bool editable = true;
    std::string hint = "hint";
    std::string extension;
    float shown_normalised = 0.0f;
    std::vector<std::string> texts;
    std::vector<float> normalised;

private:
    int data_type_;
    std::string choices_;
    std::string text_;
};

// The editor's top window: the widgets' windows are its children.
class TopWindow : public CWndOb {
public:
    explicit TopWindow(vl::gui::HeadlessDisplay& display) : display_(display) {}
    // The widgets of a surface that was never opened are deleted too.
    ~TopWindow() override {
        Close();
        for (CVisualOb* child : ChildList(children_))
            delete child;
    }
    ChildList* Children() override { return &children_; }
    void Open() override {
        CreateTopWindow(display_);
        CVisualOb::Open();
    }
    void DrawBackground(DC& dc) override {
        dc.fill_solid_rect(GetBounds(), vl::ui::rgb(0, 96, 64));
    }

private:
    vl::gui::HeadlessDisplay& display_;
    ChildList children_;
};

class Surface {
public:
    explicit Surface(int width = 240, int height = 180) : display(width, height), top(display) {
        display.set_clock([this] { return now_ms; });
        top.SetRect({0, 0, width, height});
    }
    // Adopts, opens (the widget's window is made) and paints.
    template <typename Widget>
    Widget* add(Widget* widget) {
        top.AdoptChild(widget, false);
        widget->SetFlags(VF_OWNED, true);
        if (top.HasFlags(VF_OPEN))
            widget->Open();
        return widget;
    }
    void open() {
        top.Open();
        display.paint_all();
    }
    vl::ui::ColourRef at(int x, int y) {
        display.idle();
        return display.surface().colour_at(x, y);
    }
    void click(int x, int y, int flags = 0) {
        display.press(x, y, flags);
        display.release(x, y, flags);
    }
    void type(const std::string& text) {
        for (char c : text)
            display.character(static_cast<unsigned char>(c), 0);
    }
    void key(int code, int flags = 0) {
        display.key_down(code, flags);
        display.key_up(code, flags);
    }
    // Written for a person to look at; the tests read the pixels themselves.
    void write_png(const std::string& name) {
        display.idle();
        const std::filesystem::path folder =
            std::filesystem::path(VELOSTRUM_BINARY_DIR) / "test_output" / "gui";
        std::filesystem::create_directories(folder);
        vl::ui::write_png(display.surface(), (folder / name).string());
    }

    int64_t now_ms = 1000;
    vl::gui::HeadlessDisplay display;
    TopWindow top;
};

}  // namespace widget_rig
