/*
 * Carries out desktop requests through Qt behind functions shaped like the Windows calls. Opening
 * a document or help page resolves the path, checks that the file exists and then goes through one
 * local open function, which a live DesktopScript turns into a recorder. The clipboard functions
 * rebuild the whole content on each write, because Qt replaces all formats at once.
 */
#include "platform/system/desktop.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/system/files.h"

namespace sys {

namespace {
// Null means real opening; otherwise the list of the living DesktopScript, which owns it.
std::vector<std::string>* gOpened = nullptr;

bool open(const QUrl& url) {
  if (gOpened) {
    gOpened->push_back(url.toString().toStdString());
    return true;
  }
  return QDesktopServices::openUrl(url);
}
} // namespace

void Clipboard::Clear() {
  QGuiApplication::clipboard()->clear();
}

void Clipboard::SetText(const std::string& text) {
  // The text goes in beside what is there (the bitmap of a copy stays).
  QClipboard* c = QGuiApplication::clipboard();
  // The clipboard takes ownership in setMimeData, so this is not deleted here. The old image must
  // be copied over before that call discards the old data.
  auto* data = new QMimeData;
  if (const QMimeData* old = c->mimeData(); old && old->hasImage())
    data->setImageData(old->imageData());
  data->setText(QString::fromStdString(text));
  c->setMimeData(data);
}

std::string Clipboard::GetText() {
  return QGuiApplication::clipboard()->text().toStdString();
}

// Mirror of SetText: existing text survives. An empty picture becomes a 1 by 1 image, so hasBitmap
// still finds an image afterwards.
void Clipboard::SetData(const gdi::Picture& picture) {
  QClipboard* c = QGuiApplication::clipboard();
  auto* data = new QMimeData;
  if (const QMimeData* old = c->mimeData(); old && old->hasText()) data->setText(old->text());
  data->setImageData(picture.empty() ? QImage(1, 1, QImage::Format_RGB32)
                                     : picture.bitmap()->toImage());
  c->setMimeData(data);
}

bool Clipboard::hasBitmap() {
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  return d && d->hasImage();
}

// Owner, parameters, folder and show command are ignored. The verb is compared with regard to
// case, and 42 is simply a value above 32.
intptr_t ShellExecuteA(gdi::HWND, const char* verb, const char* file, const char*, const char*,
                       int) {
  if (!file || !*file) return 2;
  if (verb && *verb && std::string(verb) != "open") return 31; // no association for that verb
  const QString target = QString::fromUtf8(file);
  QUrl url = QUrl(target);
  // "C:\a.txt" parses with the one-letter scheme "c" and is treated as a path, while "https" goes
  // straight to open without a file check.
  if (url.scheme().size() <= 1) { // a path (a drive letter is no scheme)
    const std::string path = resolvePath(file);
    if (!QFileInfo::exists(QString::fromStdString(path))) return 2;
    url = QUrl::fromLocalFile(QString::fromStdString(path));
  }
  return open(url) ? 42 : 31;
}

// For "help\Guide.chm", command 15 and topic 120 this gives "help/Guide/120.html". The result is
// resolved a second time because the folder without ".chm" may differ in case from the name given.
std::string helpPagePath(const std::string& helpFile, uint32_t command, uintptr_t data) {
  std::string folder = resolvePath(helpFile);
  if (folder.size() > 4 && QString::fromStdString(folder).endsWith(".chm", Qt::CaseInsensitive))
    folder.resize(folder.size() - 4);
  if (command == HH_DISPLAY_TOPIC) return resolvePath(joinPath(folder, "index.html"));
  if (command == HH_HELP_CONTEXT)
    return resolvePath(joinPath(folder, std::to_string(data) + ".html"));
  return {};
}

gdi::HWND HtmlHelpA(gdi::HWND, const char* helpFile, uint32_t command, uintptr_t data) {
  if (!helpFile || !*helpFile) return nullptr;
  const std::string page = helpPagePath(helpFile, command, data);
  if (page.empty()) return nullptr;
  if (!QFileInfo::exists(QString::fromStdString(page))) return nullptr;
  if (!open(QUrl::fromLocalFile(QString::fromStdString(page)))) return nullptr;
  // Merely a non-null marker; it is no real window and must not be used as one.
  return reinterpret_cast<gdi::HWND>(uintptr_t{1});
}

gdi::BOOL GetCursorPos(gdi::POINT* point) {
  if (!point) return 0;
  const QPoint p = QCursor::pos();
  *point = gdi::POINT{p.x(), p.y()};
  return 1;
}

gdi::BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  return 1;
}

int screenWidthPixels() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a screen the size is 0, so callers should not divide by it unchecked.
  return s ? s->geometry().width() : 0;
}

int screenHeightPixels() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

bool waylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && std::strcmp(type, "wayland") == 0);
}

namespace testing {
// The list is global, so only one script may live at a time.
DesktopScript::DesktopScript() {
  gOpened = new std::vector<std::string>;
}
DesktopScript::~DesktopScript() {
  delete gOpened;
  // Back to null, so that open reaches the desktop again; references from opened() end here too.
  gOpened = nullptr;
}
const std::vector<std::string>& DesktopScript::opened() const {
  return *gOpened;
}
} // namespace testing

} // namespace sys
