#include "platform/ui/system_colours.h"

#include <array>
#include <cstddef>

namespace vl::ui {

namespace {

constexpr ColourRef kFace = rgb(212, 208, 200);
constexpr ColourRef kShadow = rgb(128, 128, 128);
constexpr ColourRef kWhite = rgb(255, 255, 255);
constexpr ColourRef kBlack = rgb(0, 0, 0);
constexpr ColourRef kCaptionBlue = rgb(10, 36, 106);

constexpr std::array<ColourRef, 25> kClassicScheme = {
    kFace,               // scroll bar
    rgb(58, 110, 165),   // desktop background
    kCaptionBlue,        // active caption
    kShadow,             // inactive caption
    kFace,               // menu
    kWhite,              // window
    kBlack,              // window frame
    kBlack,              // menu text
    kBlack,              // window text
    kWhite,              // caption text
    kFace,               // active border
    kFace,               // inactive border
    kShadow,             // application workspace
    kCaptionBlue,        // highlight
    kWhite,              // highlight text
    kFace,               // button face
    kShadow,             // button shadow
    kShadow,             // grey text
    kBlack,              // button text
    kFace,               // inactive caption text
    kWhite,              // button highlight
    rgb(64, 64, 64),     // 3-D dark shadow
    kFace,               // 3-D light
    kBlack,              // tooltip text
    rgb(255, 255, 225),  // tooltip background
};

}  // namespace

ColourRef system_colour_at(int index) {
    if (index < 0 || index >= int(kClassicScheme.size()))
        return kBlack;
    return kClassicScheme[std::size_t(index)];
}

ColourRef system_colour(SystemColour index) {
    return system_colour_at(int(index));
}

}  // namespace vl::ui
