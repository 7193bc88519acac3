// Bitmaps, pictures and image lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Vcl/Graphics.h"
#include "ZqCore/ZqStreams.h"
#include "Vcl/ImgList.h"

namespace {

// Pictures go out to files in a temporary folder and come back through TBitmap and TPicture, and
// the results are compared pixel by pixel. SetUp makes the folder before a test body and TearDown
// removes it with its contents, so the tests only ask File for paths. Gradient supplies a bitmap
// whose pixels differ by position, which makes a swapped, shifted or lost pixel visible. Broken
// files must raise EZqError and leave the target as it was. The colour and image list tests work
// in memory and need no folder.
class GraphicsTest : public ::testing::Test {
 protected:
  // The running test's name is part of the path, so two tests of this fixture do not meet in one
  // folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vcl_graphics_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

// Red follows x, green follows y and alpha falls with x: pixel (2, 1) is {20, 20, 7, 253}. The
// casts wrap from x = 26 or y = 13 on, so larger bitmaps would repeat values.
Owned<TBitmap> Gradient(int w, int h) {
  auto b = Create<TBitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b->SetPixel(x, y, TRGBA{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 20), 7, static_cast<uint8_t>(255 - x)});
  return b;
}

TEST_F(GraphicsTest, PngKeepsEveryPixelAndItsAlpha) {
  auto b = Gradient(5, 3);
  b->SaveToFile(File("g.png"));
  TBitmap back;
  back.LoadFromFile(File("g.png"));
  ASSERT_EQ(back.GetWidth(), 5);
  ASSERT_EQ(back.GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixel(x, y), b->GetPixel(x, y)) << x << "," << y;

  TPicture picture;
  picture.LoadFromFile(File("g.png"));
  EXPECT_EQ(picture.GetWidth(), 5);
  // A TColor carries no alpha, so the pixel's 253 plays no part in this comparison.
  EXPECT_EQ(picture.GetBitmap().GetPixelColor(2, 1), ColorFromRGB(20, 20, 7));
}

TEST_F(GraphicsTest, BottomUpTwentyFourBitBmpIsRead) {
  // 2 x 2, rows padded to 8 bytes, the bottom row first.
  const uint8_t pixels[] = {/* bottom */ 0, 0, 255, 0, 255, 0, 0, 0,
                            /* top */ 255, 0, 0, 255, 255, 255, 0, 0};
  // 14 bytes of file header and 40 of info header. Fields not set below stay zero, which for the
  // compression field means plain uncompressed rows.
  std::string bmp(54, '\0');
  // Writes the low n bytes of v, lowest first as BMP wants them: the file size 70 becomes 70, 0,
  // 0, 0.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54 + sizeof pixels, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  // A positive height is what declares the rows bottom-up.
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  bmp.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // the load below.
  std::ofstream(File("p.bmp"), std::ios::binary) << bmp;

  TBitmap b;
  b.LoadFromFile(File("p.bmp"));
  // The file stores blue, green, red, so the top row's 255, 0, 0 reads as blue. There is no alpha
  // in 24 bits; it comes back as 255.
  EXPECT_EQ(b.GetPixel(0, 0), (TRGBA{0, 0, 255, 255}));      // blue, top left
  EXPECT_EQ(b.GetPixel(1, 0), (TRGBA{255, 255, 255, 255}));  // white
  EXPECT_EQ(b.GetPixel(0, 1), (TRGBA{255, 0, 0, 255}));      // red, bottom left
  EXPECT_EQ(b.GetPixel(1, 1), (TRGBA{0, 255, 0, 255}));      // green

  // Cut short: a clear error naming the file, the bitmap as it was.
  std::ofstream(File("short.bmp"), std::ios::binary) << bmp.substr(0, bmp.size() - 5);
  try {
    b.LoadFromFile(File("short.bmp"));
    FAIL();
  } catch (const EZqError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("short.bmp"), std::string::npos) << text;
    EXPECT_NE(text.find("cut short"), std::string::npos) << text;
  }
  EXPECT_EQ(b.GetPixel(1, 1), (TRGBA{0, 255, 0, 255}));
}

TEST_F(GraphicsTest, BrokenPicturesAreRefusedWithTheirName) {
  auto b = Gradient(4, 4);
  b->SaveToFile(File("ok.png"));
  std::ifstream in(File("ok.png"), std::ios::binary);
  std::string png = ZqReadRest(in);
  // Half the file still starts with the PNG signature, so the failure has to come from the missing
  // rest.
  std::ofstream(File("cut.png"), std::ios::binary) << png.substr(0, png.size() / 2);
  std::ofstream(File("text.png"), std::ios::binary) << "not a picture";

  for (const char* name : {"cut.png", "text.png", "missing.png"}) {
    // The 1 x 1 size serves as a marker: a failed load must not change it.
    TBitmap target(1, 1);
    try {
      target.LoadFromFile(File(name));
      ADD_FAILURE() << name << " was read";
    } catch (const EZqError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_EQ(target.GetWidth(), 1) << name;
  }
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile(File("photo.tif")), EZqError);
  EXPECT_THROW(TBitmap().SaveToFile(File("empty.png")), EZqError);
}

TEST_F(GraphicsTest, PixelAccessIsCheckedAndResizingKeepsWhatFits) {
  auto b = Gradient(3, 3);
  EXPECT_THROW(b->GetPixel(3, 0), EZqError);
  EXPECT_THROW(b->ScanLine(-1), EZqError);
  TRGBA keep = b->GetPixel(1, 1);
  // From 3 x 3 to 2 x 4: column 2 goes, row 3 is new and starts as zeroed pixels.
  b->SetSize(2, 4);
  EXPECT_EQ(b->GetPixel(1, 1), keep);
  EXPECT_EQ(b->GetPixel(1, 3), TRGBA{});
  b->SetPixelColor(0, 0, clBtnFace);
  EXPECT_EQ(b->GetPixel(0, 0), (TRGBA{0xF0, 0xF0, 0xF0, 255}));
}

TEST(ColorTest, SystemColoursResolveOtherColoursStay) {
  EXPECT_EQ(ColorToRGB(clBtnShadow), ColorFromRGB(0xA0, 0xA0, 0xA0));
  EXPECT_EQ(ColorToRGB(clHighlightText), clWhite);
  EXPECT_EQ(ColorToRGB(ColorFromRGB(0xC0, 0xDC, 0xC0)), 0xC0DCC0);
  EXPECT_EQ(ColorRed(ColorFromRGB(1, 2, 3)), 1);
  EXPECT_EQ(ColorBlue(ColorFromRGB(1, 2, 3)), 3);
}

TEST(ImageListTest, AStripIsCutIntoImagesAndMasksMakeTransparency) {
  TImageList list(nullptr);
  TBitmap strip(64, 16);
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) strip.SetPixelColor(i * 16 + x, y, i == 2 && x == 0 ? clFuchsia : ColorFromRGB(0, 0, static_cast<uint8_t>(i)));
  // Returns the index of the first image added. The 64 pixel wide strip gives 64 / 16 = 4 images.
  EXPECT_EQ(list.AddMasked(strip, clFuchsia), 0);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetImage(3).GetPixel(5, 5), (TRGBA{0, 0, 3, 255}));
  EXPECT_EQ(list.GetImage(2).GetPixel(0, 7).A, 0);
  EXPECT_EQ(list.GetImage(2).GetPixel(1, 7).A, 255);
  // The later images move down by one: old image 1, with blue 1, is now at index 0, and index 3 is
  // out of range.
  list.Delete(0);
  TBitmap out;
  list.GetBitmap(0, out);
  EXPECT_EQ(out.GetPixel(0, 0), (TRGBA{0, 0, 1, 255}));
  EXPECT_THROW(list.GetImage(3), EZqError);
  EXPECT_THROW(list.Add(TBitmap(8, 8)), EZqError);
  // Changing the image size empties the list, as the old images would no longer fit it.
  list.SetSize(32, 32);
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
