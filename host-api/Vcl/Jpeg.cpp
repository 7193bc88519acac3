/*
 * Keeps a JPEG as its compressed bytes plus the size read from its header, and converts between
 * those bytes and a TBitmap through the TurboJPEG codec. Loading runs from file to stream to
 * memory, where the header is checked and the bytes are copied; pixels are decoded only in Decode,
 * which both AssignTo and DecodeStrictly call. Assign goes the other way and replaces the bytes
 * with a fresh encoding. An empty byte vector stands for an empty picture: it decodes to a 0 x 0
 * bitmap and cannot be saved.
 */
#include "Vcl/Jpeg.h"

#include <turbojpeg.h>

#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>

namespace {

// Ties a codec handle to a scope, so that each throw in the functions below still destroys it.
// Copying is deleted because two owners would destroy the same handle twice.
struct TTurboHandle {
  explicit TTurboHandle(tjhandle aHandle) : handle(aHandle) {
    // Without a handle there is no codec to ask, so the message comes from the library's global
    // error text.
    if (!handle) throw EZqError(std::string("Cannot start the JPEG codec: ") + tjGetErrorStr2(nullptr));
  }
  ~TTurboHandle() { tjDestroy(handle); }
  TTurboHandle(const TTurboHandle&) = delete;
  TTurboHandle& operator=(const TTurboHandle&) = delete;
  std::string Error() const { return tjGetErrorStr2(handle); }
  tjhandle handle;
};

// Registered so that TPicture loads ".jpg" and ".jpeg" files.
const bool registered = [] {
  // The factory hands its new picture over as the base type TGraphic, which is all the format
  // registry deals in.
  auto jpeg = [] { return Owned<TGraphic>(Create<TJPEGImage>().release()); };
  TPicture::RegisterFileFormat(".jpg", jpeg);
  TPicture::RegisterFileFormat(".jpeg", jpeg);
  return true;
}();

}  // namespace

void TJPEGImage::SetCompressionQuality(int quality) {
  // Out-of-range values are clamped, not refused: 0 becomes 1 and 150 becomes 100. Bytes already
  // held are not encoded again.
  p_quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

void TJPEGImage::LoadFromMemory(const void* data, size_t size) {
  TTurboHandle codec(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (size == 0 ||
      tjDecompressHeader3(codec.handle, static_cast<const unsigned char*>(data), size, &width, &height,
                          &subsampling, &colorspace) != 0)
    throw EZqError("Not a JPEG picture: " + (size == 0 ? std::string("no data") : codec.Error()));
  // The header reader answers 0 x 0 when the data ends before a frame
  // header says how large the picture is.
  if (width == 0 || height == 0) throw EZqError("The JPEG picture has no frame header");
  // A damaged header must not make the decoder ask for gigabytes.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 28))
    throw EZqError("The JPEG picture is too large: " + std::to_string(width) + " x " + std::to_string(height));
  auto bytes = static_cast<const uint8_t*>(data);
  // The members change only after every check has passed, so a refused picture leaves the old one
  // in place.
  p_data.assign(bytes, bytes + size);
  p_width = width;
  p_height = height;
}

void TJPEGImage::LoadFromStream(std::istream& stream) {
  // Stream buffer iterators take the raw bytes; formatted reading would skip those that look like
  // white space.
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  LoadFromMemory(bytes.data(), bytes.size());
}

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open picture \"" + fileName + "\"");
  try {
    LoadFromStream(file);
  } catch (const EZqError& e) {
    // Raised again so that the message names the file, which the stream and memory loaders do not
    // know.
    throw EZqError("Cannot read picture \"" + fileName + "\": " + e.what());
  }
}

void TJPEGImage::SaveToFile(const std::string& fileName) const {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  SaveToStream(file);
  // Closing flushes the last buffered bytes, so the test after it also catches a disk that fills
  // up at the end, as well as a file that never opened.
  file.close();
  if (!file) throw EZqError("Cannot write picture \"" + fileName + "\"");
}

void TJPEGImage::SaveToStream(std::ostream& stream) const {
  if (p_data.empty()) throw EZqError("Cannot write an empty JPEG picture");
  stream.write(reinterpret_cast<const char*>(p_data.data()), static_cast<std::streamsize>(p_data.size()));
}

Owned<TGraphic> TJPEGImage::Clone() const {
  auto copy = Create<TJPEGImage>();
  copy->p_data = p_data;
  copy->p_width = p_width;
  copy->p_height = p_height;
  copy->p_quality = p_quality;
  return copy;
}

void TJPEGImage::AssignTo(TBitmap& target) const { Decode(target, true); }

void TJPEGImage::DecodeStrictly(TBitmap& target) const { Decode(target, false); }

void TJPEGImage::Decode(TBitmap& target, bool acceptWarnings) const {
  if (p_data.empty()) {
    target.SetSize(0, 0);
    return;
  }
  TTurboHandle codec(tjInitDecompress());
  // Decoding goes into a separate bitmap that is assigned to the target at the very end, so a
  // failed decode leaves the target untouched.
  TBitmap decoded(p_width, p_height);
  static_assert(sizeof(TRGBA) == 4);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The colour space is not kept at loading, so the header is read again to learn it.
  tjDecompressHeader3(codec.handle, p_data.data(), p_data.size(), &width, &height, &subsampling, &colorspace);
  // CMYK is decoded as stored (inverted, as Adobe writes it) and turned
  // into RGB here; every other colour space the codec converts itself.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // A pitch of 0 means rows packed without gaps, so the bitmap's rows must follow each other in
  // memory from ScanLine(0), four bytes a pixel. A non-zero result passes only when warnings are
  // accepted and the codec reports no more than a warning.
  if (tjDecompress2(codec.handle, p_data.data(), p_data.size(),
                    reinterpret_cast<unsigned char*>(decoded.ScanLine(0)), p_width, 0, p_height,
                    cmyk ? TJPF_CMYK : TJPF_RGBA, acceptWarnings ? 0 : TJFLAG_STOPONWARNING) != 0 &&
      (!acceptWarnings || tjGetErrorCode(codec.handle) != TJERR_WARNING))
    throw EZqError("Cannot decode JPEG picture: " + codec.Error());
  if (cmyk)
    for (int y = 0; y < p_height; ++y) {
      TRGBA* row = decoded.ScanLine(y);
      for (int x = 0; x < p_width; ++x) {
        const uint8_t* inks = reinterpret_cast<const uint8_t*>(&row[x]);
        // With inverted inks 255 means no ink, so a channel is ink times black over 255, rounded:
        // 200 with black 128 gives (25600 + 127) / 255 = 100. The black value is captured by copy,
        // as the inks lie in the very pixel being replaced.
        auto channel = [k = inks[3]](uint8_t aInk) { return static_cast<uint8_t>((aInk * k + 127) / 255); };
        row[x] = TRGBA{channel(inks[0]), channel(inks[1]), channel(inks[2]), 255};
      }
    }
  decoded.SetPixelFormat(pf24bit);
  target.Assign(decoded);
}

void TJPEGImage::Assign(const TBitmap& source) {
  if (source.Empty()) {
    p_data.clear();
    p_width = p_height = 0;
    return;
  }
  TTurboHandle codec(tjInitCompress());
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // RGBX makes the codec skip the fourth byte of each pixel. With a null buffer the codec
  // allocates the output itself.
  int rc = tjCompress2(codec.handle, reinterpret_cast<const unsigned char*>(source.ScanLine(0)),
                       source.GetWidth(), 0, source.GetHeight(), TJPF_RGBX, &out, &outSize, TJSAMP_420,
                       p_quality, 0);
  // Takes the codec's buffer before the result is tested, so it is released with tjFree on the
  // error path too.
  std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, &tjFree);
  if (rc != 0) throw EZqError("Cannot encode JPEG picture: " + codec.Error());
  p_data.assign(out, out + outSize);
  p_width = source.GetWidth();
  p_height = source.GetHeight();
}
