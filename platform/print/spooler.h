#pragma once
// The print spooler's functions under their system names, served by the
// CUPS scheduler: a printer is a queue, addressed by its name (the
// DeviceName of the runtime's printer objects). The default device mode of
// a printer is the queue's defaults as this user sees them (the server's,
// overlaid by the user's own lpoptions); SetPrinterA writes the user's.
// Every function answers as the service it stands in for: FALSE, 0 or -1 on
// failure.

#include <cstdint>

namespace print {

using BOOL = int;
using HANDLE = void*;
using DWORD = uint32_t;
using LPSTR = char*;

// The public part of the device mode, in its 124-byte ANSI layout; the
// private part of a driver would follow it (ours has none).
#pragma pack(push, 1)
struct DEVMODEA {
  char dmDeviceName[32];
  uint16_t dmSpecVersion;
  uint16_t dmDriverVersion;
  uint16_t dmSize;
  uint16_t dmDriverExtra;
  uint32_t dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  char dmFormName[32];
  uint16_t dmLogPixels;
  uint32_t dmBitsPerPel;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmDisplayFlags;
  uint32_t dmDisplayFrequency;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODEA) == 124);

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  DEVMODEA* pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  DEVMODEA* pDevMode;
  DWORD DesiredAccess;
};

// DeviceCapabilitiesA queries.
constexpr uint16_t DC_PAPERS = 2, DC_PAPERSIZE = 3, DC_BINS = 6, DC_BINNAMES = 12,
                   DC_PAPERNAMES = 16;
constexpr int kPaperNameLength = 64, kBinNameLength = 24;

// Device-mode fields.
constexpr uint32_t DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4,
                   DM_PAPERWIDTH = 0x8, DM_SCALE = 0x10, DM_COPIES = 0x100,
                   DM_DEFAULTSOURCE = 0x200, DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800,
                   DM_COLLATE = 0x8000;
constexpr int16_t DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2;
// DocumentPropertiesA modes.
constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_BUFFER = 8;

constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0xF0000, PRINTER_ACCESS_USE = 0x8;

// Printer status bits.
constexpr DWORD PRINTER_STATUS_PAUSED = 0x1, PRINTER_STATUS_ERROR = 0x2,
                PRINTER_STATUS_PAPER_JAM = 0x8, PRINTER_STATUS_PAPER_OUT = 0x10,
                PRINTER_STATUS_MANUAL_FEED = 0x20, PRINTER_STATUS_PAPER_PROBLEM = 0x40,
                PRINTER_STATUS_OFFLINE = 0x80, PRINTER_STATUS_BUSY = 0x200,
                PRINTER_STATUS_PRINTING = 0x400, PRINTER_STATUS_OUTPUT_BIN_FULL = 0x800,
                PRINTER_STATUS_NOT_AVAILABLE = 0x1000, PRINTER_STATUS_PROCESSING = 0x4000,
                PRINTER_STATUS_INITIALIZING = 0x8000, PRINTER_STATUS_WARMING_UP = 0x10000,
                PRINTER_STATUS_TONER_LOW = 0x20000, PRINTER_STATUS_NO_TONER = 0x40000,
                PRINTER_STATUS_USER_INTERVENTION = 0x100000,
                PRINTER_STATUS_OUT_OF_MEMORY = 0x200000, PRINTER_STATUS_DOOR_OPEN = 0x400000;

// DC_PAPERS: 16-bit paper ids; DC_PAPERNAMES: 64-character slots; DC_PAPERSIZE:
// (width, height) pairs of 32-bit integers in tenths of a millimetre;
// DC_BINS: 16-bit bin ids; DC_BINNAMES: 24-character slots. With no output
// buffer the count alone; -1 for a printer or query that is not known. A
// query with a buffer answers from the printer as the last count query of
// that device saw it, so it never writes more entries than that count.
int DeviceCapabilitiesA(const char* device, const char* port, uint16_t capability, char* output,
                        const DEVMODEA* devMode);
BOOL OpenPrinterA(const char* printerName, HANDLE* printer, const PRINTER_DEFAULTSA* defaults);
BOOL ClosePrinter(HANDLE printer);
// Mode 0: the size of the device mode. DM_OUT_BUFFER: the default device mode
// into output; with DM_IN_BUFFER the fields of input that dmFields names are
// merged in first (paper and bin ids the printer does not know are dropped,
// and the paper's length and width always follow its id). The size or 1 (IDOK),
// negative on failure.
int32_t DocumentPropertiesA(void* window, HANDLE printer, const char* deviceName, DEVMODEA* output,
                            const DEVMODEA* input, DWORD mode);
// Level 2 only: PRINTER_INFO_2A with its strings in the same buffer. Too
// small a buffer gives FALSE with needed set.
BOOL GetPrinterA(HANDLE printer, DWORD level, uint8_t* buffer, DWORD size, DWORD* needed);
// Level 2 with command 0: pDevMode becomes the user's default device mode of
// the printer (orientation, paper, bin, colour, quality).
BOOL SetPrinterA(HANDLE printer, DWORD level, uint8_t* buffer, DWORD command);

// Whether maxLength bytes from text, or the bytes up to its terminating zero
// if that comes first, can be read: nonzero when they cannot.
BOOL IsBadStringPtrA(const char* text, uintptr_t maxLength);

} // namespace print
