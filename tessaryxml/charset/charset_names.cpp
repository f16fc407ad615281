/*
 * Turns the many spellings of a charset name into a Windows code-page number by string rewriting
 * and linear table searches. A caller first runs normalizeCharsetName, whose ordered rules each
 * work on what the rules before them left, and then passes the result to canonicalCodePage, which
 * falls back on charsetCodePage. The two lookups compare bytes exactly and rewrite nothing, so
 * "UTF-8" in capitals gives 0 until it has been normalised. The tables are constants and no state
 * is kept between calls.
 */
#include "tessaryxml/charset/charset_names.h"

#include <cstring>
#include <string_view>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {
namespace {

// A name here must be spelled as normalizeCharsetName leaves it, in lower case and with hyphens,
// because it is matched with strcmp.
struct CanonicalName {
  const char* name;
  uint32_t codePage;
};

// No name occurs twice, so the order of rows does not affect the result. "iso-2022-jp-1",
// "iso-2022-jp-2" and "euc-tw" have no alias of the same name, so only canonicalCodePage knows
// them. Names that stand in both tables have the same code page in each; a change here needs the
// same change there, or the two lookups will disagree.
constexpr CanonicalName kCanonical[] = {
    {"iso-2022-jp", 50220}, {"iso-2022-jp-1", 50221}, {"iso-2022-jp-2", 50222},
    {"iso-2022-kr", 50225}, {"euc-jp", 51932},        {"euc-cn", 51936},
    {"euc-kr", 51949},      {"euc-tw", 51950},        {"hz-gb-2312", 52936},
    {"gb18030", 54936},     {"gb18030-2000", 54936},  {"big5", 950},
    {"gb2312", 936},        {"shift-jis", 932},       {"iso-8859-1", 28591},
    {"iso-8859-15", 28605}, {"iso-8859-2", 28592},    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},  {"iso-8859-5", 28595},    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},  {"iso-8859-8", 28598},    {"iso-8859-9", 28599},
    {"johab", 1361},        {"koi8-r", 20866},        {"koi8-u", 21866},
    {"unicode", 1200},      {"unicodefffe", 1201},    {"us-ascii", 20127},
    {"utf-7", 65000},       {"utf-8", 65001},         {"windows-1250", 1250},
    {"windows-1251", 1251}, {"windows-1252", 1252},   {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255},   {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258},   {"windows-874", 874},
    {"x-europa", 29001},
};
// Adding or removing a row stops the build until this count is changed too, which catches a row
// lost by accident.
static_assert(std::size(kCanonical) == 43);

// The names the normaliser leaves are looked up here in this order; the first equal one wins.
constexpr CharsetAlias kAliases[] = {
    // clang-format off
    {"utf-8", 65001},
    {"cp037", 37}, {"csibm037", 37}, {"ebcdic-cp-ca", 37}, {"ebcdic-cp-nl", 37},
    {"ebcdic-cp-us", 37}, {"ebcdic-cp-wt", 37}, {"ibm037", 37},
    {"437", 437}, {"cp437", 437}, {"cspc8codepage437", 437}, {"ibm437", 437},
    {"cp500", 500}, {"csibm500", 500}, {"ebcdic-cp-be", 500}, {"ebcdic-cp-ch", 500},
    {"ibm500", 500},
    {"asmo-708", 708},
    {"asmo-449", 709}, {"asmo-449+", 709},
    {"dos-720", 720},
    {"ibm737", 737},
    {"ibm775", 775},
    {"cp850", 850}, {"ibm850", 850},
    {"cp852", 852}, {"ibm852", 852},
    {"cp855", 855}, {"ibm855", 855},
    {"cp857", 857}, {"ibm857", 857},
    {"ccsid00858", 858}, {"cp00858", 858}, {"cp858", 858}, {"ibm00858", 858},
    {"cp860", 860}, {"ibm860", 860},
    {"cp861", 861}, {"ibm861", 861},
    {"cp862", 862}, {"dos-862", 862}, {"ibm862", 862},
    {"cp863", 863}, {"ibm863", 863},
    {"cp864", 864}, {"ibm864", 864},
    {"cp865", 865}, {"ibm865", 865},
    {"cp866", 866}, {"ibm866", 866},
    {"cp869", 869}, {"ibm869", 869},
    {"cp870", 870}, {"csibm870", 870}, {"ebcdic-cp-roece", 870}, {"ebcdic-cp-yu", 870},
    {"ibm870", 870},
    {"dos-874", 874}, {"iso-8859-11", 874}, {"tis-620", 874}, {"windows-874", 874},
    {"cp875", 875},
    {"csshiftjis", 932}, {"cswindows31j", 932}, {"ms-kanji", 932}, {"shift-jis", 932},
    {"sjis", 932}, {"x-ms-cp932", 932}, {"x-sjis", 932},
    {"gb2312", 936}, {"gb2312-80", 936}, {"chinese", 936}, {"cn-gb", 936}, {"csgb2312", 936},
    {"csgb231280", 936}, {"csiso58gb231280", 936}, {"gb231280", 936}, {"gbk", 936},
    {"gb-2312-80", 936}, {"iso-ir-58", 936},
    {"csksc56011987", 949}, {"iso-ir-149", 949}, {"korean", 949}, {"ks-c-5601", 949},
    {"ks-c5601", 949}, {"ksc5601", 949}, {"ksc-5601", 949}, {"ks-c-5601-1987", 949},
    {"ks-c-5601-1989", 949},
    {"big5", 950}, {"big5-hkscs", 950}, {"cn-big5", 950}, {"csbig5", 950},
    {"cp1026", 1026}, {"csibm1026", 1026}, {"ibm1026", 1026},
    {"ibm01047", 1047},
    {"ccsid01140", 1140}, {"cp01140", 1140}, {"ebcdic-us-37+euro", 1140}, {"ibm01140", 1140},
    {"ccsid01141", 1141}, {"cp01141", 1141}, {"ebcdic-de-273+euro", 1141}, {"ibm01141", 1141},
    {"ccsid01142", 1142}, {"cp01142", 1142}, {"ebcdic-dk-277+euro", 1142},
    {"ebcdic-no-277+euro", 1142}, {"ibm01142", 1142},
    {"ccsid01143", 1143}, {"cp01143", 1143}, {"ebcdic-fi-278+euro", 1143},
    {"ebcdic-se-278+euro", 1143}, {"ibm01143", 1143},
    {"ccsid01144", 1144}, {"cp01144", 1144}, {"ebcdic-it-280+euro", 1144}, {"ibm01144", 1144},
    {"ccsid01145", 1145}, {"cp01145", 1145}, {"ebcdic-es-284+euro", 1145}, {"ibm01145", 1145},
    {"ccsid01146", 1146}, {"cp01146", 1146}, {"ebcdic-gb-285+euro", 1146}, {"ibm01146", 1146},
    {"ccsid01147", 1147}, {"cp01147", 1147}, {"ebcdic-fr-297+euro", 1147}, {"ibm01147", 1147},
    {"ccsid01148", 1148}, {"cp01148", 1148}, {"ibm01148", 1148},
    {"ccsid01149", 1149}, {"cp01149", 1149}, {"ebcdic-is-871+euro", 1149}, {"ibm01149", 1149},
    {"ucs-2", 1200}, {"unicode", 1200}, {"iso-10646-ucs-2", 1200}, {"utf-16", 1200},
    {"utf-16le", 1200},
    {"unicodefffe", 1201}, {"utf-16be", 1201},
    {"windows-1250", 1250}, {"x-cp1250", 1250},
    {"windows-1251", 1251}, {"x-cp1251", 1251},
    {"windows-1252", 1252}, {"x-ansi", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"cp1256", 1256}, {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"johab", 1361},
    {"macroman", 10000}, {"macintosh", 10000},
    {"macjapanese", 10001}, {"x-mac-japanese", 10001},
    {"macchinesetrad", 10002}, {"x-mac-chinesetrad", 10002},
    {"mackorean", 10003}, {"x-mac-korean", 10003},
    {"macarabic", 10004}, {"x-mac-arabic", 10004},
    {"machebrew", 10005}, {"x-mac-hebrew", 10005},
    {"macgreek", 10006}, {"x-mac-greek", 10006},
    {"maccyrillic", 10007}, {"x-mac-cyrillic", 10007},
    {"macchinesesimp", 10008}, {"x-mac-chinesesimp", 10008},
    {"x-mac-romanian", 10010},
    {"x-mac-ukrainian", 10017},
    {"x-mac-thai", 10021},
    {"maccentraleurope", 10029}, {"x-mac-ce", 10029},
    {"macicelandic", 10079}, {"x-mac-icelandic", 10079},
    {"macturkish", 10081}, {"x-mac-turkish", 10081},
    {"x-mac-croatian", 10082},
    {"x-chinese-cns", 20000},
    {"x-cp20001", 20001},
    {"x-chinese-eten", 20002},
    {"x-cp20003", 20003},
    {"x-cp20004", 20004},
    {"x-cp20005", 20005},
    {"irv", 20105}, {"x-ia5", 20105},
    {"din-66003", 20106}, {"german", 20106}, {"x-ia5-german", 20106},
    {"sen-850200-b", 20107}, {"swedish", 20107}, {"x-ia5-swedish", 20107},
    {"norwegian", 20108}, {"ns-4551-1", 20108}, {"x-ia5-norwegian", 20108},
    {"us-ascii", 20127}, {"ansi-x3.4-1968", 20127}, {"ansi-x3.4-1986", 20127}, {"ascii", 20127},
    {"cp367", 20127}, {"csascii", 20127}, {"ibm367", 20127}, {"iso-ir-6", 20127},
    {"iso646-us", 20127}, {"iso-646.irv:1991", 20127}, {"us", 20127},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"cp273", 20273}, {"csibm273", 20273}, {"ibm273", 20273},
    {"csibm277", 20277}, {"ebcdic-cp-dk", 20277}, {"ebcdic-cp-no", 20277}, {"ibm277", 20277},
    {"cp278", 20278}, {"csibm278", 20278}, {"ebcdic-cp-fi", 20278}, {"ebcdic-cp-se", 20278},
    {"ibm278", 20278},
    {"cp280", 20280}, {"csibm280", 20280}, {"ebcdic-cp-it", 20280}, {"ibm280", 20280},
    {"cp284", 20284}, {"csibm284", 20284}, {"ebcdic-cp-es", 20284}, {"ibm284", 20284},
    {"cp285", 20285}, {"csibm285", 20285}, {"ebcdic-cp-gb", 20285}, {"ibm285", 20285},
    {"cp290", 20290}, {"csibm290", 20290}, {"ebcdic-jp-kana", 20290}, {"ibm290", 20290},
    {"cp297", 20297}, {"csibm297", 20297}, {"ebcdic-cp-fr", 20297}, {"ibm297", 20297},
    {"cp420", 20420}, {"csibm420", 20420}, {"ebcdic-cp-ar1", 20420}, {"ibm420", 20420},
    {"cp423", 20423}, {"csibm423", 20423}, {"ebcdic-cp-gr", 20423}, {"ibm423", 20423},
    {"cp424", 20424}, {"csibm424", 20424}, {"ebcdic-cp-he", 20424}, {"ibm424", 20424},
    {"x-ebcdic-koreanextended", 20833},
    {"csibmthai", 20838}, {"ibm-thai", 20838},
    {"cskoi8r", 20866}, {"koi", 20866}, {"koi8", 20866}, {"koi8-r", 20866}, {"koi8r", 20866},
    {"cp871", 20871}, {"csibm871", 20871}, {"ebcdic-cp-is", 20871}, {"ibm871", 20871},
    {"cp880", 20880}, {"csibm880", 20880}, {"ebcdic-cyrillic", 20880}, {"ibm880", 20880},
    {"cp905", 20905}, {"csibm905", 20905}, {"ebcdic-cp-tr", 20905}, {"ibm905", 20905},
    {"ccsid00924", 20924}, {"cp00924", 20924}, {"ebcdic-latin9--euro", 20924}, {"ibm00924", 20924},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"cp1025", 21025},
    {"x-cp21027", 21027},
    {"koi8-ru", 21866}, {"koi8-u", 21866},
    {"cp819", 28591}, {"csisolatin1", 28591}, {"ibm819", 28591}, {"iso-8859-1", 28591},
    {"iso-ir-100", 28591}, {"iso8859-1", 28591}, {"iso-8859-1:1987", 28591}, {"l1", 28591},
    {"latin1", 28591},
    {"csisolatin2", 28592}, {"iso-8859-2", 28592}, {"iso-ir-101", 28592}, {"iso8859-2", 28592},
    {"iso-8859-2:1987", 28592}, {"l2", 28592}, {"latin2", 28592},
    {"csisolatin3", 28593}, {"iso-8859-3", 28593}, {"iso-ir-109", 28593},
    {"iso-8859-3:1988", 28593}, {"l3", 28593}, {"latin3", 28593},
    {"csisolatin4", 28594}, {"iso-8859-4", 28594}, {"iso-ir-110", 28594},
    {"iso-8859-4:1988", 28594}, {"l4", 28594}, {"latin4", 28594},
    {"csisolatincyrillic", 28595}, {"cyrillic", 28595}, {"iso-8859-5", 28595},
    {"iso-ir-144", 28595}, {"iso-8859-5:1988", 28595},
    {"arabic", 28596}, {"csisolatinarabic", 28596}, {"ecma-114", 28596}, {"iso-8859-6", 28596},
    {"iso-ir-127", 28596}, {"iso-8859-6:1987", 28596},
    {"csisolatingreek", 28597}, {"ecma-118", 28597}, {"elot-928", 28597}, {"greek", 28597},
    {"greek8", 28597}, {"iso-8859-7", 28597}, {"iso-ir-126", 28597}, {"iso-8859-7:1987", 28597},
    {"csisolatinhebrew", 28598}, {"hebrew", 28598}, {"iso-8859-8", 28598},
    {"iso-8859-8 visual", 28598}, {"iso-ir-138", 28598}, {"iso-8859-8:1988", 28598},
    {"logical", 28598}, {"visual", 28598},
    {"csisolatin5", 28599}, {"iso-8859-9", 28599}, {"iso-ir-148", 28599},
    {"iso-8859-9:1989", 28599}, {"l5", 28599}, {"latin5", 28599},
    {"iso-8859-13", 28603},
    {"csisolatin9", 28605}, {"iso-8859-15", 28605}, {"l9", 28605}, {"latin9", 28605},
    {"x-europa", 29001},
    {"iso-8859-8-i", 38598},
    {"x-user-defined", 50000},
    {"iso-2022-jp", 50220},
    {"csiso2022jp", 50221},
    {"csiso2022kr", 50225}, {"iso-2022-kr", 50225}, {"iso-2022-kr-7", 50225},
    {"iso-2022-kr-7bit", 50225},
    {"cp50227", 50227}, {"x-cp50227", 50227},
    {"cp930", 50930},
    {"x-ebcdic-japaneseanduscanada", 50931},
    {"cp933", 50933},
    {"cp935", 50935},
    {"cp937", 50937},
    {"cp939", 50939},
    {"euc-jp", 51932}, {"cseucpkdfmtjapanese", 51932}, {"iso-2022-jpeuc", 51932}, {"x-euc", 51932},
    {"x-euc-jp", 51932},
    {"euc-cn", 51936}, {"x-euc-cn", 51936},
    {"euc-kr", 51949}, {"cseuckr", 51949}, {"iso-2022-kr-8", 51949}, {"iso-2022-kr-8bit", 51949},
    {"hz-gb-2312", 52936},
    {"gb18030", 54936}, {"gb18030-2000", 54936},
    {"x-iscii-de", 57002},
    {"x-iscii-be", 57003},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-iscii-as", 57006},
    {"x-iscii-or", 57007},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-gu", 57010},
    {"x-iscii-pa", 57011},
    {"csunicode11utf7", 65000}, {"unicode-1-1-utf-7", 65000}, {"unicode-2-0-utf-7", 65000},
    {"utf-7", 65000}, {"x-unicode-1-1-utf-7", 65000}, {"x-unicode-2-0-utf-7", 65000},
    {"unicode-1-1-utf-8", 65001}, {"unicode-2-0-utf-8", 65001}, {"x-unicode-1-1-utf-8", 65001},
    {"x-unicode-2-0-utf-8", 65001},
    // Names the table holds twice, each time with the same code page.
    {"iso-8859-1", 28591}, {"iso-8859-2", 28592}, {"iso-8859-3", 28593}, {"iso-8859-4", 28594},
    {"iso-8859-5", 28595}, {"iso-8859-6", 28596}, {"iso-8859-7", 28597}, {"iso-8859-8", 28598},
    {"iso-8859-9", 28599}, {"iso-8859-15", 28605}, {"ks-c-5601", 949}, {"ks-c-5601-1987", 949},
    {"x-x-big5", 950},
    // clang-format on
};
// The count includes the repeated names at the end of the table. Some rows can be reached only by
// a direct charsetCodePage call, because the normaliser rewrites their names first: "x-cp20936"
// arrives as "windows-20936" and is read as a number instead.
static_assert(std::size(kAliases) == 421);

// Tests four ASCII characters itself, so the result does not depend on the locale. It is used only
// at the two ends of a name; a space inside stays, as the alias "iso-8859-8 visual" needs.
bool isNameSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Matches anywhere in the name and keeps the text around the match: "iso8859-2" becomes
// "iso-8859-2", suffix included. Only the first occurrence changes, and a name without a match is
// left alone.
void replaceFirst(std::string& name, std::string_view find, std::string_view by) {
  const size_t at = name.find(find);
  if (at != std::string::npos) name.replace(at, find.size(), by);
}

// For short words that also occur inside other names. Replacing "latin2" by substring would turn
// "csisolatin2" into "csisoiso-8859-2", which no table holds; left whole, it is found among the
// aliases as 28592.
void replaceWhole(std::string& name, std::string_view whole, std::string_view by) {
  if (name == whole) name = by;
}

// Drops whatever surrounds the match, unlike replaceFirst: "x-unicode-2-0-utf-8" becomes plain
// "utf-8".
void replaceContaining(std::string& name, std::string_view part, std::string_view by) {
  if (name.find(part) != std::string::npos) name = by;
}

} // namespace

// The span refers to the constant table itself, so it stays valid for the life of the program and
// nothing has to be freed. It exposes the repeated rows as well.
std::span<const CharsetAlias> charsetAliases() {
  return kAliases;
}

// Works in three stages: trim, fold case and underscores, then run the rewrite rules from top to
// bottom. A name that no rule matches comes out merely trimmed and folded, and is not an error;
// the lookups decide whether it is known. Rules see earlier results, so a new rule must be placed
// with regard to those above and below it.
void normalizeCharsetName(std::string& name) {
  size_t first = 0;
  size_t last = name.size();
  while (first < last && isNameSpace(name[first]))
    ++first;
  // The lower bound is first, not 0, so for a blank name both indexes meet at the end. With three
  // spaces both are 3, and substr(3, 0) is valid and gives an empty string.
  while (last > first && isNameSpace(name[last - 1]))
    --last;
  name = name.substr(first, last - first);
  if (name.empty()) return;

  // Must run before the rules, which are all written in lower case with hyphens: "Shift_JIS"
  // becomes "shift-jis" here and needs no rule of its own. Only ASCII letters are folded; other
  // bytes pass unchanged.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }

  // Supplies the hyphen that the canonical names have after "iso", whatever part number follows.
  replaceFirst(name, "iso8859", "iso-8859");
  // Sends these names to the numeric branch of canonicalCodePage: "x-cp20001" becomes
  // "windows-20001" and yields 20001. It has to come before the "cp1256" rule, which would
  // otherwise turn "x-cp1256" into "x-windows-1256", a name no lookup knows.
  replaceFirst(name, "x-cp", "windows-");
  replaceFirst(name, "x-euc", "euc");
  replaceFirst(name, "iso-ir-127", "iso-8859-6");

  // Matches the whole name because "x-mac-arabic" and "macarabic" contain the same word but belong
  // to code page 10004. The rules for "cyrillic", "greek", "hebrew", "korean" and "thai" are
  // whole-name rules for the same reason.
  replaceWhole(name, "arabic", "iso-8859-6");
  replaceFirst(name, "cp1256", "windows-1256");

  replaceWhole(name, "latin4", "iso-8859-4");
  replaceFirst(name, "iso-ir-110", "iso-8859-4");
  replaceWhole(name, "latin2", "iso-8859-2");
  replaceFirst(name, "iso-ir-101", "iso-8859-2");

  // Leaves "x-chinese-cns" and "x-chinese-eten" alone; they have code pages of their own in the
  // alias table.
  replaceWhole(name, "chinese", "gb2312");
  replaceFirst(name, "iso-ir-58", "gb2312");
  replaceFirst(name, "cn-big5", "big5");
  replaceFirst(name, "csbig5", "big5");

  replaceWhole(name, "cyrillic", "iso-8859-5");
  replaceFirst(name, "iso-ir-144", "iso-8859-5");

  // These four rules build on one another: "koi8ru" first becomes "koi8-ru" and then, at the last
  // of them, "koi8-u", code page 21866. A plain "koi8r" stops at "koi8-r", 20866.
  replaceFirst(name, "koi8r", "koi8-r");
  replaceWhole(name, "koi", "koi8-r");
  replaceWhole(name, "koi8", "koi8-r");
  replaceFirst(name, "koi8-ru", "koi8-u");

  replaceWhole(name, "greek", "iso-8859-7");
  replaceFirst(name, "iso-ir-126", "iso-8859-7");
  replaceWhole(name, "hebrew", "iso-8859-8");
  replaceFirst(name, "iso-ir-138", "iso-8859-8");

  replaceFirst(name, "ms-kanji", "shift-jis");
  replaceFirst(name, "x-ms-cp932", "shift-jis");
  replaceFirst(name, "x-sjis", "shift-jis");
  // Decides between two code pages: after this rule "korean" resolves to 51949 as "euc-kr", while
  // charsetCodePage given the raw word finds 949.
  replaceWhole(name, "korean", "euc-kr");

  // From here a marker anywhere in the name replaces the entire name. The hyphen is part of the
  // marker, so "csunicode11utf7" does not match and is resolved by the alias table instead.
  replaceContaining(name, "utf-7", "utf-7");
  replaceContaining(name, "utf-8", "utf-8");
  replaceContaining(name, "ucs-2", "unicode");
  // Reduces longer spellings to "ucs-4", which neither table contains, so such names end as 0, not
  // recognised.
  replaceContaining(name, "ucs-4", "ucs-4");
  replaceContaining(name, "ascii", "us-ascii");

  replaceFirst(name, "iso646-us", "us-ascii");
  // Has to stand before the shorter "iso-ir-6" rule below. In the other order "iso-ir-6us" would
  // become "windows-1252us" and resolve to 1252 instead of 20127.
  replaceFirst(name, "iso-ir-6us", "us-ascii");
  replaceFirst(name, "cp819", "iso-8859-1");
  replaceWhole(name, "latin1", "iso-8859-1");
  replaceFirst(name, "iso-ir-100", "iso-8859-1");
  // After this rule "cp367" resolves to 1252, although the alias table lists it under 20127; the
  // same holds for "iso-ir-6". A direct charsetCodePage call with either name still gives 20127.
  replaceFirst(name, "cp367", "windows-1252");
  replaceFirst(name, "cp819", "windows-1252");
  replaceFirst(name, "iso-ir-6", "windows-1252");

  replaceWhole(name, "vietnamese", "windows-1258");
  replaceContaining(name, "cp1258", "windows-1258");
  replaceWhole(name, "thai", "windows-874");
  replaceContaining(name, "cp874", "windows-874");
}

// Copies the text out, applies the std::string overload and writes the result back. The result is
// handed over as a C string, so it ends at the first zero byte.
void normalizeCharsetName(StringBuffer& name) {
  std::string text = name.getString();
  normalizeCharsetName(text);
  name.setString(text.c_str());
}

// Expects a name that is already normalised. Null gives 0, the same answer as an unknown name, so
// a caller cannot tell the two apart.
uint32_t canonicalCodePage(const char* name) {
  if (!name) return 0;
  for (const CanonicalName& entry : kCanonical)
    if (std::strcmp(name, entry.name) == 0) return entry.codePage;

  constexpr std::string_view kWindows = "windows-";
  // Reading the character after the prefix stays within the string: eight characters have matched,
  // so index 8 is at worst the terminator. If no digit follows, the name goes on to the alias
  // table.
  if (std::strncmp(name, kWindows.data(), kWindows.size()) == 0 && name[kWindows.size()] >= '0' &&
      name[kWindows.size()] <= '9') {
    // A number beyond any code page is no code page.
    uint64_t number = 0;
    // Accepts numbers that no table lists, so the caller may get a code page the system does not
    // support. Reading stops at the first character that is not a digit.
    for (const char* p = name + kWindows.size(); *p >= '0' && *p <= '9'; ++p) {
      number = number * 10 + static_cast<uint64_t>(*p - '0');
      // Tested after each digit, so the 64-bit value cannot itself overflow: it is at most
      // 4294967295 before the next digit is added. "windows-4294967296" gives 0.
      if (number > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(number);
  }
  return charsetCodePage(name);
}

uint32_t charsetCodePage(const char* name) {
  if (!name) return 0;
  // Since the first match wins, editing only the later copy of a repeated name, such as the second
  // "iso-8859-1", has no effect.
  for (const CharsetAlias& alias : kAliases)
    if (std::strcmp(name, alias.name) == 0) return alias.codePage;
  return 0;
}

} // namespace tessaryxml
