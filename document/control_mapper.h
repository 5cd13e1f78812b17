// Mappers: the small objects between a panel widget and the document. The bitmap-control
// mappers (control_mapper_bmc family) turn a skinned widget's value into a parameter value, a
// step through a choice list, or a program, bank or pattern action, and give the widget the
// parameter's value back when it changes. The feature mappers (control_mapper2 family) stand
// between a widget's control and a module's feature in a free control's binding ("Float to
// Event"). Each mapper is owned by the widget it serves. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "document/generic_control.h"
#include "document/generic_feature.h"
#include "document/notifiable.h"

class CDocOb;
class generic_parameter;

// What a bitmap-control mapper needs of the widget it serves.
class bitmap_control_target {
public:
    virtual ~bitmap_control_target() = default;
    // The value the widget shows, 0 to 1.
    virtual void SetValue(float value) = 0;
    // Pops up the program menu of the parameter at the widget (nothing without a panel).
    virtual void ShowProgramMenu(generic_parameter*) {}
};

// The widget that pops up a menu mapper's bank menu and takes the chosen command.
class menu_widget_target {
public:
    virtual ~menu_widget_target() = default;
    // "Load Bank" (34909), "Save Bank" (34910), "Load Inst" (34911), "Save Inst" (34912).
    virtual void ShowBankMenu() {}
};

// The pattern operations a menu mapper asks of a pattern sequencer.
class pattern_sequencer_target {
public:
    virtual ~pattern_sequencer_target() = default;
    virtual void ClearPattern(bool refresh) = 0;
    // The pattern-copy dialog (nothing without a panel).
    virtual void ShowPatternCopyDialog() {}
    // What the pattern-copy dialog reads and does: the pattern shown (-1 for none), and the
    // source pattern copied over first..last (nothing when last is below first).
    virtual int CurrentPatternIndex() const { return -1; }
    virtual void CopyPatternRange(int, int, int) {}
};

class control_mapper {
public:
    virtual ~control_mapper() = default;
};

class control_mapper_bmc : public control_mapper {
public:
    // The widget's value changed.
    virtual void on_control_value(float value) = 0;
    // The value the widget shows.
    virtual float get_value() { return 0.0f; }
    virtual void on_command(int, int) {}
    virtual void hint(std::string& text) { text.clear(); }

    // Set by the widget when it is built with the mapper.
    void set_bitmap_control(bitmap_control_target* control) { control_ = control; }
    bitmap_control_target* bitmap_control() const { return control_; }

protected:
    bitmap_control_target* control_ = nullptr;  // not owned
};

// Follows one parameter: OnValueChanged on every value change (31) and once when attached; a
// parameter that dies is forgotten.
class ParamWatcher : public Notifiable {
public:
    ParamWatcher() = default;
    ParamWatcher(const ParamWatcher&) = delete;
    ParamWatcher& operator=(const ParamWatcher&) = delete;
    ~ParamWatcher() override;
    void Watch(generic_parameter* parameter);
    virtual void OnValueChanged() = 0;
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    generic_parameter* parameter() const { return parameter_; }

private:
    generic_parameter* parameter_ = nullptr;  // not owned
};

// The widget sets the parameter's normalised value and shows it.
class control_mapper_bmc_param : public control_mapper_bmc, public ParamWatcher {
public:
    explicit control_mapper_bmc_param(generic_parameter* parameter) { Watch(parameter); }
    void on_control_value(float value) override;
    float get_value() override;
    void hint(std::string& text) override;
    void OnValueChanged() override;
};

// A widget on a parameter with a choice list: mode 3 maps the whole range; with a value text
// the widget selects that one choice; otherwise each press steps to the next choice (mode 1) or
// the previous one (other modes), wrapping around.
class control_mapper_bmc_enum : public control_mapper_bmc, public ParamWatcher {
public:
    static constexpr int kModeNext = 1;
    static constexpr int kModeRange = 3;

    control_mapper_bmc_enum(generic_parameter* parameter, int mode, std::string value_text);
    void on_control_value(float value) override;
    float get_value() override;
    void hint(std::string& text) override;
    void OnValueChanged() override;

private:
    int mode_;
    std::string value_text_;
};

// A button released on the panel (value 0): help, program menu, bank menu, previous or next
// program, clear or copy a pattern, copy programs, by kind.
class control_mapper_bmc_menu : public control_mapper_bmc {
public:
    enum Kind {
        kHelp = 0,
        kProgramMenu = 1,
        kBankMenu = 2,
        kPreviousProgram = 3,
        kNextProgram = 4,
        kClearPattern = 5,
        kCopyPattern = 6,
        kCopyPrograms = 7,
    };

    control_mapper_bmc_menu(int kind, CDocOb* object, menu_widget_target* menu_widget,
                            pattern_sequencer_target* sequencer);
    void on_control_value(float value) override;
    void on_command(int hint, int command_id) override;
    // For a widget that is not whole yet when its mapper is made.
    void set_menu_widget(menu_widget_target* widget) { menu_widget_ = widget; }

private:
    int kind_;
    CDocOb* object_;                       // not owned
    menu_widget_target* menu_widget_;      // not owned
    pattern_sequencer_target* sequencer_;  // not owned
};

class control_mapper_base {
public:
    virtual ~control_mapper_base() = default;
    virtual bool can_connect(generic_feature* feature, generic_control* control) = 0;
    virtual void connect(generic_feature* feature, generic_control* control) = 0;
};

// A float variable for the widget's control on one side, an event trigger on the feature on
// the other.
class control_mapper2 : public control_mapper_base,
                        public variable_float_normalised,
                        public event_trigger_control {
public:
    // The widget's control takes the mapper's float variable, and the feature is an event.
    bool can_connect(generic_feature* feature, generic_control* control) override;
    void connect(generic_feature* feature, generic_control* control) override;
    void set(float value) override { value_ = value; }
    float get() const override { return value_; }

protected:
    float value_ = 0.0f;
};

// "Float to Event": a widget value that rises above 0.5 and falls back fires the event once,
// on the fall.
class control_mapper_event_trig : public control_mapper2 {
public:
    void set(float value) override;

private:
    bool last_state_ = false;
};

// Binding mapper kinds: 0 "Direct Link" (no mapper), 1 "Float to Event".
inline constexpr int kMapperDirectLink = 0;
inline constexpr int kMapperFloatToEvent = 1;
std::unique_ptr<control_mapper_base> create_control_mapper(int kind);
bool control_mapper_kind_name(int kind, std::string& text);
