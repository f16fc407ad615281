/*
 * Looks up the scheduler's words in constant tables and gives back numbers and display names.
 * Paper and bin lookups share one pattern: a linear search by exact keyword, then a fallback made
 * from the caller's list position or from the word itself, so an unknown word still gets an
 * answer. Status works differently: a reason loses its severity suffix first, and its match then
 * adds a bit to one mask. Nothing is kept between calls.
 */
#include "platform/print/paper_tables.h"

#include <cctype>
#include <string_view>

#include "platform/print/spooler.h"

namespace print::detail {

namespace {

struct PaperKind {
  int16_t id;
  const char* pwg;
  const char* name;
};

// Ids here must stay below kFirstUserId, or a listed size could share its id with one numbered by
// position.
constexpr PaperKind kPapers[] = {
    {1, "na_letter_8.5x11in", "Letter"},
    {3, "na_ledger_11x17in", "Tabloid"},
    {5, "na_legal_8.5x14in", "Legal"},
    {6, "na_invoice_5.5x8.5in", "Statement"},
    {7, "na_executive_7.25x10.5in", "Executive"},
    {8, "iso_a3_297x420mm", "A3"},
    {9, "iso_a4_210x297mm", "A4"},
    {11, "iso_a5_148x210mm", "A5"},
    {12, "jis_b4_257x364mm", "B4 (JIS)"},
    {13, "jis_b5_182x257mm", "B5 (JIS)"},
    {14, "na_foolscap_8.5x13in", "Folio"},
    {16, "na_10x14_10x14in", "10x14"},
    {20, "na_number-10_4.125x9.5in", "Envelope #10"},
    {27, "iso_dl_110x220mm", "Envelope DL"},
    {28, "iso_c5_162x229mm", "Envelope C5"},
    {30, "iso_c4_229x324mm", "Envelope C4"},
    {31, "iso_c6_114x162mm", "Envelope C6"},
    {34, "iso_b5_176x250mm", "Envelope B5"},
    {37, "na_monarch_3.875x7.5in", "Envelope Monarch"},
    {66, "iso_a2_420x594mm", "A2"},
    {70, "iso_a6_105x148mm", "A6"},
};

struct BinKind {
  int16_t id;
  const char* keyword;
  const char* name;
};

constexpr BinKind kBins[] = {
    {1, "top", "Upper"},         {2, "bottom", "Lower"},
    {3, "middle", "Middle"},     {4, "manual", "Manual"},
    {5, "envelope", "Envelope"}, {7, "auto", "Automatically Select"},
    {8, "tractor", "Tractor"},   {11, "large-capacity", "Large Capacity"},
};

// The pointer leads into the constant table, so callers may keep it; null means the size has no
// number of its own.
const PaperKind* findPaper(const std::string& pwg) {
  for (const PaperKind& p : kPapers)
    if (pwg == p.pwg) return &p;
  return nullptr;
}

// A reason without its severity suffix; "-report" reasons tell nothing wrong.
bool baseReason(const std::string& reason, std::string& base) {
  constexpr std::string_view kReport = "-report";
  for (std::string_view suffix : {std::string_view("-warning"), std::string_view("-error")}) {
    // The size test leaves a reason that is nothing but a suffix whole, so base never becomes
    // empty here. "media-empty-warning" yields "media-empty".
    if (reason.size() > suffix.size() && reason.ends_with(suffix)) {
      base = reason.substr(0, reason.size() - suffix.size());
      return true;
    }
  }
  if (reason.ends_with(kReport)) return false;
  base = reason;
  return true;
}

} // namespace

int16_t paperIdOf(const std::string& pwgName, size_t index) {
  if (const PaperKind* p = findPaper(pwgName)) return p->id;
  // The media at index 3 gets 259. Such an id holds only for the list it was counted in: a changed
  // order changes the ids.
  return static_cast<int16_t>(kFirstUserId + static_cast<int>(index));
}

std::string paperNameOf(const std::string& pwgName, const std::string& fallback) {
  if (const PaperKind* p = findPaper(pwgName)) return p->name;
  return fallback.empty() ? pwgName : fallback;
}

int16_t binIdOf(const std::string& keyword, size_t index) {
  for (const BinKind& b : kBins)
    if (keyword == b.keyword) return b.id;
  return static_cast<int16_t>(kFirstUserId + static_cast<int>(index));
}

std::string binNameOf(const std::string& keyword) {
  for (const BinKind& b : kBins)
    if (keyword == b.keyword) return b.name;
  std::string name = keyword;
  for (char& c : name)
    if (c == '-' || c == '_') c = ' ';
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes outside ASCII can be.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

uint32_t statusBitsOf(int state, const std::vector<std::string>& reasons) {
  struct ReasonBit {
    const char* reason;
    uint32_t bit;
  };
  static constexpr ReasonBit kReasonBits[] = {
      {"paused", PRINTER_STATUS_PAUSED},
      {"media-jam", PRINTER_STATUS_PAPER_JAM},
      {"media-empty", PRINTER_STATUS_PAPER_OUT},
      {"media-needed", PRINTER_STATUS_PAPER_OUT},
      {"offline", PRINTER_STATUS_OFFLINE},
      {"shutdown", PRINTER_STATUS_OFFLINE},
      {"door-open", PRINTER_STATUS_DOOR_OPEN},
      {"cover-open", PRINTER_STATUS_DOOR_OPEN},
      {"toner-low", PRINTER_STATUS_TONER_LOW},
      {"marker-supply-low", PRINTER_STATUS_TONER_LOW},
      {"toner-empty", PRINTER_STATUS_NO_TONER},
      {"marker-supply-empty", PRINTER_STATUS_NO_TONER},
      {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
      {"spool-area-full", PRINTER_STATUS_OUT_OF_MEMORY},
  };
  uint32_t bits = 0;
  if (state == 4) bits |= PRINTER_STATUS_PRINTING;
  if (state == 5) bits |= PRINTER_STATUS_PAUSED;
  for (const std::string& reason : reasons) {
    std::string base;
    // "none" is how IPP says that there are no reasons, so it must not reach the table or the
    // error test.
    if (!baseReason(reason, base) || base == "none") continue;
    bool known = false;
    for (const ReasonBit& r : kReasonBits) {
      if (base == r.reason) {
        bits |= r.bit;
        known = true;
      }
    }
    // The full reason is tested, since base has lost its suffix. "fuser-over-temp-error" is not in
    // the table and sets the general error bit, while "media-jam-error" sets only the paper jam
    // bit.
    if (!known && reason.ends_with("-error")) bits |= PRINTER_STATUS_ERROR;
  }
  return bits;
}

} // namespace print::detail
