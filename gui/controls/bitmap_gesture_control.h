// BitmapGestureControl: what the mouse and the keys do to a skin-picture control, by its
// picture's response code: vertical and horizontal drags (finer with Ctrl), click buttons
// (momentary, or latching where the control latches), step buttons that advance one frame,
// rotary drags around the centre that fall back to vertical moves, and arrow-key steps. The
// panel's bitmap control (values 0 to 100) and the free controls' bitmap widgets (normalised
// values) share it; their rules say where they differ. GUI thread only.
#pragma once

#include "gui/skins/anim_bitmap.h"
#include "gui/visual/paint_object.h"

class BitmapGestureControl : public CPaintObject {
public:
    // How the mouse drives the picture.
    enum ResponseCode {
        kVerticalDrag = 0,
        kHorizontalDrag = 1,
        kClick = 2,
        kRotary = 3,
        kStep = 4
    };
    static constexpr int kKeySpace = 32;
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyUp = 38;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDown = 40;

    // Where the two kinds of skin-picture control differ, in the units of their values.
    struct Rules {
        float full_scale;          // the value at the top of the range
        float percent_per_unit;    // a step button counts its frames in percent
        float drag_step;           // value per pixel of a linear drag
        float fine_drag_step;      // the same with Ctrl held
        float key_step;            // per arrow key
        float rotary_keep;         // the share of the rotary score that each move keeps
        float rotary_vote;         // what each move adds to or takes from the score
        float rotary_unit;         // value per point of a rotary or vertical fall-back step
        bool fine_rotary;          // Ctrl slows the rotary step too, not only the vertical one
        bool single_precision_pi;  // the angle wraps at the float value of pi
        // A step the value refuses is tried again, once per frame at most.
        bool retry_step;
    };
    // The panel's bitmap control, 0 to 100.
    static constexpr Rules kPercentRules{.full_scale = 100.0f,
                                         .percent_per_unit = 1.0f,
                                         .drag_step = 0.5f,
                                         .fine_drag_step = 0.1f,
                                         .key_step = 1.0f,
                                         .rotary_keep = 0.75f,
                                         .rotary_vote = 0.25f,
                                         .rotary_unit = 1.0f,
                                         .fine_rotary = false,
                                         .single_precision_pi = false,
                                         .retry_step = true};
    // The free controls' widgets, 0 to 1, without retries.
    static constexpr Rules kNormalisedRules{.full_scale = 1.0f,
                                            .percent_per_unit = 100.0f,
                                            .drag_step = 0.005f,
                                            .fine_drag_step = 0.001f,
                                            .key_step = 0.01f,
                                            .rotary_keep = 0.9f,
                                            .rotary_vote = 0.1f,
                                            .rotary_unit = 0.01f,
                                            .fine_rotary = true,
                                            .single_precision_pi = true,
                                            .retry_step = false};

    // Space presses a click button; arrows step the drag controls.
    void HandleKeyDown(int key, int repeat, int flags) override;
    // Space releases a momentary click button.
    void HandleKeyUp(int key, int repeat, int flags) override;
    // Click and step buttons act at once; drags start here. The tree's own press follows.
    void HandleLButtonDown(int flags, int x, int y) override;
    // Releases the capture and a momentary click button.
    void HandleLButtonUp(int flags, int x, int y) override;
    void HandleMouseMove(int flags, int x, int y) override;

protected:
    explicit BitmapGestureControl(const Rules& rules) : rules_(rules) {}

    // The picture's geometry; none while the control has no picture, and then no gesture acts.
    virtual const vl::gui::AnimGeometry* GestureGeometry() const = 0;
    virtual float GestureValue() const = 0;
    // The user's way in; a value equal to the current one changes nothing.
    virtual void SetGestureValue(float value) = 0;
    // What the value looks like in pixels (a step compares it before and after).
    virtual int GesturePosition() const = 0;
    virtual bool GestureLatching() const { return false; }

private:
    // Whether the control takes the user's gestures now.
    bool Takes() const;
    int ResponseCode() const;
    float Limited(float value) const;
    void Press();
    void Step();
    void RotaryDrag(int flags, int x, int y);

    Rules rules_;
    // The running preference between rotary and vertical motion during a rotary drag.
    float rotary_score_ = 0.0f;
};
