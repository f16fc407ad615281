/*
 * Reads and changes a printer's default settings through the Windows spooler, for callers that
 * know printers by name. Device modes and printer details are fetched by opening the printer
 * through a guard object, asking for the size of the answer, and copying what is needed out of a
 * zeroed byte buffer. The list reader uses the single-field reader for the paper and bin in force.
 * No state is kept between calls, and the readers turn exceptions into their failure results.
 */
#include "huewright/output/printer_access.h"

#include <cstring>
#include <exception>

#include "platform/forms/runtime.h"
#include "platform/print/printer.h"
#include "platform/print/spooler.h"

namespace huewright {

namespace {

using print::DEVMODEA;
using print::HANDLE;

// The position is the number of the status bit: 0x10 is bit 4, Paper Out, and 0x80 is bit 7,
// Offline. PrinterStatusText walks bits 0 to 22, so the table has to keep its 23 entries in this
// order.
const char* const printerStatusTexts[] = {
    "Paused",        "Error",      "Pending Deletion",
    "Paper Jam",     "Paper Out",  "Manual Feed",
    "Paper Problem", "Offline",    "IO Active",
    "Busy",          "Printing",   "Output Bin Full",
    "Not Available", "Waiting",    "Processing",
    "Initializing",  "Warming Up", "Toner Low",
    "No Toner",      "Page Punt",  "User Intervention",
    "Out Of Memory", "Door Open",
};

constexpr print::PRINTER_DEFAULTSA kDefaults{
    nullptr, nullptr, print::STANDARD_RIGHTS_REQUIRED | print::PRINTER_ACCESS_USE};
// The leading bytes copied between the spooler's buffer and a local DEVMODEA. dmFields and the
// members fieldOf hands out lie inside them; what follows in the buffer, the driver's own data
// included, stays as read.
constexpr size_t kPublicDevMode = 124;
constexpr int kDoEventsRounds = 20;

// An open printer, closed however the caller leaves.
class OpenPrinter {
public:
  explicit OpenPrinter(const std::string& name) {
    HANDLE h = nullptr;
    // A failed open leaves handle_ null, which callers test before going on and the destructor
    // skips.
    if (print::OpenPrinterA(name.c_str(), &h, &kDefaults) != 0 && h) handle_ = h;
  }
  ~OpenPrinter() {
    if (handle_) print::ClosePrinter(handle_);
  }
  OpenPrinter(const OpenPrinter&) = delete;
  OpenPrinter& operator=(const OpenPrinter&) = delete;
  HANDLE handle() const { return handle_; }

private:
  HANDLE handle_ = nullptr;
};

// The default device mode: the whole buffer as the spooler gives it (public
// part first), or empty on failure.
std::vector<uint8_t> readDevMode(HANDLE h, const std::string& device) {
  // Mode 0 without a buffer asks for the size needed, driver data included; a negative answer is
  // an error.
  const int32_t size = print::DocumentPropertiesA(nullptr, h, device.c_str(), nullptr, nullptr, 0);
  if (size < 0) return {};
  // The zeroed slack keeps the buffer longer than the 124 bytes callers copy, whatever size was
  // reported.
  std::vector<uint8_t> buffer(static_cast<size_t>(size) + 129, 0);
  if (print::DocumentPropertiesA(nullptr, h, device.c_str(),
                                 reinterpret_cast<DEVMODEA*>(buffer.data()), nullptr,
                                 print::DM_OUT_BUFFER) < 0)
    return {};
  return buffer;
}

// Returns a pointer into dm, so one table serves reading and writing; it is good as long as dm
// lives. Null means an unknown selector or, with writing set, scale, copies or collate, which can
// be read here but not changed.
int16_t* fieldOf(DEVMODEA& dm, int16_t field, bool writing) {
  switch (field) {
  case DM_ORIENTATION:
    return &dm.dmOrientation;
  case DM_PAPERSIZE:
    return &dm.dmPaperSize;
  case DM_PAPERLENGTH:
    return &dm.dmPaperLength;
  case DM_PAPERWIDTH:
    return &dm.dmPaperWidth;
  case DM_SCALE:
    return writing ? nullptr : &dm.dmScale;
  case DM_COPIES:
    return writing ? nullptr : &dm.dmCopies;
  case DM_DEFAULTSOURCE:
    return &dm.dmDefaultSource;
  case DM_PRINTQUALITY:
    return &dm.dmPrintQuality;
  case DM_COLOR:
    return &dm.dmColor;
  case DM_COLLATE:
    return writing ? nullptr : &dm.dmCollate;
  default:
    return nullptr;
  }
}

// Works in stages (papers, their sizes, bins, current choices) and stops with true at the first
// that fails. Outputs of earlier stages may be filled by then, so true means dropping them all.
bool readLists(const std::string& deviceName, std::vector<std::string>& paperNames,
               std::vector<int16_t>& paperIds, std::vector<PaperSize>& paperSizes,
               int16_t& currentPaper, std::vector<std::string>& binNames,
               std::vector<int16_t>& binIds, int16_t& currentBin) {
  std::string device, port;
  for (const print::Printer& p : print::Printers()) {
    if (p.DeviceName() == deviceName) {
      device = p.DeviceName();
      port = p.Port();
      break;
    }
  }
  if (device.empty()) return true;
  auto capability = [&](uint16_t which, void* output) {
    return print::DeviceCapabilitiesA(device.c_str(), port.c_str(), which,
                                      static_cast<char*>(output), nullptr);
  };
  // Ids and names of one list, indexed from 1. The spooler fills as many
  // entries as it reports; the buffers have room for the count asked before,
  // and an answer beyond it is a failure.
  auto readList = [&capability](int count, uint16_t idQuery, uint16_t nameQuery, size_t width,
                                std::vector<int16_t>& ids, std::vector<std::string>& names) {
    const auto n = static_cast<size_t>(count);
    ids.assign(n + 1, 0);
    names.assign(n + 1, std::string());
    std::vector<int16_t> read(n);
    if (capability(idQuery, read.data()) > count) return false;
    std::copy(read.begin(), read.end(), ids.begin() + 1);
    std::vector<char> text(n * width, 0);
    const int named = capability(nameQuery, text.data());
    if (named > count) return false;
    // Slot i - 1 becomes name i, which keeps element 0 empty.
    for (int i = 1; i <= named; ++i)
      names[static_cast<size_t>(i)] = nameInSlot(text, static_cast<size_t>(i - 1), width);
    return true;
  };
  const int papers = capability(print::DC_PAPERNAMES, nullptr);
  if (papers <= 0 || papers > 32767) return true;
  if (!readList(papers, print::DC_PAPERS, print::DC_PAPERNAMES, print::kPaperNameLength, paperIds,
                paperNames))
    return true;
  const auto n = static_cast<size_t>(papers);
  paperSizes.assign(n + 1, PaperSize());
  // Two numbers per paper, width then height: paper 3 comes from sizes[4] and sizes[5].
  std::vector<int32_t> sizes(2 * n);
  if (capability(print::DC_PAPERSIZE, sizes.data()) > papers) return true;
  for (size_t i = 0; i < n; ++i)
    paperSizes[i + 1] = {sizes[2 * i], sizes[2 * i + 1]};

  const int bins = capability(print::DC_BINS, nullptr);
  if (bins <= 0 || bins > 32767) return true;
  if (!readList(bins, print::DC_BINS, print::DC_BINNAMES, print::kBinNameLength, binIds, binNames))
    return true;
  currentPaper = GetDevModeValue(device, DM_PAPERSIZE);
  currentBin = GetDevModeValue(device, DM_DEFAULTSOURCE);
  return false;
}

} // namespace

std::string nameInSlot(const std::vector<char>& buffer, size_t i, size_t width) {
  // A slot reaching past the end gives an empty name: with width 24, slot 2 covers bytes 48 to 71,
  // so the buffer must hold 72.
  if ((i + 1) * width > buffer.size()) return std::string();
  const char* slot = buffer.data() + i * width;
  return std::string(slot, strnlen(slot, width));
}

bool GetPaperAndBinLists(const std::string& deviceName, std::vector<std::string>& paperNames,
                         std::vector<int16_t>& paperIds, std::vector<PaperSize>& paperSizes,
                         int16_t& currentPaper, std::vector<std::string>& binNames,
                         std::vector<int16_t>& binIds, int16_t& currentBin) {
  try {
    return readLists(deviceName, paperNames, paperIds, paperSizes, currentPaper, binNames, binIds,
                     currentBin);
  } catch (const std::exception&) {
    return true;
  }
}

int16_t GetDevModeValue(const std::string& deviceName, int16_t field) {
  try {
    OpenPrinter printer(deviceName);
    if (!printer.handle()) return 0;
    std::vector<uint8_t> buffer = readDevMode(printer.handle(), deviceName);
    if (buffer.empty()) return 0;
    DEVMODEA dm;
    std::memcpy(&dm, buffer.data(), kPublicDevMode);
    const int16_t* value = fieldOf(dm, field, false);
    return value ? *value : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Changes the field in a copy of the current defaults, lets the driver merge it, and stores the
// result through the printer's level 2 record. False also comes back when the printer cannot be
// opened or its settings cannot be read or merged, so it does not prove that the value was stored.
bool SetDevModeValue(const std::string& deviceName, int16_t field, int16_t value) {
  bool result = false;
  {
    OpenPrinter printer(deviceName);
    if (!printer.handle()) return false;
    try {
      const HANDLE h = printer.handle();
      std::vector<uint8_t> buffer = readDevMode(h, deviceName);
      if (!buffer.empty()) {
        DEVMODEA dm;
        std::memcpy(&dm, buffer.data(), kPublicDevMode);
        int16_t* target = fieldOf(dm, field, true);
        // Skips a field the driver does not flag in dmFields. Without the cast, selector 0x8000,
        // negative as int16_t, would widen to 0xFFFF8000 and match unrelated high bits.
        if ((dm.dmFields & static_cast<uint16_t>(field)) != 0 && target) {
          *target = value;
          std::memcpy(buffer.data(), &dm, kPublicDevMode);
        }
        auto* devMode = reinterpret_cast<DEVMODEA*>(buffer.data());
        print::DWORD needed = 0;
        if (print::DocumentPropertiesA(nullptr, h, deviceName.c_str(), devMode, devMode,
                                       print::DM_IN_BUFFER | print::DM_OUT_BUFFER) >= 0) {
          print::GetPrinterA(h, 2, nullptr, 0, &needed);
          if (needed != 0) {
            std::vector<uint8_t> info(static_cast<size_t>(needed) + 129, 0);
            if (print::GetPrinterA(h, 2, info.data(), static_cast<print::DWORD>(info.size()),
                                   &needed)) {
              auto* p2 = reinterpret_cast<print::PRINTER_INFO_2A*>(info.data());
              // The record now points to the merged device mode, so buffer must live until
              // SetPrinterA returns. The null descriptor below keeps access rights out of the
              // update.
              p2->pDevMode = devMode;
              p2->pSecurityDescriptor = nullptr;
              result = print::SetPrinterA(h, 2, info.data(), 0) == 0;
            }
          }
        }
      }
    } catch (const std::exception&) {
      result = true;
    }
  }
  // Runs after the block above has closed the printer. Handlers of pending events run here, so a
  // caller can be entered again before this returns.
  for (int i = 0; i < kDoEventsRounds; ++i)
    forms::DoEvents();
  return result;
}

bool GetPrinterInfo(const std::string& deviceName, std::string& printerName,
                    std::string& statusText, std::string& port, std::string& comment) {
  statusText.clear();
  port.clear();
  comment.clear();
  try {
    OpenPrinter printer(deviceName);
    if (!printer.handle()) return false;
    print::DWORD needed = 0;
    print::GetPrinterA(printer.handle(), 2, nullptr, 0, &needed);
    // The printer opened, so the result is true even without details; the three cleared texts stay
    // empty.
    if (needed == 0) return true;
    std::vector<uint8_t> buffer(static_cast<size_t>(needed) + 129, 0);
    if (!print::GetPrinterA(printer.handle(), 2, buffer.data(),
                            static_cast<print::DWORD>(buffer.size()), &needed))
      return true;
    const auto* info = reinterpret_cast<const print::PRINTER_INFO_2A*>(buffer.data());
    port = PointerToString(info->pPortName, 128);
    comment = PointerToString(info->pComment, 128);
    printerName = PointerToString(info->pPrinterName, 128);
    PrinterStatusText(statusText, static_cast<int32_t>(info->Status));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// For 0x90, bits 4 and 7, the box lists Paper Out and Offline on lines of their own. Bits 23 to 30
// have no text here, so alone they bring neither a box nor "Ready".
void PrinterStatusText(std::string& statusText, int32_t status) {
  if (status <= 0) {
    statusText = "Ready";
    return;
  }
  std::string collected;
  for (int bit = 0; bit <= 22; ++bit)
    if (status & (int32_t{1} << bit)) collected += std::string("\r\n") + printerStatusTexts[bit];
  if (!collected.empty())
    forms::MsgBox("Printer reports: " + collected, forms::vbExclamation | forms::vbOKOnly,
                  "Printer Select");
}

std::string PointerToString(const char* pointer, int32_t maxLength) {
  if (!pointer || maxLength <= 0) return std::string();
  // Tests that the memory can be read before strnlen walks it; a longer string is cut at
  // maxLength.
  if (print::IsBadStringPtrA(pointer, static_cast<uintptr_t>(maxLength))) return std::string();
  return std::string(pointer, strnlen(pointer, static_cast<size_t>(maxLength)));
}

} // namespace huewright
