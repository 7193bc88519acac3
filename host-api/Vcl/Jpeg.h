// JPEG pictures: the compressed bytes are kept as read and decoded into a
// bitmap when asked; a bitmap assigned is encoded at once (libjpeg-turbo).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Vcl/Graphics.h"

class ZQ_API TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;

  int GetWidth() const override { return p_width; }
  int GetHeight() const override { return p_height; }
  // 1 to 100; used by the next Assign.
  int GetCompressionQuality() const { return p_quality; }
  void SetCompressionQuality(int quality);

  // Takes the bytes of a JPEG; its header must be readable and give at most
  // 2^28 pixels (EZqError otherwise, and the picture stays as it was). The
  // picture data are only decoded by AssignTo.
  void LoadFromMemory(const void* data, size_t size);
  // The rest of the stream from its position.
  void LoadFromStream(std::istream& stream);
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) const override;
  void SaveToStream(std::ostream& stream) const;
  const std::vector<uint8_t>& Data() const { return p_data; }

  Owned<TGraphic> Clone() const override;
  // Decodes the picture; EZqError for data that cannot be decoded. Data cut
  // short still give the whole picture, the missing part grey.
  void AssignTo(TBitmap& target) const override;
  // As AssignTo, but data the decoder warns about (cut short, damaged) are
  // an error too.
  void DecodeStrictly(TBitmap& target) const;
  // Encodes the bitmap's colours (alpha is dropped) with 4:2:0 sampling.
  void Assign(const TBitmap& source);

 private:
  void Decode(TBitmap& target, bool acceptWarnings) const;
  std::vector<uint8_t> p_data;
  int p_width = 0;
  int p_height = 0;
  int p_quality = 90;
};
