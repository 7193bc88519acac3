// Image lists and glyphs from a module's picture resources.
#include <gtest/gtest.h>

#include <string>

#include "Vcl/ImgList.h"
#include "ZqPluginControls/ZqResources.h"

namespace {

// A bitmap offered as the one resource "STRIP".
class ResourceStrip {
 public:
  explicit ResourceStrip(const TBitmap& aBitmap) : bytes(aBitmap.SaveToBmp()) {
    entries[0] = {"STRIP", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  }
  const ZqResourceModule& Module() const { return module; }

 private:
  std::string bytes;
  ZqResourceEntry entries[2] = {{nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
  ZqResourceModule module{entries};
};

bool Opaque(const TBitmap& aImage, int x, int y) { return aImage.GetPixel(x, y).A == 255; }

}  // namespace

TEST(ResourceImages, AStripIsCutIntoSquaresWithTheCornerColourTransparent) {
  // 40 x 12: three squares of 12 and four columns too few for a fourth.
  const TColor key = clTeal;
  TBitmap strip(40, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 40; ++x) strip.SetPixelColor(x, y, (x + y) % 3 ? key : ColorFromRGB(20 * (x / 12), 200, 7));
  strip.SetPixelColor(0, 0, key);
  ResourceStrip resource(strip);

  TImageList list(nullptr);
  list.AddMasked(TBitmap(32, 16), clBlack);  // two old images of 16 x 16
  LoadImagesFromRes(list, resource.Module(), "strip");
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetWidth(), 12);
  EXPECT_EQ(list.GetHeight(), 12);
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const TBitmap& image = list.GetImage(i);
        const bool isKey = strip.GetPixelColor(12 * i + x, y) == key;
        EXPECT_EQ(image.GetPixelColor(x, y), strip.GetPixelColor(12 * i + x, y)) << i << " " << x << "," << y;
        EXPECT_EQ(Opaque(image, x, y), !isKey) << i << " " << x << "," << y;
      }

  // Narrower than high: no image, but the list takes the size.
  ResourceStrip narrow{TBitmap(8, 12)};
  LoadImagesFromRes(list, narrow.Module(), "STRIP");
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHeight(), 12);

  TBitmap glyph;
  LoadBitmapFromRes(glyph, resource.Module(), "Strip");
  EXPECT_EQ(glyph.GetWidth(), 40);
  EXPECT_EQ(glyph.GetPixelColor(1, 0), strip.GetPixelColor(1, 0));
}

TEST(ResourceImages, AMissingOrUnreadableResourceLeavesTheListAndTheBitmap) {
  TImageList list(nullptr);
  list.AddMasked(TBitmap(32, 16), clBlack);
  EXPECT_THROW(LoadImagesFromRes(list, "NOSUCHIMAGES"), EZqError);
  // A text table is no picture.
  EXPECT_THROW(LoadImagesFromRes(list, "ResourceStrings_Eng"), EZqError);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetWidth(), 16);
  TBitmap kept(3, 3);
  EXPECT_THROW(LoadBitmapFromRes(kept, "NOSUCHGLYPH"), EZqError);
  EXPECT_EQ(kept.GetWidth(), 3);
}
