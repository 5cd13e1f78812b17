// The one abstraction through which everything editable in a project is seen from outside the
// object that owns it: module plugs, panel controls, container settings, sequencer settings and
// hosted plug-in parameters. A parameter holds its value as text; the numeric views (normalised
// value, minimum, maximum, display text) are derived from the text, the data type (DT_*,
// engine/plug_types.h; 7 for a hosted plug-in's normalised parameter) and the choice list.
//
// Everything here runs on the GUI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/notification_codes.h"
#include "document/notifier.h"
#include "engine/plug_types.h"

class CVisualOb;
class gp_array;
struct DefaultControlChoice;

// The data type of a hosted plug-in's parameter: a normalised value from 0 to 1.
inline constexpr int DT_HOSTED_NORMALISED = 7;

class generic_parameter : public Notifier {
public:
    generic_parameter() = default;

    // Slot order after Listeners (Notifier): destructor, then the operations below.
    // Tells the listeners the parameter goes (code 8) before its list is freed. A class that
    // returns another base's list from Listeners sends code 8 itself: by the time this runs,
    // its override no longer answers.
    ~generic_parameter() override;

    // True when host edits of the value are reported as automation (list and slider controls).
    virtual bool can_be_automated() const { return false; }
    virtual int midi_controller_id() const { return -1; }
    virtual int midi_nrpn() const { return -1; }
    virtual void set_midi_controller_id(int) {}
    virtual void set_midi_nrpn(int) {}
    // The widget shown where no designed control exists (the properties page, the sequencer
    // panel, the program row), made by the installed view factory from default_control_choice();
    // none without a GUI. The caller owns it.
    virtual CVisualOb* create_default_control();
    // 0 to 1 by data type: DT_ENUM (value - minimum) / (maximum - minimum), 0 when they are
    // equal; DT_DOUBLE a tenth of the value; DT_BOOL 1 for "1"; every other type 0.
    virtual float get_normalised() const;
    // DT_ENUM: floor((maximum - minimum) x + minimum + 0.5); DT_BOOL: "1" above 0.5, else "0";
    // other types keep their value (subclasses that need a setter override this).
    virtual void set_normalised(float normalised);
    virtual std::string unit_label() const = 0;
    // Fills every entry of the array with a random value in the parameter's range (DT_ENUM,
    // DT_DOUBLE; other types leave it as it is), drawing from the array's generator.
    virtual void randomise(gp_array& values);
    // A new array of this parameter's values for `count` programs, of its data type.
    virtual std::unique_ptr<gp_array> create_value_array(int count);
    // True when the value is kept per program (the patch evolver works only on such parameters).
    virtual bool is_per_program() const = 0;
    // True when the properties page lists the parameter even though it is not editable.
    virtual bool is_exposed() const = 0;
    virtual bool is_editable() const = 0;
    virtual std::string get_text() const = 0;
    // DT_ENUM: the name of the value's entry ("" when none carries it); DT_BOOL: "true" for
    // "1", else "false"; other types get_text().
    virtual std::string get_display_text() const;
    virtual void set_text(std::string_view text) = 0;
    virtual std::string get_name() const = 0;
    virtual void set_name(std::string_view name) = 0;
    virtual int datatype() const = 0;
    // Value-list text ("On=1,Off=0", "range 1,200"), or the four-number range of an audio pin,
    // or empty.
    virtual std::string choice_list() const = 0;
    // Smallest and largest value of the choice list (0 and 0 for an empty one).
    virtual int minimum() const;
    virtual int maximum() const;
    // Hint text, shown as the tooltip.
    virtual std::string description() const = 0;
    // Extension offered by the file dialog of a file-name value.
    virtual std::string file_extension() const = 0;
    virtual bool is_file_name() const = 0;
    // 0; panel controls answer their control id.
    virtual int control_id() const { return 0; }

    void notify_value_changed() { Notify(NC_VALUE_CHANGED, NC_VALUE_BY_EDIT); }
    void notify_value_changed_by_program() { Notify(NC_VALUE_CHANGED, NC_VALUE_BY_PROGRAM_CHANGE); }
    void notify_choices_changed() { Notify(NC_CHOICES_CHANGED, 0); }
    void notify_editable_changed() { Notify(NC_EDITABLE_CHANGED, 0); }

protected:
    // The widget of that shape, bound to this parameter, from the installed view factory; none
    // without a factory or for the shape of no widget. For classes that choose their own shapes.
    CVisualOb* create_control_shaped(const DefaultControlChoice& shape);
};
