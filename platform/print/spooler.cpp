// The spooler functions over the scheduler's queues (cups_queues.h). A
// printer handle keeps only the queue's name: every call asks the scheduler
// afresh, so a handle sees changes made through other handles at once.

#include "platform/print/spooler.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/print/cups_queues.h"
#include "platform/print/paper_tables.h"

namespace print {

namespace {

using detail::Capabilities;

constexpr int16_t DMBIN_AUTO = 7;
constexpr uint32_t kDevModeFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
                                    DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                                    DM_COLOR | DM_COLLATE;
constexpr int32_t IDOK = 1;

struct PrinterHandle {
  std::string name;
};

// Holds each handle from OpenPrinterA to ClosePrinter and stands for its ownership, as the callers
// see only an opaque pointer.
std::set<PrinterHandle*>& handles() {
  static std::set<PrinterHandle*> open;
  return open;
}

// Looks the pointer up before anything reads through it, so null, a closed handle or a foreign
// value gives null.
PrinterHandle* handleOf(HANDLE h) {
  auto* p = static_cast<PrinterHandle*>(h);
  return handles().count(p) ? p : nullptr;
}

// A queue that names no tray still feeds paper from somewhere: it shows one
// bin, as every printer driver does.
std::vector<detail::Source> binsOf(const Capabilities& caps) {
  if (!caps.sources.empty()) return caps.sources;
  return {{"", "Automatically Select", DMBIN_AUTO}};
}

// A name that fills the slot gets no terminator. Callers that need one pass the size less one and
// rely on the last byte being zero already.
void copyName(char* slot, size_t slotSize, const std::string& name) {
  std::memset(slot, 0, slotSize);
  std::memcpy(slot, name.data(), std::min(slotSize, name.size()));
}

// Device modes and DC_PAPERSIZE count in tenths of a millimetre: 21590, the width of Letter,
// becomes 2159.
int32_t tenths(int32_t hundredths) {
  return static_cast<int32_t>(std::lround(hundredths / 10.0));
}

DEVMODEA devModeOf(const std::string& device, const Capabilities& caps,
                   const detail::QueueDefaults& d) {
  DEVMODEA dm;
  // Clears padding as well, because the structure is copied out whole. It also means that a paper
  // or tray not found below leaves its fields zero.
  std::memset(&dm, 0, sizeof dm);
  // The spare byte, cleared above, ends a device name that had to be cut.
  copyName(dm.dmDeviceName, sizeof dm.dmDeviceName - 1, device);
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 1;
  dm.dmSize = sizeof(DEVMODEA);
  dm.dmFields = kDevModeFields;
  dm.dmOrientation = d.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (const detail::Media* m = detail::findMedia(caps, d.media)) {
    dm.dmPaperSize = m->id;
    dm.dmPaperWidth = static_cast<int16_t>(tenths(m->width));
    dm.dmPaperLength = static_cast<int16_t>(tenths(m->length));
    copyName(dm.dmFormName, sizeof dm.dmFormName - 1, m->name);
  }
  dm.dmScale = 100;
  dm.dmCopies = d.copies;
  for (const detail::Source& s : binsOf(caps))
    if (s.keyword == d.source) dm.dmDefaultSource = s.id;
  dm.dmPrintQuality = d.resolution;
  dm.dmYResolution = d.resolution;
  dm.dmColor = d.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  dm.dmDuplex = 1;
  dm.dmCollate = d.collate ? 1 : 0;
  return dm;
}

// The fields of a device mode that the queue can take, laid over defaults;
// anything the queue does not know keeps the default.
detail::QueueDefaults mergeDevMode(const Capabilities& caps, detail::QueueDefaults d,
                                   const DEVMODEA& in) {
  if (in.dmFields & DM_ORIENTATION) {
    if (in.dmOrientation == DMORIENT_PORTRAIT) d.landscape = false;
    if (in.dmOrientation == DMORIENT_LANDSCAPE) d.landscape = true;
  }
  // Paper is chosen by id alone, from the queue's own list. An id that is not there changes
  // nothing, and the width and length of the input are not read.
  if (in.dmFields & DM_PAPERSIZE)
    for (const detail::Media& m : caps.media)
      if (m.id == in.dmPaperSize) d.media = m.pwgName;
  if (in.dmFields & DM_DEFAULTSOURCE)
    for (const detail::Source& s : binsOf(caps))
      if (s.id == in.dmDefaultSource) d.source = s.keyword;
  if (in.dmFields & DM_COLOR) {
    if (in.dmColor == DMCOLOR_COLOR) d.color = true;
    if (in.dmColor == DMCOLOR_MONOCHROME) d.color = false;
  }
  // Zero and negative values keep the default; the negative ones are the device mode's draft to
  // high quality codes, not dots per inch.
  if ((in.dmFields & DM_PRINTQUALITY) && in.dmPrintQuality > 0) d.resolution = in.dmPrintQuality;
  if ((in.dmFields & DM_COPIES) && in.dmCopies > 0) d.copies = in.dmCopies;
  if (in.dmFields & DM_COLLATE) d.collate = in.dmCollate != 0;
  return d;
}

// A list capability's answer: the list's length, and with a buffer one record of recordSize
// bytes an entry, each written by `write`.
template <class List, class Write>
int answerList(char* output, const List& list, size_t recordSize, Write write) {
  if (output)
    for (size_t i = 0; i < list.size(); ++i)
      write(output + i * recordSize, list[i]);
  return static_cast<int>(list.size());
}

// The bytes a string takes in a PRINTER_INFO_2A buffer, terminator included.
size_t stringBytes(const std::string& s) {
  return s.size() + 1;
}

} // namespace

int DeviceCapabilitiesA(const char* device, const char*, uint16_t capability, char* output,
                        const DEVMODEA*) {
  if (!device) return -1;
  // A count query takes a snapshot of the printer that later fills answer
  // from, so a buffer sized by the count always holds what is written.
  static std::map<std::string, Capabilities> snapshots;
  std::optional<Capabilities> caps;
  const auto known = snapshots.find(device);
  // A fill reuses the last count's snapshot, so ids, names and sizes fetched in turn match entry
  // by entry. Without a snapshot it asks the scheduler, as a count does.
  if (output && known != snapshots.end()) {
    caps = known->second;
  } else {
    caps = detail::queueCapabilities(device);
    if (!caps) {
      // Forgets a printer that stopped answering, so a later fill cannot report its old lists.
      snapshots.erase(device);
      return -1;
    }
    // A count for any capability replaces the whole snapshot, so counts and fills of different
    // printers may mix, but a new count of the same printer changes what its next fills return.
    snapshots[device] = *caps;
  }
  const std::vector<detail::Source> bins = binsOf(*caps);
  const auto& media = caps->media;
  // Copied bytewise because the caller's buffer is plain char and need not be aligned for int16_t.
  const auto id = [](char* at, const auto& entry) { std::memcpy(at, &entry.id, sizeof(int16_t)); };
  switch (capability) {
  case DC_PAPERS:
    return answerList(output, media, sizeof(int16_t), id);
  case DC_PAPERNAMES:
    return answerList(output, media, kPaperNameLength, [](char* at, const detail::Media& m) {
      copyName(at, kPaperNameLength, m.name);
    });
  case DC_PAPERSIZE:
    return answerList(output, media, 2 * sizeof(int32_t), [](char* at, const detail::Media& m) {
      // Width comes first, then length, as 32-bit values: A4 is written as 2100 and 2970.
      const int32_t size[2] = {tenths(m.width), tenths(m.length)};
      std::memcpy(at, size, sizeof size);
    });
  case DC_BINS:
    return answerList(output, bins, sizeof(int16_t), id);
  case DC_BINNAMES:
    return answerList(output, bins, kBinNameLength, [](char* at, const detail::Source& b) {
      copyName(at, kBinNameLength, b.name);
    });
  default:
    return -1;
  }
}

BOOL OpenPrinterA(const char* printerName, HANDLE* printer, const PRINTER_DEFAULTSA*) {
  if (!printer) return 0;
  *printer = nullptr;
  // The queue must exist when the handle is opened. Later calls look it up again, so they can
  // still fail if it goes away.
  if (!printerName || !detail::findQueue(printerName)) return 0;
  auto handle = std::make_unique<PrinterHandle>();
  handle->name = printerName;
  *printer = handle.get();
  // Ownership passes to the registry here, and ClosePrinter is what frees the handle.
  handles().insert(handle.release());
  return 1;
}

BOOL ClosePrinter(HANDLE printer) {
  PrinterHandle* h = handleOf(printer);
  if (!h) return 0;
  // Removed before it is freed, so a second close of the same handle finds nothing and returns 0.
  handles().erase(h);
  delete h;
  return 1;
}

// Starts from the queue's defaults, lays the input over them when asked, and writes the result
// when asked. Nothing is stored: a caller that wants the settings kept hands them to SetPrinterA.
int32_t DocumentPropertiesA(void*, HANDLE printer, const char*, DEVMODEA* output,
                            const DEVMODEA* input, DWORD mode) {
  PrinterHandle* h = handleOf(printer);
  if (!h) return -1;
  // The size query is answered without the scheduler, but it still needs an open handle.
  if (mode == 0) return static_cast<int32_t>(sizeof(DEVMODEA));
  const auto caps = detail::queueCapabilities(h->name);
  if (!caps) return -1;
  detail::QueueDefaults d = caps->defaults;
  if (mode & DM_IN_BUFFER) {
    // A shorter structure is refused because mergeDevMode reads fields of the full one.
    if (!input || input->dmSize < sizeof(DEVMODEA)) return -1;
    d = mergeDevMode(*caps, d, *input);
  }
  if (mode & DM_OUT_BUFFER) {
    if (!output) return -1;
    // The input has been merged by now, so the caller may pass one buffer for both input and
    // output.
    const DEVMODEA dm = devModeOf(h->name, *caps, d);
    std::memcpy(output, &dm, sizeof dm);
  }
  return IDOK;
}

// Fills one block: the info structure, the device mode, then the strings that the structure points
// to. Callers ask first for the size and then again with a buffer. The pointers lead into that
// buffer, so they last only as long as it does.
BOOL GetPrinterA(HANDLE printer, DWORD level, uint8_t* buffer, DWORD size, DWORD* needed) {
  PrinterHandle* h = handleOf(printer);
  if (!h || level != 2) return 0;
  const auto queue = detail::findQueue(h->name);
  const auto caps = detail::queueCapabilities(h->name);
  if (!queue || !caps) return 0;
  const std::string* strings[] = {&queue->name, &queue->deviceUri, &queue->makeAndModel,
                                  &queue->info, &queue->location};
  // The extra byte is the empty text used as the data type. Every string put below must be counted
  // here too, or the copies would run past total.
  size_t total = sizeof(PRINTER_INFO_2A) + sizeof(DEVMODEA) + 1;
  for (const std::string* s : strings)
    total += stringBytes(*s);
  // Set before the size test, so a call that fails for lack of room still tells how much is
  // needed. It is computed afresh each time and can grow between two calls.
  if (needed) *needed = static_cast<DWORD>(total);
  if (!buffer || size < total) return 0;

  // Fields not set below stay zero or null, and the last byte becomes the empty text.
  std::memset(buffer, 0, total);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
  auto* dm = reinterpret_cast<DEVMODEA*>(buffer + sizeof(PRINTER_INFO_2A));
  *dm = devModeOf(h->name, *caps, caps->defaults);
  char* text = reinterpret_cast<char*>(dm + 1);
  // Copies a string with its terminator, moves text past it and returns where it starts. "abc"
  // takes 4 bytes.
  auto put = [&text](const std::string& s) {
    std::memcpy(text, s.c_str(), s.size() + 1);
    char* at = text;
    text += s.size() + 1;
    return at;
  };
  info->pPrinterName = put(queue->name);
  // Shares the printer name's bytes, so it adds nothing to total.
  info->pShareName = info->pPrinterName;
  info->pPortName = put(queue->deviceUri);
  info->pDriverName = put(queue->makeAndModel);
  info->pComment = put(queue->info);
  info->pLocation = put(queue->location);
  info->pDatatype = text; // the empty text after the last string
  info->pDevMode = dm;
  info->Attributes = queue->isDefault ? 0x4 : 0;
  info->Priority = 1;
  info->Status = detail::statusBitsOf(queue->state, queue->reasons);
  return 1;
}

// Only the device mode is taken; the other fields of the structure are not read.
BOOL SetPrinterA(HANDLE printer, DWORD level, uint8_t* buffer, DWORD command) {
  PrinterHandle* h = handleOf(printer);
  if (!h || level != 2 || !buffer || command != 0) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer);
  // No device mode means nothing to change, which counts as success.
  if (!info->pDevMode) return 1;
  if (info->pDevMode->dmSize < sizeof(DEVMODEA)) return 0;
  const auto caps = detail::queueCapabilities(h->name);
  if (!caps) return 0;
  // Merging over the current defaults keeps the settings that the caller's dmFields leaves out.
  const detail::QueueDefaults d = mergeDevMode(*caps, caps->defaults, *info->pDevMode);
  return detail::setUserDefaults(h->name, d) ? 1 : 0;
}

// Returns 1 for a bad pointer and 0 for a good one. Text is good when it can be read up to its
// terminator or for maxLength bytes, whichever comes first, so a length of 0 accepts any pointer
// but null.
BOOL IsBadStringPtrA(const char* text, uintptr_t maxLength) {
  if (!text) return 1;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t at = reinterpret_cast<uintptr_t>(text);
  uintptr_t left = maxLength;
  char chunk[512];
  while (left > 0) {
    // Read up to the end of the page, so an unreadable page is met on its own.
    const uintptr_t toPageEnd = page - (at % page);
    // With 4096-byte pages, text at offset 4000 of its page and a limit of 1000, the reads are 96,
    // 512 and 392 bytes.
    const size_t n = static_cast<size_t>(std::min({left, toPageEnd, uintptr_t{sizeof chunk}}));
    iovec local{chunk, n};
    iovec remote{reinterpret_cast<void*>(at), n};
    // The kernel does the copying, so an unmapped address comes back as a failed or short read
    // instead of a signal that would end the process.
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return 1;
    // Stopping at the terminator matters: the page after a short string may be unreadable and must
    // not count against it.
    if (std::memchr(chunk, 0, n)) return 0;
    at += n;
    left -= n;
  }
  return 0;
}

} // namespace print
