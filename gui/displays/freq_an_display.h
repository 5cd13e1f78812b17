// The spectrum analyser's display: a level grid from +5 dB at the top to -70 dB at the bottom,
// a frequency grid with labels that give way to short ticks where they would overlap, and the
// spectrum its unit last wrote, on the axis its "Frequency Scale" chooses.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_FreqAn;

class FreqAnDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kGridColour = vl::ui::rgb(0, 80, 0);
    static constexpr vl::ui::ColourRef kTraceColour = vl::ui::rgb(0, 255, 0);
    static constexpr int kGridLeft = 15;
    static constexpr int kShortTick = 8;
    // Octaves the logarithmic axis spans from 10 Hz.
    static constexpr int kOctaves = 11;
    static constexpr double kDefaultSampleRate = 44100.0;

    explicit FreqAnDisplay(Ctl_FreqAn& analyser);
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    vl::ui::Size GetSize() override;

    // The y of a level grid line (0, -20, -40, -60 dB) on a display that high.
    static int LevelRow(int height, int decibels) { return height * (5 - decibels) / 75; }
    // The highest line of the linear axis: half the rate, down to a multiple of 5 kHz.
    static int LinearTopFrequency(double sample_rate);
    // The x of a frequency on the logarithmic axis.
    static int LogColumn(int width, double hertz);

private:
    double SampleRate() const;
    // One grid line with its label, or a short tick where the label has no room.
    void FrequencyLine(vl::ui::DeviceContext& dc, int x, int h, double hertz, int& free_limit);

    Ctl_FreqAn& analyser_;
};
