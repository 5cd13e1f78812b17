/*
 * Converts hue, saturation and brightness to a packed colour by splitting the hue circle into six
 * sectors, then gamma-encodes each channel through component.
 */
#include "gui/containers/tint_colour.h"

#include <algorithm>
#include <cmath>

namespace vl::gui {

namespace {

constexpr float kGammaExponent = 1.0f / 2.2f;

// Rounds to the nearest step: 0.5 gives 255 * 0.7297 + 0.5 = 186.58, cut to 186.
uint8_t component(float c) {
    const double v = 255.0 * std::pow(double(std::clamp(c, 0.0f, 1.0f)), double(kGammaExponent));
    return uint8_t(std::clamp(std::trunc(v + 0.5), 0.0, 255.0));
}

}  // namespace

ui::ColourRef tint_colour(float hue, float saturation, float brightness) {
    const float h = hue;
    const float s = saturation;
    const float b = brightness;
    float red = b;
    float green = b;
    float blue = b;
    if (s != 0.0f) {
        // The clamp keeps hue 1 in sector 5 with f = 1, where q equals p, so it gives the same
        // colour as hue 0. Hue 0.25 at full saturation and brightness gives sector 1, f = 0.5 and
        // channels 0.5, 1, 0.
        const int i = std::clamp(int(std::floor(6.0f * h)), 0, 5);
        const float f = 6.0f * h - float(i);
        const float p = b * (1.0f - s);
        const float q = b * (1.0f - s * f);
        const float t = b * (1.0f - s * (1.0f - f));
        switch (i) {
            case 0:
                red = b, green = t, blue = p;
                break;
            case 1:
                red = q, green = b, blue = p;
                break;
            case 2:
                red = p, green = b, blue = t;
                break;
            case 3:
                red = p, green = q, blue = b;
                break;
            case 4:
                red = t, green = p, blue = b;
                break;
            default:
                red = b, green = p, blue = q;
                break;
        }
    }
    return ui::rgb(component(red), component(green), component(blue));
}

}  // namespace vl::gui
