/*
 * Turns a named module resource into a 32-bit bitmap. The entry is looked up, its eight-byte
 * header read and its size checked before any bitmap is made, so a bad resource throws without
 * allocating pixels.
 */
#include "ResourceUnit.h"


namespace {

// Built byte by byte, so neither alignment nor host byte order matters: 00 01 00 00 gives 256.
uint32_t ReadUInt32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

Owned<TBitmap32> CreateBitmapFromRGBAResource(const ZqResourceModule& aModule, const std::string& aName) {
  const ZqResourceEntry* resource = aModule.Find(aName);
  if (!resource) throw EZqError("The module has no RGBA resource \"" + aName + "\"");
  if (resource->size < 8) throw EZqError("The RGBA resource \"" + aName + "\" is too short for its header");
  const uint64_t width = ReadUInt32(resource->data), height = ReadUInt32(resource->data + 4);
  // In 64 bits: a forged size must not wrap round to a small one.
  const uint64_t pixels = width * height;
  // Dividing the payload avoids multiplying the pixel count: 2 x 2 needs 16 bytes after the
  // header, and 15 / 4 = 3 is refused.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || (resource->size - 8) / 4 < pixels)
    throw EZqError("The RGBA resource \"" + aName + "\" is shorter than its " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels");
  auto bitmap = Create<TBitmap32>(static_cast<int>(width), static_cast<int>(height));
  bitmap->SetDrawMode(dmBlend);
  const unsigned char* p = resource->data + 8;
  TColor32* to = bitmap->Bits();
  for (uint64_t i = 0; i < pixels; ++i, p += 4) to[i] = Color32(p[1], p[2], p[3], p[0]);
  return bitmap;
}
