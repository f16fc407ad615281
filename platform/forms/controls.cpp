#include "platform/forms/controls.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/forms/access_internal.h"
#include "platform/forms/form.h"
#include "platform/forms/internal.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/text_font.h"
#include "platform/vbrt/runtime_error.h"

namespace forms {

using detail::is;

using detail::guarded;

namespace {

QColor qcolor(OLE_COLOR c) {
  return QColor::fromRgb(displayRgb(c));
}

int16_t toShort(const Variant& v) {
  return static_cast<int16_t>(variantToLong(v));
}

// Sets a property, and says whether it changed: what holds its value already
// is not drawn again (the redraw chain writes every read-out and marker on
// every change of the current colour).
template <class T, class U> bool changeTo(T& field, const U& value) {
  if (field == value) return false;
  field = value;
  return true;
}

} // namespace

// --- PictureBox ----------------------------------------------------------------

PictureBox::PictureBox(Container& container, std::string name)
    : Control(container, std::move(name)) {
  initContainer(widget());
  widget()->setFocusPolicy(Qt::ClickFocus);
  detail::updatePaintsOpaque(widget());
}

void PictureBox::setAutoSize(bool v) {
  autoSize_ = v;
  if (v && !GetPicture().empty())
    setPixelGeometry(pixelLeft(), pixelTop(), GetPicture().Width(), GetPicture().Height());
}

void PictureBox::setBorderStyle(int16_t style) {
  borderStyle_ = style;
}

void PictureBox::setPicture(const Picture& picture) {
  if (autoSize_ && !picture.empty())
    setPixelGeometry(pixelLeft(), pixelTop(), picture.Width(), picture.Height());
  Container::setPicture(picture);
}

void PictureBox::Refresh() {
  Container::Refresh();
}

void PictureBox::geometryChanged() {
  clientResized();
}

void PictureBox::render(QPainter& painter, bool) {
  paintBackground(painter);
}

Variant PictureBox::getProperty(std::string_view name) const {
  auto* self = const_cast<PictureBox*>(this);
  if (is(name, "BackColor")) return BackColor();
  if (is(name, "ForeColor")) return ForeColor();
  if (is(name, "hDC")) return static_cast<int64_t>(reinterpret_cast<intptr_t>(self->hDC()));
  if (is(name, "AutoRedraw")) return AutoRedraw();
  if (is(name, "ScaleWidth")) return static_cast<double>(ScaleWidth());
  if (is(name, "ScaleHeight")) return static_cast<double>(ScaleHeight());
  if (is(name, "DrawMode")) return static_cast<int32_t>(DrawMode());
  return Control::getProperty(name);
}

void PictureBox::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "BackColor")) return setBackColor(variantToLong(value));
  if (is(name, "ForeColor")) return setForeColor(variantToLong(value));
  if (is(name, "AutoRedraw")) return setAutoRedraw(variantToLong(value) != 0);
  if (is(name, "DrawMode")) return setDrawMode(toShort(value));
  Control::setProperty(name, value);
}

void PictureBox::copyPropertiesFrom(const Control& other) {
  Control::copyPropertiesFrom(other);
  const auto& o = dynamic_cast<const PictureBox&>(other);
  autoSize_ = o.autoSize_;
  borderStyle_ = o.borderStyle_;
  setScaleMode(o.ScaleMode());
  setAutoRedraw(o.AutoRedraw());
  setDrawMode(o.DrawMode());
  setDrawWidth(o.DrawWidth());
  setForeColor(o.ForeColor());
  // BackColor and Picture together: one reset of the image.
  Container::setPicture(o.GetPicture());
  setBackColor(o.BackColor());
}

// --- Image -----------------------------------------------------------------------

Image::Image(Container& container, std::string name)
    : Control(container, std::move(name), Windowless{}) {}

void Image::setPicture(const Picture& picture) {
  const bool changed = changeTo(picture_, picture);
  if (!stretch_ && !picture.empty())
    setPixelGeometry(pixelLeft(), pixelTop(), picture.Width(), picture.Height());
  if (changed) update();
}

void Image::setStretch(bool v) {
  stretch_ = v;
  if (!v && !picture_.empty())
    setPixelGeometry(pixelLeft(), pixelTop(), picture_.Width(), picture_.Height());
  update();
}

void Image::render(QPainter& painter, bool) {
  if (picture_.empty()) return;
  // Where a pixel is several device pixels, the picture as drawn for them.
  const std::shared_ptr<gdi::detail::Bitmap>& bitmap = picture_.bitmap();
  const QSize shown =
      stretch_ ? detail::shownRect(*this).size() : QSize(bitmap->width(), bitmap->height());
  if (const std::optional<detail::DevicePaint> at = detail::devicePaintOf(painter)) {
    // A scale in between: resampled to the device pixels, from the picture
    // drawn at twice the size where it has one.
    const QImage fine = bitmap->fineScale() == 2 ? bitmap->fineView() : QImage();
    detail::drawResampled(painter, *at, QRect(QPoint(0, 0), shown), bitmap->view(), fine, 2, shown);
    return;
  }
  const int s = bitmap->fineScale();
  if (s > 1 && painter.device() && painter.device()->devicePixelRatioF() == s) {
    painter.drawImage(QRectF(QPoint(0, 0), shown), bitmap->fineView(),
                      QRectF(0, 0, bitmap->width() * s, bitmap->height() * s));
    return;
  }
  // A 32-bit picture is drawn from its own pixels, others from a copy.
  const QImage image = bitmap->view();
  if (stretch_)
    painter.drawImage(QRect(QPoint(0, 0), detail::shownRect(*this).size()), image);
  else
    painter.drawImage(0, 0, image);
}

Variant Image::getProperty(std::string_view name) const {
  if (is(name, "Stretch")) return stretch_;
  return Control::getProperty(name);
}

void Image::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Stretch")) return setStretch(variantToLong(value) != 0);
  Control::setProperty(name, value);
}

void Image::copyPropertiesFrom(const Control& other) {
  const auto& o = dynamic_cast<const Image&>(other);
  stretch_ = o.stretch_;
  picture_ = o.picture_;
  Control::copyPropertiesFrom(other);
}

// --- Label -----------------------------------------------------------------------

namespace {
// The faces' names, kept once each for the life of the program.
const std::string* faceName(const std::string& name) {
  static std::set<std::string>& names = *new std::set<std::string>();
  return &*names.insert(name).first;
}
} // namespace

Label::Label(Container& container, std::string name)
    : Control(container, std::move(name), Windowless{}), fontName_(faceName("MS Sans Serif")) {}

void Label::setCaption(const std::string& text) {
  if (!changeTo(caption_, text)) return;
  fitSize();
  update();
}
void Label::setForeColor(OLE_COLOR c) {
  if (!changeTo(foreColor_, c)) return;
  update();
}
void Label::setBackColor(OLE_COLOR c) {
  if (!changeTo(backColor_, c)) return;
  update();
}
void Label::setBackStyle(int16_t style) {
  if (!changeTo(backStyle_, style)) return;
  update();
}
void Label::setAlignment(int16_t a) {
  if (!changeTo(alignment_, a)) return;
  update();
}
void Label::setWordWrap(bool v) {
  if (!changeTo(wordWrap_, v)) return;
  fitSize();
  update();
}
void Label::setAutoSize(bool v) {
  if (!changeTo(autoSize_, v)) return;
  fitSize();
  update();
}
void Label::setUseMnemonic(bool v) {
  if (!changeTo(useMnemonic_, v)) return;
  update();
}
void Label::setFontName(const std::string& name) {
  if (!changeTo(fontName_, faceName(name))) return;
  fitSize();
  update();
}
void Label::setFontSize(float size) {
  if (!changeTo(fontSize_, size)) return;
  fitSize();
  update();
}
void Label::setFontBold(bool v) {
  if (!changeTo(fontBold_, v)) return;
  fitSize();
  update();
}
void Label::setFontUnderline(bool v) {
  if (!changeTo(fontUnderline_, v)) return;
  update();
}

namespace {

// Lines break at a carriage return, a CR LF pair or a line feed.
QString labelText(const std::string& caption) {
  QString s = QString::fromStdString(caption);
  if (caption.find('\r') == std::string::npos) return s;
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

int textFlags(int16_t alignment, bool mnemonic, bool wrap) {
  int flags = Qt::AlignTop;
  flags |= alignment == vbRightJustify ? Qt::AlignRight
           : alignment == vbCenter     ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
  if (wrap) flags |= Qt::TextWordWrap;
  if (mnemonic) flags |= Qt::TextShowMnemonic;
  return flags;
}

} // namespace

void Label::fitSize() {
  if (!autoSize_) return;
  const QFontMetrics m(
      gdi::detail::runtimeFont(*fontName_, fontSize_, fontBold_, fontItalic_, false));
  const int flags = textFlags(alignment_, useMnemonic_, wordWrap_);
  const QRect bounds =
      wordWrap_ ? m.boundingRect(QRect(0, 0, detail::shownRect(*this).width(), 1 << 20), flags,
                                 labelText(caption_))
                : m.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), flags, labelText(caption_));
  setPixelGeometry(pixelLeft(), pixelTop(), wordWrap_ ? pixelWidth() : bounds.width(),
                   bounds.height());
}

void Label::render(QPainter& painter, bool) {
  const QRect r(QPoint(0, 0), detail::shownRect(*this).size());
  if (backStyle_ == vbOpaque) painter.fillRect(r, qcolor(backColor_));
  if (caption_.empty()) return; // a swatch: nothing to write
  // Labels side by side mostly share a font: one set already keeps the glyph
  // engine it found, where setting it again looks the engine up again.
  const QFont font =
      gdi::detail::runtimeFont(*fontName_, fontSize_, fontBold_, fontItalic_, fontUnderline_);
  if (painter.font() != font) painter.setFont(font);
  painter.setPen(qcolor(foreColor_));
  // Text wraps at words inside the label's width, as the runtime's labels do.
  // Only an ampersand makes a mnemonic, and looking for one costs a third of
  // the drawing.
  const bool mnemonic = useMnemonic_ && caption_.find('&') != std::string::npos;
  painter.drawText(r, textFlags(alignment_, mnemonic, true), labelText(caption_));
}

Variant Label::getProperty(std::string_view name) const {
  if (is(name, "Caption")) return caption_;
  if (is(name, "ForeColor")) return foreColor_;
  if (is(name, "BackColor")) return backColor_;
  if (is(name, "BackStyle")) return static_cast<int32_t>(backStyle_);
  if (is(name, "Alignment")) return static_cast<int32_t>(alignment_);
  return Control::getProperty(name);
}

void Label::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Caption")) return setCaption(variantToString(value));
  if (is(name, "ForeColor")) return setForeColor(variantToLong(value));
  if (is(name, "BackColor")) return setBackColor(variantToLong(value));
  if (is(name, "BackStyle")) return setBackStyle(toShort(value));
  if (is(name, "Alignment")) return setAlignment(toShort(value));
  Control::setProperty(name, value);
}

void Label::copyPropertiesFrom(const Control& other) {
  const auto& o = dynamic_cast<const Label&>(other);
  caption_ = o.caption_;
  foreColor_ = o.foreColor_;
  backColor_ = o.backColor_;
  backStyle_ = o.backStyle_;
  alignment_ = o.alignment_;
  wordWrap_ = o.wordWrap_;
  autoSize_ = o.autoSize_;
  useMnemonic_ = o.useMnemonic_;
  fontName_ = o.fontName_;
  fontSize_ = o.fontSize_;
  fontBold_ = o.fontBold_;
  fontUnderline_ = o.fontUnderline_;
  fontItalic_ = o.fontItalic_;
  Control::copyPropertiesFrom(other);
  update();
}

// --- TextBox ---------------------------------------------------------------------

namespace detail {

class TextWidget : public QLineEdit {
public:
  explicit TextWidget(Control* c) : control_(c) {
    setFrame(false);
    // Filled with its back colour before the style draws, whatever the style:
    // Qt then takes it as opaque and no longer paints its container beneath
    // it on every change of its text.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    connect(this, &QLineEdit::textChanged, [this] {
      if (control_ && !quiet) control_->raiseChange();
    });
  }
  void detach() { control_ = nullptr; }
  bool quiet = false;

  // A number the program writes into a box without the focus is held and drawn
  // by the box itself: the line edit lays a text out when it is set and
  // measures it once more on every paint, the box lays it out once. The line
  // edit gets the text before anything else reaches it.
  QString shown() const { return holding_ ? held_ : text(); }
  bool hold(const QString& t) {
    if (!canHold(t)) return false;
    held_ = t;
    holding_ = true;
    laidOut_ = false;
    update();
    return true;
  }
  void release() {
    if (!holding_) return;
    holding_ = false;
    quiet = true;
    setText(held_);
    quiet = false;
  }

protected:
  bool event(QEvent* e) override {
    if (holding_ && e->type() != QEvent::Paint) {
      release();
      // The line edit finds positions under the pointer and the cursor from
      // where its last paint put the text: that paint comes first.
      if (placesText(e->type()) && isVisible()) repaint();
    }
    return QLineEdit::event(e);
  }
  void paintEvent(QPaintEvent* e) override {
    if (holding_ && paintHeld()) return;
    release();
    QLineEdit::paintEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Ctrl+Tab and Ctrl+PageDown turn the form's pages from here too.
    if (control_ && accessTabKey(control_->parentForm(), e)) return;
    if (control_ && !EventBridge::keyPress(control_, nullptr, e)) return;
    if (control_ && accessPageKey(control_->parentForm(), e)) return;
    // Enter and Esc are the form's business, not the line edit's.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
      return;
    QLineEdit::keyPressEvent(e);
    // The key was the text box's (and, through key preview, the form's
    // already): it goes to no other window.
    e->accept();
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (control_) EventBridge::keyRelease(control_, nullptr, e);
    QLineEdit::keyReleaseEvent(e);
    if (control_) accessKeyRelease(control_->parentForm(), e);
  }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    if (control_) control_->raiseFocus(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (control_) control_->raiseFocus(false);
  }
  void mousePressEvent(QMouseEvent* e) override {
    QLineEdit::mousePressEvent(e);
    if (!control_) return;
    auto raise = [this](QMouseEvent* w) { EventBridge::mousePress(this, control_, nullptr, w); };
    if (!inWholePixels(this, e, raise)) raise(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLineEdit::mouseReleaseEvent(e);
    if (!control_) return;
    auto raise = [this](QMouseEvent* w) { EventBridge::mouseRelease(this, control_, nullptr, w); };
    if (!inWholePixels(this, e, raise)) raise(e);
  }
  bool focusNextPrevChild(bool next) override { return QLineEdit::focusNextPrevChild(next); }

private:
  static bool placesText(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::FocusIn:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
    }
  }

  // Held are digits only, on a box as the form runtime makes it: left and
  // centred, no mask, validator, echo mode, side actions or style sheet, and
  // no assistive tool reading the line edit's text.
  bool canHold(const QString& t) const {
    if (t.isEmpty() || t.size() > maxLength() || hasFocus() || QAccessible::isActive())
      return false;
    for (const QChar c : t)
      if (c < u'0' || c > u'9') return false;
    return alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && echoMode() == Normal &&
           inputMask().isEmpty() && !validator() && actions().isEmpty() &&
           layoutDirection() == Qt::LeftToRight && styleSheet().isEmpty() &&
           qApp->styleSheet().isEmpty();
  }

  // What the line edit's paint draws for its text when it has no focus, no
  // selection and a text that fits: its panel, and the text laid out as the
  // line edit lays it out, centred on the font's line height. False, having
  // drawn nothing, where the held text would not look the same.
  bool paintHeld() {
    // A line's height is the taller of the font's and the text's bounds; the
    // digits' bounds, all of them together, hold those of any number.
    if (!boundKnown_ || boundFont_ != font()) {
      boundFont_ = font();
      boundKnown_ = true;
      const QFontMetrics m(boundFont_);
      digitsFit_ = m.boundingRect(QStringLiteral("0123456789")).height() <= m.height();
      laidOut_ = false;
    }
    if (!digitsFit_) return false;
    if (!laidOut_) {
      layout_.setFont(boundFont_);
      layout_.setCacheEnabled(true);
      layout_.setText(held_);
      QTextOption option = layout_.textOption();
      option.setTextDirection(Qt::LayoutDirectionAuto);
      option.setFlags(QTextOption::IncludeTrailingSpaces);
      layout_.setTextOption(option);
      layout_.clearLayout();
      layout_.beginLayout();
      layout_.createLine();
      layout_.endLayout();
      laidOut_ = true;
    }
    const QTextLine line = layout_.lineAt(0);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()
                        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                        .marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    const QRect lineRect(r.x() + kMargin, r.y() + (r.height() - fm.height() + 1) / 2,
                         r.width() - 2 * kMargin, fm.height());
    if (qRound(line.naturalTextWidth()) + 1 > lineRect.width()) return false;
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(r);
    p.setPen(palette().text().color());
    layout_.draw(&p, lineRect.topLeft() - QPoint(0, qRound(line.ascent()) - fm.ascent()), {}, r);
    return true;
  }

  static constexpr int kMargin = 2; // the line edit's own, either side of its text
  Control* control_;
  QString held_;
  bool holding_ = false;
  bool laidOut_ = false;
  QTextLayout layout_;
  QFont boundFont_;
  bool boundKnown_ = false;
  bool digitsFit_ = false;
};

class ComboWidget : public QComboBox {
public:
  explicit ComboWidget(Control* c) : control_(c) {
    connect(this, &QComboBox::activated, [this](int) {
      if (control_) control_->raiseClick();
    });
  }
  void detach() { control_ = nullptr; }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (control_ && accessTabKey(control_->parentForm(), e)) return;
    if (control_ && !EventBridge::keyPress(control_, nullptr, e)) return;
    if (control_ && accessPageKey(control_->parentForm(), e)) return;
    QComboBox::keyPressEvent(e);
    e->accept();
  }
  void focusInEvent(QFocusEvent* e) override {
    QComboBox::focusInEvent(e);
    if (control_) control_->raiseFocus(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QComboBox::focusOutEvent(e);
    if (control_) control_->raiseFocus(false);
  }

private:
  Control* control_;
};

} // namespace detail

namespace {
detail::TextWidget* textWidget(const Control* c) {
  return static_cast<detail::TextWidget*>(c->widget());
}
// The line edit with the box's text in it.
QLineEdit* edit(const Control* c) {
  detail::TextWidget* w = textWidget(c);
  w->release();
  return w;
}
QComboBox* combo(const Control* c) {
  return static_cast<QComboBox*>(c->widget());
}
} // namespace

TextBox::TextBox(Container& container, std::string name)
    : Control(container, std::move(name), new detail::TextWidget(this)) {
  widget()->setFocusPolicy(Qt::StrongFocus);
  applyColours();
}

std::string TextBox::Text() const {
  return textWidget(this)->shown().toStdString();
}

void TextBox::setText(const std::string& text) {
  const QString t = QString::fromStdString(text);
  detail::TextWidget* w = textWidget(this);
  if (w->shown() == t) return;
  if (w->hold(t)) {
    raiseChange();
    return;
  }
  edit(this)->setText(t);
}

int32_t TextBox::SelStart() const {
  QLineEdit* e = edit(this);
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TextBox::setSelStart(int32_t start) {
  QLineEdit* e = edit(this);
  e->deselect();
  e->setCursorPosition(std::clamp<int32_t>(start, 0, static_cast<int32_t>(e->text().size())));
}

int32_t TextBox::SelLength() const {
  return static_cast<int32_t>(edit(this)->selectedText().size());
}

void TextBox::setSelLength(int32_t length) {
  QLineEdit* e = edit(this);
  const int start = SelStart();
  const int n = std::clamp<int32_t>(length, 0, static_cast<int32_t>(e->text().size()) - start);
  e->setSelection(start, n);
}

void TextBox::setBackColor(OLE_COLOR c) {
  backColor_ = c;
  applyColours();
}

void TextBox::setForeColor(OLE_COLOR c) {
  foreColor_ = c;
  applyColours();
}

void TextBox::setMaxLength(int32_t n) {
  maxLength_ = n;
  edit(this)->setMaxLength(n > 0 ? n : 32767);
}

void TextBox::applyColours() {
  QPalette p = widget()->palette();
  p.setColor(QPalette::Base, qcolor(backColor_));
  p.setColor(QPalette::Text, qcolor(foreColor_));
  widget()->setPalette(p);
  widget()->setFont(gdi::detail::runtimeFont("MS Sans Serif", fontSize_, false, false, false));
}

void TextBox::setFontSize(float points) {
  if (points <= 0) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  fontSize_ = points;
  applyColours();
}

Variant TextBox::getProperty(std::string_view name) const {
  if (is(name, "Text")) return Text();
  if (is(name, "BackColor")) return backColor_;
  if (is(name, "ForeColor")) return foreColor_;
  if (is(name, "SelStart")) return SelStart();
  if (is(name, "SelLength")) return SelLength();
  return Control::getProperty(name);
}

void TextBox::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Text")) return setText(variantToString(value));
  if (is(name, "BackColor")) return setBackColor(variantToLong(value));
  if (is(name, "ForeColor")) return setForeColor(variantToLong(value));
  if (is(name, "SelStart")) return setSelStart(variantToLong(value));
  if (is(name, "SelLength")) return setSelLength(variantToLong(value));
  Control::setProperty(name, value);
}

void TextBox::copyPropertiesFrom(const Control& other) {
  const auto& o = dynamic_cast<const TextBox&>(other);
  backColor_ = o.backColor_;
  foreColor_ = o.foreColor_;
  fontSize_ = o.fontSize_;
  applyColours();
  setMaxLength(o.maxLength_);
  setText(o.Text());
  Control::copyPropertiesFrom(other);
}

// --- ComboBox --------------------------------------------------------------------

ComboBox::ComboBox(Container& container, std::string name)
    : Control(container, std::move(name), new detail::ComboWidget(this)) {
  widget()->setFocusPolicy(Qt::StrongFocus);
  widget()->setFont(gdi::detail::defaultFont());
}

void ComboBox::Clear() {
  combo(this)->clear();
}

void ComboBox::AddItem(const std::string& item, int16_t index) {
  QComboBox* c = combo(this);
  if (index < 0)
    c->addItem(QString::fromStdString(item));
  else if (index > c->count())
    vbrt::raiseError(vbrt::kInvalidProcedureCall);
  else
    c->insertItem(index, QString::fromStdString(item));
  if (c->currentIndex() != -1 && c->count() == 1) c->setCurrentIndex(-1);
}

int16_t ComboBox::ListCount() const {
  return static_cast<int16_t>(combo(this)->count());
}

std::string ComboBox::List(int16_t index) const {
  if (index < 0 || index >= ListCount()) return std::string();
  return combo(this)->itemText(index).toStdString();
}

int16_t ComboBox::ListIndex() const {
  return static_cast<int16_t>(combo(this)->currentIndex());
}

void ComboBox::setListIndex(int16_t index) {
  if (index < -1 || index >= ListCount()) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  combo(this)->setCurrentIndex(index);
  raiseClick();
}

std::string ComboBox::Text() const {
  return combo(this)->currentText().toStdString();
}

void ComboBox::setText(const std::string& text) {
  const int i = combo(this)->findText(QString::fromStdString(text));
  combo(this)->setCurrentIndex(i);
}

Variant ComboBox::getProperty(std::string_view name) const {
  if (is(name, "Text")) return Text();
  if (is(name, "ListIndex")) return static_cast<int32_t>(ListIndex());
  if (is(name, "ListCount")) return static_cast<int32_t>(ListCount());
  return Control::getProperty(name);
}

void ComboBox::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "Text")) return setText(variantToString(value));
  if (is(name, "ListIndex")) return setListIndex(toShort(value));
  Control::setProperty(name, value);
}

// --- Shape -----------------------------------------------------------------------

Shape::Shape(Container& container, std::string name)
    : Control(container, std::move(name), Windowless{}) {}

void Shape::setShape(int16_t shape) {
  if (!changeTo(shape_, shape)) return;
  update();
}
void Shape::setFillColor(OLE_COLOR c) {
  if (!changeTo(fillColor_, c)) return;
  update();
}
void Shape::setFillStyle(int16_t style) {
  if (!changeTo(fillStyle_, style)) return;
  update();
}
void Shape::setBorderColor(OLE_COLOR c) {
  if (!changeTo(borderColor_, c)) return;
  update();
}
void Shape::setBorderStyle(int16_t style) {
  if (!changeTo(borderStyle_, style)) return;
  update();
}
void Shape::setBorderWidth(int16_t w) {
  if (!changeTo(borderWidth_, std::max<int16_t>(1, w))) return;
  update();
}
void Shape::setBackColor(OLE_COLOR c) {
  if (!changeTo(backColor_, c)) return;
  update();
}
void Shape::setBackStyle(int16_t style) {
  if (!changeTo(backStyle_, style)) return;
  update();
}

namespace {

// A shape's outline and, for its border, the outline of the stroke, made once
// for each kind and size: stroking a curve is most of drawing a marker, and
// the three markers of the axes view and the wheel's are drawn on every
// change of the current colour. Filling the outline of a stroke wider than a
// pixel covers the very pixels stroking the path does; a thinner one is
// stroked as it always was.
struct ShapePaths {
  int16_t shape, borderStyle, borderWidth;
  QSize size;
  QPainterPath path, stroke;
};

const ShapePaths& shapePaths(int16_t shape, int16_t borderStyle, int16_t borderWidth, QSize size) {
  static std::vector<ShapePaths>& made = *new std::vector<ShapePaths>();
  for (const ShapePaths& p : made)
    if (p.shape == shape && p.borderStyle == borderStyle && p.borderWidth == borderWidth &&
        p.size == size)
      return p;
  QRectF r(QPointF(0, 0), QSizeF(size));
  if (shape == vbShapeSquare || shape == vbShapeCircle || shape == vbShapeRoundedSquare) {
    const double side = std::min(r.width(), r.height());
    r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  }
  const double inset = borderStyle == vbBSNone ? 0 : borderWidth / 2.0;
  const QRectF inner = r.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  if (shape == vbShapeOval || shape == vbShapeCircle)
    path.addEllipse(inner);
  else if (shape == vbShapeRoundedRectangle || shape == vbShapeRoundedSquare)
    path.addRoundedRect(inner, std::min(inner.width(), inner.height()) / 6,
                        std::min(inner.width(), inner.height()) / 6);
  else
    path.addRect(inner);
  QPainterPath stroke;
  if (borderStyle != vbBSNone && borderWidth > 1) {
    QPainterPathStroker stroker;
    stroker.setWidth(borderWidth);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroke = stroker.createStroke(path);
  }
  if (made.size() >= 16) made.clear();
  made.push_back(ShapePaths{shape, borderStyle, borderWidth, size, path, stroke});
  return made.back();
}

// The device pixels of one pixel where a painter draws, when it draws whole
// pixels over whole device pixels (an integer scale, moved by whole device
// pixels) onto an image in the usual blend; 0 otherwise.
int spriteScale(const QPainter& painter) {
  if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return 0;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != t.m22()) return 0;
  const int s = static_cast<int>(t.m11());
  if (s < 1 || s > 4 || t.m11() != s || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()))
    return 0;
  return s;
}

constexpr int kSpriteSide = 64; // in pixels, the largest shape kept as pictures

// One antialiased fill of a shape (its back, its fill or its wide border) in
// one colour, as the premultiplied coverage of its outline. Blended over a
// picture it gives the very pixels filling the outline there gives, so the
// markers, drawn on every change of the current colour, are copied rather
// than rasterised again. A thin border is not kept so: its stroke meets
// some pixels twice, which a picture blended once would round otherwise.
struct ShapeSprite {
  int16_t shape, borderStyle, borderWidth;
  QSize size;
  bool stroke; // the border's outline filled, not the shape's
  QRgb colour;
  int scale;
  QImage image;
};

const QImage& shapeSprite(const ShapePaths& p, bool stroke, const QColor& colour, int scale) {
  static std::vector<ShapeSprite>& made = *new std::vector<ShapeSprite>();
  for (const ShapeSprite& sprite : made)
    if (sprite.shape == p.shape && sprite.borderStyle == p.borderStyle &&
        sprite.borderWidth == p.borderWidth && sprite.size == p.size && sprite.stroke == stroke &&
        sprite.colour == colour.rgba() && sprite.scale == scale)
      return sprite.image;
  QImage image(p.size * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  {
    QPainter q(&image);
    q.scale(scale, scale);
    q.setRenderHint(QPainter::Antialiasing);
    q.fillPath(stroke ? p.stroke : p.path, colour);
  }
  image.setDevicePixelRatio(scale);
  if (made.size() >= 48) made.clear();
  made.push_back(ShapeSprite{p.shape, p.borderStyle, p.borderWidth, p.size, stroke, colour.rgba(),
                             scale, image});
  return made.back().image;
}

} // namespace

void Shape::render(QPainter& painter, bool) {
  const ShapePaths& p =
      shapePaths(shape_, borderStyle_, borderWidth_, detail::shownRect(*this).size());
  const bool smooth = shape_ != vbShapeRectangle && shape_ != vbShapeSquare;
  painter.setRenderHint(QPainter::Antialiasing, smooth);
  // Only small shapes are kept as pictures: a large one is drawn seldom, and
  // its pictures would hold megabytes.
  const int scale = smooth && p.size.width() <= kSpriteSide && p.size.height() <= kSpriteSide
                        ? spriteScale(painter)
                        : 0;
  auto fill = [&](bool stroke, const QColor& colour) {
    if (scale)
      painter.drawImage(QPointF(0, 0), shapeSprite(p, stroke, colour, scale));
    else
      painter.fillPath(stroke ? p.stroke : p.path, colour);
  };
  if (backStyle_ == vbOpaque) fill(false, qcolor(backColor_));
  if (fillStyle_ == vbFSSolid) fill(false, qcolor(fillColor_));
  if (borderStyle_ == vbBSNone) return;
  if (borderWidth_ > 1) {
    fill(true, qcolor(borderColor_));
    return;
  }
  QPen pen(qcolor(borderColor_), borderWidth_);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.strokePath(p.path, pen);
}

Variant Shape::getProperty(std::string_view name) const {
  if (is(name, "FillColor")) return fillColor_;
  if (is(name, "BorderColor")) return borderColor_;
  if (is(name, "BackColor")) return backColor_;
  if (is(name, "Shape")) return static_cast<int32_t>(shape_);
  return Control::getProperty(name);
}

void Shape::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "FillColor")) return setFillColor(variantToLong(value));
  if (is(name, "BorderColor")) return setBorderColor(variantToLong(value));
  if (is(name, "BackColor")) return setBackColor(variantToLong(value));
  if (is(name, "Shape")) return setShape(toShort(value));
  Control::setProperty(name, value);
}

void Shape::copyPropertiesFrom(const Control& other) {
  const auto& o = dynamic_cast<const Shape&>(other);
  shape_ = o.shape_;
  fillColor_ = o.fillColor_;
  fillStyle_ = o.fillStyle_;
  borderColor_ = o.borderColor_;
  borderStyle_ = o.borderStyle_;
  borderWidth_ = o.borderWidth_;
  backColor_ = o.backColor_;
  backStyle_ = o.backStyle_;
  Control::copyPropertiesFrom(other);
}

// --- Line --------------------------------------------------------------------------

Line::Line(Container& container, std::string name)
    : Control(container, std::move(name), Windowless{}) {
  place();
}

void Line::setX1(float v) {
  if (changeTo(x1_, v)) place();
}
void Line::setY1(float v) {
  if (changeTo(y1_, v)) place();
}
void Line::setX2(float v) {
  if (changeTo(x2_, v)) place();
}
void Line::setY2(float v) {
  if (changeTo(y2_, v)) place();
}

void Line::setBorderColor(OLE_COLOR c) {
  if (changeTo(borderColor_, c)) update();
}

void Line::setBorderWidth(int16_t w) {
  borderWidth_ = std::max<int16_t>(1, w);
  place();
}

void Line::place() {
  Container& c = GetContainer();
  const double ax = c.toPixelsX(x1_), ay = c.toPixelsY(y1_);
  const double bx = c.toPixelsX(x2_), by = c.toPixelsY(y2_);
  const double pad = borderWidth_;
  setPixelGeometry(std::min(ax, bx) - pad, std::min(ay, by) - pad, std::abs(bx - ax) + 2 * pad + 1,
                   std::abs(by - ay) + 2 * pad + 1);
  update();
}

void Line::render(QPainter& painter, bool) {
  Container& c = GetContainer();
  const QPointF origin(pixelLeft(), pixelTop());
  const QPointF a = QPointF(c.toPixelsX(x1_), c.toPixelsY(y1_)) - origin;
  const QPointF b = QPointF(c.toPixelsX(x2_), c.toPixelsY(y2_)) - origin;
  painter.setPen(QPen(qcolor(borderColor_), borderWidth_));
  painter.drawLine(a, b);
}

Variant Line::getProperty(std::string_view name) const {
  if (is(name, "X1")) return static_cast<double>(x1_);
  if (is(name, "Y1")) return static_cast<double>(y1_);
  if (is(name, "X2")) return static_cast<double>(x2_);
  if (is(name, "Y2")) return static_cast<double>(y2_);
  if (is(name, "BorderColor")) return borderColor_;
  return Control::getProperty(name);
}

void Line::setProperty(std::string_view name, const Variant& value) {
  if (is(name, "X1")) return setX1(static_cast<float>(variantToDouble(value)));
  if (is(name, "Y1")) return setY1(static_cast<float>(variantToDouble(value)));
  if (is(name, "X2")) return setX2(static_cast<float>(variantToDouble(value)));
  if (is(name, "Y2")) return setY2(static_cast<float>(variantToDouble(value)));
  if (is(name, "BorderColor")) return setBorderColor(variantToLong(value));
  Control::setProperty(name, value);
}

void Line::copyPropertiesFrom(const Control& other) {
  const auto& o = dynamic_cast<const Line&>(other);
  Control::copyPropertiesFrom(other);
  x1_ = o.x1_, y1_ = o.y1_, x2_ = o.x2_, y2_ = o.y2_;
  borderColor_ = o.borderColor_;
  borderWidth_ = o.borderWidth_;
  place();
}

// --- Timer -------------------------------------------------------------------------

Timer::Timer(Container& container, std::string name)
    : name_(std::move(name)), container_(&container) {}

Timer::~Timer() {
  detail::unscheduleTimer(this);
}

void Timer::setInterval(int32_t ms) {
  if (ms < 0 || ms > 65535) vbrt::raiseError(vbrt::kInvalidPropertyValue);
  interval_ = ms;
  reschedule();
}

void Timer::setEnabled(bool v) {
  enabled_ = v;
  reschedule();
}

void Timer::reschedule() {
  detail::scheduleTimer(this, interval_, enabled_);
}

void Timer::fire() {
  // A timer goes with its form: once the form is unloaded it never fires.
  if (!enabled_ || interval_ <= 0 || parentForm().isUnloaded()) return;
  guarded([&] {
    if (TimerEvent) TimerEvent();
  });
}

Form& Timer::parentForm() const {
  return container_->formOf();
}

} // namespace forms
