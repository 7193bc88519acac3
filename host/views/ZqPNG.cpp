/*
 * Writes and reads view pixels as PNG files through libpng. The two public functions own the file,
 * the row pointers and the error text, and pass them to an inner function holding the setjmp
 * point, so these outlive a longjmp out of libpng. The inner function frees libpng's structs and
 * answers false; the public one turns that into an EZqError naming the file.
 */
#include "ZqPNG.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports through longjmp; the message is kept for the exception.
void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // An error callback of libpng must not return. The 1 makes setjmp answer nonzero, which leads to
  // the clean-up branch.
  png_longjmp(png, 1);
}
// Warnings are dropped and the work goes on.
void OnWarning(png_structp, png_const_charp) {}

// No object with a destructor may be created between setjmp and a
// longjmp back to it: everything lives in the callers' frames.
bool Write(FILE* f, const TZqGLPixels& pixels, std::vector<png_bytep>& rows, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Without an info struct setjmp is not reached, and the clean-up passes null in its place.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.Width), static_cast<png_uint_32>(pixels.Height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Read(FILE* f, TZqGLPixels& pixels, std::vector<png_bytep>& rows, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // Decoded size is bounded so a forged header cannot ask for gigabytes.
  if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > (1u << 28)) {
    // The limit is 2^28 pixels: 16384 x 16384 just passes and takes 1 GiB at four bytes each.
    error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Together these turn palette, grey, 16-bit and opaque files into 8-bit RGBA, with alpha 255
  // where the file has none. They must precede png_read_update_info, or the rows would not be four
  // bytes a pixel.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  pixels.Width = static_cast<int>(width);
  pixels.Height = static_cast<int>(height);
  pixels.RGBA.resize(static_cast<size_t>(width) * height * 4);
  rows.resize(height);
  // Taken after the resize, which may move the pixels.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &pixels.RGBA[static_cast<size_t>(y) * width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

void ZqWritePNG(const std::string& path, const TZqGLPixels& pixels) {
  // The row pointers below rely on this size: 2 x 2 pixels need exactly 16 bytes.
  if (pixels.Width <= 0 || pixels.Height <= 0 ||
      pixels.RGBA.size() != static_cast<size_t>(pixels.Width) * pixels.Height * 4)
    throw EZqError("Cannot write \"" + path + "\": no picture to write");
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) throw EZqError("Cannot write \"" + path + "\": " + std::strerror(errno));
  std::vector<png_bytep> rows(static_cast<size_t>(pixels.Height));
  for (int y = 0; y < pixels.Height; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels.At(0, y));
  std::string error;
  // Flushing here brings out a full disk, which fclose in the deleter would pass over in silence.
  if (!Write(f.get(), pixels, rows, error) || std::fflush(f.get()) != 0 || std::ferror(f.get()))
    throw EZqError("Cannot write \"" + path + "\": " + (error.empty() ? std::strerror(errno) : error));
}

TZqGLPixels ZqReadPNG(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) throw EZqError("Cannot read \"" + path + "\": " + std::strerror(errno));
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw EZqError("\"" + path + "\" is not a PNG file");
  // Read leaves the signature to libpng, so the file has to start over.
  std::rewind(f.get());
  TZqGLPixels pixels;
  std::vector<png_bytep> rows;
  std::string error;
  if (!Read(f.get(), pixels, rows, error))
    throw EZqError("Cannot read \"" + path + "\": " + (error.empty() ? "corrupt PNG data" : error));
  return pixels;
}
