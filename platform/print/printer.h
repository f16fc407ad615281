#pragma once
// The runtime's printer objects: `Printer`, the current printer, and the
// collection `Printers` of the installed ones (the scheduler's queues). A
// printer object is a reference: copies name the same printer and share its
// print job, as the runtime's object variables do.
//
// A job opens with the first Print or PaintPicture and is handed to the
// queue by EndDoc, drawn on the paper, tray and orientation of the
// printer's defaults (spooler.h) as they were when the job opened. Positions
// are twips from the top-left corner of the printable area; a picture is
// drawn at its natural size, 15 twips to a pixel.

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/picture.h"

namespace print {

// The runtime's printer errors.
constexpr int kPrinterError = 482;
constexpr int kPrinterInfoError = 484;

class Printer {
public:
  Printer() = default; // Nothing

  bool isNothing() const { return !impl_; }
  // Raise 484 on Nothing.
  std::string DeviceName() const;
  std::string Port() const;
  // The page of the default paper in its orientation, in twips; 484 when the
  // printer cannot tell.
  float Width() const;
  float Height() const;

  // Print with no items: opens the job and its page. PaintPicture draws at
  // (x, y). EndDoc ends the page and the job and hands it to the queue; with
  // no job open it does nothing. 482 when the printer refuses.
  void Print();
  void PaintPicture(const gdi::Picture& picture, float x, float y);
  void EndDoc();
  // Drops an open job without printing it.
  void KillDoc();

  bool operator==(const Printer& other) const { return impl_ == other.impl_; }

  struct Impl;
  explicit Printer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
  Impl& impl() const;
  std::shared_ptr<Impl> impl_;
};

// The printers installed now, in the scheduler's order.
class PrinterCollection {
public:
  int16_t Count() const { return static_cast<int16_t>(printers_.size()); }
  const Printer& operator()(int16_t index) const; // 9 when out of range
  std::vector<Printer>::const_iterator begin() const { return printers_.begin(); }
  std::vector<Printer>::const_iterator end() const { return printers_.end(); }

private:
  friend PrinterCollection Printers();
  std::vector<Printer> printers_;
};

PrinterCollection Printers();

// The current printer: the system's default printer until SetPrinter makes
// another one current (Nothing when there is none; its members raise 484).
Printer& CurrentPrinter();
// `Set Printer = p`; Nothing goes back to the system's default.
void SetPrinter(const Printer& printer);

} // namespace print
