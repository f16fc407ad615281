/*
 * Decides, for each code page number it knows, which library converts the page, under what name,
 * and why that library was chosen over the others. Everything rests on one constant table sorted
 * by page number: converterFor searches it by halving, hasConverter asks converterFor and then
 * rules out pages that are listed but not converted, and codePageConverters hands out the whole
 * table for callers that walk it. The order is checked when the code is built, since the search
 * would miss rows without it. Nothing here converts text or changes at run time, so calls may come
 * in any order and from several threads. composesOnDecode alone does not read the table and has to
 * be kept in step with it by hand.
 */
#include "platform/charset/code_pages.h"

#include <algorithm>
#include <iterator>

namespace charset {
namespace {

// Reasons shared by many pages.
constexpr char kOwnCodec[] = "our own codec";
// For pages where glibc's table needs no correction: being faster decides only because the table
// is already the published one.
constexpr char kGlibcPublished[] =
    "glibc's table is the published one, as Python's codec has it, and glibc is the faster";
// For the PC pages. With the rotated table, those three control bytes would come back as other
// controls even in text that is otherwise plain ASCII. Page 720 is taken from ICU in spite of
// this, because glibc does not have it.
constexpr char kGlibcKeepsControls[] =
    "glibc's table is the published one; ICU's IBM PC table rotates the controls 1A, 1C and 7F";
// The tables agree, so the choice changes speed and not the characters. If a library's table ever
// differs, a row with this reason has to be judged again.
constexpr char kGlibcAsIcu[] = "glibc and ICU hold the same table, and glibc is the faster";
// There is no second table to fall back on: moving such a row to ICU would lose the page. Rows
// 50221 and 50222 give this reason too, though the name they share stands for a superset of the
// first.
constexpr char kGlibcAlone[] = "only glibc carries the page";
// The opposite case, so these rows name the converter as ICU spells it. Options can be part of
// that name, as in "ISCII,version=5", and must stay in it: the version picks the script.
constexpr char kIcuAlone[] = "glibc lacks the page; ICU carries it";
// Goes with Library::Table. Rows whose table was generated for another reason, such as 1361 and
// 10079, where glibc has the page but reads it differently, spell that reason out instead.
constexpr char kGenerated[] =
    "neither glibc nor ICU carries the page: a table generated from Perl's Encode";
// For the mixed-byte EBCDIC pages. In EBCDIC 0x3F is the substitute control and not a question
// mark, which is 0x6F. As the conversion also reports success, a caller could not tell that
// characters were lost; with ICU's failure it can.
constexpr char kGlibcSubstitutes[] =
    "glibc's table writes 0x3F for every character it lacks and reports success; ICU's fails";
// For 1255 and 1258, the same two pages composesOnDecode names. In 1258, for example, U+1EA1 has
// no byte of its own and is written as 0x61 0xF2, the letter a and a combining dot below;
// composing turns that pair back into U+1EA1, so the text survives the round trip.
constexpr char kComposing[] =
    "glibc writes what the page lacks as a base and combining marks; decoding composes to NFC";
// Belongs with a row's last list of cells, which concerns writing alone. For page 28597 it lets
// U+02BD be written to 0xA1, in addition to the character glibc's table has at that byte.
constexpr char kFirstEdition[] =
    "glibc's table is the published one; the characters of the first edition, which the "
    "component's own table reads, are written too";
// Goes with Library::None. The row is kept so that the page is still known by number and has a
// reason to show, while hasConverter answers false for it.
constexpr char kNoMapping[] =
    "no library here and no Debian package holds the page's mapping: not converted";

// Mac Cyrillic in its first form, as the component's own encoding table has it: glibc and ICU
// both hold the later form (U+0490, U+0491 and the euro sign in these cells).
constexpr ByteCell kMacCyrillicFirstForm[] = {{0xA2, 0x00A2}, {0xB6, 0x2202}, {0xFF, 0x00A4}};

// The first editions of iso-8859-7 and iso-8859-8, which the component's own tables read: the
// modifier-letter apostrophes and the overline are written to the bytes they are read from.
constexpr ByteCell kGreekFirstEdition[] = {{0xA1, 0x02BD}, {0xA2, 0x02BC}};
// Shared by 28598 and 38598, which differ in the order of the text and not in their bytes, so a
// change here affects both pages.
constexpr ByteCell kHebrewFirstEdition[] = {{0xAF, 0x203E}};

// IBM00924 is IBM-1047's layout with iso-8859-15's characters where that edition replaced
// iso-8859-1's: the euro sign, S, s, Z and z with caron, the OE ligatures and Y with diaeresis.
constexpr ByteCell kLatin9OverIbm1047[] = {
    {0x9F, 0x20AC}, {0x6A, 0x0160}, {0xBB, 0x0161}, {0xBE, 0x017D},
    {0x9D, 0x017E}, {0xB7, 0x0152}, {0xB8, 0x0153}, {0xB9, 0x0178},
};
// The shifts of IBM-933 are the plain controls SO and SI in its single-byte half alone.
constexpr ByteCell kSingleByteShifts[] = {{0x0E, 0x000E}, {0x0F, 0x000F}};

// One row a page: number, library, the name that library knows it by, and the reason. Two optional
// lists of cells follow: the first corrects the library's table, the second adds characters for
// writing only, so a row that needs just the second passes {} for the first. The name is no key,
// as several pages may share one: 20833 and 50933 both use ICU's IBM-933, but the first reads it
// byte by byte with its shifts as plain controls. New rows go in at their place by number.
constexpr CodePageConverter kConverters[] = {
    {37, Library::Iconv, "IBM037", kGlibcPublished},
    {437, Library::Iconv, "IBM437", kGlibcKeepsControls},
    {500, Library::Iconv, "IBM500", kGlibcPublished},
    {708, Library::Iconv, "ASMO-708", kGlibcAsIcu},
    {709, Library::Iconv, "ASMO_449", kGlibcAlone},
    {720, Library::Icu, "ibm-720_P100-1997",
     "glibc lacks the page; ICU's table rotates the controls 1A, 1C and 7F as IBM's do"},
    {737, Library::Iconv, "CP737", kGlibcKeepsControls},
    {775, Library::Iconv, "CP775", kGlibcKeepsControls},
    {850, Library::Iconv, "IBM850", kGlibcKeepsControls},
    {852, Library::Iconv, "IBM852", kGlibcKeepsControls},
    {855, Library::Iconv, "IBM855", kGlibcKeepsControls},
    {857, Library::Iconv, "IBM857", kGlibcKeepsControls},
    {858, Library::Iconv, "IBM858", kGlibcKeepsControls},
    {860, Library::Iconv, "IBM860", kGlibcKeepsControls},
    {861, Library::Iconv, "IBM861", kGlibcKeepsControls},
    {862, Library::Iconv, "IBM862", kGlibcKeepsControls},
    {863, Library::Iconv, "IBM863", kGlibcKeepsControls},
    {864, Library::Iconv, "IBM864", kGlibcKeepsControls},
    {865, Library::Iconv, "IBM865", kGlibcKeepsControls},
    {866, Library::Iconv, "IBM866", kGlibcKeepsControls},
    {869, Library::Iconv, "IBM869", kGlibcKeepsControls},
    {870, Library::Iconv, "IBM870", "glibc's table; ICU's differs only at 0xB0"},
    {874, Library::Iconv, "CP874", kGlibcPublished},
    {875, Library::Icu, "ibm-875_P100-1995",
     "glibc's IBM875 is an older layout (0x74 is not the no-break space); ICU's is the "
     "published one"},
    {932, Library::Iconv, "CP932", kGlibcPublished},
    {936, Library::Iconv, "CP936", kGlibcPublished},
    {949, Library::Iconv, "CP949", kGlibcPublished},
    {950, Library::Iconv, "CP950", kGlibcPublished},
    {1026, Library::Icu, "ibm-1026_P100-1995",
     "glibc's IBM1026 differs from the published table at 0x9D and 0xBC; ICU's only at 0x9A"},
    {1047, Library::Iconv, "IBM1047", kGlibcAsIcu},
    {1140, Library::Iconv, "IBM1140", kGlibcPublished},
    {1141, Library::Iconv, "IBM1141", kGlibcAsIcu},
    {1142, Library::Iconv, "IBM1142", kGlibcAsIcu},
    {1143, Library::Iconv, "IBM1143", kGlibcAsIcu},
    {1144, Library::Iconv, "IBM1144", kGlibcAsIcu},
    {1145, Library::Iconv, "IBM1145", kGlibcAsIcu},
    {1146, Library::Iconv, "IBM1146", kGlibcAsIcu},
    {1147, Library::Iconv, "IBM1147", kGlibcAsIcu},
    {1148, Library::Iconv, "IBM1148", kGlibcAsIcu},
    {1149, Library::Iconv, "IBM1149", kGlibcAsIcu},
    {1200, Library::Own, "UTF-16LE", kOwnCodec},
    {1201, Library::Own, "UTF-16BE", kOwnCodec},
    {1250, Library::Iconv, "CP1250", kGlibcPublished},
    {1251, Library::Iconv, "CP1251", kGlibcPublished},
    {1252, Library::Iconv, "CP1252", kGlibcPublished},
    {1253, Library::Iconv, "CP1253", kGlibcPublished},
    {1254, Library::Iconv, "CP1254", kGlibcPublished},
    {1255, Library::Iconv, "CP1255", kComposing},
    {1256, Library::Iconv, "CP1256", kGlibcPublished},
    {1257, Library::Iconv, "CP1257", kGlibcPublished},
    {1258, Library::Iconv, "CP1258", kComposing},
    {1361, Library::Table, "johab",
     "glibc's JOHAB reads 0x5C as the won sign and drops every backslash, ICU lacks the page: "
     "a table generated from Perl's Encode"},
    {10000, Library::Icu, "macos-0_2-10.2",
     "glibc's MACINTOSH has U+0394 and a private-use sign at 0xC6 and 0xF0; ICU's is the "
     "published table"},
    {10001, Library::Table, "MacJapanese", kGenerated},
    {10002, Library::Table, "MacChineseTrad", kGenerated},
    {10003, Library::Table, "MacKorean", kGenerated},
    {10004, Library::Table, "mac_arabic.txt",
     "neither glibc nor ICU carries the page: a table generated from the dump of Python's codec "
     "that the component's own decoding table is made from"},
    {10005, Library::Table, "MacHebrew", kGenerated},
    {10006, Library::Icu, "macos-6_2-10.4", kIcuAlone},
    {10007, Library::Icu, "macos-7_3-10.2",
     "glibc and ICU hold the later form; ICU's table with the first form's three cells, as the "
     "component's own encoding table has them",
     kMacCyrillicFirstForm},
    {10008, Library::Table, "MacChineseSimp", kGenerated},
    {10010, Library::Table, "MacRomanian", kGenerated},
    {10017, Library::Iconv, "MAC-UK",
     "only glibc carries the Ukrainian page (0xFF the currency sign); ICU's name for it is Mac "
     "Cyrillic"},
    {10021, Library::Table, "MacThai", kGenerated},
    {10029, Library::Iconv, "MAC-CENTRALEUROPE", kGlibcPublished},
    {10079, Library::Table, "MacIcelandic",
     "glibc's MAC-IS drops the Y with acute and swaps the en and em dashes, ICU lacks the page: a "
     "table generated from Perl's Encode"},
    {10081, Library::Icu, "macos-35-10.2", kIcuAlone},
    {10082, Library::Table, "MacCroatian", kGenerated},
    {20000, Library::None, "x-chinese-cns", kNoMapping},
    {20001, Library::None, "x-cp20001", kNoMapping},
    {20002, Library::Table, "big5-eten",
     "Big5 with the ETen extensions, which neither glibc nor ICU carries: a table generated "
     "from Perl's Encode"},
    {20003, Library::None, "x-cp20003", kNoMapping},
    {20004, Library::None, "x-cp20004", kNoMapping},
    {20005, Library::None, "x-cp20005", kNoMapping},
    {20105, Library::Iconv, "ISO_646.IRV:1991",
     "the International Reference Version in its current edition, which is ASCII"},
    {20106, Library::Iconv, "ISO646-DE", kGlibcAlone},
    {20107, Library::Iconv, "ISO646-SE", kGlibcAlone},
    {20108, Library::Iconv, "ISO646-NO", kGlibcAlone},
    {20127, Library::Iconv, "ASCII", kGlibcPublished},
    {20261, Library::Iconv, "T.61-8BIT", kGlibcAlone},
    {20269, Library::Iconv, "ISO_6937", kGlibcAlone},
    {20273, Library::Iconv, "IBM273", kGlibcAsIcu},
    {20277, Library::Iconv, "IBM277", kGlibcAsIcu},
    {20278, Library::Iconv, "IBM278", kGlibcAsIcu},
    {20280, Library::Iconv, "IBM280", kGlibcAsIcu},
    {20284, Library::Iconv, "IBM284", kGlibcAsIcu},
    {20285, Library::Iconv, "IBM285", kGlibcAsIcu},
    {20290, Library::Icu, "ibm-290_P100-1995",
     "glibc's IBM290 reads the katakana as full-width letters and lacks the extended page's "
     "lower case; ICU's table is IBM's"},
    {20297, Library::Iconv, "IBM297", kGlibcAsIcu},
    {20420, Library::Iconv, "IBM420", "glibc's table; ICU's reads 0x45 as a zero-width space"},
    {20423, Library::Iconv, "IBM423", kGlibcAlone},
    {20424, Library::Iconv, "IBM424",
     "glibc's table differs from the published one in two cells, ICU's in two others"},
    {20833, Library::Icu, "ibm-933_P110-1995",
     "neither library carries the page alone; it is the single-byte half of ICU's IBM-933, "
     "read byte by byte",
     kSingleByteShifts},
    {20838, Library::Icu, "ibm-838_P100-1995", kIcuAlone},
    {20866, Library::Iconv, "KOI8-R", kGlibcPublished},
    {20871, Library::Iconv, "IBM871", kGlibcAsIcu},
    {20880, Library::Iconv, "IBM880", kGlibcAlone},
    {20905, Library::Iconv, "IBM905", kGlibcAlone},
    {20924, Library::Icu, "ibm-1047_P100-1995",
     "neither library carries the page; it is ICU's IBM-1047 with the characters of "
     "iso-8859-15 in the eight cells where that edition differs from iso-8859-1",
     kLatin9OverIbm1047},
    {20936, Library::Iconv, "GB2312", "GB 2312 in its EUC form, as glibc's GB2312"},
    {20949, Library::Iconv, "EUC-KR", "Korean Wansung in its EUC form, as glibc's EUC-KR"},
    {21025, Library::Iconv, "IBM1025", kGlibcAsIcu},
    {21027, Library::None, "x-cp21027",
     "a withdrawn page that holds no characters of its own: not converted"},
    {21866, Library::Iconv, "KOI8-U", kGlibcPublished},
    {28591, Library::Iconv, "ISO-8859-1", kGlibcPublished},
    {28592, Library::Iconv, "ISO-8859-2", kGlibcPublished},
    {28593, Library::Iconv, "ISO-8859-3", kGlibcPublished},
    {28594, Library::Iconv, "ISO-8859-4", kGlibcPublished},
    {28595, Library::Iconv, "ISO-8859-5", kGlibcPublished},
    {28596, Library::Iconv, "ISO-8859-6", kGlibcPublished},
    {28597, Library::Iconv, "ISO-8859-7", kFirstEdition, {}, kGreekFirstEdition},
    {28598, Library::Iconv, "ISO-8859-8", kFirstEdition, {}, kHebrewFirstEdition},
    {28599, Library::Iconv, "ISO-8859-9", kGlibcPublished},
    {28603, Library::Iconv, "ISO-8859-13", kGlibcPublished},
    {28605, Library::Iconv, "ISO-8859-15", kGlibcPublished},
    {29001, Library::None, "x-europa", kNoMapping},
    {38598,
     Library::Iconv,
     "ISO-8859-8",
     "iso-8859-8 in logical order: the same bytes",
     {},
     kHebrewFirstEdition},
    {50000, Library::None, "x-user-defined",
     "a page whose characters the user defines: it holds none of its own, not converted"},
    {50220, Library::Iconv, "ISO-2022-JP", kGlibcPublished},
    // glibc has no ISO-2022-JP-1; ISO-2022-JP-2 reads and writes a superset of it.
    {50221, Library::Iconv, "ISO-2022-JP-2", kGlibcAlone},
    {50222, Library::Iconv, "ISO-2022-JP-2", kGlibcAlone},
    {50225, Library::Iconv, "ISO-2022-KR", kGlibcPublished},
    {50227, Library::Iconv, "ISO-2022-CN", kGlibcAlone},
    {50930, Library::Icu, "ibm-930_P120-1999", kGlibcSubstitutes},
    {50931, Library::Icu, "ibm-931", "glibc lacks the page; ICU serves it with its 939 tables"},
    {50933, Library::Icu, "ibm-933_P110-1995", kGlibcSubstitutes},
    {50935, Library::Icu, "ibm-935_P110-1999", kGlibcSubstitutes},
    {50937, Library::Icu, "ibm-937_P110-1999", kGlibcSubstitutes},
    {50939, Library::Icu, "ibm-939_P120-1999", kGlibcSubstitutes},
    {51932, Library::Iconv, "EUC-JP", kGlibcPublished},
    {51936, Library::Iconv, "EUC-CN", kGlibcPublished},
    {51949, Library::Iconv, "EUC-KR", kGlibcPublished},
    {51950, Library::Iconv, "EUC-TW", kGlibcAsIcu},
    {52936, Library::Icu, "HZ", kIcuAlone},
    {54936, Library::Iconv, "GB18030",
     "glibc's table is GB 18030-2005's, which gives the vertical forms their own characters"},
    {57002, Library::Icu, "ISCII,version=0", kIcuAlone},
    {57003, Library::Icu, "ISCII,version=1", kIcuAlone},
    {57004, Library::Icu, "ISCII,version=5", kIcuAlone},
    {57005, Library::Icu, "ISCII,version=6", kIcuAlone},
    {57006, Library::Icu, "ISCII,version=1", "Assamese is written in ICU's Bengali ISCII"},
    {57007, Library::Icu, "ISCII,version=4", kIcuAlone},
    {57008, Library::Icu, "ISCII,version=7", kIcuAlone},
    {57009, Library::Icu, "ISCII,version=8", kIcuAlone},
    {57010, Library::Icu, "ISCII,version=3", kIcuAlone},
    {57011, Library::Icu, "ISCII,version=2", kIcuAlone},
    {65000, Library::Icu, "UTF-7",
     "glibc writes even the markup's <, = and > in base64, where no reader finds a declaration; "
     "ICU writes them as themselves"},
    {65001, Library::Own, "UTF-8", kOwnCodec},
};

// A row put in out of order stops the build here, where otherwise lower_bound could silently fail
// to find pages that are in the table. Equal neighbours pass this check, so a page number must not
// be entered twice: the search would reach the first of the two rows only.
static_assert(std::is_sorted(std::begin(kConverters), std::end(kConverters),
                             [](const CodePageConverter& a, const CodePageConverter& b) {
                               return a.codePage < b.codePage;
                             }));

} // namespace

// Rows come in ascending page order and include those with Library::None, so a caller that wants
// only convertible pages has to filter them. The span views a constant that lives as long as the
// program, so it may be kept.
std::span<const CodePageConverter> codePageConverters() {
  return kConverters;
}

// The row for the page, or null when the table has none. A row that is found may still say
// Library::None, so a caller about to convert should ask hasConverter or look at the library. The
// pointer is into the constant table: it stays valid and is not to be freed.
const CodePageConverter* converterFor(uint32_t codePage) {
  // Finds the first row whose number is not below the one asked for. The comparison takes a row
  // and a bare number, in the order lower_bound passes them, so no dummy row has to be built for
  // the search.
  const auto* it = std::lower_bound(
      std::begin(kConverters), std::end(kConverters), codePage,
      [](const CodePageConverter& entry, uint32_t cp) { return entry.codePage < cp; });
  // The search gives a position even for a page that is absent, so the number is compared again.
  // For 38 it stops at the row of 437, which does not match, and the answer is null; for 65002 it
  // reaches the end, which must be tested first because there is no row there to read.
  return it != std::end(kConverters) && it->codePage == codePage ? it : nullptr;
}

// True only for a page that can really be converted: 1252 gives true, 20000 gives false because
// its row has no library, and 38 gives false because it has no row.
bool hasConverter(uint32_t codePage) {
  const CodePageConverter* entry = converterFor(codePage);
  return entry && entry->library != Library::None;
}

// Whether decoded text of the page is to be composed to NFC. A page given the kComposing reason in
// the table has to be added here as well, as nothing ties the two together; any other number,
// known or not, gives false.
bool composesOnDecode(uint32_t codePage) {
  return codePage == 1255 || codePage == 1258;
}

} // namespace charset
