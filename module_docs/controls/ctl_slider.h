// Ctl_Slider: the document side of "Slider": a number in volts per program, shown on the panel
// as a slider, knob or button, sent by its unit as the "Signal Out" voltage. Host parameter
// (automatable); its normalised value spans "Lo Value" to "Hi Value". A button appearance snaps
// the value to the nearer end, so the unit always sends exactly lo or hi.
//
// Archive record ("Ctl_Slider", schema 1, base "CControl"): the CControl record.
//
// GUI thread, except program_float (audio thread), which reads the range and appearance from
// atomics the GUI side keeps in step with the plugs.
#pragma once

#include <atomic>

#include "module_docs/controls/control_base.h"
#include "module_docs/controls/variable_float_normalised_addin.h"

class Ctl_Slider : public CControl {
public:
    static constexpr int kValueFeature = 0;

    explicit Ctl_Slider(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);

    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void UpgradeFromVersion(int32_t) override {}

    // The title, then the widget of the "Appearance" bound to the value, then the readout unless
    // "Show Readout" says otherwise.
    void AddPanelVisuals(CVisualOb* paint_parent) override;
    void PlugValueChanged(CPlug2* plug) override;
    // The skin picture of a bitmap appearance (none for the others) and whether it latches.
    static const char* BitmapImageOf(int appearance, bool& latching);
    // Stored value, snapped to lo or hi (the nearer one, hi on a tie) for button appearances.
    double GetProgramFloat(int program) const override;
    // Writes high and low into "Hi Value" and "Lo Value" ("%.3f"); a and b are not used.
    void SetValueRange(double a, double b, double high, double low) override;

    float program_float(int program) const override;

    // Feature 0, "Value": the normalised value, for free panel controls to bind.
    bool GetFeature(int index, std::string& name, generic_feature*& feature) override;
    // The bound free panel controls follow every value change, and the values the engine
    // unit took (from the host or a controller).
    void OnValueChanged(bool edited) override;
    void Refresh() override;

    bool can_be_automated() const override { return true; }
    float get_normalised() const override;
    void set_normalised(float normalised) override;

    static bool IsButtonAppearance(int appearance);
    // The button snap: hi when |hi - value| <= |lo - value|, else lo.
    static double Snap(double value, double lo, double hi);

protected:
    void MirrorPlugSettings() override;

private:
    double Lo() const;
    double Hi() const;
    int Appearance() const;

    std::atomic<double> lo_{0.0};
    std::atomic<double> hi_{10.0};
    std::atomic<int> appearance_{1};
    variable_float_normalised_addin value_feature_{*this};
};
