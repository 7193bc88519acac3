// JPEG pictures for TPicture, over libjpeg-turbo.
#pragma once

#include <string>
#include <vector>

#include "Vcl/Graphics.h"

class TJPEGImage : public TGraphic {
 public:
  int GetWidth() const override { return p_Width; }
  int GetHeight() const override { return p_Height; }
  // A file that is no JPEG, or is cut short, raises EZqError naming it and
  // leaves the image as it was.
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromMemory(const void* aData, size_t aSize, const std::string& aName = "memory");
  // Takes the bitmap's pixels, to be encoded on saving.
  void Assign(const TBitmap& aSource);
  // Baseline JPEG, quality 90.
  void SaveToFile(const std::string& fileName) const override;
  Owned<TGraphic> Clone() const override;
  void AssignTo(TBitmap& target) const override;

 private:
  int p_Width = 0;
  int p_Height = 0;
  std::vector<TRGBA> p_Pixels;
};

// Makes TPicture load ".jpg" and ".jpeg" files; safe to call often.
void RegisterJPEGFormat();

// The picture (PNG, BMP or JPEG by extension) as a 32-bit bitmap; raises
// EZqError when it cannot be read.
Owned<TBitmap> LoadPictureBitmap(const std::string& aFileName);
