/*
 * Shows levels measured by engine units on the panel. Each Refresh fetches the unit's display
 * value, scales it into level_ and calls OnValueChanged so that the widgets follow; without a unit
 * of the expected type it leaves the last level in place. The LED and the peak meter share
 * LevelDisplayControl and its bitmap widget, while the volt meter draws a text label fed by
 * FormatProgramValue.
 */
#include "module_docs/controls/level_displays.h"

#include <cmath>

#include "document/control_mapper.h"
#include "document/document_view_factory.h"
#include "modules/control/panel/ug_led.h"
#include "modules/control/panel/ug_volt_meter.h"
#include "platform/archive.h"
#include "platform/text_number.h"

LevelDisplayControl::LevelDisplayControl(Module_Info* type) : CControl(type) {
    // A measured level does not belong to a program, so one slot is enough.
    SetProgramCount(1);
    SetDatatype(DT_DOUBLE);
    // Called here because the base constructor cannot reach a derived override.
    MirrorPlugSettings();
}

namespace {

// Read-only, and repainted at once when the level moves.
constexpr uint32_t kLevelWidgetFlags = 0x10040;
constexpr uint32_t kBlack = 0;

}  // namespace

void LevelDisplayControl::AddPanelVisuals(CVisualOb* paint_parent) {
    CControl::AddPanelVisuals(paint_parent);
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_parent == nullptr)
        return;
    if (CVisualOb* widget = factory->CreateBitmapControl(
            ImageName(), std::make_unique<control_mapper_bmc_param>(this), false,
            kLevelWidgetFlags))
        factory->AdoptItem(paint_parent, widget);
}

void LevelDisplayControl::Refresh() {
    // The peak meter's unit is an LED unit too.
    const auto* unit = dynamic_cast<const ug_led*>(Unit());
    // The cast also gives null when there is no unit at all, so one test covers both cases.
    if (unit == nullptr)
        return;
    // Scales the unit's figure down by a hundred: 50 becomes 0.5.
    level_ = unit->display_value() * 0.01f;
    OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_LED::Create(Module_Info* type) {
    return std::make_unique<Ctl_LED>(type);
}

const vl::ArchiveClass& Ctl_LED::archive_class() {
    static const vl::ArchiveClass record("Ctl_LED", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_LED>());
    return record;
}

std::unique_ptr<CDocOb> Ctl_PeakMeter::Create(Module_Info* type) {
    return std::make_unique<Ctl_PeakMeter>(type);
}

const vl::ArchiveClass& Ctl_PeakMeter::archive_class() {
    static const vl::ArchiveClass record("Ctl_PeakMeter", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_PeakMeter>());
    return record;
}

Ctl_VoltMeter::Ctl_VoltMeter(Module_Info* type) : CControl(type) {
    // As with the level displays, there is one reading whatever the program, which is why
    // FormatProgramValue ignores its argument.
    SetProgramCount(1);
    SetDatatype(DT_DOUBLE);
    MirrorPlugSettings();
}

std::unique_ptr<CDocOb> Ctl_VoltMeter::Create(Module_Info* type) {
    return std::make_unique<Ctl_VoltMeter>(type);
}

const vl::ArchiveClass& Ctl_VoltMeter::archive_class() {
    static const vl::ArchiveClass record("Ctl_VoltMeter", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_VoltMeter>());
    return record;
}

void Ctl_VoltMeter::AddPanelVisuals(CVisualOb* paint_parent) {
    CControl::AddPanelVisuals(paint_parent);
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_parent == nullptr)
        return;
    if (CVisualOb* label = factory->CreateTextLabel(this, false, kBlack))
        factory->AdoptItem(paint_parent, label);
}

std::string Ctl_VoltMeter::FormatProgramValue(int) const {
    // Fewer decimals as the number grows: 0.5 shows as "0.500", 12.5 as "12.50" and 150 as
    // "150.0". Negative levels fall under the first case and get three.
    const int decimals = level_ < 1.0f ? 3 : (level_ < 100.0f ? 2 : 1);
    return vl::format_fixed(static_cast<double>(level_), decimals);
}

void Ctl_VoltMeter::Refresh() {
    const auto* unit = dynamic_cast<const ug_volt_meter*>(Unit());
    if (unit == nullptr)
        return;
    const float measured = unit->display_value();
    // The mode is read again at each refresh and must suit what the unit measures. In AC RMS mode
    // the unit's figure is a mean square, so 0.25 becomes 10 * sqrt(0.25) = 5; in other modes it
    // is scaled directly, giving 2.5.
    const auto mode = static_cast<int>(vl::parse_int(PlugText("Mode")));
    // A mean square below zero cannot come from the unit; it shows as 0 rather than NaN.
    level_ = mode == kModeAcRms ? 10.0f * std::sqrt(std::fmax(measured, 0.0f)) : 10.0f * measured;
    OnValueChanged(true);
}
