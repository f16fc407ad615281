// The spooler functions against a private scheduler with a queue on the test
// printer description (testdata/test_printer.ppd).

#include "platform/print/spooler.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/print/testing/private_scheduler.h"

namespace print {
namespace {

using testing::PrivateScheduler;

// Both queues are added anew before each test, on one scheduler that the tests share. Office is
// given a description and a place, which the printer info test reads back; Studio serves as the
// queue that must stay untouched.
class Spooler : public ::testing::Test {
protected:
  void SetUp() override {
    PrivateScheduler& s = PrivateScheduler::shared();
    // A fatal failure in SetUp makes gtest skip the test body, so a scheduler that did not start
    // is reported here and not as a row of misleading mismatches.
    ASSERT_EQ(s.error(), "");
    s.reset();
    ASSERT_TRUE(s.addQueue("Office", true, "Office laser", "Room 2"));
    ASSERT_TRUE(s.addQueue("Studio", false));
  }

  // Opens a new handle for every call, so the result shows what the queue hands out now. It uses
  // EXPECT because the fatal ASSERT macros need a void function; after a failed call the structure
  // may still be all zeros.
  static DEVMODEA defaults(const char* name) {
    HANDLE h = nullptr;
    DEVMODEA dm{};
    EXPECT_TRUE(OpenPrinterA(name, &h, nullptr));
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, &dm, nullptr, DM_OUT_BUFFER), 1);
    ClosePrinter(h);
    return dm;
  }
};

// Names lie in slots of fixed width, so entry i starts at byte i * width. strnlen stops at the
// slot's end, because a name that fills its slot has no terminator of its own.
std::string slot(const std::vector<char>& names, int i, int width) {
  const char* at = names.data() + i * width;
  return std::string(at, strnlen(at, static_cast<size_t>(width)));
}

TEST_F(Spooler, PaperListGivesIdsNamesAndSizes) {
  // A null output asks only for the number of entries; the buffers below are sized from it.
  const int n = DeviceCapabilitiesA("Office", "", DC_PAPERS, nullptr, nullptr);
  ASSERT_EQ(n, 3);
  std::vector<int16_t> ids(static_cast<size_t>(n));
  // The 'x' filling exposes a name left without a terminator: slot() would then return it with x's
  // at its end.
  std::vector<char> names(static_cast<size_t>(n) * kPaperNameLength, 'x');
  // Two numbers per paper, width then length, in tenths of a millimetre: US Letter is 8.5 by 11
  // inches, and 8.5 * 254 = 2159.
  std::vector<int32_t> sizes(static_cast<size_t>(n) * 2);
  EXPECT_EQ(
      DeviceCapabilitiesA("Office", "", DC_PAPERS, reinterpret_cast<char*>(ids.data()), nullptr),
      n);
  EXPECT_EQ(DeviceCapabilitiesA("Office", "", DC_PAPERNAMES, names.data(), nullptr), n);
  EXPECT_EQ(DeviceCapabilitiesA("Office", "", DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()),
                                nullptr),
            n);
  struct Paper {
    int16_t id;
    std::string name;
    int32_t width, length;
    bool operator==(const Paper&) const = default;
  };
  std::vector<Paper> papers;
  for (int i = 0; i < n; ++i)
    papers.push_back({ids[i], slot(names, i, kPaperNameLength), sizes[2 * i], sizes[2 * i + 1]});
  // The names are the queue's own, as its description gives them.
  const std::vector<Paper> expected = {
      {9, "A4", 2099, 2970}, {1, "US Letter", 2159, 2794}, {5, "US Legal", 2159, 3556}};
  EXPECT_EQ(papers, expected);
}

TEST_F(Spooler, BinListGivesTheTrays) {
  const int n = DeviceCapabilitiesA("Office", "", DC_BINS, nullptr, nullptr);
  ASSERT_EQ(n, 2);
  std::vector<int16_t> ids(2);
  std::vector<char> names(2 * kBinNameLength);
  DeviceCapabilitiesA("Office", "", DC_BINS, reinterpret_cast<char*>(ids.data()), nullptr);
  EXPECT_EQ(DeviceCapabilitiesA("Office", "", DC_BINNAMES, names.data(), nullptr), 2);
  // The ids run parallel to the names, so Upper is 1 and Manual is 4. The later tests use these
  // numbers in dmDefaultSource.
  EXPECT_EQ(ids, (std::vector<int16_t>{1, 4}));
  EXPECT_EQ(slot(names, 0, kBinNameLength), "Upper");
  EXPECT_EQ(slot(names, 1, kBinNameLength), "Manual");
}

TEST_F(Spooler, UnknownPrinterOrQueryIsRefused) {
  EXPECT_EQ(DeviceCapabilitiesA("Nowhere", "", DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesA("Office", "", 99, nullptr, nullptr), -1);
  // Starts as something other than null, so the check below proves that a failed open clears the
  // handle.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterA("Nowhere", &h, nullptr));
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(ClosePrinter(h));
  DEVMODEA dm{};
  EXPECT_LT(DocumentPropertiesA(nullptr, nullptr, "Nowhere", &dm, nullptr, DM_OUT_BUFFER), 0);
}

TEST_F(Spooler, DefaultDeviceModeIsTheQueuesDefaults) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA("Office", &h, nullptr));
  // With mode 0 nothing is filled in and the result is the size in bytes that a caller must
  // allocate, the same 124 that dmSize reports.
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, "Office", nullptr, nullptr, 0), 124);
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));

  const DEVMODEA dm = defaults("Office");
  EXPECT_STREQ(dm.dmDeviceName, "Office");
  EXPECT_EQ(dm.dmSize, 124);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  // Paper 1 is US Letter, although A4 comes first in the paper list, so the default cannot have
  // been taken from the first entry.
  EXPECT_EQ(dm.dmPaperSize, 1);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dmDefaultSource, 1);
  EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_NE(dm.dmFields & DM_ORIENTATION, 0u);
  EXPECT_NE(dm.dmFields & DM_PAPERSIZE, 0u);
  EXPECT_NE(dm.dmFields & DM_DEFAULTSOURCE, 0u);
}

// A queue whose administrator chose other paper, tray and orientation hands
// those out as its defaults, not the first entries of its lists.
TEST_F(Spooler, TheQueuesOwnDefaultsAreItsDefaultDeviceMode) {
  // In IPP, orientation 4 is landscape. The A4 page and the manual tray should come back as paper
  // 9 and bin 4, the ids the capability lists give them.
  ASSERT_TRUE(PrivateScheduler::shared().addQueue(
      "Atelier", false, {}, {},
      {"PageSize=A4", "media-source-default=manual", "orientation-requested-default=4"}));
  const DEVMODEA dm = defaults("Atelier");
  EXPECT_EQ(dm.dmPaperSize, 9);
  // 595 * 254 / 72 is 2099.03, so the width is 2099 and not the nominal 2100 of A4.
  EXPECT_EQ(dm.dmPaperWidth, 2099); // 595 points
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(dm.dmDefaultSource, 4);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

// What SetPrinterA makes the default is what every later handle reads.
TEST_F(Spooler, SetPrinterWritesTheUsersDefaults) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA("Office", &h, nullptr));
  DEVMODEA dm{};
  ASSERT_EQ(DocumentPropertiesA(nullptr, h, "Office", &dm, nullptr, DM_OUT_BUFFER), 1);
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = 9;
  dm.dmDefaultSource = 4;
  // The same structure is input and output, so the merged result replaces the request. The length
  // was still 2794 from US Letter and must change with the paper.
  ASSERT_EQ(DocumentPropertiesA(nullptr, h, "Office", &dm, &dm, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(dm.dmPaperLength, 2970) << "the length follows the paper";
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(GetPrinterA(h, 2, buffer.data(), needed, &needed));
  // The buffer now points at the local dm, which therefore has to live until SetPrinterA returns.
  reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pDevMode = &dm;
  EXPECT_TRUE(SetPrinterA(h, 2, buffer.data(), 0));
  ClosePrinter(h);

  const DEVMODEA after = defaults("Office");
  EXPECT_EQ(after.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(after.dmPaperSize, 9);
  EXPECT_EQ(after.dmDefaultSource, 4);
  const DEVMODEA other = defaults("Studio");
  EXPECT_EQ(other.dmOrientation, DMORIENT_PORTRAIT) << "another queue keeps its own";
  EXPECT_EQ(other.dmPaperSize, 1);
}

TEST_F(Spooler, MergeKeepsWhatTheQueueCannotTake) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA("Office", &h, nullptr));
  DEVMODEA dm = defaults("Office");
  // Four values the queue cannot honour, set over otherwise valid defaults. The call must still
  // succeed and put the defaults back, with the length again taken from paper 1.
  dm.dmPaperSize = 999;
  dm.dmDefaultSource = 77;
  dm.dmOrientation = 5;
  dm.dmPaperLength = 10;
  ASSERT_EQ(DocumentPropertiesA(nullptr, h, "Office", &dm, &dm, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(dm.dmPaperSize, 1);
  EXPECT_EQ(dm.dmDefaultSource, 1);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  ClosePrinter(h);
}

TEST_F(Spooler, PrinterInfoGivesNamesPortAndStatus) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA("Office", &h, nullptr));
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2A));
  // One byte short is the tightest size that must still be refused.
  std::vector<uint8_t> small(needed - 1);
  EXPECT_FALSE(GetPrinterA(h, 2, small.data(), needed - 1, &needed));
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(GetPrinterA(h, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "Office");
  EXPECT_STREQ(info->pComment, "Office laser");
  EXPECT_STREQ(info->pLocation, "Room 2");
  EXPECT_EQ(std::string(info->pPortName),
            "file://" + PrivateScheduler::shared().folder() + "/out/Office.pdf");
  EXPECT_EQ(info->Status, 0u);
  ClosePrinter(h);

  ASSERT_TRUE(PrivateScheduler::shared().pauseQueue("Office"));
  ASSERT_TRUE(OpenPrinterA("Office", &h, nullptr));
  ASSERT_TRUE(GetPrinterA(h, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  // Only the paused bit is compared, so other status bits may be set as well.
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())->Status & PRINTER_STATUS_PAUSED,
            PRINTER_STATUS_PAUSED);
  ClosePrinter(h);
}

TEST(IsBadStringPtr, TellsReadableTextFromUnreadableMemory) {
  EXPECT_FALSE(IsBadStringPtrA("Office", 128));
  EXPECT_TRUE(IsBadStringPtrA(nullptr, 128));
  const long page = sysconf(_SC_PAGESIZE);
  auto* pages =
      static_cast<char*>(mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  // The second page becomes unreadable, so a scan that crosses the boundary would fault. The four
  // bytes before it hold "abc" with its terminator, or "abcd" with none.
  ASSERT_EQ(mprotect(pages + page, static_cast<size_t>(page), PROT_NONE), 0);
  char* lastBytes = pages + page - 4;
  std::memcpy(lastBytes, "abc", 4);
  EXPECT_FALSE(IsBadStringPtrA(lastBytes, 128)) << "the terminator comes before the bad page";
  std::memcpy(lastBytes, "abcd", 4);
  EXPECT_TRUE(IsBadStringPtrA(lastBytes, 128));
  EXPECT_FALSE(IsBadStringPtrA(lastBytes, 4)) << "only maxLength bytes are looked at";
  EXPECT_TRUE(IsBadStringPtrA(pages + page, 1));
  munmap(pages, static_cast<size_t>(2 * page));
}

} // namespace
} // namespace print
