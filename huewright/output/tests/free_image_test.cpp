/*
 * Follows a picture from a gdi bitmap to an image file. The FreeImage fixture tests the conversion
 * into a FreeImage bitmap and the rules for the last message, which is shared through outputState.
 * The SavedPicture tests save through saveCapturedPicture and read the files back with the
 * directly linked :: functions, apart from the freeimage:: binding that the other tests use. Both
 * compare pixels with one computed pattern, so no image files are needed as test data.
 */
#include "huewright/output/free_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "huewright/output/output_picture.h"
#include "platform/gdi/bitmap.h"
#include "platform/vbrt/runtime_error.h"

namespace huewright {
namespace {

namespace fs = std::filesystem;

// A picture whose every pixel differs: red by x, green by y, blue by both.
gdi::Picture patternPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x & 255, y & 255, (x * 7 + y * 3) & 255));
  return gdi::Picture(gdi::detail::Bitmap::fromImage(image));
}

// Gives the colour patternPicture puts at x, y as 0xRRGGBB; the two formulas must change together.
// At x 17, y 84 red is 17, green 84 and blue 371 & 255 = 115, which makes 0x115473.
uint32_t patternAt(int x, int y) {
  return (static_cast<uint32_t>(x & 255) << 16) | (static_cast<uint32_t>(y & 255) << 8) |
         static_cast<uint32_t>((x * 7 + y * 3) & 255);
}

class FreeImage : public ::testing::Test {
protected:
  void SetUp() override {
    // A message left by an earlier test would otherwise be kept in place of a new one, since
    // SetFreeImageError can be told to keep the first.
    outputState.freeImageLastMessage.clear();
    InitFreeImage(true);
  }
  void TearDown() override { freeimage::FreeImage_DeInitialise(); }
};

TEST_F(FreeImage, BitmapBecomes32BitsBottomRowFirst) {
  const gdi::Picture picture = patternPicture(505, 85);
  FIBITMAP* dib = nullptr;
  ASSERT_TRUE(FreeImage_DIB_From_BMP(picture.Handle(), dib));
  ASSERT_NE(dib, nullptr);
  const BITMAPINFO* info = freeimage::FreeImage_GetInfo(dib);
  EXPECT_EQ(info->bmiHeader.biWidth, 505);
  EXPECT_EQ(info->bmiHeader.biHeight, 85);
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  const BYTE* bits = freeimage::FreeImage_GetBits(dib);
  for (int row : {0, 1, 84}) {
    for (int x : {0, 17, 504}) {
      // At 32 bits a row is exactly 505 * 4 bytes, with no padding to allow for. Row 0 is the
      // bottom one, so it is compared with y 84 of the picture.
      const BYTE* p = bits + static_cast<size_t>(row) * 505 * 4 + static_cast<size_t>(x) * 4;
      // The bytes of a pixel lie in the order blue, green, red.
      const uint32_t rgb = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      EXPECT_EQ(rgb, patternAt(x, 84 - row)) << "row " << row << " x " << x;
    }
  }
  freeimage::FreeImage_Unload(dib);
}

TEST_F(FreeImage, NoBitmapGivesFalseAndSaysSo) {
  FIBITMAP* dib = freeimage::FreeImage_Allocate(4, 4, 32, 0, 0, 0);
  EXPECT_FALSE(FreeImage_DIB_From_BMP(nullptr, dib));
  EXPECT_EQ(dib, nullptr) << "the old bitmap is unloaded (the leak check sees it)";
  EXPECT_EQ(outputState.freeImageLastMessage,
            "[FreeImage_DIB_From_BMP] No bitmap specified to convert");
  // This handle is not null but belongs to no bitmap, so it gets past the first check and fails at
  // the next. Its message has to replace the one the call before left behind.
  EXPECT_FALSE(FreeImage_DIB_From_BMP(reinterpret_cast<gdi::HBITMAP>(0x1234), dib));
  // The error code at the end can vary, so only the beginning is compared.
  EXPECT_EQ(outputState.freeImageLastMessage.rfind(
                "[FreeImage_DIB_From_BMP] GetObjectAPI failed with error "
                "code ",
                0),
            0u);
}

TEST_F(FreeImage, MessagesKeepTheFirstAndTheLibrarysWin) {
  FreeImageMessageCallback(FIF_PNG, "library says no");
  // With true a message already there stays; with false, as further down, it is replaced. The
  // library's callback replaces it too, except when its text is empty or null.
  SetFreeImageError("[FreeImage_DIB_From_BMP] later", true);
  EXPECT_EQ(outputState.freeImageLastMessage, "library says no");
  FreeImageMessageCallback(FIF_PNG, "");
  FreeImageMessageCallback(FIF_PNG, nullptr);
  EXPECT_EQ(outputState.freeImageLastMessage, "library says no");
  FreeImageMessageCallback(FIF_PNG, "second");
  EXPECT_EQ(outputState.freeImageLastMessage, "second");
  SetFreeImageError("replaced", false);
  EXPECT_EQ(outputState.freeImageLastMessage, "replaced");
}

TEST(FreeImageBinding, MissingLibraryRaisesFileNotFound) {
  // The library name is global to the binding. This is a plain TEST because the fixture's SetUp
  // would already have initialised the real library.
  freeimage::setLibraryName("libfreeimage-not-installed.so.3");
  int number = 0;
  try {
    InitFreeImage(true);
  } catch (const vbrt::RuntimeError& e) {
    number = e.number();
  }
  // Restored after the catch and before the check, so that later tests load the real library
  // whatever the outcome.
  freeimage::setLibraryName("libfreeimage.so.3");
  EXPECT_EQ(number, vbrt::kFileNotFound);
}

TEST(ImageExtension, NamesGetTheChosenFormatsExtension) {
  struct Case {
    const char* name;
    int16_t index;
    const char* result;
  };
  // Index 1 is jpg, 2 png, 3 tif, 4 bmp, and 0 leaves the name alone. An extension from this set
  // is exchanged whatever its case; another, such as .jpeg, counts as part of the name and gets
  // the new one appended. A dot in a folder's name is no extension.
  const Case cases[] = {
      {"/p/list", 1, "/p/list.jpg"},           {"/p/list.jpg", 1, "/p/list.jpg"},
      {"/p/list.JPG", 1, "/p/list.jpg"},       {"/p/list.png", 4, "/p/list.bmp"},
      {"/p/list.jpeg", 1, "/p/list.jpeg.jpg"}, {"/p.x/abc", 2, "/p.x/abc.png"},
      {"/p/a.b/c", 3, "/p/a.b/c.tif"},         {"/p/list", 0, "/p/list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withImageExtension(c.name, c.index), c.result);
  }
}

class SavedPicture : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hw-pictures-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// PNG, BMP and TIFF come back pixel for pixel, read by FreeImage's own loader;
// JPEG within its loss (the mean error of the smooth red and green channels).
TEST_F(SavedPicture, FormatsReadBackWithTheSamePixels) {
  const gdi::Picture picture = patternPicture(505, 85);
  struct Case {
    int16_t index;
    FREE_IMAGE_FORMAT format;
    int tolerance;
  };
  for (const Case& c :
       {Case{2, FIF_PNG, 0}, Case{4, FIF_BMP, 0}, Case{3, FIF_TIFF, 0}, Case{1, FIF_JPEG, 6}}) {
    SCOPED_TRACE(c.index);
    const std::string file =
        (folder_ / ("page." + std::string(imageSaveFormats[c.index].extension))).string();
    std::string error;
    ASSERT_TRUE(saveCapturedPicture(picture, c.index, file, kExportImageFlags, &error)) << error;
    ::FreeImage_Initialise(FALSE);
    // The type is recognised from the file's content, so a wrong format under the right extension
    // would be noticed.
    EXPECT_EQ(::FreeImage_GetFileType(file.c_str(), 0), c.format);
    FIBITMAP* loaded = ::FreeImage_Load(c.format, file.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(::FreeImage_GetWidth(loaded), 505u);
    EXPECT_EQ(::FreeImage_GetHeight(loaded), 85u);
    EXPECT_EQ(::FreeImage_GetBPP(loaded), 24u);
    int worst = 0;
    // Sums the red and green errors of 505 * 85 pixels, 85850 values in all. The division further
    // down drops the fraction, so a mean just below 7 still meets the tolerance of 6.
    long total = 0;
    for (int y = 0; y < 85; ++y)
      for (int x = 0; x < 505; ++x) {
        RGBQUAD q;
        ::FreeImage_GetPixelColor(loaded, static_cast<unsigned>(x), static_cast<unsigned>(84 - y),
                                  &q);
        const uint32_t want = patternAt(x, y);
        worst = std::max({worst, std::abs(q.rgbRed - static_cast<int>(want >> 16)),
                          std::abs(q.rgbGreen - static_cast<int>((want >> 8) & 255)),
                          std::abs(q.rgbBlue - static_cast<int>(want & 255))});
        // Blue is left out: it rises by 7 a pixel and wraps at 256, and such hard edges suffer
        // most from JPEG's loss.
        total += std::abs(q.rgbRed - static_cast<int>(want >> 16)) +
                 std::abs(q.rgbGreen - static_cast<int>((want >> 8) & 255));
      }
    // Lossless formats exactly; JPEG's loss keeps the smooth channels close on average.
    if (c.tolerance == 0)
      EXPECT_EQ(worst, 0);
    else
      EXPECT_LE(total / (505 * 85 * 2), c.tolerance);
    ::FreeImage_Unload(loaded);
    ::FreeImage_DeInitialise();
  }
}

TEST_F(SavedPicture, FailedSaveKeepsTheOldFile) {
  const fs::path file = folder_ / "page.png";
  std::ofstream(file) << "old picture";
  std::string error;
  // A default-constructed Picture holds no bitmap, which makes the save fail although the target
  // can be written.
  EXPECT_FALSE(saveCapturedPicture(gdi::Picture(), 2, file.string(), kExportImageFlags, &error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(file);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "old picture");
  // Here the picture is good but the folder "no" was never created.
  EXPECT_FALSE(saveCapturedPicture(patternPicture(8, 8), 2, (folder_ / "no" / "p.png").string(),
                                   kExportImageFlags, &error));
}

} // namespace
} // namespace huewright
