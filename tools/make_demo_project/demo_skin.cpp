#include "tools/make_demo_project/demo_skin.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "document/skin_bitmap.h"

namespace demo {
namespace {

struct Rgb {
    double r, g, b;
};

// A picture word as the skins store them: red in bits 8-15, green 16-23, blue 24-31.
uint32_t word_of(Rgb c) {
    const auto channel = [](double v) {
        return uint32_t(std::clamp(std::lround(v), long(0), long(255)));
    };
    return channel(c.r) << 8 | channel(c.g) << 16 | channel(c.b) << 24;
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Rgb kPanel{38, 42, 50};
constexpr Rgb kPanelLine{46, 51, 60};
constexpr Rgb kBody{70, 76, 88};
constexpr Rgb kBodyLight{120, 128, 142};
constexpr Rgb kRim{18, 20, 24};
constexpr Rgb kPointer{250, 196, 64};

// A 16 x 16 tile: the panel colour with a faint line along its top and left edges.
std::unique_ptr<CAnimBitmap> background() {
    std::vector<uint32_t> words;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            words.push_back(word_of(x == 0 || y == 0 ? kPanelLine : kPanel));
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture("background", 16, 16, std::move(words), false);
    picture->frame_width = 16;
    picture->frame_height = 16;
    return picture;
}

// How much of the pixel (x, y) lies inside a shape, sampled 4 x 4 times.
template <class Inside>
double coverage(int x, int y, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
    return hits / 16.0;
}

// Frame f of the knob: a shaded body with a dark rim on the panel colour, and a pointer turned
// from 135 degrees left of the top (the lowest value) to 135 degrees right (the highest).
std::unique_ptr<CAnimBitmap> knob() {
    const double centre = kKnobSide / 2.0;
    const double radius = kKnobSide / 2.0 - 2.0;
    std::vector<uint32_t> words;
    words.reserve(size_t(kKnobSide) * kKnobSide * kKnobFrames);
    for (int f = 0; f < kKnobFrames; ++f) {
        const double turn = (-135.0 + 270.0 * f / (kKnobFrames - 1)) * std::numbers::pi / 180.0;
        const double dx = std::sin(turn);
        const double dy = -std::cos(turn);
        for (int y = 0; y < kKnobSide; ++y)
            for (int x = 0; x < kKnobSide; ++x) {
                const auto distance = [&](double px, double py) {
                    return std::hypot(px - centre, py - centre);
                };
                const double rim = coverage(
                    x, y, [&](double px, double py) { return distance(px, py) <= radius; });
                const double body = coverage(
                    x, y, [&](double px, double py) { return distance(px, py) <= radius - 2.0; });
                // The pointer: a band 3 pixels wide from a third of the radius to the edge.
                const double pointer = coverage(x, y, [&](double px, double py) {
                    const double along = (px - centre) * dx + (py - centre) * dy;
                    const double across = (px - centre) * dy - (py - centre) * dx;
                    return along >= radius * 0.3 && along <= radius - 3.0 &&
                           std::abs(across) <= 1.5;
                });
                // Lit from the top left.
                const double light =
                    std::clamp(0.5 - ((x - centre) + (y - centre)) / (4.0 * radius), 0.0, 1.0);
                Rgb c = mix(kPanel, kRim, rim);
                c = mix(c, mix(kBody, kBodyLight, light), body);
                c = mix(c, kPointer, pointer);
                words.push_back(word_of(c));
            }
    }
    auto picture = std::make_unique<CAnimBitmap>();
    picture->SetPicture("knob_med", kKnobSide, kKnobSide * kKnobFrames, std::move(words), false);
    picture->frame_width = kKnobSide;
    picture->frame_height = kKnobSide;
    picture->last_frame = kKnobFrames - 1;
    picture->type = CAnimBitmap::kKnob;
    return picture;
}

}  // namespace

StoredSkinList demo_skins() {
    StoredSkinList skins;
    auto skin = std::make_unique<SkinInfo>("default");
    skin->AddPicture(background());
    skin->AddPicture(knob());
    skin->AddFontCategory(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, 0xFFFFFF));
    skins.Add(std::move(skin));
    return skins;
}

}  // namespace demo
