#include "gui/displays/owner_drawn_displays.h"

#include "document/document_view_factory.h"
#include "engine/plug_types.h"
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
#include "gui/panel/group.h"
#include "gui/panel/text_label.h"
#include "gui/widgets/my_edit.h"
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

// The envelope editor's row under its display: the current segment's position, its rate ("T")
// and its level ("L"), each an edit field watching the module's parameter of that name, in
// columns 2 to 6 of one group.
void AddEnvelopeSegmentRow(CDocOb& envelope, CVisualOb* paint_object) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_object == nullptr)
        return;
    auto* group = new CGroup();
    group->SetFlags(VF_OWNED, true);
    group->SetTabIndex(1);
    struct Field {
        int column;
        const char* label;      // a label in this column, or none
        const char* parameter;  // an edit watching this parameter, or none
        int width_chars;        // 0: the edit's own width
        int tab_index;
    };
    constexpr Field kFields[] = {{2, nullptr, "Cur Segment", 2, 1},
                                 {3, "T", nullptr, 0, -1},
                                 {4, nullptr, "Segment Rate", 0, 2},
                                 {5, "L", nullptr, 0, -1},
                                 {6, nullptr, "Segment Level", 0, 3}};
    for (const Field& field : kFields) {
        CVisualOb* item = nullptr;
        if (field.label != nullptr) {
            item = new CMyTextLabel(field.label, {0, 0, 2, 2}, true);
        } else if (generic_parameter* watched = envelope.FindParameter(field.parameter)) {
            auto* edit = new CMyEdit(DT_TEXT);
            if (field.width_chars > 0)
                edit->SetWidthInChars(field.width_chars);
            edit->Watch(watched);
            edit->SetTabIndex(field.tab_index);
            item = edit;
        }
        if (item == nullptr)
            continue;
        item->SetFlags(VF_OWNED, true);
        group->AddItem(item, 0, field.column);
    }
    factory->AdoptItem(paint_object, group);
}

// The formula shaper's formula, typed into an edit field beside its plot and stored as the
// control's text for the current program.
void AddFormulaEdit(Ctl_WaveShape2& shaper, CVisualOb* paint_object) {
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_object == nullptr)
        return;
    auto* edit = new CMyEdit(DT_TEXT);
    edit->Watch(&shaper);
    edit->SetFlags(VF_OWNED, true);
    factory->AdoptItem(paint_object, edit);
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
    if (dynamic_cast<Ctl_Env_Edit*>(&object) != nullptr)
        AddEnvelopeSegmentRow(object, paint_object);
    if (auto* shaper = dynamic_cast<Ctl_WaveShape2*>(&object))
        AddFormulaEdit(*shaper, paint_object);
    return window;
}

}  // namespace vl::gui
