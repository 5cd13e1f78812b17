/*
 * Holds a voltage per program and presents it as the stored number, as a number snapped to an end
 * of the range for button appearances, and as a fraction of the range. Range and appearance live
 * as text in plugs, which the GUI side parses at each use; MirrorPlugSettings copies them into
 * atomics so that program_float need not touch the plugs. Value changes and refreshes are passed
 * on to value_feature_ for the panel controls bound to it.
 */
#include "module_docs/controls/ctl_slider.h"

#include <cmath>

#include "document/control_mapper.h"
#include "document/document_view_factory.h"
#include "document/plug2.h"
#include "platform/archive.h"
#include "platform/text_number.h"

Ctl_Slider::Ctl_Slider(Module_Info* type) : CControl(type) {
    SetDatatype(DT_DOUBLE);
    // The base constructor cannot reach this class's override, so the atomics are filled here.
    MirrorPlugSettings();
}

std::unique_ptr<CDocOb> Ctl_Slider::Create(Module_Info* type) {
    return std::make_unique<Ctl_Slider>(type);
}

const vl::ArchiveClass& Ctl_Slider::archive_class() {
    static const vl::ArchiveClass record("Ctl_Slider", 1, vl::SchemaRule::exact,
                                         &CControl::archive_class(),
                                         vl::archive_factory<Ctl_Slider>());
    return record;
}

double Ctl_Slider::Lo() const {
    return vl::parse_double(PlugText("Lo Value"));
}

double Ctl_Slider::Hi() const {
    return vl::parse_double(PlugText("Hi Value"));
}

int Ctl_Slider::Appearance() const {
    return static_cast<int>(vl::parse_int(PlugText("Appearance")));
}

bool Ctl_Slider::IsButtonAppearance(int appearance) {
    switch (appearance) {
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
            return true;
        default:
            return false;
    }
}

double Ctl_Slider::Snap(double value, double lo, double hi) {
    // With a range of 0 to 10, 4.9 gives 0 and 5 gives 10, since the tie goes to hi.
    return std::fabs(hi - value) <= std::fabs(lo - value) ? hi : lo;
}

void Ctl_Slider::MirrorPlugSettings() {
    CControl::MirrorPlugSettings();
    lo_.store(Lo(), std::memory_order_relaxed);
    hi_.store(Hi(), std::memory_order_relaxed);
    appearance_.store(Appearance(), std::memory_order_relaxed);
}

const char* Ctl_Slider::BitmapImageOf(int appearance, bool& latching) {
    // 4 and 5 share one picture, as do 8 and 9; the latching flag is what tells each pair apart.
    // It is set for every appearance, even when no picture is returned.
    latching = appearance == 5 || appearance == 9;
    switch (appearance) {
        case 1:
            return "vslider_med";
        case 2:
            return "hslider_med";
        case 3:
            return "knob_med";
        case 4:
        case 5:
            return "button";
        case 7:
            return "knob_sm";
        case 8:
        case 9:
            return "button_sm";
        default:
            return nullptr;
    }
}

void Ctl_Slider::AddPanelVisuals(CVisualOb* paint_parent) {
    CControl::AddPanelVisuals(paint_parent);
    DocumentViewFactory* factory = DocumentViewFactory::installed();
    if (factory == nullptr || paint_parent == nullptr)
        return;
    // Without an "Appearance" plug the control falls back to 0, the platform slider. An appearance
    // that matches no branch below gets no widget but can still get a readout.
    const int appearance = FindPlug("Appearance") != nullptr ? Appearance() : 0;
    bool latching = false;
    CVisualOb* widget = nullptr;
    if (const char* image = BitmapImageOf(appearance, latching))
        widget = factory->CreateBitmapControl(
            image, std::make_unique<control_mapper_bmc_param>(this), latching, 0);
    else if (appearance == 0)
        widget = factory->CreatePlatformSlider(*this);
    else if (appearance == 6)
        widget = factory->CreatePushButton(*this);
    if (widget != nullptr)
        factory->AdoptItem(paint_parent, widget);
    constexpr int kReadoutWidthChars = 5;
    // A missing "Show Readout" plug means the readout is shown; when the plug exists, only the
    // value 1 shows it.
    if (FindPlug("Show Readout") != nullptr && vl::parse_int(PlugText("Show Readout")) != 1)
        return;
    if (CVisualOb* readout = factory->CreateNumericReadout(*this, kReadoutWidthChars))
        factory->AdoptItem(paint_parent, readout);
}

void Ctl_Slider::PlugValueChanged(CPlug2* plug) {
    CControl::PlugValueChanged(plug);
    const std::string name = plug->get_name();
    if (name == "Lo Value" || name == "Hi Value")
        RefreshDisplay();
}

double Ctl_Slider::GetProgramFloat(int program) const {
    const double value = CControl::GetProgramFloat(program);
    if (!IsButtonAppearance(Appearance()))
        return value;
    return Snap(value, Lo(), Hi());
}

float Ctl_Slider::program_float(int program) const {
    const double value = StoredFloat(AudioResolveProgram(program));
    // Same snap as GetProgramFloat, but fed from the mirrored atomics. The two must stay alike, or
    // the panel would show a different value from the one the unit sends.
    if (!IsButtonAppearance(appearance_.load(std::memory_order_relaxed)))
        return static_cast<float>(value);
    return static_cast<float>(
        Snap(value, lo_.load(std::memory_order_relaxed), hi_.load(std::memory_order_relaxed)));
}

// The high end comes before the low end in the parameter list. Both are rounded to three decimals,
// so 0.12345 is stored as "0.123".
void Ctl_Slider::SetValueRange(double, double, double high, double low) {
    if (CPlug2* plug = FindPlug("Lo Value"))
        plug->SetValueText(vl::format_fixed(low, 3));
    if (CPlug2* plug = FindPlug("Hi Value"))
        plug->SetValueText(vl::format_fixed(high, 3));
}

bool Ctl_Slider::GetFeature(int index, std::string& name, generic_feature*& feature) {
    if (index != kValueFeature)
        return false;
    name = "Value";
    // Points at a member of this object, so it is valid only as long as the control is. For other
    // indexes the output arguments are left as they were.
    feature = &value_feature_;
    return true;
}

void Ctl_Slider::OnValueChanged(bool edited) {
    CControl::OnValueChanged(edited);
    value_feature_.refresh_controls();
}

void Ctl_Slider::Refresh() {
    CControl::Refresh();
    value_feature_.refresh_controls();
}

float Ctl_Slider::get_normalised() const {
    const auto lo = static_cast<float>(Lo());
    const auto hi = static_cast<float>(Hi());
    const auto value = static_cast<float>(GetProgramFloat(-1));
    // An empty range would divide by zero, so the value is reported as fully on or fully off.
    if (hi == lo)
        return value >= lo ? 1.0f : 0.0f;
    // This also works for a reversed range: lo 10, hi 0 and value 7.5 give -2.5 / -10 = 0.25. For
    // a button appearance the value is already snapped, so the result is 0 or 1.
    const float normalised = (value - lo) / (hi - lo);
    return normalised < 0.0f ? 0.0f : (normalised > 1.0f ? 1.0f : normalised);
}

void Ctl_Slider::set_normalised(float normalised) {
    const auto lo = static_cast<float>(Lo());
    const auto hi = static_cast<float>(Hi());
    const auto low = static_cast<double>(lo);
    // With lo 0 and hi 10, 0.25 stores 2.5. The argument is not clamped here, and a button
    // appearance snaps on reading, not on storing.
    SetProgramFloat(-1, low + (static_cast<double>(hi) - low) * static_cast<double>(normalised));
}
