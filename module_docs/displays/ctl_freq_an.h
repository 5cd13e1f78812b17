// Ctl_FreqAn: the spectrum display of "Freq Analyser". It owns the two decibel arrays its unit
// writes after each analysis (a spectrum on a linear frequency axis and 1/48-octave bands from
// 10 Hz up); the "Frequency Scale" plug chooses which of them is shown.
//
// Archive record ("Ctl_FreqAn", schema 1, base "Ctl_SelfDrawing"): the base record; the arrays
// are not stored.
//
// The arrays are written on the audio thread and read on the GUI thread without a lock; the unit
// holds its next analysis back until the display has been refreshed.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "module_docs/controls/ctl_self_drawing.h"
#include "modules/control/panel/ug_freq_anal.h"

class Ctl_FreqAn : public Ctl_SelfDrawing {
public:
    static constexpr int kLinearBins = 1024;
    static constexpr int kLogBins = ug_freq_anal::kBandCount;
    static constexpr float kSilentLevel = -100.0f;  // dB, below the display's bottom edge
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 50;

    explicit Ctl_FreqAn(Module_Info* type = nullptr);
    static std::unique_ptr<CDocOb> Create(Module_Info* type);
    static const vl::ArchiveClass& archive_class();
    const vl::ArchiveClass& GetRuntimeClass() const override { return archive_class(); }

    // CControl's unit, which then writes into the arrays.
    std::unique_ptr<ug_base> CreateUnit(VlAudioMaster* master) override;

    // An axis label: kilohertz from 1000 Hz on ("20k", "1.5k"), else whole hertz ("900").
    static std::string FormatFrequency(double hertz);
    // "Frequency Scale" set to "0"; anything else is logarithmic.
    bool IsLinearScale() const { return PlugText("Frequency Scale") == "0"; }

    const float* LinearSpectrum() const { return linear_.data(); }
    const float* LogSpectrum() const { return log_.data(); }

private:
    std::array<float, kLinearBins> linear_;
    std::array<float, kLogBins> log_;
};
