// JPEG pictures: encoded from a bitmap and decoded back, loaded by
// extension, and refused with a clear error when they are no JPEG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Vcl/Jpeg.h"

namespace {

// Red on the left, blue on the right.
const TBitmap& Quarters() {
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
  EXPECT_EQ(jpeg->Data()[0], 0xFF);
  EXPECT_EQ(jpeg->Data()[1], 0xD8);
  auto read = Create<TJPEGImage>();
  read->LoadFromMemory(jpeg->Data().data(), jpeg->Data().size());
  EXPECT_EQ(read->GetWidth(), 32);
  EXPECT_EQ(read->GetHeight(), 16);
  TBitmap pixels;
  read->AssignTo(pixels);
  ASSERT_EQ(pixels.GetWidth(), 32);
  EXPECT_GT(pixels.GetPixel(4, 8).R, 200);
  EXPECT_LT(pixels.GetPixel(4, 8).B, 60);
  EXPECT_GT(pixels.GetPixel(28, 8).B, 200);
  EXPECT_EQ(pixels.GetPixel(28, 8).A, 255);
}

TEST(Jpeg, LoadedByExtensionAndRefusedWhenNotJpeg) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vcl-jpeg-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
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
  bad->Assign(Quarters());
  try {
    bad->LoadFromFile(text);
    FAIL() << "no error";
  } catch (const EZqError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read picture \"" + text + "\": Not a JPEG picture", 0), 0u) << e.what();
  }
  EXPECT_EQ(bad->GetWidth(), 32) << "kept as it was";
  std::filesystem::remove_all(folder);
}

}  // namespace
