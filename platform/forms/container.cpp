// Containers: scale and the drawing methods. The persistent image and the
// screen layer they draw on live in container_image.cpp.

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/internal.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/text_font.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/runtime_error.h"

namespace forms {

using gdi::detail::Bitmap;

// --- Container ---------------------------------------------------------------

Container::Container() : cimpl_(std::make_unique<detail::ContainerImpl>(this)) {}
// Defined here because unique_ptr must see the whole of ContainerImpl to delete it.
Container::~Container() = default;

void Container::initContainer(QWidget* widget) {
  cimpl_->widget = widget;
}

QWidget* Container::containerWidget() const {
  return cimpl_->widget.data();
}

// Without a widget the size is 0, and the conversions below guard against it; the image behind the
// container is still at least 1 by 1, from clientRect().
double Container::clientPixelWidth() const {
  QWidget* w = containerWidget();
  return w ? w->width() : 0;
}

double Container::clientPixelHeight() const {
  QWidget* w = containerWidget();
  return w ? w->height() : 0;
}

namespace {

// Units per pixel of the fixed scale modes (96 dots per inch).
double unitsPerPixel(int16_t mode) {
  // The values follow from the units in an inch: 1440 twips / 96 = 15 a pixel, 72 points / 96 =
  // 0.75.
  switch (mode) {
  case vbTwips:
    return 15.0;
  case vbPoints:
    return 0.75;
  case vbPixels:
    return 1.0;
  case vbCharacters:
    return 1.0 / 8.0; // 120 twips a character
  case vbInches:
    return 1.0 / 96.0;
  case vbMillimeters:
    return 25.4 / 96.0;
  case vbCentimeters:
    return 2.54 / 96.0;
  case vbHimetric:
    return 2540.0 / 96.0;
  // vbUser lands here too, so callers must deal with the user scale before they ask.
  default:
    return 1.0;
  }
}

} // namespace

void Container::setScaleMode(int16_t mode) {
  if (mode < vbUser || mode > vbHimetric) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  // A client 300 pixels wide in twips starts its user scale at 300 * 15 = 4500, so coordinates
  // keep their places across the switch.
  if (mode == vbUser && scaleMode_ != vbUser) {
    // The user scale starts as the scale in use: its extent measured before
    // the switch.
    scaleWidth_ = ScaleWidth();
    scaleHeight_ = ScaleHeight();
  }
  // Set only after the extents are taken: from here on ScaleWidth() and ScaleHeight() answer from
  // the stored fields.
  scaleMode_ = mode;
  // The fixed modes have their origin at the top left corner; clearing it here also makes a later
  // switch to vbUser start from 0.
  if (mode != vbUser) scaleLeft_ = scaleTop_ = 0;
}

float Container::ScaleLeft() const {
  return scaleMode_ == vbUser ? scaleLeft_ : 0;
}
float Container::ScaleTop() const {
  return scaleMode_ == vbUser ? scaleTop_ : 0;
}

// A user extent stays the same when the widget is resized, so its units stretch; in the other
// modes the extent follows the client size.
float Container::ScaleWidth() const {
  if (scaleMode_ == vbUser) return scaleWidth_;
  return static_cast<float>(clientPixelWidth() * unitsPerPixel(scaleMode_));
}

float Container::ScaleHeight() const {
  if (scaleMode_ == vbUser) return scaleHeight_;
  return static_cast<float>(clientPixelHeight() * unitsPerPixel(scaleMode_));
}

// Zero is refused because sizes are divided by the extent. A negative one is accepted and turns
// the axis round.
void Container::setScaleWidth(float v) {
  if (v == 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  // Goes through setScaleMode() so that the other axis takes over the extent now in use, not one
  // left from an earlier user scale.
  if (scaleMode_ != vbUser) setScaleMode(vbUser);
  scaleWidth_ = v;
}
void Container::setScaleHeight(float v) {
  if (v == 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  if (scaleMode_ != vbUser) setScaleMode(vbUser);
  scaleHeight_ = v;
}

// The corners may be reversed to make y grow upwards: Scale(0, 100, 100, 0) stores top 100 and
// height -100, and in a client 200 pixels high y = 75 falls at (75 - 100) * 200 / -100 = 50
// pixels.
void Container::Scale(float x1, float y1, float x2, float y2) {
  setScaleMode(vbUser);
  scaleLeft_ = x1;
  scaleTop_ = y1;
  setScaleWidth(x2 - x1);
  setScaleHeight(y2 - y1);
}

double Container::sizeToPixelsX(float w) const {
  if (scaleMode_ == vbPixels) return w; // the common case, without a division
  // The extent can still be 0 when the user scale was taken over from a container without a size,
  // a path that bypasses the setters' check.
  if (scaleMode_ == vbUser) return scaleWidth_ == 0 ? 0 : w * clientPixelWidth() / scaleWidth_;
  return w / unitsPerPixel(scaleMode_);
}
double Container::sizeToPixelsY(float h) const {
  if (scaleMode_ == vbPixels) return h;
  if (scaleMode_ == vbUser) return scaleHeight_ == 0 ? 0 : h * clientPixelHeight() / scaleHeight_;
  return h / unitsPerPixel(scaleMode_);
}
float Container::sizeFromPixelsX(double px) const {
  if (scaleMode_ == vbUser)
    return clientPixelWidth() == 0 ? 0 : static_cast<float>(px * scaleWidth_ / clientPixelWidth());
  return static_cast<float>(px * unitsPerPixel(scaleMode_));
}
float Container::sizeFromPixelsY(double py) const {
  if (scaleMode_ == vbUser)
    return clientPixelHeight() == 0 ? 0
                                    : static_cast<float>(py * scaleHeight_ / clientPixelHeight());
  return static_cast<float>(py * unitsPerPixel(scaleMode_));
}
// Positions have the origin taken off before they are scaled; sizes must go through
// sizeToPixelsX() instead, or ScaleLeft would shift them.
double Container::toPixelsX(float x) const {
  return sizeToPixelsX(x - ScaleLeft());
}
double Container::toPixelsY(float y) const {
  return sizeToPixelsY(y - ScaleTop());
}
float Container::fromPixelsX(double px) const {
  return sizeFromPixelsX(px) + ScaleLeft();
}
float Container::fromPixelsY(double py) const {
  return sizeFromPixelsY(py) + ScaleTop();
}

// Converts a size by way of pixels, so no origin is applied. vbUser or a negative scale means the
// container's own scale, whichever mode that is. From twips to pixels, 1440 gives 1440 / 15 = 96.
float Container::ScaleX(float value, int16_t fromScale, int16_t toScale) const {
  const double px = fromScale == vbUser || fromScale < 0 ? sizeToPixelsX(value)
                                                         : value / unitsPerPixel(fromScale);
  if (toScale < 0 || toScale == vbUser) return sizeFromPixelsX(px);
  return static_cast<float>(px * unitsPerPixel(toScale));
}

float Container::ScaleY(float value, int16_t fromScale, int16_t toScale) const {
  const double px = fromScale == vbUser || fromScale < 0 ? sizeToPixelsY(value)
                                                         : value / unitsPerPixel(fromScale);
  if (toScale < 0 || toScale == vbUser) return sizeFromPixelsY(px);
  return static_cast<float>(px * unitsPerPixel(toScale));
}

void Container::setBackColor(OLE_COLOR colour) {
  // The same colour over nothing drawn is no change: the redraw chain sets
  // every swatch's colour on every change of the current colour.
  if (colour == backColor_ && cimpl_->showsOnlyBackground()) return;
  // Stored before the reset, which reads the colour back from the owner to fill the image.
  backColor_ = colour;
  cimpl_->clearLayer();
  cimpl_->resetPersistent();
}

void Container::setForeColor(OLE_COLOR colour) {
  foreColor_ = colour;
}

void Container::setPicture(const Picture& picture) {
  // The same picture still has work to do once something was drawn: setting it again erases the
  // drawing.
  if (picture == picture_ && cimpl_->showsOnlyBackground()) return;
  picture_ = picture;
  cimpl_->clearLayer();
  cimpl_->resetPersistent();
}

// A copy, so later drawing does not reach the picture handed out. It holds the persistent image
// only, without what lies on the screen layer.
Picture Container::Image() {
  cimpl_->ensurePersistent();
  auto copy = std::make_shared<Bitmap>(*cimpl_->persistent);
  return Picture(std::move(copy));
}

// Moves nothing already drawn: drawTarget() reads the flag at each drawing call to choose between
// image and layer.
void Container::setAutoRedraw(bool v) {
  autoRedraw_ = v;
}

void Container::setDrawMode(int16_t mode) {
  if (mode < 1 || mode > 16) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  drawMode_ = mode;
}

void Container::setDrawWidth(int16_t width) {
  if (width < 1) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  drawWidth_ = width;
}

namespace {
// A position to whole pixels, halves to even. Adding and taking away 2^52 + 2^51
// rounds exactly so in the default rounding mode, inline and without a call;
// it runs four times for every line or box drawn.
int px(double v) {
  // Doubles of this size are a whole unit apart, so the sum cannot hold a fraction: 2.5 comes back
  // as 2 and 3.5 as 4.
  constexpr double kRound = 6755399441055744.0;
  // Written as a negation so that NaN, which fails every comparison, takes the slower path along
  // with the large values.
  if (!(std::abs(v) < 1e9)) return static_cast<int>(vbrt::roundHalfEven(v));
  return static_cast<int>((v + kRound) - kRound);
}
} // namespace

void Container::Line(Pt from, Pt to, OLE_COLOR colour, BoxStyle box) {
  const float x1 = from.step ? currentX_ + from.x : from.x;
  const float y1 = from.step ? currentY_ + from.y : from.y;
  // A stepping end counts from the line's own start, not from the current position: at (10, 10),
  // Step (5, 5) to Step (20, 0) runs from (15, 15) to (35, 15).
  const float x2 = to.step ? x1 + to.x : to.x;
  const float y2 = to.step ? y1 + to.y : to.y;
  // A colour of -1 stands for the current ForeColor.
  const uint32_t rgb = displayRgb(colour == -1 ? foreColor_ : colour);
  // Brings the image, and with AutoRedraw off the layer, to the client size before drawing, so it
  // has to come before any pixel is touched.
  auto& t = cimpl_->drawTarget();
  const QPoint a(px(toPixelsX(x1)), px(toPixelsY(y1)));
  const QPoint b(px(toPixelsX(x2)), px(toPixelsY(y2)));
  // A box covers both corners whichever comes first: QRect's own normalising of a
  // reversed rectangle would move its corners inward.
  const QRect span(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                   QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  if (box == BoxStyle::BF)
    gdi::detail::fillBox(t, span, rgb, drawMode_);
  else if (box == BoxStyle::B)
    gdi::detail::drawBoxOutline(t, span, rgb, drawMode_, drawWidth_);
  else
    gdi::detail::drawLine(t, a, b, rgb, drawMode_, drawWidth_, false);
  // Kept in scale units as given, not as rounded to pixels, so a chain of stepping lines gathers
  // no pixel rounding.
  currentX_ = x2;
  currentY_ = y2;
}

void Container::Line(Pt to, OLE_COLOR colour, BoxStyle box) {
  Line(Pt(currentX_, currentY_), to, colour, box);
}

void Container::Circle(Pt centre, float radius, OLE_COLOR colour) {
  const float cx = centre.step ? currentX_ + centre.x : centre.x;
  const float cy = centre.step ? currentY_ + centre.y : centre.y;
  // The horizontal scale serves both axes, which keeps the circle round when the two scales
  // differ; a reversed user scale would make the radius negative.
  const double r = std::abs(sizeToPixelsX(radius));
  gdi::detail::drawEllipse(cimpl_->drawTarget(), QPointF(toPixelsX(cx), toPixelsY(cy)), r, r,
                           displayRgb(colour == -1 ? foreColor_ : colour), drawMode_, drawWidth_,
                           false);
  currentX_ = cx;
  currentY_ = cy;
}

void Container::PSet(Pt point, OLE_COLOR colour) {
  const float x = point.step ? currentX_ + point.x : point.x;
  const float y = point.step ? currentY_ + point.y : point.y;
  const uint32_t rgb = displayRgb(colour == -1 ? foreColor_ : colour);
  auto& t = cimpl_->drawTarget();
  // A wider pen draws an ellipse centred on the point instead of one pixel: a width of 5 gives a
  // radius of 2.5 pixels.
  if (drawWidth_ <= 1)
    gdi::detail::mixPixel(t, px(toPixelsX(x)), px(toPixelsY(y)), rgb, drawMode_);
  else
    gdi::detail::drawEllipse(t, QPointF(toPixelsX(x), toPixelsY(y)), drawWidth_ / 2.0,
                             drawWidth_ / 2.0, rgb, drawMode_, 1, true);
  currentX_ = x;
  currentY_ = y;
}

// Reads the colour as shown, the layer included, whether AutoRedraw is on or off.
OLE_COLOR Container::Point(float x, float y) const {
  cimpl_->ensurePersistent();
  const int ix = px(toPixelsX(x)), iy = px(toPixelsY(y));
  // composite() indexes the layer's rows without a bounds check, so positions outside the image
  // must be turned away here.
  if (ix < 0 || iy < 0 || ix >= cimpl_->persistent->width() || iy >= cimpl_->persistent->height())
    return -1;
  return static_cast<OLE_COLOR>(gdi::detail::toColorref(cimpl_->composite(ix, iy)));
}

void Container::Cls() {
  cimpl_->clearLayer();
  // With AutoRedraw off, what was drawn on the persistent image survives a Cls.
  if (autoRedraw_) cimpl_->resetPersistent();
  currentX_ = currentY_ = 0;
}

void Container::Refresh() {
  // Every change of the image, the layer and the windowless controls asked
  // for its own repaint already; only the layer's drawings go.
  cimpl_->clearLayer();
}

float Container::TextWidth(const std::string& text) const {
  const QFontMetrics m(gdi::detail::runtimeFont(fontName_, fontSize_, false, false, false));
  int widest = 0;
  // Lines end at a carriage return and line feeds are dropped, so "ab\r\nabcd" measures as "ab"
  // and "abcd" and the wider one counts.
  for (const QString& line : QString::fromStdString(text).split('\r'))
    widest = std::max(widest, m.horizontalAdvance(QString(line).remove('\n')));
  return sizeFromPixelsX(widest);
}

// Made at the first request and then shared by all callers; ContainerImpl's destructor releases
// it.
HDC Container::hDC() {
  if (!cimpl_->dc) cimpl_->dc = gdi::detail::createCanvasDC(cimpl_.get());
  return cimpl_->dc;
}

void Container::paintBackground(QPainter& painter) {
  cimpl_->paint(painter, QRegion(cimpl_->clientRect()));
}

// Windowless controls go to the list that paintLight() draws from back to front, so a newly added
// one lies in front; children_ holds just those with a window.
void Container::addChild(Control* control) {
  if (control->windowless())
    cimpl_->addLight(control);
  else
    children_.push_back(control);
}

// windowless() must answer as it did in addChild(), or the control is looked for in the wrong list
// and its pointer stays behind in the other.
void Container::removeChild(Control* control) {
  if (control->windowless())
    cimpl_->removeLight(control);
  else
    children_.erase(std::remove(children_.begin(), children_.end(), control), children_.end());
}

// The untyped pointer must come from a gdi::detail::Target*, as the cast cannot check it.
void Container::printInto(void* target, bool children) {
  cimpl_->printInto(*static_cast<gdi::detail::Target*>(target), children);
}

// Called back by ContainerImpl::printInto() when children are wanted, with a painter on its copy
// of the displayed image.
void Container::renderChildrenForPrint(QPainter& painter) {
  detail::renderChildrenForPrint(*this, painter);
}

// An existing image is remade at the new size with its drawing kept where it still fits; then the
// whole widget is repainted, since the area gained has to show the background.
void Container::clientResized() {
  cimpl_->clientResized();
  if (QWidget* w = containerWidget()) w->update();
}

} // namespace forms
