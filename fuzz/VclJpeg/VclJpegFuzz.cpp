// Any bytes decode to a picture of the size the header gives, or fail with
// a clear error that leaves the image as it was (pictures above 16 million
// pixels are checked as far as their header).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Vcl/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  auto image = Create<TJPEGImage>();
  try {
    image->LoadFromMemory(aData, aSize);
  } catch (const EZqError&) {
    if (image->GetWidth() != 0) std::abort();
    return 0;
  }
  // A large picture the header allows costs its bitmap in memory, not new
  // paths through the decoder: the smoke's memory limit would stop it.
  if (int64_t{image->GetWidth()} * image->GetHeight() > (int64_t{1} << 24)) return 0;
  TBitmap bitmap;
  try {
    image->AssignTo(bitmap);
  } catch (const EZqError&) {
    return 0;
  }
  if (bitmap.GetWidth() != image->GetWidth() || bitmap.GetHeight() != image->GetHeight()) std::abort();
  return 0;
}
