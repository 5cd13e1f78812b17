/*
 * Passes each request from the document objects on to the GUI part that builds the answer. Layout
 * visuals, sequencer panels and properties pages go to the layout factory, default controls to a
 * free function, and the rest to the panel visuals. One shared instance serves the whole process,
 * and installing it also switches on the layout factory's hooks.
 */
#include "gui/gui_view_factory.h"

#include "document/control_mapper.h"
#include "gui/widgets/default_widget.h"

namespace {

GuiViewFactory& the_factory() {
    // Built on first use and kept until the program ends, so the pointer handed out by Install
    // stays valid and its address can identify this factory later.
    static GuiViewFactory factory;
    return factory;
}

}  // namespace

void GuiViewFactory::Install() {
    DocumentViewFactory::install(&the_factory());
    LayoutViewFactory::InstallHooks(true);
}

void GuiViewFactory::Uninstall() {
    // The address comparison leaves a factory that someone else installed in the meantime in
    // place.
    if (DocumentViewFactory::installed() == &the_factory())
        DocumentViewFactory::install(nullptr);
    LayoutViewFactory::InstallHooks(false);
}

CVisualOb* GuiViewFactory::CreateModuleVisual(CUG& module, int view) {
    return panels_.CreateModuleVisual(module, view);
}

CVisualOb* GuiViewFactory::CreatePlugLabel(CPlug2& plug) {
    return panels_.CreatePlugLabel(plug);
}

CVisualOb* GuiViewFactory::CreateLayoutVisual(CDocOb& object, int view) {
    return layouts_.CreateLayoutVisual(object, view);
}

CVisualOb* GuiViewFactory::CreateSequencerPanel(CDocOb& sequencer, int kind) {
    return layouts_.CreateSequencerPanel(sequencer, kind);
}

void GuiViewFactory::AddPropertiesPage(CDocOb& object, CVisualOb* paint_object) {
    layouts_.AddPropertiesPage(object, paint_object);
}

int GuiViewFactory::ViewKindOf(CVisualOb* visual) {
    return panels_.ViewKindOf(visual);
}

void GuiViewFactory::AdoptItem(CVisualOb* parent, CVisualOb* item) {
    panels_.AdoptItem(parent, item);
}

CVisualOb* GuiViewFactory::CreateTitleLabel(CUG& module, CVisualOb* parent, bool title_shown) {
    return panels_.CreateTitleLabel(module, parent, title_shown);
}

CVisualOb* GuiViewFactory::CreateBitmapControl(const std::string& image,
                                               std::unique_ptr<control_mapper_bmc> mapper,
                                               bool latching, uint32_t extra_flags) {
    // The mapper's ownership moves on with the call; nothing here may use it afterwards.
    return panels_.CreateBitmapControl(image, std::move(mapper), latching, extra_flags);
}

CVisualOb* GuiViewFactory::CreateTextLabel(generic_parameter* watched, bool transparent,
                                           uint32_t background_colour) {
    return panels_.CreateTextLabel(watched, transparent, background_colour);
}

CVisualOb* GuiViewFactory::CreatePlatformSlider(generic_parameter& parameter) {
    return panels_.CreatePlatformSlider(parameter);
}

CVisualOb* GuiViewFactory::CreatePushButton(generic_parameter& parameter) {
    return panels_.CreatePushButton(parameter);
}

CVisualOb* GuiViewFactory::CreateNumericReadout(generic_parameter& parameter, int width_chars) {
    return panels_.CreateNumericReadout(parameter, width_chars);
}

CVisualOb* GuiViewFactory::CreateDefaultControl(generic_parameter& parameter,
                                                const DefaultControlChoice& shape) {
    // The one request that needs neither member: the widget depends only on the parameter and the
    // requested shape.
    return vl::gui::make_default_widget(parameter, shape);
}
