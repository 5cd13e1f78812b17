// The patch evolver's display: the population map with its progress bar, the spectrogram the
// Clone last gave or the Original's, or their difference, each with the band under the cursor
// drawn as a curve over time; "<NEXT>" cycles these views, "<STOP>" holds the search.
#pragma once

#include "gui/displays/has_owner_drawn.h"

class Ctl_GenProg;

class GenProgDisplay : public hasOwnerDrawn {
public:
    static constexpr vl::ui::ColourRef kCurrentMemberColour = vl::ui::rgb(9, 90, 255);
    static constexpr vl::ui::ColourRef kProgressColour = vl::ui::rgb(0, 0, 155);
    static constexpr vl::ui::ColourRef kProgressTrackColour = vl::ui::rgb(100, 100, 255);
    static constexpr vl::ui::ColourRef kLineColour = vl::ui::rgb(255, 255, 255);
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 100;
    static constexpr int kFrames = 100;
    static constexpr int kCellSize = 4;
    static constexpr int kMapOrigin = 10;
    static constexpr int kProgressRow = 2;

    explicit GenProgDisplay(Ctl_GenProg& evolver);
    void OnLButtonDown(CMyOwnerDrawn& window, int flags, int x, int y) override;
    void Paint(CMyOwnerDrawn& window, vl::ui::DeviceContext& dc) override;
    vl::ui::Size GetSize() override { return {kWidth, kHeight}; }

    // The pixel colour of a spectrogram value (1.0 full scale).
    static vl::ui::ColourRef SpectrogramColour(float value);
    static const char* Caption(int mode);

private:
    void PaintPopulation(vl::ui::DeviceContext& dc);
    void PaintSpectrogram(vl::ui::DeviceContext& dc, const float* frames);
    void PaintError(vl::ui::DeviceContext& dc);

    Ctl_GenProg& evolver_;
};
