// Whether Shift and Ctrl are held at this moment, as the window layer last saw them: what the
// focus order and the click selection ask outside the flags of a message. GUI thread only.
#pragma once

namespace vl::gui {

class ModifierKeys {
public:
    static bool shift_held() { return shift_; }
    static bool control_held() { return control_; }
    static void set(bool shift, bool control) {
        shift_ = shift;
        control_ = control;
    }

private:
    static inline bool shift_ = false;
    static inline bool control_ = false;
};

}  // namespace vl::gui
