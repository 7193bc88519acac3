// JPEG pictures: encoded from a bitmap and decoded back, loaded by
// extension, and refused with a clear error when they are no JPEG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

#include <unistd.h>

#include "Vcl/Jpeg.h"

namespace {

// Red on the left, blue on the right.
const TBitmap& Quarters() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid in
  // every test. The tests share it and must not change it.
  static const TBitmap* bitmap = [] {
    auto* b = new TBitmap(32, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) b->SetPixel(x, y, x < 16 ? TRGBA{255, 0, 0, 255} : TRGBA{0, 0, 255, 255});
    return b;
  }();
  return *bitmap;
}

TEST(Jpeg, EncodesAndDecodesABitmap) {
  auto jpeg = Create<TJPEGImage>();
  jpeg->Assign(Quarters());
  ASSERT_GT(jpeg->Data().size(), 100u);
  // FF D8 is the start-of-image marker that opens a JPEG stream.
  EXPECT_EQ(jpeg->Data()[0], 0xFF);
  EXPECT_EQ(jpeg->Data()[1], 0xD8);
  auto read = Create<TJPEGImage>();
  read->LoadFromMemory(jpeg->Data().data(), jpeg->Data().size());
  EXPECT_EQ(read->GetWidth(), 32);
  EXPECT_EQ(read->GetHeight(), 16);
  TBitmap pixels;
  read->AssignTo(pixels);
  ASSERT_EQ(pixels.GetWidth(), 32);
  // JPEG is lossy, so the colours are checked against limits, at points well away from the edge at
  // x = 16.
  EXPECT_GT(pixels.GetPixel(4, 8).R, 200);
  EXPECT_LT(pixels.GetPixel(4, 8).B, 60);
  EXPECT_GT(pixels.GetPixel(28, 8).B, 200);
  EXPECT_EQ(pixels.GetPixel(28, 8).A, 255);
}

TEST(Jpeg, LoadedByExtensionAndRefusedWhenNotJpeg) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vcl-jpeg-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The upper-case extension checks that the choice of the graphic class ignores case.
  const std::string file = (folder / "q.JPG").string();
  auto jpeg = Create<TJPEGImage>();
  jpeg->Assign(Quarters());
  jpeg->SaveToFile(file);
  TPicture picture;
  picture.LoadFromFile(file);
  EXPECT_NE(dynamic_cast<TJPEGImage*>(picture.GetGraphic()), nullptr);
  EXPECT_EQ(picture.GetBitmap().GetWidth(), 32);

  const std::string text = (folder / "text.jpg").string();
  std::FILE* out = std::fopen(text.c_str(), "wb");
  std::fputs("no picture", out);
  std::fclose(out);
  auto bad = Create<TJPEGImage>();
  // Gives the image a known 32 pixel width, so that the failed load can be seen to leave it alone.
  bad->Assign(Quarters());
  try {
    bad->LoadFromFile(text);
    FAIL() << "no error";
  } catch (const EZqError& e) {
    // rfind with position 0 only matches at the start, so this is a prefix test; the message may
    // go on after it.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read picture \"" + text + "\": Not a JPEG picture", 0), 0u) << e.what();
  }
  EXPECT_EQ(bad->GetWidth(), 32) << "kept as it was";
  std::filesystem::remove_all(folder);
}

// The start of a JPEG whose segments are cut where aMarker begins.
std::vector<uint8_t> CutBefore(const std::vector<uint8_t>& aJpeg, uint8_t aMarker) {
  // The walk starts behind the two-byte start marker.
  size_t at = 2;
  while (at + 4 <= aJpeg.size() && !(aJpeg[at] == 0xFF && aJpeg[at + 1] == aMarker))
    at += 2 + static_cast<size_t>(aJpeg[at + 2] << 8 | aJpeg[at + 3]);
  // If the marker is not found, the last step may have gone past the end; the clamp then keeps the
  // iterator within the data.
  return std::vector<uint8_t>(aJpeg.begin(), aJpeg.begin() + static_cast<std::ptrdiff_t>(std::min(at, aJpeg.size())));
}

TEST(Jpeg, DataThatIsNoWholePictureIsRefusedSayingWhy) {
  auto good = Create<TJPEGImage>();
  good->Assign(Quarters());
  // A reference into good, which therefore has to outlive it.
  const std::vector<uint8_t>& jpeg = good->Data();
  // C0 marks the baseline frame header. What remains are the segments before it, and the
  // end-of-image marker FF D9 added next closes the stream.
  std::vector<uint8_t> noFrame = CutBefore(jpeg, 0xC0);
  noFrame.insert(noFrame.end(), {0xFF, 0xD9});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"no data", {}, "Not a JPEG picture: no data"},
      {"text", {'n', 'o', ' ', 'p', 'i', 'c'}, "Not a JPEG picture"},
      {"tables without a frame header", noFrame, "The JPEG picture has no frame header"},
  };
  for (const auto& c : cases) {
    auto read = Create<TJPEGImage>();
    try {
      // For the empty case data() may be null, with a size of 0.
      read->LoadFromMemory(c.bytes.data(), c.bytes.size());
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EZqError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
