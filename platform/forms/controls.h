/*
 * Gives forms the things that sit on them, each made with the container it belongs to and a name.
 * Everything but Timer derives from Control and can be reached in two ways, through typed methods
 * or by property name with a Variant. Picture boxes, images, labels, shapes and lines override
 * render to paint themselves, while TextBox and ComboBox leave that to their base. A PictureBox is
 * also a Container, so other controls can be nested in it. Timer has no drawing, only an interval
 * and a handler to call.
 */
#pragma once
// The controls of the form runtime: picture boxes, images, labels, text
// boxes, combo boxes, shapes, lines and timers.

#include <string>
#include <vector>

#include "platform/forms/control.h"

namespace forms {

class PictureBox : public Control, public Container {
public:
  PictureBox(Container& container, std::string name);
  // A string literal, so the pointer outlives the control and must not be freed.
  const char* TypeName() const override { return "PictureBox"; }
  Form& formOf() override { return parentForm(); }
  // Takes the size of its picture when AutoSize is on.
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool v);
  int16_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int16_t style);
  // Unlike Image, this class has no picture field of its own, so what is set here has to be kept
  // by a base.
  void setPicture(const Picture& picture);
  void Refresh() override;

  // The name is only a view of the caller's text: copy it if it must last beyond the call.
  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;
  // The source comes as a plain Control, so its real class must be known before the fields below
  // can be read from it.
  void copyPropertiesFrom(const Control& other) override;

protected:
  void geometryChanged() override;

private:
  bool autoSize_ = false;
  int16_t borderStyle_ = 0; // the skin draws its own borders
};

class Image : public Control {
public:
  Image(Container& container, std::string name);
  const char* TypeName() const override { return "Image"; }
  // A reference to the field itself: after setPicture it shows the new picture, so copy it first
  // if the old one is still needed.
  const Picture& GetPicture() const { return picture_; }
  // Without Stretch the control takes the picture's size; with it the
  // picture is drawn at the control's size.
  void setPicture(const Picture& picture);
  bool Stretch() const { return stretch_; }
  void setStretch(bool v);

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;
  void copyPropertiesFrom(const Control& other) override;

private:
  Picture picture_;
  bool stretch_ = false;
};

class Label : public Control {
public:
  Label(Container& container, std::string name);
  const char* TypeName() const override { return "Label"; }
  // A carriage return (or CR LF) starts a new line; long lines wrap at words.
  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& text);
  OLE_COLOR ForeColor() const { return foreColor_; }
  void setForeColor(OLE_COLOR c);
  OLE_COLOR BackColor() const { return backColor_; }
  void setBackColor(OLE_COLOR c);
  int16_t BackStyle() const { return backStyle_; }
  void setBackStyle(int16_t style);
  int16_t Alignment() const { return alignment_; }
  void setAlignment(int16_t a);
  void setWordWrap(bool v);
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool v);
  bool UseMnemonic() const { return useMnemonic_; }
  void setUseMnemonic(bool v);
  const std::string& FontName() const { return *fontName_; }
  // The argument may be a temporary, so fontName_ must never point at it, only at a string that
  // lasts.
  void setFontName(const std::string& name);
  float FontSize() const { return fontSize_; }
  void setFontSize(float size);
  bool FontBold() const { return fontBold_; }
  void setFontBold(bool v);
  bool FontUnderline() const { return fontUnderline_; }
  void setFontUnderline(bool v);
  bool FontItalic() const { return fontItalic_; }

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;
  void copyPropertiesFrom(const Control& other) override;

private:
  void fitSize();
  std::string caption_;
  // An OLE_COLOR can name a system colour instead of holding red, green and blue. The defaults
  // here do, so a stored value has to be translated before it is painted with.
  OLE_COLOR foreColor_ = vbButtonText;
  OLE_COLOR backColor_ = vbButtonFace;
  int16_t backStyle_ = vbOpaque;
  int16_t alignment_ = vbLeftJustify;
  bool wordWrap_ = false, autoSize_ = false, useMnemonic_ = true;
  // Not owned, and without a default: the constructor must set it before FontName() follows it.
  // Another face means pointing elsewhere, since a change to the string would reach the other
  // labels too.
  const std::string* fontName_; // shared by every label of the face
  float fontSize_ = 8.25f;
  bool fontBold_ = false, fontUnderline_ = false, fontItalic_ = false;
};

class TextBox : public Control {
public:
  TextBox(Container& container, std::string name);
  const char* TypeName() const override { return "TextBox"; }
  // Text and selection have no fields in this class, so these getters must ask whatever holds
  // them. The string returned is the caller's own copy.
  std::string Text() const;
  void setText(const std::string& text); // raises Change
  int32_t SelStart() const;
  void setSelStart(int32_t start);
  int32_t SelLength() const;
  void setSelLength(int32_t length);
  OLE_COLOR BackColor() const { return backColor_; }
  void setBackColor(OLE_COLOR c);
  OLE_COLOR ForeColor() const { return foreColor_; }
  void setForeColor(OLE_COLOR c);
  void setMaxLength(int32_t n);
  float FontSize() const { return fontSize_; }
  void setFontSize(float points);

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void copyPropertiesFrom(const Control& other) override;

private:
  // Takes no arguments, so it can work only from what is stored: a new colour must be in its field
  // before the call.
  void applyColours();
  OLE_COLOR backColor_ = vbWindowBackground;
  OLE_COLOR foreColor_ = vbWindowText;
  int32_t maxLength_ = 0;
  // In points. At 96 dots to the inch this is 8.25 * 96 / 72 = 11 whole pixels.
  float fontSize_ = 8.25f;
};

// Keeps no fields, so items, selection and text live outside this class. It does not override
// copyPropertiesFrom either, so a copy takes over only what the base version does.
class ComboBox : public Control {
public:
  ComboBox(Container& container, std::string name);
  const char* TypeName() const override { return "ComboBox"; }
  void Clear();
  // The default of -1 is no position in the list; it stands for a caller that names none.
  void AddItem(const std::string& item, int16_t index = -1);
  // The 16-bit result can count no more than 32767 items.
  int16_t ListCount() const;
  std::string List(int16_t index) const;
  int16_t ListIndex() const;
  void setListIndex(int16_t index); // raises Click; -1 selects nothing
  std::string Text() const;
  void setText(const std::string& text);

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
};

class Shape : public Control {
public:
  Shape(Container& container, std::string name);
  const char* TypeName() const override { return "Shape"; }
  void setShape(int16_t shape);
  OLE_COLOR FillColor() const { return fillColor_; }
  void setFillColor(OLE_COLOR c);
  void setFillStyle(int16_t style);
  OLE_COLOR BorderColor() const { return borderColor_; }
  void setBorderColor(OLE_COLOR c);
  int16_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int16_t style);
  void setBorderWidth(int16_t w);
  OLE_COLOR BackColor() const { return backColor_; }
  void setBackColor(OLE_COLOR c);
  int16_t BackStyle() const { return backStyle_; }
  void setBackStyle(int16_t style);
  // A shape is only drawn, so the mouse is left to whatever lies under it.
  bool takesMouse() const override { return false; }

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;
  void copyPropertiesFrom(const Control& other) override;

private:
  int16_t shape_ = vbShapeRectangle;
  // Plain black, but not seen at first: fill and background both start transparent, so a new shape
  // shows just its solid border.
  OLE_COLOR fillColor_ = 0;
  int16_t fillStyle_ = vbFSTransparent;
  OLE_COLOR borderColor_ = vbWindowText;
  int16_t borderStyle_ = vbBSSolid;
  int16_t borderWidth_ = 1;
  OLE_COLOR backColor_ = vbWindowBackground;
  int16_t backStyle_ = vbTransparent;
};

// A line between (X1, Y1) and (X2, Y2) in the container's scale.
class Line : public Control {
public:
  Line(Container& container, std::string name);
  const char* TypeName() const override { return "Line"; }
  float X1() const { return x1_; }
  float Y1() const { return y1_; }
  float X2() const { return x2_; }
  float Y2() const { return y2_; }
  // Each coordinate is set alone, so moving a line passes through states in between: from (0,
  // 0)-(10, 0) to (0, 5)-(10, 5) it is slanted after setY1 and level again after setY2.
  void setX1(float v);
  void setY1(float v);
  void setX2(float v);
  void setY2(float v);
  OLE_COLOR BorderColor() const { return borderColor_; }
  void setBorderColor(OLE_COLOR c);
  void setBorderWidth(int16_t w);
  bool takesMouse() const override { return false; }

  Variant getProperty(std::string_view name) const override;
  void setProperty(std::string_view name, const Variant& value) override;
  void render(QPainter& painter, bool forPrint) override;
  void copyPropertiesFrom(const Control& other) override;

private:
  void place();
  // The ends come in no fixed order: with X1 = 30 and X2 = 10 the line covers 10 to 30, and a
  // width taken as X2 - X1 would be -20.
  float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  OLE_COLOR borderColor_ = vbWindowText;
  int16_t borderWidth_ = 1;
};

// A timer: Timer fires every Interval milliseconds while Enabled and the
// interval is above 0. Driven by the test clock when one is installed.
class Timer {
public:
  Timer(Container& container, std::string name);
  ~Timer();
  // Deleting the copies leaves no implicit move either, so a timer stays at one address and can be
  // handed on only by pointer or reference.
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  const std::string& Name() const { return name_; }
  void setInterval(int32_t ms);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool v);

  // Empty until assigned, and calling an empty std::function throws, so test it before the call.
  std::function<void()> TimerEvent; // the runtime's Timer event

  // For the runtime's clocks.
  void fire();
  // Timer is no Control and inherits no such method; container_ is the one link it keeps towards
  // its form.
  Form& parentForm() const;

private:
  // Works from the fields, so a new interval or enabled state must be stored before this is
  // called.
  void reschedule();
  std::string name_;
  // Not owned: the container must outlive the timer.
  Container* container_;
  int32_t interval_ = 0;
  // On from the start, yet a new timer is still because its interval is 0; setInterval(500) alone
  // is enough to set it going.
  bool enabled_ = true;
  int id_ = 0;
};

} // namespace forms
