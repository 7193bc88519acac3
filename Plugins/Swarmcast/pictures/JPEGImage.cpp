/*
 * Decodes JPEG data into packed RGBA pixels with libjpeg-turbo, encodes them again, and lets
 * TPicture open such files by extension. Loading a file goes through the memory loader, which
 * decodes into a local buffer and hands it over only on success. Bitmap pixels come in through
 * Assign and go out through AssignTo. The pixel count is kept equal to width times height, which
 * the row arithmetic relies on.
 */
#include "pictures/JPEGImage.h"

#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace {

struct HandleFree {
  // Lets the smart pointer release the codec when an error is thrown as well as on a normal
  // return.
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleFree>;

}  // namespace

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EZqError("Cannot open picture \"" + fileName + "\"");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  LoadFromMemory(bytes.data(), bytes.size(), fileName);
}

void TJPEGImage::LoadFromMemory(const void* aData, size_t aSize, const std::string& aName) {
  Handle handle(tjInitDecompress());
  if (!handle) throw EZqError("Cannot start the JPEG decoder");
  auto* data = static_cast<const unsigned char*>(aData);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The tests run left to right: the header is parsed only for 1 to 2147483647 bytes, and that
  // call fills in the dimensions tested after it.
  if (aSize == 0 || aSize > 0x7fffffffu ||
      tjDecompressHeader3(handle.get(), data, aSize, &width, &height,
                          &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0)
    throw EZqError("\"" + aName + "\" is not a JPEG picture");
  // A damaged header must not make the decoder ask for gigabytes.
  if (static_cast<int64_t>(width) * height > (int64_t{1} << 28))
    throw EZqError("The JPEG picture \"" + aName + "\" is too large");
  // The limit just checked is 268435456 pixels: 16384 by 16384 still passes, one more row does
  // not. At four bytes a pixel this buffer stays within 1 GiB.
  std::vector<TRGBA> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Pitch 0 means rows without gaps, as the vector holds them. Stopping on warnings turns
  // truncated data into an error instead of a partly filled picture.
  if (tjDecompress2(handle.get(), data, aSize,
                    reinterpret_cast<unsigned char*>(pixels.data()), width, 0, height, TJPF_RGBA,
                    TJFLAG_STOPONWARNING) != 0)
    throw EZqError("The JPEG picture \"" + aName + "\" is damaged: " +
                   tjGetErrorStr2(handle.get()));
  p_Width = width;
  p_Height = height;
  p_Pixels = std::move(pixels);
}

void TJPEGImage::SaveToFile(const std::string& fileName) const {
  if (p_Width == 0 || p_Height == 0) throw EZqError("Cannot write an empty picture to \"" + fileName + "\"");
  Handle handle(tjInitCompress());
  if (!handle) throw EZqError("Cannot start the JPEG encoder");
  // Given a null pointer, the encoder allocates the output itself, so both the failing and the
  // normal path must release it with tjFree.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(p_Pixels.data()), p_Width, 0,
                  p_Height, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0) != 0) {
    tjFree(out);
    throw EZqError("Cannot encode \"" + fileName + "\" as JPEG");
  }
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
  tjFree(out);
  if (!file) throw EZqError("Cannot write \"" + fileName + "\"");
}

void TJPEGImage::Assign(const TBitmap& aSource) {
  p_Width = aSource.GetWidth();
  p_Height = aSource.GetHeight();
  p_Pixels.assign(static_cast<size_t>(p_Width) * static_cast<size_t>(p_Height), TRGBA{});
  for (int y = 0; y < p_Height; ++y)
    std::copy_n(aSource.ScanLine(y), p_Width,
                p_Pixels.begin() + static_cast<std::ptrdiff_t>(y) * p_Width);
}

Owned<TGraphic> TJPEGImage::Clone() const {
  auto copy = Create<TJPEGImage>();
  copy->p_Width = p_Width;
  copy->p_Height = p_Height;
  copy->p_Pixels = p_Pixels;
  return copy;
}

void TJPEGImage::AssignTo(TBitmap& target) const {
  target.SetSize(p_Width, p_Height);
  for (int y = 0; y < p_Height; ++y)
    std::copy_n(p_Pixels.begin() + static_cast<std::ptrdiff_t>(y) * p_Width, p_Width,
                target.ScanLine(y));
  target.SetPixelFormat(pf24bit);
}

void RegisterJPEGFormat() {
  // Keeps repeated or concurrent calls from registering the extensions twice.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* extension : {".jpg", ".jpeg"})
      TPicture::RegisterFileFormat(extension, [] { return Owned<TGraphic>(Create<TJPEGImage>().release()); });
  });
}

Owned<TBitmap> LoadPictureBitmap(const std::string& aFileName) {
  // Must come before the load, which finds the graphic class by extension.
  RegisterJPEGFormat();
  TPicture picture;
  picture.LoadFromFile(aFileName);
  auto bitmap = Create<TBitmap>();
  if (picture.GetGraphic()) picture.GetGraphic()->AssignTo(*bitmap);
  bitmap->SetPixelFormat(pf32bit);
  return bitmap;
}
