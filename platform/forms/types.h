#pragma once
// Constants and small types of the form runtime, under the runtime's own names.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/gdi/gdi.h"
#include "platform/gdi/picture.h"

namespace forms {

using gdi::HDC;
using gdi::HWND;
using gdi::Picture;
using OLE_COLOR = int32_t; // RGB (red in the low byte), or &H800000nn for a system colour

// System colours: drawn as the system's colour, read back as the value set.
constexpr OLE_COLOR vbScrollBars = static_cast<OLE_COLOR>(0x80000000);
constexpr OLE_COLOR vbDesktop = static_cast<OLE_COLOR>(0x80000001);
constexpr OLE_COLOR vbButtonFace = static_cast<OLE_COLOR>(0x8000000F);
constexpr OLE_COLOR vbWindowBackground = static_cast<OLE_COLOR>(0x80000005);
constexpr OLE_COLOR vbWindowText = static_cast<OLE_COLOR>(0x80000008);
constexpr OLE_COLOR vbButtonText = static_cast<OLE_COLOR>(0x80000012);
constexpr OLE_COLOR vbHighlight = static_cast<OLE_COLOR>(0x8000000D);
constexpr OLE_COLOR vbHighlightText = static_cast<OLE_COLOR>(0x8000000E);
// The colour a value stands for on screen, as 0x00RRGGBB.
uint32_t displayRgb(OLE_COLOR colour);

constexpr int16_t vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4;
constexpr int16_t vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4;

constexpr int16_t vbUser = 0, vbTwips = 1, vbPoints = 2, vbPixels = 3, vbCharacters = 4,
                  vbInches = 5, vbMillimeters = 6, vbCentimeters = 7, vbHimetric = 8;
constexpr float kTwipsPerPixel = 15.0f;

constexpr int16_t vbModeless = 0, vbModal = 1;
constexpr int16_t vbCopyPen = 13, vbInvert = 6, vbXorPen = 7;
constexpr int16_t vbTransparent = 0, vbOpaque = 1;
constexpr int16_t vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2;
constexpr int16_t vbManual = 0, vbAutomatic = 1;                    // DragMode
constexpr int16_t vbDragCancel = 0, vbBeginDrag = 1, vbEndDrag = 2; // Drag actions
constexpr int16_t vbEnter = 0, vbLeave = 1, vbOver = 2;             // DragOver states
constexpr int16_t vbStartUpManual = 0, vbStartUpOwner = 1, vbStartUpScreen = 2;
constexpr int16_t vbDefault = 0, vbArrow = 1, vbHourglass = 11; // MousePointer
constexpr int16_t vbSizable = 2, vbSizableToolWindow = 5;       // a form's BorderStyle

// Shape kinds and fill styles.
constexpr int16_t vbShapeRectangle = 0, vbShapeSquare = 1, vbShapeOval = 2, vbShapeCircle = 3,
                  vbShapeRoundedRectangle = 4, vbShapeRoundedSquare = 5;
constexpr int16_t vbFSSolid = 0, vbFSTransparent = 1;
constexpr int16_t vbBSNone = 0, vbBSSolid = 1;

// Key codes (KeyDown).
constexpr int16_t vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17,
                  vbKeyMenu = 18, vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33,
                  vbKeyPageDown = 34, vbKeyEnd = 35, vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38,
                  vbKeyRight = 39, vbKeyDown = 40, vbKeyInsert = 45, vbKeyDelete = 46, vbKeyA = 65,
                  vbKeyZ = 90, vbKeyNumpad0 = 96, vbKeyMultiply = 106, vbKeyAdd = 107,
                  vbKeySubtract = 109, vbKeyDecimal = 110, vbKeyDivide = 111, vbKeyF1 = 112,
                  vbKeyF2 = 113;

// The Line method's box option: none, an outline (B) or filled (BF).
enum class BoxStyle { None, B, BF };
constexpr BoxStyle B = BoxStyle::B;
constexpr BoxStyle BF = BoxStyle::BF;

// A point of the drawing methods; Step(x, y) is relative to CurrentX/CurrentY.
struct Pt {
  float x = 0, y = 0;
  bool step = false;
  Pt() = default;
  Pt(float px, float py) : x(px), y(py) {}
};
inline Pt Step(float x, float y) {
  Pt p(x, y);
  p.step = true;
  return p;
}

// A property read or written by name.
using Variant = std::variant<std::monostate, bool, int32_t, double, std::string, int64_t>;
int32_t variantToLong(const Variant& v); // Type mismatch (13) when not a number
double variantToDouble(const Variant& v);
std::string variantToString(const Variant& v);

} // namespace forms
