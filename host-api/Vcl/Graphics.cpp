/*
 * Holds pictures as RGBA pixels, top row first and without gaps between rows, and reads, draws,
 * scales and writes them. TPicture picks a graphic class by file extension from a shared, locked
 * table, whereas TBitmap goes by the first bytes of the data. PNG work is left to libpng, and BMP
 * is read and written by hand. Loading decodes into separate storage and takes it over only on
 * success, so a failed load leaves the old picture in place.
 */
#include "Vcl/Graphics.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "ZqCore/ZqStreams.h"
#include "Vcl/VclText.h"
#include "ZqCore/ZqStrings.h"

// A colour without the full clSystemColor mark passes through unchanged. Otherwise the low byte
// selects from a fixed palette, so the result does not depend on the desktop's settings; an index
// not listed gives mid grey.
TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) != clSystemColor) return color;
  switch (color & 0xFF) {
    case 0: return ColorFromRGB(0xC8, 0xC8, 0xC8);
    case 1: return clBlack;
    case 2: return ColorFromRGB(0x99, 0xB4, 0xD1);
    case 5: return clWhite;
    case 6: return ColorFromRGB(0x64, 0x64, 0x64);
    case 8: return clBlack;
    case 13: return ColorFromRGB(0x00, 0x78, 0xD7);
    case 14: return clWhite;
    case 15: return ColorFromRGB(0xF0, 0xF0, 0xF0);
    case 16: return ColorFromRGB(0xA0, 0xA0, 0xA0);
    case 17: return ColorFromRGB(0x6D, 0x6D, 0x6D);
    case 18: return clBlack;
    case 20: return clWhite;
    case 21: return ColorFromRGB(0x69, 0x69, 0x69);
    case 22: return ColorFromRGB(0xE3, 0xE3, 0xE3);
    case 23: return clBlack;
    case 24: return ColorFromRGB(0xFF, 0xFF, 0xE1);
    case 26: return ColorFromRGB(0x00, 0x66, 0xCC);
    case 29: return ColorFromRGB(0x33, 0x99, 0xFF);
    default: return ColorFromRGB(0x80, 0x80, 0x80);
  }
}

// ---------------------------------------------------------------- TBitmap

namespace {

// Larger pictures are taken for corrupt headers.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

std::string ReadWholeFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EZqError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  return ZqReadRest(in);
}

// Reads little-endian numbers of up to 4 bytes, from the last byte down: 80 07 gives 0x07, then
// 0x0780 = 1920.
uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

struct TDecoded {
  int width = 0, height = 0;
  std::vector<TRGBA> pixels;
};

TDecoded DecodeBmp(const uint8_t* data, size_t size) {
  // 54 bytes are the 14 of the file header and the 40 of the smallest info header accepted, so the
  // fixed offsets read below lie within the data.
  if (size < 54) throw EZqError("BMP header is cut short");
  uint32_t offset = Le(data + 10, 4);
  uint32_t headerSize = Le(data + 14, 4);
  // Widened to size_t so that, where that has 64 bits, a huge header size cannot wrap round and
  // pass the test.
  if (headerSize < 40 || 14 + size_t{headerSize} > size) throw EZqError("BMP header is cut short");
  int32_t width = static_cast<int32_t>(Le(data + 18, 4));
  int32_t height = static_cast<int32_t>(Le(data + 22, 4));
  uint32_t bits = Le(data + 28, 2);
  uint32_t compression = Le(data + 30, 4);
  if (compression != 0 || (bits != 24 && bits != 32))
    throw EZqError("BMP of " + std::to_string(bits) + " bits, compression " +
                   std::to_string(compression) + " is not read (only 24 and 32 bits, uncompressed)");
  bool topDown = height < 0;
  // A negative height marks rows stored from the top down. It is widened before the sign changes,
  // as the lowest 32-bit value has no positive counterpart.
  int64_t h = topDown ? -int64_t{height} : height;
  // The limit of 2^28 pixels equals a picture of 16384 x 16384. The product is taken in 64 bits,
  // where two 32-bit sizes cannot overflow.
  if (width <= 0 || h <= 0 || int64_t{width} * h > kMaxPixels)
    throw EZqError("BMP size " + std::to_string(width) + " x " + std::to_string(h) + " is invalid");
  // Rows are padded to whole groups of 4 bytes. At 24 bits and a width of 5, (120 + 31) / 32 = 4
  // groups make 16 bytes, of which 15 hold pixels.
  size_t stride = ((size_t{bits} * static_cast<size_t>(width) + 31) / 32) * 4;
  // The offset is tested first because the subtraction would wrap below zero. Dividing the
  // remaining bytes by the stride avoids a product that might overflow. The last row needs its
  // padding too.
  if (offset > size || (size - offset) / stride < static_cast<size_t>(h))
    throw EZqError("BMP pixel data is cut short: " + std::to_string(size - std::min<size_t>(offset, size)) +
                   " bytes for " + std::to_string(stride * static_cast<size_t>(h)));
  TDecoded out;
  out.width = width;
  out.height = static_cast<int>(h);
  out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(h));
  bool anyAlpha = false;
  size_t bpp = bits / 8;
  for (int64_t y = 0; y < h; ++y) {
    // Files normally start with the bottom row: with 3 rows, y = 0 reads stored row 2.
    const uint8_t* row = data + offset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
    TRGBA* dst = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + bpp * static_cast<size_t>(x);
      // The file stores blue, green, red and then the fourth byte; 24-bit pixels become opaque.
      dst[x] = TRGBA{p[2], p[1], p[0], bpp == 4 ? p[3] : uint8_t{255}};
      anyAlpha |= bpp == 4 && p[3] != 0;
    }
  }
  // 32-bit bitmaps without alpha leave the fourth byte at zero.
  if (bpp == 4 && !anyAlpha)
    for (TRGBA& p : out.pixels) p.A = 255;
  return out;
}

// Uses libpng's simplified reading: the first call parses the header, the second converts the
// pixels to the format set in between. The size is checked between the two, before any pixel
// memory is taken.
TDecoded DecodePng(const void* data, size_t size) {
  png_image image;
  // libpng requires the structure to be zeroed, with the version set, before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size))
    throw EZqError(std::string("PNG cannot be read: ") + image.message);
  if (int64_t{image.width} * image.height > kMaxPixels) {
    // The finishing call is not reached on this path, so what libpng allocated is freed here.
    png_image_free(&image);
    throw EZqError("PNG size is too large");
  }
  // Makes libpng turn palette, grey and 16-bit pictures alike into 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  TDecoded out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  // The bytes go straight into the vector, so TRGBA must stay four bytes in the order R, G, B, A.
  // A row stride of 0 tells libpng that the rows follow each other without gaps.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw EZqError("PNG cannot be read: " + message);
  }
  return out;
}

}  // namespace

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

// Keeps the overlap at the top left and crops the rest; negative sizes count as 0. Going from 4 x
// 4 to 2 x 6 copies 4 rows of 2 pixels.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == p_width && height == p_height) return;
  // A second buffer is needed because a new width moves the start of each row after the first. If
  // the allocation throws, the bitmap is still as it was.
  std::vector<TRGBA> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < std::min(height, p_height); ++y)
    std::copy_n(&p_pixels[static_cast<size_t>(y) * static_cast<size_t>(p_width)],
                std::min(width, p_width), &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)]);
  p_pixels.swap(pixels);
  p_width = width;
  p_height = height;
}

void TBitmap::CheckPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= p_width || y >= p_height)
    throw EZqError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                   std::to_string(p_width) + " x " + std::to_string(p_height) + " bitmap");
}

// The pointer covers p_width pixels and goes stale when the bitmap is resized or loaded again.
// Checking x = 0 makes a bitmap of zero width throw as well.
TRGBA* TBitmap::ScanLine(int y) {
  CheckPixel(0, y);
  return &p_pixels[static_cast<size_t>(y) * static_cast<size_t>(p_width)];
}

const TRGBA* TBitmap::ScanLine(int y) const {
  CheckPixel(0, y);
  return &p_pixels[static_cast<size_t>(y) * static_cast<size_t>(p_width)];
}

TRGBA TBitmap::GetPixel(int x, int y) const {
  CheckPixel(x, y);
  return p_pixels[static_cast<size_t>(y) * static_cast<size_t>(p_width) + static_cast<size_t>(x)];
}

void TBitmap::SetPixel(int x, int y, TRGBA pixel) {
  CheckPixel(x, y);
  p_pixels[static_cast<size_t>(y) * static_cast<size_t>(p_width) + static_cast<size_t>(x)] = pixel;
}

// The alpha is dropped here and SetPixelColor writes 255, so reading a colour and writing it back
// makes a translucent pixel opaque.
TColor TBitmap::GetPixelColor(int x, int y) const {
  TRGBA p = GetPixel(x, y);
  return ColorFromRGB(p.R, p.G, p.B);
}

void TBitmap::SetPixelColor(int x, int y, TColor color) {
  color = ColorToRGB(color);
  SetPixel(x, y, TRGBA{ColorRed(color), ColorGreen(color), ColorBlue(color), 255});
}

void TBitmap::Fill(TRGBA pixel) { std::fill(p_pixels.begin(), p_pixels.end(), pixel); }

// Replaces the target pixels, alpha included, without blending. Parts outside the target are
// skipped: drawn at x = -2, a source shows from its third column on.
void TBitmap::Draw(int x, int y, const TBitmap& source) {
  for (int sy = 0; sy < source.p_height; ++sy) {
    int ty = y + sy;
    if (ty < 0 || ty >= p_height) continue;
    for (int sx = 0; sx < source.p_width; ++sx) {
      int tx = x + sx;
      if (tx < 0 || tx >= p_width) continue;
      p_pixels[static_cast<size_t>(ty) * static_cast<size_t>(p_width) + static_cast<size_t>(tx)] =
          source.p_pixels[static_cast<size_t>(sy) * static_cast<size_t>(source.p_width) +
                          static_cast<size_t>(sx)];
    }
  }
}

void TBitmap::DrawOver(int x, int y, const TBitmap& source) {
  for (int sy = 0; sy < source.p_height; ++sy) {
    const int ty = y + sy;
    if (ty < 0 || ty >= p_height) continue;
    const TRGBA* from = source.ScanLine(sy);
    TRGBA* to = ScanLine(ty);
    for (int sx = 0; sx < source.p_width; ++sx) {
      const int tx = x + sx;
      if (tx < 0 || tx >= p_width) continue;
      const TRGBA s = from[sx];
      TRGBA& d = to[tx];
      // An opaque source pixel hides what lies below, and a fully transparent target has nothing
      // to add, so the source pixel is taken as it is.
      if (s.A == 255 || d.A == 0) {
        d = s;
        continue;
      }
      // Source over destination, in whole numbers.
      const int a = s.A, rest = d.A * (255 - a) / 255, out = a + rest;
      if (out == 0) continue;
      auto mix = [&](uint8_t sc, uint8_t dc) { return static_cast<uint8_t>((sc * a + dc * rest) / out); };
      d = {mix(s.R, d.R), mix(s.G, d.G), mix(s.B, d.B), static_cast<uint8_t>(out)};
    }
  }
}

// Scales by taking one source pixel for each target pixel, without smoothing. The result is
// opaque: the source's alpha is neither blended nor copied.
void TBitmap::StretchDraw(const TRect& r, const TBitmap& source) {
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Only the loop is clipped. Source positions are still counted from the corner of the whole
  // rectangle, so a part outside the bitmap does not shift or squeeze the picture.
  const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, p_width);
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, p_height);
  for (int y = y0; y < y1; ++y) {
    // Stretching 50 rows to 200 maps row 199 to 199 * 50 / 200 = 49, the last one, so the index
    // stays below sh. The product is taken in 64 bits to keep large sizes from overflowing.
    const int sy = static_cast<int>(static_cast<int64_t>(y - r.Top) * sh / h);
    const TRGBA* from = source.ScanLine(sy);
    TRGBA* to = ScanLine(y);
    for (int x = x0; x < x1; ++x) {
      TRGBA pixel = from[static_cast<int64_t>(x - r.Left) * sw / w];
      pixel.A = 255;
      to[x] = pixel;
    }
  }
}

void TBitmap::LoadFromMemory(const void* data, size_t size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  TDecoded decoded;
  // The size is tested before the bytes are compared, so short or empty data ends in the error
  // below.
  if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0)
    decoded = DecodePng(data, size);
  else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    decoded = DecodeBmp(bytes, size);
  else
    throw EZqError("Not a PNG or BMP picture");
  // Reached only when decoding succeeded. The transparency settings are not touched by a load.
  p_width = decoded.width;
  p_height = decoded.height;
  p_pixels.swap(decoded.pixels);
  p_pixelFormat = pf32bit;
}

// Writes 24-bit rows, so the alpha is lost. LoadFromMemory reads the result of a non-empty bitmap
// back with each pixel opaque.
std::string TBitmap::SaveToBmp() const {
  // Rounds the row up to a multiple of 4 bytes: a width of 5 gives (15 + 3) / 4 * 4 = 16.
  const size_t stride = (static_cast<size_t>(p_width) * 3 + 3) / 4 * 4;
  const size_t pixelBytes = stride * static_cast<size_t>(p_height);
  // Starting from zeros matters: the header fields not put below, such as the compression, and the
  // row padding keep this value.
  std::string out(54 + pixelBytes, '\0');
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<uint32_t>(out.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(p_width), 4);
  // A positive height announces rows from the bottom up, which is why the loop below writes row 0
  // last in the data.
  put(22, static_cast<uint32_t>(p_height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(pixelBytes), 4);
  // The field counts pixels per metre: 72 / 0.0254 is about 2835.
  put(38, 2835, 4);  // 72 dpi
  put(42, 2835, 4);
  for (int y = 0; y < p_height; ++y) {
    const TRGBA* row = ScanLine(y);
    char* to = &out[54 + stride * static_cast<size_t>(p_height - 1 - y)];
    for (int x = 0; x < p_width; ++x) {
      to[3 * x] = static_cast<char>(row[x].B);
      to[3 * x + 1] = static_cast<char>(row[x].G);
      to[3 * x + 2] = static_cast<char>(row[x].R);
    }
  }
  return out;
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  // Stays outside the try block because its error already names the file.
  std::string bytes = ReadWholeFile(fileName);
  try {
    LoadFromMemory(bytes.data(), bytes.size());
  } catch (const EZqError& e) {
    throw EZqError("Cannot read picture \"" + fileName + "\": " + e.what());
  }
}

// The data is PNG whatever the name's extension. A file named .bmp still loads again, since
// LoadFromMemory goes by the signature.
void TBitmap::SaveToFile(const std::string& fileName) const {
  if (p_width == 0 || p_height == 0)
    throw EZqError("Cannot write an empty bitmap to \"" + fileName + "\"");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p_width);
  image.height = static_cast<png_uint_32>(p_height);
  image.format = PNG_FORMAT_RGBA;
  // The first 0 keeps the 8-bit samples as they are, and the second says that the rows are packed
  // without gaps.
  if (!png_image_write_to_file(&image, fileName.c_str(), 0, p_pixels.data(), 0, nullptr))
    throw EZqError("Cannot write picture \"" + fileName + "\": " + image.message);
}

Owned<TGraphic> TBitmap::Clone() const {
  auto copy = Create<TBitmap>();
  AssignTo(*copy);
  return copy;
}

// Clone and TPicture::GetBitmap copy through here, so a new field of TBitmap must be added or
// their copies lose it.
void TBitmap::AssignTo(TBitmap& target) const {
  if (&target == this) return;
  target.p_width = p_width;
  target.p_height = p_height;
  target.p_pixels = p_pixels;
  target.p_pixelFormat = p_pixelFormat;
  target.p_transparent = p_transparent;
  target.p_transparentColor = p_transparentColor;
}

// ---------------------------------------------------------------- TPicture

namespace {

// The map may be read or changed only while the mutex is held.
struct TFormats {
  std::mutex mutex;
  std::map<std::string, TPicture::TGraphicFactory> byExtension;
};

TFormats& Formats() {
  // Built on first use, so formats can be registered from other files' global initialisers. It is
  // never deleted and stays usable while the process exits.
  static TFormats* formats = [] {
    auto* f = new TFormats;
    auto bitmap = [] { return Owned<TGraphic>(Create<TBitmap>().release()); };
    f->byExtension[".png"] = bitmap;
    f->byExtension[".bmp"] = bitmap;
    return f;
  }();
  return *formats;
}

}  // namespace

// Brings the extension to the form of the table's keys: "JPG" and ".jpg" both become ".jpg".
// Registering an extension again replaces its factory.
void TPicture::RegisterFileFormat(const std::string& extension, TGraphicFactory factory) {
  std::string ext = extension;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  for (char& c : ext) c = VclText::Lower(c);
  TFormats& f = Formats();
  std::lock_guard lock(f.mutex);
  f.byExtension[ext] = std::move(factory);
}

// Turns whatever the picture holds into a bitmap that the picture owns. A graphic of another class
// is converted and then destroyed, so pointers to it go stale; an empty picture gets a new bitmap.
TBitmap& TPicture::GetBitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(p_graphic.get())) return *bitmap;
  auto bitmap = Create<TBitmap>();
  // Converted before the old graphic is replaced, so an error here leaves the picture unchanged.
  if (p_graphic) p_graphic->AssignTo(*bitmap);
  TBitmap& result = *bitmap;
  p_graphic.reset(bitmap.release());
  return result;
}

void TPicture::LoadFromFile(const std::string& fileName) {
  TGraphicFactory factory;
  {
    TFormats& f = Formats();
    std::lock_guard lock(f.mutex);
    auto it = f.byExtension.find(LowerExtension(fileName));
    // The factory is copied and run after the lock is gone. Files then load without blocking other
    // threads, and a factory may itself call RegisterFileFormat, which would otherwise lock the
    // same mutex twice.
    if (it != f.byExtension.end()) factory = it->second;
  }
  if (!factory) throw EZqError("Unknown picture file extension of \"" + fileName + "\"");
  Owned<TGraphic> graphic = factory();
  graphic->LoadFromFile(fileName);
  // Replaced only after the file has loaded, so an error keeps the old graphic.
  p_graphic = std::move(graphic);
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (!p_graphic) throw EZqError("Cannot write an empty picture to \"" + fileName + "\"");
  p_graphic->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture& source) {
  if (&source == this) return;
  // The copy is independent of the source, and an empty source empties this picture.
  p_graphic = source.p_graphic ? source.p_graphic->Clone() : nullptr;
}
