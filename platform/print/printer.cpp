// Printer objects over the scheduler's queues. A job is drawn by Qt's PDF
// printer at 1440 dots per inch, so that the runtime's twips are its device
// units, into a temporary file that EndDoc hands to the queue.

#include "platform/print/printer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <optional>

#include "platform/forms/runtime.h"
#include "platform/gdi/bitmap.h"
#include "platform/print/cups_queues.h"
#include "platform/vbrt/runtime_error.h"

namespace print {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPixel = 15.0;

double mmOf(int32_t hundredths) {
  return hundredths / 100.0;
}

// Rounds to whole twips: the 210 mm of A4 arrive as 21000, which is 11905.5 twips and becomes
// 11906.
double twipsOf(int32_t hundredths) {
  return std::round(hundredths / 2540.0 * kTwipsPerInch);
}

[[noreturn]] void printerError() {
  vbrt::raiseError(kPrinterError, "Printer error");
}

[[noreturn]] void printerInfoError() {
  vbrt::raiseError(kPrinterInfoError, "Problem getting printer information from the system. "
                                      "Make sure the printer is set up correctly.");
}

} // namespace

// One open document with its temporary file. The painter is declared after the printer it draws
// on, so it is destroyed first; the destructor also ends it before the file is removed. Dropping a
// Job is therefore all the cleanup that EndDoc and KillDoc need.
struct Job {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  std::string file;
  detail::QueueDefaults settings;
  ~Job() {
    if (painter.isActive()) painter.end();
    if (!file.empty()) unlink(file.c_str());
  }
};

struct Printer::Impl {
  std::string name, port;
  std::unique_ptr<Job> job;
};

// The reference is mutable although the method is const: the state belongs to all copies of the
// printer, so a job opened through one copy is seen by the others.
Printer::Impl& Printer::impl() const {
  if (!impl_) printerInfoError();
  return *impl_;
}

std::string Printer::DeviceName() const {
  return impl().name;
}

std::string Printer::Port() const {
  return impl().port;
}

namespace {

// The paper of the printer's defaults, or of the open job, as (width, height) in twips.
std::pair<float, float> pageTwips(const std::string& name) {
  // Without an open job the scheduler is asked at each call, so Width and Height follow changed
  // defaults.
  const auto caps = detail::queueCapabilities(name);
  if (!caps) printerInfoError();
  const detail::Media* m = detail::findMedia(*caps, caps->defaults.media);
  if (!m) printerInfoError();
  const float w = static_cast<float>(twipsOf(m->width));
  const float h = static_cast<float>(twipsOf(m->length));
  return caps->defaults.landscape ? std::pair{h, w} : std::pair{w, h};
}

} // namespace

float Printer::Width() const {
  Impl& p = impl();
  // An open job answers from its own layout, fixed when it was opened. The rectangle already has
  // the orientation applied and is in whole points of 20 twips, so A4 gives 595 * 20 = 11900 here
  // against 11906 from pageTwips.
  if (p.job) return static_cast<float>(p.job->printer.pageLayout().fullRectPoints().width() * 20);
  return pageTwips(p.name).first;
}

float Printer::Height() const {
  Impl& p = impl();
  if (p.job) return static_cast<float>(p.job->printer.pageLayout().fullRectPoints().height() * 20);
  return pageTwips(p.name).second;
}

void Printer::Print() {
  Impl& p = impl();
  // A second call keeps the open job, which lets PaintPicture call this before each drawing.
  if (p.job) return;
  const auto caps = detail::queueCapabilities(p.name);
  if (!caps) printerError();
  const detail::Media* m = detail::findMedia(*caps, caps->defaults.media);
  if (!m) printerError();

  auto job = std::make_unique<Job>();
  job->settings = caps->defaults;
  std::string path = QDir::tempPath().toStdString() + "/huewright-job-XXXXXX.pdf";
  // The 4 is the length of ".pdf", which must stay behind the random part; mkstemps writes the
  // chosen name into path. The descriptor is closed at once because Qt opens the file by name.
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0) printerError();
  close(fd);
  // Set only once the file exists, so the destructor removes nothing that this job did not create.
  job->file = path;

  // The queue's margins are those of the paper fed portrait; turned a quarter
  // to the left for landscape, its top edge becomes the left one.
  const bool landscape = caps->defaults.landscape;
  const QMarginsF portrait(mmOf(m->left), mmOf(m->top), mmOf(m->right), mmOf(m->bottom));
  // The arguments run left, top, right, bottom. Portrait margins of 3, 5, 4 and 12 mm become 5, 4,
  // 12 and 3 in landscape.
  const QMarginsF margins =
      landscape ? QMarginsF(portrait.top(), portrait.right(), portrait.bottom(), portrait.left())
                : portrait;
  // The size is given as fed portrait, since the layout below does the turning. ExactMatch keeps
  // the queue's own measurements instead of snapping to a similar standard size.
  const QPageSize size(QSizeF(mmOf(m->width), mmOf(m->length)), QPageSize::Millimeter,
                       QString::fromStdString(m->name), QPageSize::ExactMatch);
  job->printer.setOutputFormat(QPrinter::PdfFormat);
  job->printer.setOutputFileName(QString::fromStdString(path));
  job->printer.setResolution(static_cast<int>(kTwipsPerInch));
  // With full page off, the painter's origin is the corner of the printable area, not that of the
  // sheet.
  job->printer.setFullPage(false);
  job->printer.setPageLayout(QPageLayout(size,
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         margins, QPageLayout::Millimeter));
  job->printer.setDocName(QString::fromStdString(forms::AppTitle()));
  // Resolution, layout and file name must be set before this, as the painter takes its page from
  // them.
  if (!job->painter.begin(&job->printer)) printerError();
  // Keeps pictures in the PDF free of lossy compression; with smoothing off as well, enlarged
  // pixels keep hard edges.
  job->painter.setRenderHint(QPainter::LosslessImageRendering);
  job->painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Stored last, so a failure in any step above leaves the printer without an open job.
  p.job = std::move(job);
}

void Printer::PaintPicture(const gdi::Picture& picture, float x, float y) {
  if (picture.empty()) vbrt::raiseError(vbrt::kInvalidPicture);
  // Comes after the check for an empty picture, so a refused picture does not open a job.
  Print();
  Job& job = *impl().job;
  const QImage image = picture.bitmap()->toImage();
  // At the resolution set in Print this is 1, and an image 100 pixels wide covers 1500 units.
  const double scale = job.printer.resolution() / kTwipsPerInch;
  const QRectF target(x * scale, y * scale, image.width() * kTwipsPerPixel * scale,
                      image.height() * kTwipsPerPixel * scale);
  job.painter.drawImage(target, image);
}

void Printer::EndDoc() {
  Impl& p = impl();
  if (!p.job) return;
  // Taking the job out first leaves the printer free for a new one even when a step below fails.
  // The file is removed when this local goes, so submitJob must be done with it on return.
  std::unique_ptr<Job> job = std::move(p.job);
  // Ending the painter completes the PDF, so it has to come before the file is submitted.
  if (!job->painter.end()) printerError();
  std::string error;
  if (detail::submitJob(p.name, job->file, forms::AppTitle(), job->settings, error) == 0)
    vbrt::raiseError(kPrinterError, "Printer error");
}

void Printer::KillDoc() {
  impl().job.reset();
}

const Printer& PrinterCollection::operator()(int16_t index) const {
  if (index < 0 || index >= Count()) vbrt::raiseError(vbrt::kSubscriptOutOfRange);
  return printers_[static_cast<size_t>(index)];
}

namespace {

Printer makePrinter(const detail::Queue& q) {
  auto impl = std::make_shared<Printer::Impl>();
  impl->name = q.name;
  impl->port = q.deviceUri;
  return Printer(std::move(impl));
}

struct CurrentState {
  Printer chosen;        // set by SetPrinter
  Printer systemDefault; // followed while nothing was chosen
};

// One state for the whole process, built on first use. CurrentPrinter hands out references into
// it.
CurrentState& current() {
  static CurrentState state;
  return state;
}

} // namespace

PrinterCollection Printers() {
  // Each call builds new objects, so printers from two collections compare unequal and have
  // separate jobs even when they name the same queue.
  PrinterCollection c;
  for (const detail::Queue& q : detail::listQueues())
    c.printers_.push_back(makePrinter(q));
  return c;
}

Printer& CurrentPrinter() {
  CurrentState& s = current();
  if (!s.chosen.isNothing()) return s.chosen;
  // The system's default, looked up again each time: the object (and a job
  // open on it) stays while the default is the same queue.
  std::optional<detail::Queue> found;
  for (const detail::Queue& q : detail::listQueues())
    if (q.isDefault) found = q;
  if (!found) {
    // Letting go of the old default also drops a job open on it, unprinted, unless another copy of
    // that printer still exists.
    s.systemDefault = Printer();
  } else if (s.systemDefault.isNothing() || s.systemDefault.DeviceName() != found->name) {
    s.systemDefault = makePrinter(*found);
  }
  return s.systemDefault;
}

void SetPrinter(const Printer& printer) {
  // Copies the reference, not the job: choosing the current default pins it, with its open job,
  // until another call changes the choice.
  current().chosen = printer;
}

} // namespace print
