// Reads any bytes as a JPEG photograph's EXIF data, then every property
// and the thumbnail. A clear error is a fine answer; a crash or a hang is not.
#include <cstdint>
#include <exception>
#include <functional>
#include <sstream>
#include <string>

#include "Vcl/Jpeg.h"
#include "pictures/ExifInfo.h"

namespace {

// Runs one read and swallows a std::exception from it, so a property that refuses its data does
// not keep the later ones from being read. Anything not derived from std::exception still gets out
// and ends the run. The function is called before Try returns, so the lambdas may capture locals
// and loop counters by reference.
void Try(const std::function<void()>& aRead) {
  try {
    aRead();
  } catch (const std::exception&) {
  }
}

// Pictures whose header asks for more pixels are not decoded: the bytes
// are fuzzed, not the decoder's memory.
bool SmallPicture(const std::string& aBytes) {
  // The try covers the load as well as the size test, because bytes that are no picture are a
  // normal input here.
  try {
    TJPEGImage image;
    image.LoadFromMemory(aBytes.data(), aBytes.size());
    // The width is widened first, so the product is worked out in 64 bits and two large sides
    // cannot overflow an int. The shift binds tighter than the comparison, so the limit is
    // 1,048,576 pixels and is itself allowed: 1024 x 1024 passes, 1025 x 1024 = 1,049,600 does
    // not.
    return int64_t{image.GetWidth()} * image.GetHeight() <= 1 << 20;
  } catch (const std::exception&) {
    // A picture that fails to load counts as not small, which makes the caller skip the thumbnail.
    return false;
  }
}

}  // namespace

// Works in three stages: parse the input, read the properties one by one, then draw the thumbnail
// if its source picture is small enough. Only a failed parse ends the input early; a refusal in a
// later Try leaves the rest to run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  // Built from pointer and size, so zero bytes in the input are kept. The string is needed again
  // below, where the thumbnail's source is cut out of it.
  const std::string bytes(reinterpret_cast<const char*>(aData), aSize);
  auto exif = Create<TExifInfo>(nullptr);
  // The stream holds its own copy of the bytes and is used twice: for the parse here and for the
  // thumbnail at the end.
  std::istringstream stream(bytes);
  try {
    exif->ReadExifData(stream);
  } catch (const std::exception&) {
    // The getters are only tried on an object whose parse returned normally.
    return 0;
  }
  // Set after the parse, so ReadExifData runs without this handler. It ignores the error number
  // and answers each call with false through the reference parameter.
  exif->OnError = [](TObject*, int32_t, bool& aAllow) { aAllow = false; };
  // Each getter has a Try of its own, and its value is thrown away: nothing is compared, the call
  // just has to return or throw a std::exception.
  Try([&] { (void)exif->GetImageWidth(); });
  Try([&] { (void)exif->GetImageLength(); });
  Try([&] { (void)exif->GetCompression(); });
  Try([&] { (void)exif->GetCompressionText(); });
  Try([&] { (void)exif->GetPhotometric(); });
  Try([&] { (void)exif->GetPhotometricText(); });
  Try([&] { (void)exif->GetImageDescription(); });
  Try([&] { (void)exif->GetMake(); });
  Try([&] { (void)exif->GetModel(); });
  Try([&] { (void)exif->GetStripOffsetsCount(); });
  Try([&] { (void)exif->GetOrientation(); });
  Try([&] { (void)exif->GetSamplesPerPixel(); });
  Try([&] { (void)exif->GetRowsPerStrip(); });
  Try([&] { (void)exif->GetStripByteCountsCount(); });
  Try([&] { (void)exif->GetXResolution(); });
  Try([&] { (void)exif->GetYResolution(); });
  Try([&] { (void)exif->GetPlanarConfiguration(); });
  Try([&] { (void)exif->GetResolutionUnit(); });
  Try([&] { (void)exif->GetResolutionUnitText(); });
  Try([&] { (void)exif->GetSoftware(); });
  Try([&] { (void)exif->GetDateTimeText(); });
  Try([&] { (void)exif->GetDateTime(); });
  Try([&] { (void)exif->GetArtist(); });
  Try([&] { (void)exif->GetYCbCrSubSampling(); });
  Try([&] { (void)exif->GetYCbCrPositioning(); });
  Try([&] { (void)exif->GetCopyright(); });
  Try([&] { (void)exif->GetExifIFDPointer(); });
  Try([&] { (void)exif->GetGPSInfoIFDPointer(); });
  Try([&] { (void)exif->GetStripsPerImage(); });
  Try([&] { (void)exif->GetExposureTime(); });
  Try([&] { (void)exif->GetFNumber(); });
  Try([&] { (void)exif->GetExposureProgram(); });
  Try([&] { (void)exif->GetExposureProgramText(); });
  Try([&] { (void)exif->GetSpectralSensivity(); });
  Try([&] { (void)exif->GetISOSpeedRatingCount(); });
  Try([&] { (void)exif->GetExifVersion(); });
  Try([&] { (void)exif->GetDateTimeOriginalText(); });
  Try([&] { (void)exif->GetDateTimeOriginal(); });
  Try([&] { (void)exif->GetDateTimeDigitizedText(); });
  Try([&] { (void)exif->GetDateTimeDigitized(); });
  Try([&] { (void)exif->GetComponentsConfigurationText(); });
  Try([&] { (void)exif->GetCompressedBitsPerPixel(); });
  Try([&] { (void)exif->GetShutterSpeedValue(); });
  Try([&] { (void)exif->GetShutterSpeedTime(); });
  Try([&] { (void)exif->GetApertureValue(); });
  Try([&] { (void)exif->GetBrightnessValue(); });
  Try([&] { (void)exif->GetExposureBiasValue(); });
  Try([&] { (void)exif->GetMaxApatureValue(); });
  Try([&] { (void)exif->GetMinFNumber(); });
  Try([&] { (void)exif->GetSubjectDistance(); });
  Try([&] { (void)exif->GetMeteringMode(); });
  Try([&] { (void)exif->GetMeteringModeText(); });
  Try([&] { (void)exif->GetLightSource(); });
  Try([&] { (void)exif->GetLightSourceText(); });
  Try([&] { (void)exif->GetFlashValue(); });
  Try([&] { (void)exif->GetFlash(); });
  Try([&] { (void)exif->GetFlashReturn(); });
  Try([&] { (void)exif->GetFocalLength(); });
  Try([&] { (void)exif->GetUserComment(); });
  Try([&] { (void)exif->GetUserCommentStyle(); });
  Try([&] { (void)exif->GetSubsecTime(); });
  Try([&] { (void)exif->GetSubsecTimeOriginal(); });
  Try([&] { (void)exif->GetSubsecTimeDigitized(); });
  Try([&] { (void)exif->GetFlashPixVersion(); });
  Try([&] { (void)exif->GetColorSpace(); });
  Try([&] { (void)exif->GetColorSpaceText(); });
  Try([&] { (void)exif->GetPixelXDimension(); });
  Try([&] { (void)exif->GetPixelYDimension(); });
  Try([&] { (void)exif->GetRelatedSoundFile(); });
  Try([&] { (void)exif->GetInteroperabilityIFDPointer(); });
  Try([&] { (void)exif->GetFlashEnergy(); });
  Try([&] { (void)exif->GetFocalPlaneXResolution(); });
  Try([&] { (void)exif->GetFocalPlaneYResolution(); });
  Try([&] { (void)exif->GetFocalPlaneResolutionUnit(); });
  Try([&] { (void)exif->GetFocalPlaneResolutionUnitText(); });
  Try([&] { (void)exif->GetSubjectLocationX(); });
  Try([&] { (void)exif->GetSubjectLocationY(); });
  Try([&] { (void)exif->GetExposureIndex(); });
  Try([&] { (void)exif->GetSensingMethod(); });
  Try([&] { (void)exif->GetSensingMethodText(); });
  Try([&] { (void)exif->GetFileSource(); });
  Try([&] { (void)exif->GetSceneType(); });
  Try([&] { (void)exif->GetGPSLatitudeRef(); });
  Try([&] { (void)exif->GetGPSLongitudeRef(); });
  Try([&] { (void)exif->GetGPSAltitudeRef(); });
  Try([&] { (void)exif->GetGPSAltitude(); });
  Try([&] { (void)exif->GetGPSSatellites(); });
  Try([&] { (void)exif->GetGPSStatus(); });
  Try([&] { (void)exif->GetGPSMeasureMode(); });
  Try([&] { (void)exif->GetGPSDOP(); });
  Try([&] { (void)exif->GetGPSSpeedRef(); });
  Try([&] { (void)exif->GetGPSSpeed(); });
  Try([&] { (void)exif->GetGPSTrackRef(); });
  Try([&] { (void)exif->GetGPSTrack(); });
  Try([&] { (void)exif->GetGPSImgDirectionRef(); });
  Try([&] { (void)exif->GetGPSImgDirection(); });
  Try([&] { (void)exif->GetGPSMapDatum(); });
  Try([&] { (void)exif->GetGPSDestLatitudeRef(); });
  Try([&] { (void)exif->GetGPSDestLongitudeRef(); });
  Try([&] { (void)exif->GetGPSDestBearingRef(); });
  Try([&] { (void)exif->GetGPSDestBearing(); });
  Try([&] { (void)exif->GetGPSDestDistanceRef(); });
  Try([&] { (void)exif->GetGPSDestDistance(); });
  Try([&] { (void)exif->GetInteroperabilityIndex(); });
  Try([&] { (void)exif->GetInteroperabilityVersion(); });
  Try([&] { (void)exif->GetRelatedImageFileFormat(); });
  Try([&] { (void)exif->GetRelatedImageWidth(); });
  Try([&] { (void)exif->GetRelatedImageLength(); });
  // The Thm getters are called without asking whether the input describes a thumbnail, so they
  // also run on data that has none.
  Try([&] { (void)exif->GetThmImageWidth(); });
  Try([&] { (void)exif->GetThmImageLength(); });
  Try([&] { (void)exif->GetThmCompression(); });
  Try([&] { (void)exif->GetThmCompressionText(); });
  Try([&] { (void)exif->GetThmPhotometric(); });
  Try([&] { (void)exif->GetThmPhotometricText(); });
  Try([&] { (void)exif->GetThmImageDescription(); });
  Try([&] { (void)exif->GetThmMake(); });
  Try([&] { (void)exif->GetThmModel(); });
  Try([&] { (void)exif->GetThmSoftware(); });
  Try([&] { (void)exif->GetThmArtist(); });
  Try([&] { (void)exif->GetThmCopyright(); });
  Try([&] { (void)exif->GetThmStripOffsetsCount(); });
  Try([&] { (void)exif->GetThmStripByteCountsCount(); });
  Try([&] { (void)exif->GetThmOrientation(); });
  Try([&] { (void)exif->GetThmSamplesPerPixel(); });
  Try([&] { (void)exif->GetThmRowsPerStrip(); });
  Try([&] { (void)exif->GetThmXResolution(); });
  Try([&] { (void)exif->GetThmYResolution(); });
  Try([&] { (void)exif->GetThmPlanarConfiguration(); });
  Try([&] { (void)exif->GetThmResolutionUnit(); });
  Try([&] { (void)exif->GetThmResolutionUnitText(); });
  Try([&] { (void)exif->GetThmDateTimeText(); });
  Try([&] { (void)exif->GetThmDateTime(); });
  Try([&] { (void)exif->GetThmJPEGInterchangeFormat(); });
  Try([&] { (void)exif->GetThmJPEGInterchangeFormatLength(); });
  Try([&] { (void)exif->GetThmYCbCrSubSampling(); });
  Try([&] { (void)exif->GetThmYCbCrPositioning(); });
  Try([&] { (void)exif->GetThmExifIFDPointer(); });
  Try([&] { (void)exif->GetThmInteroperabilityIFDPointer(); });
  Try([&] { (void)exif->GetThmInteroperabilityIndex(); });
  // Indexed getters are called with -1 to 8, ten calls each, to cover an index below the first
  // element as well as ones past the end of short arrays. Try sits inside the loop, so a throw at
  // -1 does not skip 0 to 8.
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetBitsPerSample(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetStripOffsets(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetStripByteCounts(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetTransferFunction(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetWhitePoint(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetPrimaryChromaticities(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetYCbCrCoefficients(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetReferenceBlackWhite(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetISOSpeedRatings(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetComponentsConfiguration(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSVersionID(i); });
  // EXIF stores a latitude as three values, so most of these indexes lie outside it.
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSLatitude(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSLongitude(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSTimeStamp(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSDestLatitude(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetGPSDestLongitude(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmBitsPerSample(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmStripOffsets(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmStripByteCounts(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmTransferFunction(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmWhitePoint(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmPrimaryChromaticities(i); });
  for (int32_t i = -1; i <= 8; ++i) Try([&] { (void)exif->GetThmYCbCrCoefficients(i); });
  std::ostringstream note;
  // The stream only gives the copy somewhere to go; what lands in it is not examined.
  Try([&] { exif->CopyFromMakerNote(note); });

  // These calls stand outside Try, unlike the same getters above, so they must not throw once the
  // parse has succeeded: an exception here would end the run.
  const uint32_t offset = exif->GetThmJPEGInterchangeFormat(), length = exif->GetThmJPEGInterchangeFormatLength();
  // The stored offset counts from the cardinal point, not from the start of the input. With a
  // cardinal point of 12 and an offset of 500, the thumbnail starts at byte 512.
  const int64_t start = exif->GetOffsetCardinalPoint() + offset;
  // An offset of zero means there is no embedded picture to measure; then, or with another
  // compression, the whole input is measured instead.
  const bool fromIFD1 = offset != 0 && exif->GetThmCompression() == 6;
  // The range is tested before substr, which throws when the start lies past the end, and before
  // the cast, which would turn a negative start into a huge one. For an input of 1000 bytes and
  // start 512, length 488 ends at 1000 and passes, while 489 gives false and no thumbnail is
  // drawn.
  const bool small = fromIFD1 ? start >= 0 && start + int64_t{length} <= int64_t(aSize) &&
                                    SmallPicture(bytes.substr(size_t(start), length))
                              : SmallPicture(bytes);
  if (small)
    Try([&] {
      // Local to the lambda, so the bitmap is released even when GetThumbnail throws.
      TBitmap thumbnail;
      // The parse may have left the stream in a failed state, and seekg does nothing on a failed
      // stream, so the flags are cleared before rewinding.
      stream.clear();
      stream.seekg(0);
      exif->GetThumbnail(thumbnail, &stream);
    });
  return 0;
}
