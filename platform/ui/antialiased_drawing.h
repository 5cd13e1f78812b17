// Whether the panel may take its antialiased drawing paths. The design probes for an optional
// drawing library at start-up; here cairo is linked into the GUI, so the answer is always yes.
#pragma once

namespace vl::ui {

constexpr bool antialiased_drawing_available() {
    return true;
}

}  // namespace vl::ui
