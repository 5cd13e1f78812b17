#include "gui/displays/owner_drawn_displays.h"

#include "gui/displays/env_edit_display.h"
#include "gui/displays/freq_an_display.h"
#include "gui/displays/freq_resp_display.h"
#include "gui/displays/genprog_display.h"
#include "gui/displays/keyboard_display.h"
#include "gui/displays/my_owner_drawn.h"
#include "gui/displays/scope_display.h"
#include "gui/displays/soundfont_display.h"
#include "gui/displays/tty_display.h"
#include "gui/displays/wave_shape_display.h"
#include "module_docs/controls/ctl_keyboard2.h"
#include "module_docs/displays/ctl_freq_an.h"
#include "module_docs/displays/ctl_freq_resp.h"
#include "module_docs/displays/ctl_scope.h"
#include "module_docs/displays/ctl_tty.h"
#include "module_docs/envelope/ctl_env_edit.h"
#include "module_docs/evolver/ctl_genprog.h"
#include "module_docs/soundfont/ctl_soundfont_base.h"
#include "module_docs/waveshaper/ctl_wave_shape2.h"

namespace vl::gui {

std::unique_ptr<hasOwnerDrawn> MakeOwnerDrawnDisplay(CDocOb& object) {
    // The formula shaper derives from the point shaper: it is asked first.
    if (auto* shaper2 = dynamic_cast<Ctl_WaveShape2*>(&object))
        return std::make_unique<WaveShape2Display>(*shaper2);
    if (auto* shaper = dynamic_cast<Ctl_WaveShape*>(&object))
        return std::make_unique<WaveShapeDisplay>(*shaper);
    if (auto* scope = dynamic_cast<Ctl_Scope*>(&object))
        return std::make_unique<ScopeDisplay>(*scope);
    if (auto* console = dynamic_cast<Ctl_tty*>(&object))
        return std::make_unique<TtyDisplay>(*console);
    if (auto* analyser = dynamic_cast<Ctl_FreqAn*>(&object))
        return std::make_unique<FreqAnDisplay>(*analyser);
    if (auto* response = dynamic_cast<Ctl_FreqResp*>(&object))
        return std::make_unique<FreqRespDisplay>(*response);
    if (auto* envelope = dynamic_cast<Ctl_Env_Edit*>(&object))
        return std::make_unique<EnvEditDisplay>(*envelope);
    if (auto* evolver = dynamic_cast<Ctl_GenProg*>(&object))
        return std::make_unique<GenProgDisplay>(*evolver);
    if (auto* keyboard = dynamic_cast<Ctl_Keyboard2*>(&object))
        return std::make_unique<KeyboardDisplay>(*keyboard);
    if (auto* soundfont = dynamic_cast<Ctl_Soundfont_base*>(&object))
        return std::make_unique<SoundfontDisplay>(*soundfont);
    return nullptr;
}

namespace {

// Displays whose content scales with the space they get; the others keep their own size.
bool IsResizable(CDocOb& object) {
    return dynamic_cast<Ctl_Keyboard2*>(&object) != nullptr ||
           dynamic_cast<Ctl_Scope*>(&object) != nullptr ||
           dynamic_cast<Ctl_FreqAn*>(&object) != nullptr ||
           dynamic_cast<Ctl_Env_Edit*>(&object) != nullptr ||
           dynamic_cast<Ctl_WaveShape2*>(&object) != nullptr;
}

}  // namespace

CMyOwnerDrawn* AddOwnerDrawnDisplay(CDocOb& object, CVisualOb* paint_object) {
    std::unique_ptr<hasOwnerDrawn> display = MakeOwnerDrawnDisplay(object);
    if (display == nullptr)
        return nullptr;
    const bool keyboard = dynamic_cast<Ctl_Keyboard2*>(&object) != nullptr;
    CMyOwnerDrawn* window = hasOwnerDrawn::CreateDisplayWindow(std::move(display), paint_object);
    // The last keyboard whose display was made takes the keys typed anywhere on the panel.
    if (keyboard)
        CVisualOb::keyListener = window;
    if (paint_object != nullptr && IsResizable(object))
        paint_object->SetFlags(VF_SIZE_GRIP, true);
    return window;
}

}  // namespace vl::gui
