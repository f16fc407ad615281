#pragma once
// Places on the main window that its design and the skin generator both need: the window lays
// its controls out at them and the skin draws their beds, sockets and backgrounds under them.
// They are kept as the skin draws them; the window takes each as the nearest float.

namespace huewright {

// The paint wells' tops (Picture33), in the channel at left 18.
inline constexpr double kWellTops[10] = {56,     107,   159,    211,    263,
                                         316.33, 368.4, 420.47, 472.53, 525};

// The harmony swatches (Picture20): left and top of each; the first eleven lie flat, the rest
// stand upright.
inline constexpr double kHarmonySwatches[16][2] = {
    {113, 192}, {113, 152}, {78, 173},  {79, 213},  {113, 233}, {147, 213}, {148, 173}, {112, 299},
    {77, 319},  {112, 340}, {147, 320}, {108, 402}, {88, 437},  {128, 437}, {88, 509},  {128, 510}};
constexpr int kFirstUprightSwatch = 11;

// The read-outs' tops (Label3): RGB, HSB, CMYK, HEX and DEC.
inline constexpr double kReadOutTops[5] = {435, 463, 492, 522, 552};

// The export format buttons (Image17, Image18): each one's left, all at one top.
inline constexpr double kFormatButtonLefts[8] = {393,     421.667, 450.333, 479,
                                                 507.667, 536.333, 565,     593};
constexpr double kFormatButtonTop = 502;

} // namespace huewright
