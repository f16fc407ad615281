#pragma once
// Internal to platform/forms: the Qt side of controls, containers and forms,
// the event dispatcher and the runtime's shared state. UI thread only.

#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/access.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/device_grid.h"

namespace forms {
class Timer;
}

namespace forms::detail {

// --- dispatch -------------------------------------------------------------

// Runs an event handler: errors it raises are reported as the runtime does
// ("Run-time error N: text") and never unwind through Qt. Handlers do not run
// after End. Objects ended while handlers run are deleted once none runs.
void guarded(const std::function<void()>& handler);
int handlerDepth();
void deferDelete(std::function<void()> deleter);
void flushDeferred();
bool runtimeEnded();

// Whether the tests' scripted mode is on (no real dialogs, no waiting).
bool scriptedModals();

// A property name as the program spells it, matched without regard to case.
bool is(std::string_view name, const char* property);

// --- handles ----------------------------------------------------------------

HWND registerHwnd(Control* control, Form* form);
void forgetHwnd(HWND hwnd);
QWidget* widgetOfHwnd(HWND hwnd);

// --- controls and containers ------------------------------------------------

struct ControlImpl {
  QPointer<QWidget> widget;
};

// Where a control is shown in its container's client area: its position and
// size rounded to whole pixels, as a widget would be placed.
QRect shownRect(const Control& c);
// The widget a control's mouse input arrives at: its own, or its container's.
QWidget* hostOf(const Control& c);
// A windowless control's corner in the given widget's pixels (0, 0 for a
// control with a widget of its own).
QPoint offsetIn(QWidget* host, const Control& c);
// The container a widget is the surface of (a picture box's or a form's).
Container* containerOfWidget(const QWidget* w);
// The input state (capture, clicks, drags) forgets a control that goes.
void forgetControl(Control* c);
// The next press is no second press of a double click.
void forgetClicks();
// True while the keyboard's presses (access.cpp) are delivered.
bool& keyboardPressing();
// While a test's event log lives, each press, release, click and drop raised
// on a control is written to it.
extern std::vector<std::string>* eventLog;
void logEvent(const Control& c, const char* event, int detail);

// The Qt widget behind a custom-drawn control with a window (picture box,
// scroll bar).
class ControlWidget : public QWidget {
public:
  explicit ControlWidget(Control* control, QWidget* parent);
  Control* control() const { return control_; }
  void detach() { control_ = nullptr; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  Control* control_;
};

Control* controlOfWidget(const QWidget* w);
void setControlOfWidget(QWidget* w, Control* c);

// Tells Qt whether a control's widget paints every pixel of its rectangle:
// a picture box does, unless a region lets what lies beneath show through;
// and has its container decide again whether it draws the box (see
// ContainerImpl::paintedByParent). Called when the control is made and
// whenever its region changes.
void updatePaintsOpaque(QWidget* w);
// A windowed control's place, size, visibility or stacking order changed
// (`before` is where it was shown): its container decides again which of its
// shaped boxes it draws itself, and repaints where a box it draws was and is.
void windowedChildChanged(Control& c, const QRect& before);
// A windowed control is about to leave its container: where the container
// drew it is repainted.
void windowedChildLeaving(Control& c);
// A window's outline traced at `scale` times its size (see SetWindowFineRgn),
// none for an empty region; a top-level window is shaped by it on the screen
// at once, and again each time it is shown (Qt shapes it by its mask when it
// makes it) or its scale changes.
void setFineMask(QWidget* w, const QRegion& traced, int scale);
void copyFineMask(QWidget* to, const QWidget* from);
// Whether the window is drawn by an outline where the painter draws.
bool hasFineMaskAt(const QWidget* w, const QPainter& painter);
// Shapes a top-level window with a region on the X screen by its outline's or
// its region's device pixels at its scale: where the scale is not 1, and at 1
// too after a change of scale, when Qt's shape is that of the scale before.
void reshapeOnScreen(QWidget* w, bool scaleChanged = false);
// Clips a child window's painting to its outline in device pixels.
void clipToFineMask(QPainter& painter, QWidget* w);
// Whether a compositor draws the windows: a Wayland desktop (through
// XWayland), or an X11 compositing manager.
bool compositorDrawsWindows();
// A top-level window about to be shaped, not yet made, is made with an alpha
// channel where a compositor draws the windows.
void giveAlphaWhereComposited(QWidget* w);
// A top-level window with an alpha channel, once it has painted an area,
// makes the device pixels of the area outside its shape transparent again.
void clearOutsideOutline(QPainter& painter, QWidget* w, const QRegion& area);

// A painter on device pixels of a scale that is not whole (1.25, 1.5 ...):
// where its pixels fall (see gdi's DeviceGrid), from the device pixel its
// origin lies on. None for a whole scale, where a pixel is a block of device
// pixels and Qt's own drawing is exact, or a painter that turns or skews.
struct DevicePaint {
  QPoint origin;                  // the device pixel of the painter's origin
  gdi::detail::DeviceGrid gx, gy; // its pixels, in device pixels from there
};
std::optional<DevicePaint> devicePaintOf(const QPainter& painter);
// Draws an image of device pixels (the part `part` of it, all of it for a
// null rectangle) at a device pixel (from the origin).
void drawDevicePixels(QPainter& painter, const DevicePaint& at, const QPoint& where,
                      const QImage& pixels, const QRect& part = QRect());
// The device pixels of an area of pixels (from the origin).
QRect devicePixelsOf(const DevicePaint& at, const QRect& area);
// Draws the part `area` (in the painter's pixels) of an image of pixels
// (Format_RGB32) placed at the painter's origin and shown `shown` large, with
// its fine pixels (k to a pixel, or a null image), resampled to the device
// pixels (see gdi's resampleToDevice).
void drawResampled(QPainter& painter, const DevicePaint& at, const QRect& area, const QImage& own,
                   const QImage& fine, int k, QSize shown);

// Where a paint may write the pixels of Qt's raster backing store straight:
// no image where it may not.
struct DirectPixels {
  QImage* image = nullptr;
  QPoint origin;    // the painter's origin in the image
  QRegion writable; // the part of the image the paint covers
};

// A container's drawing: the persistent image and the screen layer above it.
struct ContainerImpl : gdi::detail::Canvas {
  explicit ContainerImpl(Container* o) : owner(o) {}
  ~ContainerImpl() override;
  static ContainerImpl& of(Container& c) { return *c.cimpl_; }

  Container* owner;
  QPointer<QWidget> widget;
  // Made when first drawn on or read: until then the image is only the back
  // colour with the picture over it, painted straight from them, so a large
  // box nobody draws on holds no pixels.
  std::shared_ptr<gdi::detail::Bitmap> persistent;
  // Something was drawn on the image since it was last reset (or a resize
  // kept an image that differs from a fresh one).
  bool drawnOn = false;
  // Whether a reset would change no pixel: nothing drawn, no screen layer.
  bool showsOnlyBackground() const;
  QImage persistentView;       // the persistent pixels as an image, shared, not copied
  QImage opaque;               // screen layer: drawn pixels (alpha 255) over the image
  QImage inverts;              // screen layer: bits inverted over whatever lies below
  uchar* opaqueBits = nullptr; // their pixels, for drawing a pixel at a time
  uchar* invertsBits = nullptr;
  qsizetype layerStride = 0;
  bool hasLayer = false;
  QRect layerUsed;   // where the layer has been drawn on since it was last cleared
  QImage shown;      // the image with the layer over it, while there is a layer
  QRect shownStale;  // the part of `shown` that no longer matches the image and layer
  QRect pendingArea; // drawn but not yet handed to Qt as needing a repaint
  HDC dc = nullptr;

  void ensurePersistent();
  void resetPersistent(); // BackColor and Picture again
  QRect clientRect() const;
  // The picture's pixels as an image, when it can be painted from as it is.
  QImage pictureView() const;
  void clearLayer();
  void ensureLayer();
  void layerAllocated();
  QRgb* opaqueRow(int y) const { return reinterpret_cast<QRgb*>(opaqueBits + y * layerStride); }
  QRgb* invertsRow(int y) const { return reinterpret_cast<QRgb*>(invertsBits + y * layerStride); }
  uint32_t composite(int x, int y) const;
  // What the widget shows: the persistent image, or `shown` brought up to date.
  const QImage& displayImage();
  // The same at s device pixels to a pixel, where the image has fine pixels
  // of that scale (see gdi's Bitmap); a null image where it has none.
  QImage displayFine(int s);
  QImage shownFine;     // displayFine's image while there is a layer
  QRect shownFineStale; // the part of it that no longer matches
  // Gives an image made from the picture (over area) the picture's fine pixels.
  void takePictureFine(gdi::detail::Bitmap& image, const QRect& area) const;
  // Draws what the widget shows over the given part of it.
  // With `direct`, whose writable part is the area's, into its pixels.
  void paint(QPainter& painter, const QRegion& area, const DirectPixels* direct = nullptr);
  void paintPlain(QPainter& painter, const QRegion& area,
                  const DirectPixels* direct = nullptr); // no image made yet
  // One row of what the widget shows, from `left` to `right`: the image with
  // the layer over it where the layer was drawn.
  void composeRow(QRgb* out, int y, int left, int right) const;
  void clientResized();

  // The windowless controls inside, back to front. A control that goes
  // leaves a hole, and the list is closed up once holes are many, so that
  // unloading thousands costs no more than loading them.
  struct Light {
    QRect rect;       // shown here, in the client area's pixels
    Control* control; // null: a hole
  };
  std::vector<Light> light;
  size_t lightHoles = 0;
  void addLight(Control* c); // in front
  void removeLight(Control* c);
  void raiseLight(Control* c);
  void lowerLight(Control* c);
  void moveLight(Control* c, const QRect& to);
  void compactLight();
  // The topmost shown windowless control at a point that takes the mouse.
  Control* lightAt(QPoint p) const;
  // Draws the shown windowless controls that meet the area, each clipped to
  // its rectangle (and to the region and outline of the widget `within`, when
  // given), over what the container shows.
  void paintLight(QPainter& painter, const QRegion& area, QWidget* within = nullptr);

  // A picture box with a region is drawn by its container, in the container's
  // own paint and clipped to the region, while nothing windowed lies below it
  // and it holds no windowed controls: Qt then deals in rectangles only,
  // where a box painting itself made it clip, merge and flush the region's
  // many rectangles on every change. Its widget stays, for input, and is told
  // not to paint.
  bool paintedByParent = false;
  struct Shaped {
    QPointer<QWidget> widget; // gone with the box
    ContainerImpl* box;
  };
  std::vector<Shaped> shapedChildren; // painted here, back to front
  bool holdsShaped = false;           // any child with a region
  void reviewShapedChildren();
  // A shaped box that shows its back colour alone, as a picture of its region
  // in that colour (transparent outside it), remade when either changes.
  QImage swatch;
  QSize swatchSize;
  QRegion swatchRegion;
  QRegion swatchInside; // the region inside the box
  QRgb swatchColour = 0;
  // Draws the box, whose widget is w, at `at` as that picture, or straight
  // into `direct`'s pixels inside its region (a picture it shows as well),
  // where that gives the pixels clipping to its region and filling does;
  // false where it does not (a picture it cannot write straight, a drawing or
  // controls in it, device pixels finer than its pixels), and nothing drawn.
  bool paintSwatch(QPainter& painter, QWidget* w, QPoint at, const DirectPixels& direct);
  // The container's image, its windowless controls and its shaped boxes over
  // the area: all a paint event of its widget draws.
  void paintAll(QPainter& painter, const QRegion& area);
  // At a scale in between (see DevicePaint), the image on its device pixels,
  // made from its pixels and its fine pixels (or the back colour and the
  // picture, while there is no image), and kept while the image does not
  // change: the form behind the swatches is painted again on every change of
  // colour, and its picture is resampled once. The screen layer goes over it
  // as it is painted. A box too large to keep it for makes each part anew.
  QImage deviceView;
  QRect deviceViewStale; // in pixels: parts that no longer show the image
  gdi::detail::DeviceGrid deviceViewX, deviceViewY; // the grids it was made on
  void paintOnDevicePixels(QPainter& painter, const DevicePaint& at, const QRegion& area);
  // The image's device pixels (of the grids, from their origin), no layer.
  QImage deviceImage(const DevicePaint& at, const QRect& device);
  void layerOverDevicePixels(QImage& pixels, const DevicePaint& at, const QRect& device) const;
  // The screen's scale changed: an image made from the picture and not drawn
  // on since is made again, with the picture's fine pixels for the new scale,
  // and all of it is painted anew.
  void screenScaleChanged();
  // The image changed over the area; the screen layer changed there (drawn
  // on, or cleared), the image not.
  void changed(const QRect& area);
  void layerChanged(const QRect& area, bool drawn);
  // Repaint requests are gathered while drawing and handed to Qt once the
  // drawing code returns to the event loop.
  void requestRepaint(const QRect& area);
  void flushRepaint();
  void repaintNow(const QRect& area);

  gdi::detail::Target& drawTarget() override;
  gdi::detail::Bitmap* persistentBitmap() override;
  uint32_t penColor() const override;
  int penWidth() const override;
  int drawMode() const override;
  void printInto(gdi::detail::Target& target, bool children) override;

  std::unique_ptr<gdi::detail::Target> persistentTarget;
  std::unique_ptr<gdi::detail::Target> layerTarget;
};

// Hands every gathered repaint request to Qt now.
void flushRepaints();

// --- forms ------------------------------------------------------------------

class FormWidget;

struct FormImpl {
  Form* form = nullptr;
  FormWidget* window = nullptr;
  HWND hwnd = nullptr;
  bool loaded = false;
  bool unloaded = false;
  bool shownOnce = false;
  bool modal = false;
  bool topmost = false;
  bool unmanaged = false;
  bool owned = false;        // a dialog of another window
  uintptr_t ownerWindow = 0; // that window's native id, when it is no form
  bool painting = false;     // inside Form_Paint: a Refresh there raises no second one
  int16_t nextTabIndex = 0;  // a new control takes the next tab position
  QEventLoop* modalLoop = nullptr;
  std::vector<ControlArrayBase*> arrays;
  int16_t mousePointer = vbDefault;
  std::unique_ptr<FormAccess> access; // what the keyboard and assistive tools reach
};

class FormWidget : public QWidget {
public:
  explicit FormWidget(Form* form);
  Form* form() const { return form_; }
  void detach() { form_ = nullptr; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void postPaint();
  Form* form_;
};

std::vector<Form*> loadedForms();
void registerForm(Form* form);
void unregisterForm(Form* form);
void formUnloaded(); // the event loop ends when no form is loaded
// Raises Form_Paint once, unless the form is hidden, keeps a persistent image
// (AutoRedraw) or is painting already.
void raisePaint(Form* form);

// --- input ------------------------------------------------------------------

// On a screen of several device pixels to a pixel the pointer is on the
// pixel under its device pixel, so that handlers, hit-tests and clicks see
// the pixel that is drawn there (Qt rounds to the nearest pixel instead). An
// event Qt placed on another pixel is handed on, to `handle`, as one at that
// pixel (true); one Qt placed right is left to the caller (false).
bool inWholePixels(QWidget* w, QMouseEvent* e, const std::function<void(QMouseEvent*)>& handle);
// Called where the screen has several device pixels to a pixel, or a part of
// one more (at start, or when the scale changes); once is enough.
void watchThePointerExactly();
// Follows the desktop's scale from start: gdi's screen scale set, and after a
// change every window made its own size again at the new scale, shaped and
// painted anew, its pictures drawn for it.
void followScreenScale();

int16_t vbKeyCode(int qtKey, bool keypad);
int16_t shiftBits(Qt::KeyboardModifiers m);
int16_t buttonBit(Qt::MouseButton b);
int16_t buttonBits(Qt::MouseButtons b);

// Event routing shared by control and form widgets.
class EventBridge {
public:
  static void mousePress(QWidget* w, Control* c, Form* f, QMouseEvent* e);
  static void mouseMove(QWidget* w, Control* c, Form* f, QMouseEvent* e);
  static void mouseRelease(QWidget* w, Control* c, Form* f, QMouseEvent* e);
  static void mouseDoubleClick(QWidget* w, Control* c, Form* f, QMouseEvent* e);
  // Mouse input that reached a container's widget (a picture box's or a
  // form's): it goes to the control that holds the mouse, or to the
  // windowless control under the pointer, or to the container itself.
  static void hostMouse(QWidget* host, Control* hostControl, Form* hostForm, QMouseEvent* e);
  // A tooltip asked for over a container's widget: true when a windowless
  // control there showed its own.
  static bool hostToolTip(QWidget* host, Container& box, QHelpEvent* e);
  // False when key preview or a handler swallowed the key (KeyCode 0).
  static bool keyPress(Control* c, Form* f, QKeyEvent* e);
  static void keyRelease(Control* c, Form* f, QKeyEvent* e);
  static float eventX(Control* c, double px);
  static float eventY(Control* c, double py);
};

// Drag of controls.
void beginDrag(Control* source);
void cancelDrag();
void dropDrag();
bool dragging();
Control* dragSource();
void dragMoved(QPoint global);
void dragReleased(QPoint global);
void forgetDragSource(Control* c);
std::pair<int, int> dragCursorSizeNow();

// Window move (WM_NCLBUTTONDOWN on the caption).
void beginWindowMove(QWidget* window);
bool windowMoving();
// The pointer moved during a window move: false where the move is over and
// the motion is an ordinary one.
bool windowMoveTo(QPoint global, Qt::MouseButtons buttons);
void forgetWindowManagerMove();
void endWindowMove();
// Whether a window manager moves the top-level window with the pointer on
// request. It is asked to, from a point the pointer is at (on the desktop, in
// pixels) while the button is down, or told the request is withdrawn (the
// button came up before it took the pointer); false where it cannot be asked.
bool windowManagerMovesWindows(QWidget* window);
bool askWindowManagerToMove(QWidget* window, QPoint from);
void withdrawWindowManagerMove(QWidget* window);

// The form or control under a point of the screen, regions respected.
QWidget* widgetAtGlobal(QPoint global);

// Puts the form's focus chain in TabIndex order (controls of equal index in
// the order they were made).
void applyTabOrder(Form& form);

// Recursively draws a control (and, for containers, its visible children)
// for WM_PRINT: by the controls' own Visible, so hidden boxes print too.
void renderForPrint(Control& control, QPainter& painter);
// The same for a container's children: the windowless ones in their order,
// then those with windows in theirs.
void renderChildrenForPrint(Container& box, QPainter& painter);

// Timers.
void scheduleTimer(Timer* timer, int32_t interval, bool enabled);
void unscheduleTimer(Timer* timer);
void advanceTestClock(int64_t until);
void retimeAll();

} // namespace forms::detail
