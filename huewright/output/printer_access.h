#pragma once
// mdlPrinterAccess: the printer dialog's way to the spooler. A printer's
// paper and bin lists with their ids, single fields of its default device
// mode read and written, its name, port, comment and status, and the status
// as text or as a warning box. Every printer is addressed by its device name.
// Lists are indexed from 1, as the dialog counts them (element 0 unused).

#include <cstdint>
#include <string>
#include <vector>

namespace huewright {

// Field selectors (the spooler's DM flags as 16-bit values).
constexpr int16_t DM_ORIENTATION = 1, DM_PAPERSIZE = 2, DM_PAPERLENGTH = 4, DM_PAPERWIDTH = 8,
                  DM_SCALE = 0x10, DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200,
                  DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800,
                  DM_COLLATE = static_cast<int16_t>(0x8000);

struct PaperSize {
  int32_t width = 0, height = 0; // tenths of a millimetre
};

// True when the lists were NOT read (no such printer, no papers or bins,
// counts out of range); the arrays are then not to be used.
bool GetPaperAndBinLists(const std::string& deviceName, std::vector<std::string>& paperNames,
                         std::vector<int16_t>& paperIds, std::vector<PaperSize>& paperSizes,
                         int16_t& currentPaper, std::vector<std::string>& binNames,
                         std::vector<int16_t>& binIds, int16_t& currentBin);
// The field of the printer's default device mode; 0 when it cannot be read
// or the selector is not a known one.
int16_t GetDevModeValue(const std::string& deviceName, int16_t field);
// Writes one field into the printer's defaults, then lets pending events run
// (20 rounds). True when the spooler refused the new defaults.
bool SetDevModeValue(const std::string& deviceName, int16_t field, int16_t value);
// printerName keeps what it held unless the spooler names the printer.
bool GetPrinterInfo(const std::string& deviceName, std::string& printerName,
                    std::string& statusText, std::string& port, std::string& comment);
// "Ready" for no status bits; known bits are shown in a warning box and
// leave statusText as it was.
void PrinterStatusText(std::string& statusText, int32_t status);
std::string PointerToString(const char* pointer, int32_t maxLength);

// The name in slot i (from 0) of a buffer of fixed-width slots: up to its
// first zero character, or the whole slot.
std::string nameInSlot(const std::vector<char>& buffer, size_t i, size_t width);

} // namespace huewright
