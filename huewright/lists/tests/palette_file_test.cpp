// The palette file and its name file: what the reader takes from a file,
// what it refuses, and the bytes the writer makes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "huewright/lists/palette_file.h"

namespace huewright {
namespace {

// Opened in binary so that the CR and LF bytes arrive unchanged on platforms that would translate
// them. A file that can't be opened is recorded as a failure by EXPECT_TRUE, yet the test goes on
// with an empty string.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(HW_LISTS_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// CR and LF shown, so that a failing comparison reads as text.
std::string visible(const std::string& bytes) {
  // An LF keeps a real line break after its mark, so "a\r\nb" becomes "a<CR><LF>" and then "b" on
  // the next line, and a failure prints line by line.
  std::string out;
  for (char c : bytes)
    out += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>\n") : std::string(1, c);
  return out;
}

// Red sits in the low byte: rgb(255, 128, 0) is 255 + 32768 = 0x0080FF. Nothing is limited here,
// so a part outside 0 to 255 would spill into its neighbours; the tables give parts already in
// range.
RGBLong rgb(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

TEST(PaletteLine, ReadsNumbersAsTheLineGivesThem) {
  struct Case {
    const char* line;
    RGBLong colour;
  };
  // Only the first two blanks split a line, and everything after them is blue. In "10  20 30"
  // green is the empty text between the two blanks, so 0, and blue is "20 30", whose blank is
  // skipped: 2030, limited to 255. A leading blank likewise leaves red empty.
  const Case cases[] = {
      {"255 128 0", rgb(255, 128, 0)},
      {"300 -5 12.5", rgb(255, 0, 12)}, // limited, and a half to the even neighbour
      {"2.5 3.5 0", rgb(2, 4, 0)},
      {"10  20 30", rgb(10, 0, 255)},   // the rest reads as 2030
      {" 255 128 0", rgb(0, 255, 255)}, // red before the first blank; 1280
      {"12 34 56 and more", rgb(12, 34, 56)},
      {"abc def ghi", 0}, // text that begins with no number is 0
      {"1e2 0 1e300", rgb(100, 0, 255)},
      {"&HFF 0 0", rgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The optional matters for "abc def ghi": it is the colour 0, which differs from the nullopt
    // of a refused line.
    EXPECT_EQ(parsePaletteLine(c.line), std::optional<RGBLong>(c.colour));
  }
}

// A tab does not split, so "255\t128 0" has a single blank and is refused. Overflow is a matter of
// the number type, not of the colour range: 1e300 still fits a double and is limited to 255 in the
// test above, while 1e999 and -1e999 refuse the whole line.
TEST(PaletteLine, ALineWithFewerThanTwoBlanksOrAnOverflowingNumberIsNoColour) {
  for (const char* line :
       {"", "255", "255 128", "255\t128\t0", "255\t128 0", "1e999 0 0", "0 0 -1e999"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parsePaletteLine(line), std::nullopt);
  }
}

TEST(PaletteReader, ReadsTheColourLinesWhateverTheCountSays) {
  struct Case {
    std::string bytes;
    std::vector<RGBLong> colours;
  };
  // The third line is passed over without being trusted: a 1, a 9 or a 0 there changes nothing in
  // what is read.
  const Case cases[] = {
      {"JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n", {rgb(1, 2, 3)}},
      {"JASC-PAL\r\n0100\r\n9\r\n1 2 3\r\n4 5 6\r\n", {rgb(1, 2, 3), rgb(4, 5, 6)}},
      {"JASC-PAL\r0100\r1\r7 8 9", {rgb(7, 8, 9)}}, // lone CRs and no last line end
      {"JASC-PAL\r\n0100\r\n0\r\n", {}},
      {"JASC-PAL\r\n0100\r\n", {}},                                   // ends before the count
      {"JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n\r\n\r\n", {rgb(1, 2, 3)}}, // empty lines at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    // A palette without colours is an optional holding an empty vector, which is not equal to the
    // nullopt of a refused file.
    EXPECT_EQ(readPaletteText(c.bytes), std::optional(c.colours));
  }
}

// One bad line refuses the whole file rather than being skipped. The first line must match
// exactly, in case and without a trailing blank. An empty line is fatal only when a colour follows
// it; at the end of the file it is accepted, as the test above shows.
TEST(PaletteReader, RefusesWhatIsNotAPaletteFile) {
  const std::string cases[] = {
      "",
      "jasc-pal\r\n0100\r\n1\r\n1 2 3\r\n",
      "JASC-PAL \r\n0100\r\n1\r\n1 2 3\r\n",
      "JASC-PAL\n0100\n1\n1 2 3\n",                      // LF-only line ends
      "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n\r\n4 5 6\r\n", // an empty line between colours
      "JASC-PAL\r\n0100\r\n1\r\n1\t2\t3\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(visible(bytes));
    EXPECT_EQ(readPaletteText(bytes), std::nullopt);
  }
}

TEST(PaletteReader, RefusesMoreColoursThanAPaletteHolds) {
  // The count line stays 0 throughout, so the limit is tested against the lines actually read.
  std::string bytes = "JASC-PAL\r\n0100\r\n0\r\n";
  for (size_t i = 0; i < kMaxPaletteColours; ++i)
    bytes += "1 2 3\r\n";
  // ASSERT stops the test here on a refusal, because the next line dereferences the optional.
  ASSERT_TRUE(readPaletteText(bytes).has_value());
  EXPECT_EQ(readPaletteText(bytes)->size(), kMaxPaletteColours);
  bytes += "4 5 6\r\n";
  EXPECT_EQ(readPaletteText(bytes), std::nullopt);
}

TEST(ColourNames, TakeOneLinePerColourAndNoMore) {
  struct Case {
    std::string bytes;
    size_t count;
    std::vector<std::string> names;
  };
  // A lone CR ends a line but a lone LF does not, so "Sky\nSea" is one name and the second colour
  // gets an empty one. Missing names are filled with empty strings and surplus lines are dropped.
  const Case cases[] = {
      {"Sky\r\nSea\r\n", 2, {"Sky", "Sea"}},
      {"Sky\r\n", 3, {"Sky", "", ""}},
      {"Sky\r\nSea\r\nSand\r\n", 2, {"Sky", "Sea"}},
      {"", 2, {"", ""}},
      {"Sky\rSea", 2, {"Sky", "Sea"}},
      {"Sky\nSea\r\n", 2, {"Sky\nSea", ""}},
      {" padded \r\n", 1, {" padded "}},
      {"Sky\r\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    // These files have no check line, so the colours' values play no part and a vector of zeros of
    // the right size is enough.
    EXPECT_EQ(readColourNames(c.bytes, std::vector<RGBLong>(c.count)), c.names);
  }
}

// A name file of blocks gives the names of the block whose check line is
// that of the palette's colours, whichever block that is; a file whose check
// lines all name other colours gives none.
TEST(ColourNames, BelongToTheColoursOfTheirCheckLine) {
  const std::vector<RGBLong> warm = {0x0080FF, 0x336699, 0xCCCCCC};
  const std::vector<RGBLong> cold = {0xFF0000, 0x00FF00};
  const std::vector<RGBLong> none;
  const std::string warmBlock = colourNameBlock({"Sun", "", "Ash"}, warm);
  const std::string coldBlock = colourNameBlock({"Ice", "Moss"}, cold);
  const std::string emptyBlock = colourNameBlock({}, none);
  // An empty name still takes its own line, which keeps each name at the index of its colour.
  EXPECT_EQ(warmBlock, "Sun\r\n\r\nAsh\r\n" + paletteCheckLine(warm) + "\r\n");
  // rfind with position 0 can match only at the start, so this tests the prefix; the 3 in it is
  // the number of colours.
  EXPECT_EQ(paletteCheckLine(warm).rfind("#palette check 3 ", 0), 0u);
  EXPECT_EQ(paletteCheckLine(warm).size(), std::string("#palette check 3 ").size() + 16);
  EXPECT_NE(paletteCheckLine(warm),
            paletteCheckLine({0x0080FF, 0xCCCCCC, 0x336699})); // order counts
  using Names = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<RGBLong> colours;
    Names names;
  };
  // The prefix has 17 characters, so cutting at 25 leaves 8 of the 16 that should follow. Such a
  // line no longer counts as a check line: the file is read one line per colour, and the single
  // colour takes "Sun". A block with four names for three colours gives nothing, even though its
  // check line matches.
  const Case cases[] = {
      {"its own block", warmBlock, warm, Names({"Sun", "", "Ash"})},
      {"the second block", coldBlock + warmBlock, warm, Names({"Sun", "", "Ash"})},
      {"the first block", coldBlock + warmBlock, cold, Names({"Ice", "Moss"})},
      {"an empty palette's block", warmBlock + emptyBlock, none, Names(std::vector<std::string>{})},
      {"other colours only", coldBlock, warm, std::nullopt},
      {"the same colours in another order",
       warmBlock,
       {0x0080FF, 0xCCCCCC, 0x336699},
       std::nullopt},
      {"a check line cut short",
       "Sun\r\n" + paletteCheckLine(warm).substr(0, 25) + "\r\n",
       {1},
       Names({"Sun"})},
      {"a block with a line too many", "Extra\r\n" + warmBlock, warm, std::nullopt},
      {"lines after the last block", warmBlock + "stray\r\n", warm, Names({"Sun", "", "Ash"})},
      {"no check line: one line each", "Sun\r\nSea\r\n", cold, Names({"Sun", "Sea"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readColourNames(c.bytes, c.colours), c.names);
  }
}

TEST(PaletteWriter, WritesTheGoldenFiles) {
  const std::vector<RGBLong> colours = {rgb(255, 128, 0), 0, rgb(18, 52, 86)};
  EXPECT_EQ(visible(paletteFileText(colours)), visible(golden("three.pal")));
  EXPECT_EQ(visible(colourNameFileText({"Orange", "1", "Deep sea"})), visible(golden("three.nam")));
  EXPECT_EQ(visible(colourNameBlock({"Orange", "1", "Deep sea"}, colours)),
            visible(golden("three-checked.nam")));
  EXPECT_EQ(visible(paletteFileText({})), visible(golden("empty.pal")));
  EXPECT_EQ(colourNameFileText({}), golden("empty.nam"));
}

TEST(PaletteWriter, WhatItWritesReadsBack) {
  // 0x123456 has three different parts, so a swap of red and blue between writer and reader would
  // show.
  const std::vector<RGBLong> colours = {0xFFFFFF, 0, 0x123456, 0x0000FF};
  EXPECT_EQ(readPaletteText(paletteFileText(colours)), std::optional(colours));
  const std::vector<std::string> names = {"One", "", " two ", "4"};
  EXPECT_EQ(readColourNames(colourNameBlock(names, colours), colours), names);
  EXPECT_EQ(readColourNames(colourNameFileText(names), colours), names);
  EXPECT_EQ(readPaletteText(golden("three.pal")),
            std::optional(std::vector<RGBLong>{rgb(255, 128, 0), 0, rgb(18, 52, 86)}));
}

TEST(PaletteWriter, ALineBreakInANameCannotShiftTheLaterNames) {
  // Each CR and each LF becomes one blank, hence two blanks in "Dusk  red". Written as it stands,
  // that CR LF would make four lines for three colours, and the block would be refused.
  const std::vector<std::string> names = {"Dusk\r\nred", "Sea\nblue", "Sand"};
  const std::vector<RGBLong> colours = {1, 2, 3};
  EXPECT_EQ(readColourNames(colourNameBlock(names, colours), colours),
            (std::vector<std::string>{"Dusk  red", "Sea blue", "Sand"}));
}

TEST(PaletteFiles, NameFileAndBuiltInNames) {
  // The name file never takes the palette's own name, whatever that ends in.
  struct Names {
    const char* palette;
    const char* nameFile;
    const char* withExtension;
  };
  // Only a final .pal, in either case, is replaced by .nam; any other ending stays and gets the
  // new one added, so "ab.xyz" gives "ab.xyz.nam". The ".pal" of a folder does not count.
  const Names names[] = {
      {"Warm.pal", "Warm.nam", "Warm.pal"},
      {"/x/Palettes/Warm.PAL", "/x/Palettes/Warm.nam", "/x/Palettes/Warm.PAL"},
      {"mine", "mine.nam", "mine.pal"},
      {"ab.xyz", "ab.xyz.nam", "ab.xyz.pal"},
      {"notes.nam", "notes.nam.nam", "notes.nam.pal"},
      {"/x/a.pal/b", "/x/a.pal/b.nam", "/x/a.pal/b.pal"},
  };
  for (const Names& n : names) {
    SCOPED_TRACE(n.palette);
    EXPECT_EQ(paletteNameFile(n.palette), n.nameFile);
    EXPECT_EQ(withPaletteExtension(n.palette), n.withExtension);
    // If the two were equal, saving the names would overwrite the palette.
    EXPECT_NE(paletteNameFile(withPaletteExtension(n.palette)), withPaletteExtension(n.palette));
  }
  struct Case {
    const char* name;
    bool builtIn;
  };
  // Case is ignored, but the whole name must match: a trailing blank or an added digit makes it an
  // ordinary palette.
  const Case cases[] = {{"VisiBone2.pal", true}, {"visibone2.pal", true},
                        {"WEBSAFE.PAL", true},   {"Websafe.pal", true},
                        {"websafe.pal ", false}, {"Websafe2.pal", false},
                        {"Warm.pal", false},     {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isBuiltInPalette(c.name), c.builtIn);
  }
}

} // namespace
} // namespace huewright
