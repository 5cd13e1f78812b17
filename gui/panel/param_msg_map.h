// ParamMsgMap: one property of another parameter (its name, its value text, its MIDI controller
// or its NRPN) shown as a parameter of its own, so that the ordinary default widgets can show and
// edit it on the properties pages. As a visual object it is invisible (an empty rectangle, never
// hit) and owned by the page that adopts it. A watched parameter that goes leaves it answering
// empty values and ignoring writes. GUI thread only.
#pragma once

#include <string>

#include "document/generic_parameter.h"
#include "gui/visual/visual_ob.h"

class ParamMsgMap : public CVisualOb, public generic_parameter {
public:
    // The property shown; each is also the notification its parameter raises when it changes
    // (nothing raises the name's).
    enum Kind { kName = 30, kValue = 31, kController = 32, kNrpn = 33 };

    ParamMsgMap(generic_parameter* watched, int kind);
    // The widget made for it unbinds first; then it leaves the watched parameter.
    ~ParamMsgMap() override;

    generic_parameter* Watched() const { return watched_; }

    // The watched parameter's change of this kind: the map's widgets re-read it.
    void OnNotify(Notifier* sender, int32_t code, intptr_t argument) override;
    void Draw(DC&) override {}
    Rect GetBounds() override { return rect_; }
    bool HitTest(Point) override { return false; }

    std::string unit_label() const override { return ""; }
    bool is_per_program() const override { return false; }
    bool is_exposed() const override { return false; }
    bool is_editable() const override;
    std::string get_text() const override;
    void set_text(std::string_view text) override;
    std::string get_name() const override { return "err"; }
    void set_name(std::string_view) override {}
    int datatype() const override;
    std::string choice_list() const override;
    std::string description() const override;
    std::string file_extension() const override { return "err"; }
    bool is_file_name() const override { return false; }
    float get_normalised() const override { return 0.0f; }
    void set_normalised(float) override {}

private:
    generic_parameter* watched_;
    int kind_;
};
