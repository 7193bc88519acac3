// The thumbnail of a photograph: the JPEG of its IFD1, or one made from
// the main picture.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>

#include "Vcl/Jpeg.h"
#include "pictures/ExifInfo.h"

namespace {

constexpr uint16_t tagCompression = 259;

// Each target pixel is the mean of the source pixels it covers.
void StretchDraw(const TBitmap& aSource, TBitmap& aTarget) {
  const int sw = aSource.GetWidth(), sh = aSource.GetHeight();
  const int tw = aTarget.GetWidth(), th = aTarget.GetHeight();
  for (int ty = 0; ty < th; ++ty) {
    // The products are taken in 64 bits before dividing, so large pictures do not overflow. When
    // shrinking, the spans meet without gaps: 5 source rows on 2 target rows give rows 0 to 1 and
    // rows 2 to 4.
    const int y0 = static_cast<int>(int64_t{ty} * sh / th);
    // At least one source row is taken even if the target is the larger, which also keeps the
    // divisor n above 0.
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{ty + 1} * sh / th));
    TRGBA* row = aTarget.ScanLine(ty);
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = static_cast<int>(int64_t{tx} * sw / tw);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{tx + 1} * sw / tw));
      uint64_t r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y) {
        const TRGBA* source = aSource.ScanLine(y);
        for (int x = x0; x < x1; ++x) r += source[x].R, g += source[x].G, b += source[x].B;
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      // Adding n / 2 first rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 =
      // 3.
      row[tx] = {static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
                 static_cast<uint8_t>((b + n / 2) / n), 255};
    }
  }
}

std::ifstream OpenPicture(const std::string& aFileName) {
  std::ifstream file(aFileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open file \"" + aFileName + "\"");
  return file;
}

}  // namespace

void TExifInfo::ExtractThumbnail(std::istream& aStream, TJPEGImage& aImage) {
  auto picture = Create<TJPEGImage>();
  picture->LoadFromStream(aStream);
  TBitmap full;
  picture->AssignTo(full);
  const int width = full.GetWidth(), height = full.GetHeight();
  if (width <= 0 || height <= 0) throw EZqError("The picture has no pixels to make a thumbnail of");
  // The smaller ratio keeps the proportions inside 160 by 120, and 1.0 stops small pictures from
  // being enlarged. A 640 by 240 picture takes 0.25 and becomes 160 by 60.
  const double scale = std::min({160.0 / width, 120.0 / height, 1.0});
  TBitmap thumbnail(std::max(1, static_cast<int>(std::trunc(scale * width))),
                    std::max(1, static_cast<int>(std::trunc(scale * height))));
  thumbnail.SetPixelFormat(pf24bit);
  StretchDraw(full, thumbnail);
  aImage.Assign(thumbnail);
}

void TExifInfo::GetThumbnail(TJPEGImage& aImage, std::istream* aStream) {
  const TEntryItem* compression = FThmEntrys->Find(tagCompression, eiTIFF);
  // Only compression 6, JPEG, makes the offset usable; 0 stands for no stored thumbnail and leads
  // to one made from the main picture.
  const uint32_t offset = compression && compression->GetUShortData(0) == 6 ? GetThmJPEGInterchangeFormat() : 0;
  if (offset == 0) {
    if (aStream) {
      ExtractThumbnail(*aStream, aImage);
    } else {
      std::ifstream file = OpenPicture(FImageFileName);
      ExtractThumbnail(file, aImage);
    }
    return;
  }
  const uint32_t length = GetThmJPEGInterchangeFormatLength();
  // Exactly its bytes, and only from inside the segment they were read from.
  const int64_t start = FOffsetCardinalPoint + offset;
  if (length == 0 || start + int64_t{length} > p_App1End) {
    DoError(-5);
    return;
  }
  // Declared out here so that the file outlives the block that opens it, as stream may point to
  // it.
  std::ifstream file;
  std::istream* stream = aStream;
  if (!stream) {
    file = OpenPicture(FImageFileName);
    stream = &file;
  }
  std::vector<char> bytes(length);
  // A failure left over from an earlier read would make seekg fail.
  stream->clear();
  if (!stream->seekg(start) || !stream->read(bytes.data(), length)) {
    DoError(-5);
    return;
  }
  aImage.LoadFromMemory(bytes.data(), bytes.size());
}

void TExifInfo::GetThumbnail(TBitmap& aBitmap, std::istream* aStream) {
  auto image = Create<TJPEGImage>();
  GetThumbnail(*image, aStream);
  // When no image came out, aBitmap keeps what it held.
  if (!image->Empty()) image->AssignTo(aBitmap);
}
