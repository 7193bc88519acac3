// The tag properties of TExifInfo: which tag, directory and type each reads,
// its answer for a missing tag and the index range it takes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>

#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqStrings.h"
#include "pictures/ExifInfo.h"

namespace {

// Tags read by more than one property.
constexpr uint16_t tagImageWidth = 256, tagImageLength = 257, tagBitsPerSample = 258, tagCompression = 259,
                   tagPhotometric = 262, tagImageDescription = 270, tagMake = 271, tagModel = 272,
                   tagStripOffsets = 273, tagOrientation = 274, tagSamplesPerPixel = 277,
                   tagRowsPerStrip = 278, tagStripByteCounts = 279, tagXResolution = 282,
                   tagYResolution = 283, tagPlanarConfiguration = 284, tagResolutionUnit = 296,
                   tagTransferFunction = 301, tagSoftware = 305, tagDateTime = 306, tagArtist = 315,
                   tagWhitePoint = 318, tagPrimaryChromaticities = 319, tagJPEGInterchangeFormat = 513,
                   tagJPEGInterchangeFormatLength = 514, tagYCbCrCoefficients = 529,
                   tagYCbCrSubSampling = 530, tagYCbCrPositioning = 531, tagReferenceBlackWhite = 532,
                   tagCopyright = 33432, tagExifPointer = 34665, tagGPSPointer = 34853,
                   tagDateTimeOriginal = 36867, tagDateTimeDigitized = 36868,
                   tagComponentsConfiguration = 37121, tagMakerNote = 37500, tagUserComment = 37510,
                   tagSubsecTime = 37520, tagSubsecTimeOriginal = 37521, tagSubsecTimeDigitized = 37522,
                   tagInteroperabilityPointer = 40965, tagFileSource = 41728, tagSceneType = 41729,
                   tagInteroperabilityIndex = 1;

// Texts of coded values; values not listed have none.
struct TCodeText {
  uint16_t code;
  // Must point to a real string, because TextOfCode builds a std::string straight from it.
  const char* text;
};

// Scans the list in order and answers the first match. A code that is not listed gives an empty
// string and no error, so the caller cannot tell an unknown code from a missing text.
std::string TextOfCode(std::initializer_list<TCodeText> aTexts, uint32_t aCode) {
  for (const TCodeText& t : aTexts)
    if (t.code == aCode) return t.text;
  return {};
}

// Shared by the main image and the thumbnail, as are the two text helpers below. The value 0 that
// a missing tag yields once its error is held back has no text.
std::string CompressionText(uint16_t aValue) { return TextOfCode({{1, "非圧縮"}, {6, "JPEG"}}, aValue); }
std::string PhotometricText(uint16_t aValue) { return TextOfCode({{2, "RGB"}, {6, "YCbCr"}}, aValue); }
std::string ResolutionUnitText(uint16_t aValue) {
  return TextOfCode({{2, "インチ"}, {3, "センチメートル"}}, aValue);
}

// Values from aLowest to 8 convert straight to the enum, whose members stand in the order of the
// tag's values. Anything else, such as 9, becomes eoReserved. The value 0 answers eoReserved with
// either lowest value, since that member is itself 0.
TExifOrientation OrientationOf(uint16_t aValue, uint16_t aLowest) {
  return aValue >= aLowest && aValue <= eoLeftBottom ? static_cast<TExifOrientation>(aValue) : eoReserved;
}
// Value 0 and values above 2 fall to pcReserved. A missing tag does not come through here; the
// callers answer pcChunkey for it themselves.
TExifPlanarConfiguration PlanarOf(uint16_t aValue) {
  return aValue == 1 ? pcChunkey : aValue == 2 ? pcPlanar : pcReserved;
}
TExifYCbCrPositioning PositioningOf(uint16_t aValue) {
  return aValue == 1 ? epCentered : aValue == 2 ? epCosited : epReserved;
}

// The text cut to 19 characters, or padded with blanks to 19.
std::string DateText19(const std::string& aText) {
  // The length is counted in UTF-16 units, not in UTF-8 bytes, so a multi-byte character is not
  // cut in the middle of its bytes. A bare "2024:05:17" has 10 units and gets 9 blanks, while a
  // full "2024:05:17 10:20:30" is exactly 19 and passes unchanged.
  std::u16string units = Utf8ToUtf16(aText);
  units.resize(19, u' ');
  return Utf16ToUtf8(units);
}

}  // namespace

// ---------------------------------------------------------------- dates

TExifDateTime ExifTextToDateTime(const std::string& aText) {
  // Errors here are thrown directly and do not pass through DoError, so OnError cannot hold them
  // back. An empty text, which the date text getters answer for a missing tag, ends here too.
  if (aText.find(':') == std::string::npos) throw EExifError(ExifErrorText(-8));
  // Positions are 1-based, as in the layout "YYYY:MM:DD hh:mm:ss". The characters between the
  // fields are skipped without being checked.
  auto field = [&](size_t aFrom, size_t aLength) {
    const std::string_view text = aText;
    // The range test comes first because substr throws std::out_of_range for a start past the end.
    // A text that stops early, such as "2024:05:17", gives an empty part at position 12 and so
    // ends in the unknown-date error.
    const std::string_view part = aFrom - 1 < text.size() ? text.substr(aFrom - 1, aLength) : std::string_view();
    int32_t value = 0;
    // Blank parts are tested before the conversion, so the blank-filled form of an unknown date is
    // reported with code -8 and not as an impossible date.
    if (Trim(part).empty() || !TryStrToInt(part, value) || value == 65535) throw EExifError(ExifErrorText(-8));
    return value;
  };
  // For "2024:05:17 10:20:30" the fields are 2024, 5, 17, 10, 20 and 30. All six must be present
  // and numeric; a date without a time is refused.
  TExifDateTime result{field(1, 4), field(6, 2), field(9, 2), field(12, 2), field(15, 2), field(18, 2)};
  // February is listed with 29 days; the separate leap test below turns the 29th down in ordinary
  // years.
  static constexpr int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (result.Year % 4 == 0 && result.Year % 100 != 0) || result.Year % 400 == 0;
  // The month is tested before it indexes the table. The order matters, since a month of 0 or 13
  // would otherwise read outside days.
  if (result.Year < 1 || result.Year > 9999 || result.Month < 1 || result.Month > 12 || result.Day < 1 ||
      result.Day > days[result.Month - 1] || (result.Month == 2 && result.Day == 29 && !leap))
    throw EZqError("'" + aText + "' is not a valid date");
  // A second of 60 is refused, so a leap second cannot be represented.
  if (result.Hour < 0 || result.Hour > 23 || result.Minute < 0 || result.Minute > 59 || result.Second < 0 ||
      result.Second > 59)
    throw EZqError("'" + aText + "' is not a valid time");
  return result;
}

// Formats without checking the fields. A default TExifDateTime becomes "0000:00:00 00:00:00",
// which ExifTextToDateTime then refuses as an invalid date.
std::string ExifDateTimeToText(const TExifDateTime& aValue) {
  char text[64];
  // The precision pads with zeros, so year 987 is written "0987". In-range fields therefore give
  // exactly 19 characters, and DateText19 leaves them as they are.
  std::snprintf(text, sizeof text, "%.4d:%.2d:%.2d %.2d:%.2d:%.2d", aValue.Year, aValue.Month, aValue.Day,
                aValue.Hour, aValue.Minute, aValue.Second);
  return text;
}

// ---------------------------------------------------------------- helpers

TEntryItem* TExifInfo::NeedEntry(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD) {
  // The result is still nullptr when OnError holds error -7 back, because DoError then returns.
  // Each caller has to test the pointer and supply its own answer.
  TEntryItem* item = aItems.Find(aTag, aIFD);
  if (!item) DoError(-7);
  return item;
}

// aRaise only decides whether a missing tag is reported. An entry that exists but is not ASCII
// gives an empty text with no error in both modes.
std::string TExifInfo::TextOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = aRaise ? NeedEntry(aItems, aTag, aIFD) : aItems.Find(aTag, aIFD);
  return item ? item->GetStringData() : std::string();
}

// Serves the one-letter GPS reference tags of the main image. A missing tag reports -7; an entry
// of another type or an empty text answers the zero character without an error.
char TExifInfo::CharOf(uint16_t aTag, TExifIFD aIFD) {
  const TEntryItem* item = NeedEntry(*FEntrys, aTag, aIFD);
  if (!item || item->GetFormat() != efAscii || item->GetDataCount() == 0) return '\0';
  const auto* text = std::get_if<std::string>(item->GetDatas(0));
  return text && !text->empty() ? (*text)[0] : '\0';
}

// aMissing stands in for an absent entry and nothing else. An entry that exists but is not SHORT,
// or has no value at aIndex, answers 0 because GetUShortData does, even where the default is 2 or
// 3.
uint16_t TExifInfo::ShortOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, uint16_t aMissing,
                            bool aRaise, int32_t aIndex) {
  const TEntryItem* item = aRaise ? NeedEntry(aItems, aTag, aIFD) : aItems.Find(aTag, aIFD);
  return item ? item->GetUShortData(aIndex) : aMissing;
}

// For tags that may be stored as either SHORT or LONG. An index past the values held answers 0
// without an error, since the typed getters do the range check.
uint32_t TExifInfo::ShortOrLong(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex) {
  const TEntryItem* item = NeedEntry(aItems, aTag, aIFD);
  if (!item) return 0;
  return ShortOrLongOf(*item, aIndex);
}

// GetUShortData and GetULongData each accept exactly one type and answer 0 for others, so the
// format has to be chosen first. Any type besides these two reports -5.
uint32_t TExifInfo::ShortOrLongOf(const TEntryItem& aItem, int32_t aIndex) {
  if (aItem.GetFormat() == efShort) return aItem.GetUShortData(aIndex);
  if (aItem.GetFormat() == efLong) return aItem.GetULongData(aIndex);
  DoError(-5);
  return 0;
}

// The pointer refers to the bytes inside the entry, not to a copy, so use it before the entry is
// changed or deleted. It is nullptr after a held-back -7 (no tag) or -5 (no UNDEFINED bytes).
const TExifByteStream* TExifInfo::StreamOf(uint16_t aTag, TExifIFD aIFD) {
  const TEntryItem* item = NeedEntry(*FEntrys, aTag, aIFD);
  if (!item) return nullptr;
  const TExifByteStream* stream = item->GetStream();
  if (!stream) DoError(-5);
  return stream;
}

// The bytes are taken as characters one for one, with no code page conversion and no search for a
// terminating zero. A version stored as the four bytes 30 32 32 30 (hex) reads "0220".
std::string TExifInfo::StreamText(uint16_t aTag, TExifIFD aIFD) {
  const TExifByteStream* stream = StreamOf(aTag, aIFD);
  return stream ? std::string(stream->begin(), stream->end()) : std::string();
}

// aLast is the highest index allowed. aTagFirst settles which error wins when the tag is missing
// and the index is wrong as well: -7 when set, -6 when not. The main image's TIFF tags and the GPS
// latitude and longitude set it; the thumbnail's tags, the GPS time stamp and the GPS destination
// do not.
TExifRational& TExifInfo::RatioIndexed(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex,
                                       int32_t aLast, bool aTagFirst) {
  const bool inRange = aIndex >= 0 && aIndex <= aLast;
  if (aTagFirst && !aItems.Find(aTag, aIFD)) {
    DoError(-7);
    // With the error held back, the shared rational goes out untouched, still holding what an
    // earlier getter put there.
    return FRationalValue;
  }
  if (!inRange) {
    DoError(-6);
    return FRationalValue;
  }
  return RatioOf(aItems, aTag, aIFD, aIndex);
}

// The fraction of a second is stored as ASCII digits, so it is converted here. A text that is no
// integer reports -8 through DoError, which OnError can hold back, unlike the -8 of
// ExifTextToDateTime.
int32_t TExifInfo::SubsecOf(uint16_t aTag) {
  const TEntryItem* item = NeedEntry(*FEntrys, aTag, eiExif);
  if (!item) return 0;
  int32_t value = 0;
  if (!TryStrToInt(item->GetStringData(), value)) {
    DoError(-8);
    return 0;
  }
  return value;
}

// IsAscii accepts codes up to 255, so "é" passes, while "あ" (U+3042) reports -4. The return after
// a held-back error keeps the old value of the entry.
void TExifInfo::WriteStringChecked(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, const std::string& aValue) {
  if (!IsAscii(aValue)) {
    DoError(-4);
    return;
  }
  aItems.WriteStringData(aTag, aIFD, aValue);
}

// Stores 19 characters whatever the caller passes. With the terminating zero the writer adds, a
// single-byte text fills 20 bytes. The content is not checked here; a bad date shows up when it is
// read back as a TExifDateTime.
void TExifInfo::WriteDateText(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, const std::string& aValue) {
  aItems.WriteStringData(aTag, aIFD, DateText19(aValue));
}

// Creates the entry in the Exif directory if needed and changes its first byte. Further bytes of
// an existing UNDEFINED value stay as they are.
void TExifInfo::SetUndefinedFirstByte(uint16_t aTag, uint8_t aValue) {
  TEntryItem* item = FEntrys->Find(aTag, eiExif);
  if (!item) {
    item = &FEntrys->AddTag(aTag);
    // A new entry starts out in eiTIFF. Without this, the next Find with eiExif would miss it and
    // another entry would be added.
    item->SetIFDNumber(eiExif);
  }
  TExifByteStream* stream = item->GetStream();
  if (!stream) {
    // The entry holds another type, so its values are dropped and an empty byte value takes their
    // place. The pointer must be fetched again afterwards, as the earlier one was nullptr.
    item->Clear();
    item->AddPointer(TExifByteStream{}, efUndefined);
    stream = item->GetStream();
  }
  if (stream->empty())
    stream->push_back(aValue);
  else
    (*stream)[0] = aValue;
}

// ---------------------------------------------------------------- IFD0

uint32_t TExifInfo::GetImageWidth() {
  // Without the tag, the answer is the frame width kept from the JPEG header, and no error is
  // reported.
  const TEntryItem* item = FEntrys->Find(tagImageWidth, eiTIFF);
  return item ? ShortOrLongOf(*item, 0) : static_cast<uint32_t>(FJpegWidth);
}
uint32_t TExifInfo::GetImageLength() {
  const TEntryItem* item = FEntrys->Find(tagImageLength, eiTIFF);
  if (!item) return static_cast<uint32_t>(FJpegHeight);
  // An entry that is neither SHORT nor LONG falls through to GetULongData, which answers 0; no -5
  // is reported here.
  if (item->GetFormat() == efShort) return item->GetUShortData(0);
  return item->GetULongData(0);
}
uint16_t TExifInfo::GetBitsPerSample(int32_t aIndex) {
  const TEntryItem* item = NeedEntry(*FEntrys, tagBitsPerSample, eiTIFF);
  if (!item) return 0;
  // The index is checked against the values really held, so a wrong one reports -6. The
  // thumbnail's version checks against the fixed range 0 to 2 instead.
  if (aIndex < 0 || aIndex >= item->GetDataCount()) {
    DoError(-6);
    return 0;
  }
  return item->GetUShortData(aIndex);
}
uint16_t TExifInfo::GetCompression() { return ShortOf(*FEntrys, tagCompression, eiTIFF, 0, true); }
// A missing tag reports -7 through GetCompression. If that is held back, the value 0 has no text
// and the result is empty.
std::string TExifInfo::GetCompressionText() { return CompressionText(GetCompression()); }
uint16_t TExifInfo::GetPhotometric() { return ShortOf(*FEntrys, tagPhotometric, eiTIFF, 0, true); }
std::string TExifInfo::GetPhotometricText() { return PhotometricText(GetPhotometric()); }
std::string TExifInfo::GetImageDescription() { return TextOf(*FEntrys, tagImageDescription, eiTIFF, true); }
void TExifInfo::SetImageDescription(const std::string& aValue) {
  WriteStringChecked(*FEntrys, tagImageDescription, eiTIFF, aValue);
}
std::string TExifInfo::GetMake() { return TextOf(*FEntrys, tagMake, eiTIFF, false); }
void TExifInfo::SetMake(const std::string& aValue) { WriteStringChecked(*FEntrys, tagMake, eiTIFF, aValue); }
std::string TExifInfo::GetModel() { return TextOf(*FEntrys, tagModel, eiTIFF, false); }
void TExifInfo::SetModel(const std::string& aValue) { FEntrys->WriteStringData(tagModel, eiTIFF, aValue); }

// A missing tag reports -7, but an index past the last strip answers 0 silently. Loop up to
// GetStripOffsetsCount, which answers 0 for a missing tag without an error.
uint32_t TExifInfo::GetStripOffsets(int32_t aIndex) { return ShortOrLong(*FEntrys, tagStripOffsets, eiTIFF, aIndex); }
int32_t TExifInfo::GetStripOffsetsCount() {
  const TEntryItem* item = FEntrys->Find(tagStripOffsets, eiTIFF);
  return item ? item->GetDataCount() : 0;
}
// A missing tag means the upright position and answers eoTopLeft, while a stored value outside 1
// to 8 answers eoReserved.
TExifOrientation TExifInfo::GetOrientation() {
  const TEntryItem* item = FEntrys->Find(tagOrientation, eiTIFF);
  return item ? OrientationOf(item->GetUShortData(0), 0) : eoTopLeft;
}
// A missing tag answers 3 without an error.
uint16_t TExifInfo::GetSamplesPerPixel() { return ShortOf(*FEntrys, tagSamplesPerPixel, eiTIFF, 3, false); }
uint32_t TExifInfo::GetRowsPerStrip() { return ShortOrLong(*FEntrys, tagRowsPerStrip, eiTIFF, 0); }
uint32_t TExifInfo::GetStripByteCounts(int32_t aIndex) {
  return ShortOrLong(*FEntrys, tagStripByteCounts, eiTIFF, aIndex);
}
int32_t TExifInfo::GetStripByteCountsCount() {
  const TEntryItem* item = FEntrys->Find(tagStripByteCounts, eiTIFF);
  return item ? item->GetDataCount() : 0;
}

// A missing tag answers 72/1 and reports nothing. Together with the default unit 2 of the
// resolution unit getters, that reads as 72 dots per inch.
TExifRational& TExifInfo::ResolutionOf(TEntryItems& aItems, uint16_t aTag) {
  if (!aItems.Find(aTag, eiTIFF)) {
    FRationalValue.SetValues(72, 1);
    return FRationalValue;
  }
  return RatioOf(aItems, aTag, eiTIFF, 0);
}
TExifRational& TExifInfo::GetXResolution() { return ResolutionOf(*FEntrys, tagXResolution); }
// Both resolutions come back in the same object. Read or copy the X value before asking for Y, or
// both references show Y.
TExifRational& TExifInfo::GetYResolution() { return ResolutionOf(*FEntrys, tagYResolution); }
TExifPlanarConfiguration TExifInfo::GetPlanarConfiguration() {
  const TEntryItem* item = FEntrys->Find(tagPlanarConfiguration, eiTIFF);
  return item ? PlanarOf(item->GetUShortData(0)) : pcChunkey;
}
uint16_t TExifInfo::GetResolutionUnit() { return ShortOf(*FEntrys, tagResolutionUnit, eiTIFF, 2, false); }
std::string TExifInfo::GetResolutionUnitText() { return ResolutionUnitText(GetResolutionUnit()); }

// The table is taken as three curves of 256 values, hence 0 to 767, so index 256 is the first
// value of the second curve. An index in this range but past the values stored answers 0 without
// an error.
uint16_t TExifInfo::TransferOf(TEntryItems& aItems, int32_t aIndex) {
  if (aIndex < 0 || aIndex > 767) {
    DoError(-6);
    return 0;
  }
  return ShortOf(aItems, tagTransferFunction, eiTIFF, 0, true, aIndex);
}
uint16_t TExifInfo::GetTransferFunction(int32_t aIndex) { return TransferOf(*FEntrys, aIndex); }
std::string TExifInfo::GetSoftware() { return TextOf(*FEntrys, tagSoftware, eiTIFF, false); }
void TExifInfo::SetSoftware(const std::string& aValue) { WriteStringChecked(*FEntrys, tagSoftware, eiTIFF, aValue); }
std::string TExifInfo::GetDateTimeText() { return TextOf(*FEntrys, tagDateTime, eiTIFF, false); }
void TExifInfo::SetDateTimeText(const std::string& aValue) { WriteDateText(*FEntrys, tagDateTime, eiTIFF, aValue); }
// A missing tag gives an empty text, which ExifTextToDateTime answers by raising EExifError. Test
// with TagExists first when the date may be absent.
TExifDateTime TExifInfo::GetDateTime() { return ExifTextToDateTime(GetDateTimeText()); }
void TExifInfo::SetDateTime(const TExifDateTime& aValue) { SetDateTimeText(ExifDateTimeToText(aValue)); }
std::string TExifInfo::GetArtist() { return TextOf(*FEntrys, tagArtist, eiTIFF, false); }
void TExifInfo::SetArtist(const std::string& aValue) { WriteStringChecked(*FEntrys, tagArtist, eiTIFF, aValue); }
// Two values are allowed, index 0 for x and 1 for y.
TExifRational& TExifInfo::GetWhitePoint(int32_t aIndex) {
  return RatioIndexed(*FEntrys, tagWhitePoint, eiTIFF, aIndex, 1, true);
}
// Six values, an x and y pair for each of three primaries: index 2 is the x of the second one.
TExifRational& TExifInfo::GetPrimaryChromaticities(int32_t aIndex) {
  return RatioIndexed(*FEntrys, tagPrimaryChromaticities, eiTIFF, aIndex, 5, true);
}
TExifRational& TExifInfo::GetYCbCrCoefficients(int32_t aIndex) {
  return RatioIndexed(*FEntrys, tagYCbCrCoefficients, eiTIFF, aIndex, 2, true);
}
// The entry holds the horizontal factor, then the vertical one. 2,1 answers ss422 and 2,2 answers
// ss420; other pairs, such as 1,1, and a missing tag answer ssReserved.
TExifSubSampling TExifInfo::SubSamplingOf(TEntryItems& aItems) {
  const TEntryItem* item = NeedEntry(aItems, tagYCbCrSubSampling, eiTIFF);
  if (!item || item->GetUShortData(0) != 2) return ssReserved;
  const uint16_t vertical = item->GetUShortData(1);
  return vertical == 1 ? ss422 : vertical == 2 ? ss420 : ssReserved;
}
TExifSubSampling TExifInfo::GetYCbCrSubSampling() { return SubSamplingOf(*FEntrys); }
TExifYCbCrPositioning TExifInfo::GetYCbCrPositioning() {
  const TEntryItem* item = FEntrys->Find(tagYCbCrPositioning, eiTIFF);
  return item ? PositioningOf(item->GetUShortData(0)) : epCentered;
}
// Six values in three pairs of black and white, so index 3 is the white of the second component.
TExifRational& TExifInfo::GetReferenceBlackWhite(int32_t aIndex) {
  return RatioIndexed(*FEntrys, tagReferenceBlackWhite, eiTIFF, aIndex, 5, true);
}
std::string TExifInfo::GetCopyright() { return TextOf(*FEntrys, tagCopyright, eiTIFF, false); }
void TExifInfo::SetCopyright(const std::string& aValue) { WriteStringChecked(*FEntrys, tagCopyright, eiTIFF, aValue); }
// Answers 0 without an error when the tag is missing.
uint32_t TExifInfo::GetExifIFDPointer() { return GetTagULong(tagExifPointer, 0, eiTIFF, false); }
uint32_t TExifInfo::GetGPSInfoIFDPointer() { return GetTagULong(tagGPSPointer, 0, eiTIFF, false); }
int64_t TExifInfo::GetStripsPerImage() {
  // Held as a double so that the sum below cannot wrap. RowsPerStrip may be 4294967295 for a
  // picture in a single strip, and adding the length to that would overflow 32 bits.
  const double rows = GetRowsPerStrip();
  if (rows == 0) return 0;  // no strips can hold the rows
  // Rounds the division up, so a partly filled last strip counts. With 1080 lines and 16 rows, (16
  // + 1080 - 1) / 16 is 68.4, cut to 68 strips.
  return static_cast<int64_t>(std::trunc((rows + GetImageLength() - 1) / rows));
}

// ---------------------------------------------------------------- Exif IFD

TExifRational& TExifInfo::GetExposureTime() { return GetURatioValue(33434, eiExif); }
TExifRational& TExifInfo::GetFNumber() { return GetURatioValue(33437, eiExif); }
uint16_t TExifInfo::GetExposureProgram() { return ShortOf(*FEntrys, 34850, eiExif, 0, true); }
// Value 0 has a text of its own here. A missing tag whose error is held back also yields 0 and
// therefore shows the same text.
std::string TExifInfo::GetExposureProgramText() {
  return TextOfCode({{0, "未定義"}, {1, "マニュアル"}, {2, "ノーマルプログラム"}, {3, "露出優先"},
                     {4, "シャッタ優先"}, {5, "creativeプログラム"}, {6, "actionプログラム"},
                     {7, "ポートレイトモード"}, {8, "ランドスケープモード"}},
                    GetExposureProgram());
}
std::string TExifInfo::GetSpectralSensivity() { return TextOf(*FEntrys, 34852, eiExif, true); }
// Reports -7 for a missing tag, yet answers 0 without an error for an index past
// GetISOSpeedRatingCount.
uint16_t TExifInfo::GetISOSpeedRatings(int32_t aIndex) { return ShortOf(*FEntrys, 34855, eiExif, 0, true, aIndex); }
int32_t TExifInfo::GetISOSpeedRatingCount() {
  const TEntryItem* item = FEntrys->Find(34855, eiExif);
  return item ? item->GetDataCount() : 0;
}
// The version is an UNDEFINED value, not ASCII, so it is read through the byte stream; TextOf
// would answer an empty text for it.
std::string TExifInfo::GetExifVersion() { return StreamText(36864, eiExif); }
std::string TExifInfo::GetDateTimeOriginalText() { return TextOf(*FEntrys, tagDateTimeOriginal, eiExif, false); }
void TExifInfo::SetDateTimeOriginalText(const std::string& aValue) {
  WriteDateText(*FEntrys, tagDateTimeOriginal, eiExif, aValue);
}
TExifDateTime TExifInfo::GetDateTimeOriginal() { return ExifTextToDateTime(GetDateTimeOriginalText()); }
// Goes through the text setter, so both forms of the property end up in the same 19-character
// entry.
void TExifInfo::SetDateTimeOriginal(const TExifDateTime& aValue) {
  SetDateTimeOriginalText(ExifDateTimeToText(aValue));
}
std::string TExifInfo::GetDateTimeDigitizedText() { return TextOf(*FEntrys, tagDateTimeDigitized, eiExif, false); }
void TExifInfo::SetDateTimeDigitizedText(const std::string& aValue) {
  WriteDateText(*FEntrys, tagDateTimeDigitized, eiExif, aValue);
}
TExifDateTime TExifInfo::GetDateTimeDigitized() { return ExifTextToDateTime(GetDateTimeDigitizedText()); }
void TExifInfo::SetDateTimeDigitized(const TExifDateTime& aValue) {
  SetDateTimeDigitizedText(ExifDateTimeToText(aValue));
}
// The index is checked before the tag, so a wrong index reports -6 even when the tag is missing. A
// stored value shorter than four bytes answers 0 for the places it lacks.
uint8_t TExifInfo::GetComponentsConfiguration(int32_t aIndex) {
  if (aIndex < 0 || aIndex > 3) {
    DoError(-6);
    return 0;
  }
  const TExifByteStream* stream = StreamOf(tagComponentsConfiguration, eiExif);
  return stream && static_cast<size_t>(aIndex) < stream->size() ? (*stream)[static_cast<size_t>(aIndex)] : 0;
}
std::string TExifInfo::GetComponentsConfigurationText() {
  // Indexed by the component code. The common bytes 1, 2, 3, 0 give "YCbCr " with a blank at the
  // end for the unused fourth place; codes from 7 up also become a blank.
  static constexpr const char* names[7] = {" ", "Y", "Cb", "Cr", "R", "G", "B"};
  const TExifByteStream* stream = StreamOf(tagComponentsConfiguration, eiExif);
  std::string text;
  if (stream)
    for (uint8_t b : *stream) text += b < 7 ? names[b] : " ";
  return text;
}
TExifRational& TExifInfo::GetCompressedBitsPerPixel() { return GetURatioValue(37122, eiExif); }
TExifRational& TExifInfo::GetShutterSpeedValue() { return GetSRatioValue(37377, eiExif); }
// The stored value is the base-2 logarithm of the speed, so 7 means 1/128 of a second and -1 means
// 2 seconds.
double TExifInfo::GetShutterSpeedTime() { return 1.0 / std::pow(2.0, GetShutterSpeedValue().GetValue()); }
TExifRational& TExifInfo::GetApertureValue() { return GetURatioValue(37378, eiExif); }
TExifRational& TExifInfo::GetBrightnessValue() { return GetSRatioValue(37379, eiExif); }
TExifRational& TExifInfo::GetExposureBiasValue() { return GetSRatioValue(37380, eiExif); }
TExifRational& TExifInfo::GetMaxApatureValue() { return GetURatioValue(37381, eiExif); }
// The aperture value counts in steps of the square root of 2: 4 gives f/4 and 3 gives about
// f/2.83.
double TExifInfo::GetMinFNumber() { return std::pow(std::sqrt(2.0), GetMaxApatureValue().GetValue()); }
TExifRational& TExifInfo::GetSubjectDistance() { return GetURatioValue(37382, eiExif); }
uint16_t TExifInfo::GetMeteringMode() { return ShortOf(*FEntrys, 37383, eiExif, 0, true); }
std::string TExifInfo::GetMeteringModeText() {
  return TextOfCode({{1, "平均"}, {2, "中央重点"}, {3, "スポット"}, {4, "マルチスポット"}, {5, "分割測光"},
                     {6, "部分測光"}, {255, "その他"}},
                    GetMeteringMode());
}
uint16_t TExifInfo::GetLightSource() { return ShortOf(*FEntrys, 37384, eiExif, 0, false); }
// GetLightSource answers 0 for a missing tag without an error, and 0 has no text here, so both an
// absent and an unknown light source read as empty.
std::string TExifInfo::GetLightSourceText() {
  return TextOfCode({{1, "昼光"}, {2, "蛍光灯"}, {3, "タングステン"}, {17, "標準光 A"}, {18, "標準光 B"},
                     {19, "標準光 C"}, {20, "D55"}, {21, "D65"}, {22, "D75"}, {255, "その他"}},
                    GetLightSource());
}
uint16_t TExifInfo::GetFlashValue() { return ShortOf(*FEntrys, 37385, eiExif, 0, true); }
// Bit 0 alone tells whether the flash fired; the bits above it carry other details.
bool TExifInfo::GetFlash() { return (GetFlashValue() & 1) != 0; }
TExifFlashReturn TExifInfo::GetFlashReturn() {
  // Indexed by bits 1 and 2 of the flash value. A value of 7 (binary 111) selects entry 3, return
  // light detected; 5 (binary 101) selects entry 2, not detected; 1 selects entry 0, no detector.
  static constexpr TExifFlashReturn returns[4] = {frNoDetector, frReserved, frUndetect, frDetect};
  return returns[(GetFlashValue() >> 1) & 3];
}
TExifRational& TExifInfo::GetFocalLength() { return GetURatioValue(37386, eiExif); }

void TExifInfo::CopyFromMakerNote(std::ostream& aStream) {
  // A missing note reports -7 and one that is not UNDEFINED reports -5. With the error held back,
  // nothing is written to aStream.
  const TExifByteStream* stream = StreamOf(tagMakerNote, eiExif);
  if (stream)
    aStream.write(reinterpret_cast<const char*>(stream->data()), static_cast<std::streamsize>(stream->size()));
}

void TExifInfo::WriteToMakerNote(std::istream& aStream, int64_t aSize) {
  TEntryItem* item = FEntrys->Find(tagMakerNote, eiExif);
  if (!item) {
    item = &FEntrys->AddTag(tagMakerNote);
    item->SetIFDNumber(eiExif);
  }
  // A note held under another type is discarded, so that the entry is sure to have a byte stream
  // when it is dereferenced below.
  if (!item->GetStream()) {
    item->Clear();
    item->AddPointer(TExifByteStream{}, efUndefined);
  }
  std::vector<uint8_t> bytes;
  if (aSize <= 0) {
    // A stream read to its end earlier may carry a fail flag, and seekg does nothing while that is
    // set, so the state is cleared first.
    aStream.clear();
    aStream.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>());
  } else {
    bytes.resize(static_cast<size_t>(aSize));
    // With a size given, reading starts at the stream's current position, not at its beginning.
    aStream.read(reinterpret_cast<char*>(bytes.data()), aSize);
    // A short source raises EExifError directly, past OnError. The bytes were read into a separate
    // buffer, so the note stored before is still unchanged at this point.
    if (aStream.gcount() != aSize)
      throw EExifError("the maker note's source holds " + std::to_string(aStream.gcount()) + " of the " +
                       std::to_string(aSize) + " bytes asked for");
  }
  TExifByteStream& stored = *item->GetStream();
  if (stored.size() > bytes.size()) stored.resize(bytes.size());
  if (stored.size() < bytes.size()) stored.resize(bytes.size());
  // std::copy does not grow its target, so the stored value must already have the length of the
  // new bytes.
  std::copy(bytes.begin(), bytes.end(), stored.begin());
}

// Reads the 8-byte character code in front of the comment. No error is reported: a missing entry,
// another type and a value shorter than 8 bytes all answer ucUnknown.
TExifUserCommentStyle TExifInfo::GetUserCommentStyle() {
  const TEntryItem* item = FEntrys->Find(tagUserComment, eiExif);
  if (!item) return ucUnknown;
  const TExifByteStream* stream = item->GetStream();
  if (!stream || stream->size() < 8) return ucUnknown;
  std::string code;
  // Zeros are skipped and letters raised to capitals, so the padded "Unicode" with its final zero
  // compares equal to "UNICODE".
  for (size_t i = 0; i < 8; ++i)
    if ((*stream)[i] != 0) code += static_cast<char>(std::toupper((*stream)[i]));
  // All eight bytes were zero, which marks a comment of undefined encoding and is distinct from a
  // code that is not recognised.
  if (code.empty()) return ucUndefined;
  if (code == "ASCII") return ucAscii;
  if (code == "JIS") return ucJIS;
  if (code == "UNICODE") return ucUnicode;
  return ucUnknown;
}

std::string TExifInfo::GetUserComment() {
  const TEntryItem* item = FEntrys->Find(tagUserComment, eiExif);
  const TExifByteStream* stream = item ? item->GetStream() : nullptr;
  // A value too short for the character code has no text. At exactly 8 bytes the comment is
  // present but empty.
  if (!stream || stream->size() < 8) return {};
  const std::string bytes(stream->begin() + 8, stream->end());
  switch (GetUserCommentStyle()) {
    // The same code page WriteUserComment encodes with; the two have to be changed together.
    case ucJIS: return CodePageToUtf8(bytes, 50220);
    case ucUnicode: {
      // Without a byte-order mark the units follow the TIFF data, as the
      // tools that write such comments do.
      bool bigEndian = FByteOrder != ebIntel;
      size_t from = 0;
      // The mark is put together high byte first. Bytes FF FE therefore read as 0xFFFE and mean
      // little-endian, FE FF as 0xFEFF and big-endian. In both cases the text starts after the
      // mark.
      if (bytes.size() >= 2) {
        const uint16_t mark = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
        if (mark == 0xFFFE) bigEndian = false, from = 2;
        if (mark == 0xFEFF) bigEndian = true, from = 2;
      }
      std::u16string units;
      // Takes whole pairs only, so an odd last byte is ignored and not read past.
      for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<uint8_t>(bytes[i]), b1 = static_cast<uint8_t>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? b0 << 8 | b1 : b1 << 8 | b0));
      }
      return Utf16ToUtf8(units);
    }
    // ASCII, undefined and unrecognised codes are all read in the ANSI code page. Padding behind
    // the text is not stripped.
    default: return AnsiToUtf8(bytes);
  }
}

void TExifInfo::WriteUserComment(const std::string& aComment, TExifUserCommentStyle aStyle) {
  // Tested before the entry is touched, so a refused comment leaves the old one in place. The
  // other styles are not checked.
  if (aStyle == ucAscii && !IsAscii(aComment)) {
    DoError(-4);
    return;
  }
  // ucUnknown has no entry in the code table below, where its value 4 would index past the end. It
  // is written with the undefined code instead.
  if (aStyle == ucUnknown) aStyle = ucUndefined;
  TEntryItem* item = FEntrys->Find(tagUserComment, eiExif);
  if (!item) {
    item = &FEntrys->AddTag(tagUserComment);
    item->SetIFDNumber(eiExif);
  }
  if (!item->GetStream()) {
    item->Clear();
    item->AddPointer(TExifByteStream{}, efUndefined);
  }
  // The order must follow TExifUserCommentStyle, whose value is the index. Each text is padded to
  // 8 bytes.
  static constexpr const char* codes[4] = {"ASCII\0\0\0", "JIS\0\0\0\0\0", "UNICODE\0", "\0\0\0\0\0\0\0\0"};
  TExifByteStream& stream = *item->GetStream();
  // The length is given as a fixed 8, because the codes contain zeros and a string function would
  // stop at the first one. The assignment also discards the previous comment.
  stream.assign(codes[aStyle], codes[aStyle] + 8);
  std::string body;
  switch (aStyle) {
    case ucJIS: body = Utf8ToCodePage(aComment, 50220); break;
    case ucUnicode:
      // The mark FF FE goes first and the units follow low byte first, whatever byte order the
      // file has. "A" becomes FF FE 41 00, and GetUserComment recognises the order from the mark.
      body = "\xFF\xFE";
      for (char16_t unit : Utf8ToUtf16(aComment)) {
        body += static_cast<char>(unit & 0xFF);
        body += static_cast<char>(unit >> 8);
      }
      break;
    default: body = Utf8ToAnsi(aComment); break;
  }
  stream.insert(stream.end(), body.begin(), body.end());
}

// Keeps the style of the comment already there, so text beyond code 255 reports -4 on an ASCII
// comment. Without a readable comment the style is ucUnknown, which is written as undefined.
void TExifInfo::SetUserComment(const std::string& aValue) { WriteUserComment(aValue, GetUserCommentStyle()); }

int32_t TExifInfo::GetSubsecTime() { return SubsecOf(tagSubsecTime); }
// Stored as decimal text, the form SubsecOf reads back.
void TExifInfo::SetSubsecTime(int32_t aValue) { FEntrys->WriteStringData(tagSubsecTime, eiExif, IntToStr(aValue)); }
int32_t TExifInfo::GetSubsecTimeOriginal() { return SubsecOf(tagSubsecTimeOriginal); }
void TExifInfo::SetSubsecTimeOriginal(int32_t aValue) {
  FEntrys->WriteStringData(tagSubsecTimeOriginal, eiExif, IntToStr(aValue));
}
int32_t TExifInfo::GetSubsecTimeDigitized() { return SubsecOf(tagSubsecTimeDigitized); }
void TExifInfo::SetSubsecTimeDigitized(int32_t aValue) {
  FEntrys->WriteStringData(tagSubsecTimeDigitized, eiExif, IntToStr(aValue));
}
std::string TExifInfo::GetFlashPixVersion() { return StreamText(40960, eiExif); }
uint16_t TExifInfo::GetColorSpace() { return ShortOf(*FEntrys, 40961, eiExif, 0, true); }
std::string TExifInfo::GetColorSpaceText() {
  return TextOfCode({{1, "sRGB"}, {65535, "Uncalibrated"}}, GetColorSpace());
}
// The tag may be SHORT or LONG. Unlike GetImageWidth, a missing tag reports -7 and does not fall
// back on the JPEG frame size.
uint32_t TExifInfo::GetPixelXDimension() { return ShortOrLong(*FEntrys, 40962, eiExif, 0); }
uint32_t TExifInfo::GetPixelYDimension() { return ShortOrLong(*FEntrys, 40963, eiExif, 0); }
std::string TExifInfo::GetRelatedSoundFile() { return TextOf(*FEntrys, 40964, eiExif, true); }
uint32_t TExifInfo::GetInteroperabilityIFDPointer() {
  return GetTagULong(tagInteroperabilityPointer, 0, eiExif, false);
}
TExifRational& TExifInfo::GetFlashEnergy() { return GetURatioValue(41483, eiExif); }
TExifRational& TExifInfo::GetFocalPlaneXResolution() { return GetURatioValue(41486, eiExif); }
TExifRational& TExifInfo::GetFocalPlaneYResolution() { return GetURatioValue(41487, eiExif); }
uint16_t TExifInfo::GetFocalPlaneResolutionUnit() {
  const uint16_t unit = ShortOf(*FEntrys, 41488, eiExif, 2, false);
  // Covers a stored 0 as well as an entry of the wrong type, for which ShortOf answers 0. Both
  // read as 2, like a missing tag.
  return unit == 0 ? 2 : unit;
}
std::string TExifInfo::GetFocalPlaneResolutionUnitText() { return ResolutionUnitText(GetFocalPlaneResolutionUnit()); }
uint16_t TExifInfo::GetSubjectLocationX() { return ShortOf(*FEntrys, 41492, eiExif, 0, true, 0); }
// X and Y are the first and second value of one entry. When it holds a single value, Y is 0
// without an error.
uint16_t TExifInfo::GetSubjectLocationY() { return ShortOf(*FEntrys, 41492, eiExif, 0, true, 1); }
TExifRational& TExifInfo::GetExposureIndex() { return GetURatioValue(41493, eiExif); }
uint16_t TExifInfo::GetSensingMethod() { return ShortOf(*FEntrys, 41495, eiExif, 0, true); }
std::string TExifInfo::GetSensingMethodText() {
  return TextOfCode({{1, "未定義"}, {2, "単チップカラーセンサ"}, {3, "2チップカラーセンサ"},
                     {4, "3チップカラーセンサ"}, {5, "色順次カラーセンサ"}, {7, "3線リニアセンサ"},
                     {8, "色順次リニアセンサ"}},
                    GetSensingMethod());
}
uint8_t TExifInfo::UndefinedFirstByte(uint16_t aTag, uint8_t aMissing) {
  // Looked up first so that a missing tag gives the default quietly; StreamOf would report -7 for
  // it. An entry without UNDEFINED bytes still reports -5, and if that is held back the default is
  // returned.
  if (!FEntrys->Find(aTag, eiExif)) return aMissing;
  const TExifByteStream* stream = StreamOf(aTag, eiExif);
  return stream && !stream->empty() ? (*stream)[0] : aMissing;
}
uint8_t TExifInfo::GetFileSource() { return UndefinedFirstByte(tagFileSource, 3); }
void TExifInfo::SetFileSource(uint8_t aValue) { SetUndefinedFirstByte(tagFileSource, aValue); }
uint8_t TExifInfo::GetSceneType() { return UndefinedFirstByte(tagSceneType, 1); }
void TExifInfo::SetSceneType(uint8_t aValue) { SetUndefinedFirstByte(tagSceneType, aValue); }

// ---------------------------------------------------------------- GPS IFD

uint8_t TExifInfo::GetGPSVersionID(int32_t aIndex) {
  if (aIndex < 0 || aIndex > 3) {
    DoError(-6);
    return 0;
  }
  const TEntryItem* item = FEntrys->Find(0, eiGPS);
  // Without the tag the four bytes read 2, 0, 0, 0, that is version 2.0.0.0.
  if (!item) return aIndex == 0 ? 2 : 0;
  return item->GetUByteData(aIndex);
}
char TExifInfo::GetGPSLatitudeRef() { return CharOf(1, eiGPS); }
// Index 0 is degrees, 1 minutes and 2 seconds: 35/1, 40/1 and 30/1 make 35.675 degrees. The values
// carry no sign; the hemisphere comes from GetGPSLatitudeRef.
TExifRational& TExifInfo::GetGPSLatitude(int32_t aIndex) { return RatioIndexed(*FEntrys, 2, eiGPS, aIndex, 2, true); }
char TExifInfo::GetGPSLongitudeRef() { return CharOf(3, eiGPS); }
TExifRational& TExifInfo::GetGPSLongitude(int32_t aIndex) { return RatioIndexed(*FEntrys, 4, eiGPS, aIndex, 2, true); }
// A missing tag answers 0 without an error, the same as a stored 0.
uint8_t TExifInfo::GetGPSAltitudeRef() { return GetTagUByte(5, 0, eiGPS, false); }
TExifRational& TExifInfo::GetGPSAltitude() { return GetURatioValue(6, eiGPS); }
// Hours, minutes and seconds at index 0 to 2, each a rational of its own.
TExifRational& TExifInfo::GetGPSTimeStamp(int32_t aIndex) {
  return RatioIndexed(*FEntrys, 7, eiGPS, aIndex, 2, false);
}
std::string TExifInfo::GetGPSSatellites() { return TextOf(*FEntrys, 8, eiGPS, true); }
char TExifInfo::GetGPSStatus() { return CharOf(9, eiGPS); }
char TExifInfo::GetGPSMeasureMode() { return CharOf(10, eiGPS); }
TExifRational& TExifInfo::GetGPSDOP() { return GetURatioValue(11, eiGPS); }
char TExifInfo::GetGPSSpeedRef() { return CharOf(12, eiGPS); }
TExifRational& TExifInfo::GetGPSSpeed() { return GetURatioValue(13, eiGPS); }
char TExifInfo::GetGPSTrackRef() { return CharOf(14, eiGPS); }
TExifRational& TExifInfo::GetGPSTrack() { return GetURatioValue(15, eiGPS); }
char TExifInfo::GetGPSImgDirectionRef() { return CharOf(16, eiGPS); }
TExifRational& TExifInfo::GetGPSImgDirection() { return GetURatioValue(17, eiGPS); }
std::string TExifInfo::GetGPSMapDatum() { return TextOf(*FEntrys, 18, eiGPS, true); }
char TExifInfo::GetGPSDestLatitudeRef() { return CharOf(19, eiGPS); }
TExifRational& TExifInfo::GetGPSDestLatitude(int32_t aIndex) {
  return RatioIndexed(*FEntrys, 20, eiGPS, aIndex, 2, false);
}
char TExifInfo::GetGPSDestLongitudeRef() { return CharOf(21, eiGPS); }
TExifRational& TExifInfo::GetGPSDestLongitude(int32_t aIndex) {
  return RatioIndexed(*FEntrys, 22, eiGPS, aIndex, 2, false);
}
char TExifInfo::GetGPSDestBearingRef() { return CharOf(23, eiGPS); }
TExifRational& TExifInfo::GetGPSDestBearing() { return GetURatioValue(24, eiGPS); }
char TExifInfo::GetGPSDestDistanceRef() { return CharOf(25, eiGPS); }
TExifRational& TExifInfo::GetGPSDestDistance() { return GetURatioValue(26, eiGPS); }

// ---------------------------------------------------------------- Interoperability IFD

std::string TExifInfo::GetInteroperabilityIndex() {
  return TextOf(*FEntrys, tagInteroperabilityIndex, eiInteroperability, true);
}
// Tag numbers repeat between directories: 2 is this version here but the latitude under eiGPS. The
// directory therefore has to go with the tag in each lookup.
std::string TExifInfo::GetInteroperabilityVersion() { return StreamText(2, eiInteroperability); }
std::string TExifInfo::GetRelatedImageFileFormat() { return TextOf(*FEntrys, 4096, eiInteroperability, true); }
uint32_t TExifInfo::GetRelatedImageWidth() { return ShortOrLong(*FEntrys, 4097, eiInteroperability, 0); }
uint32_t TExifInfo::GetRelatedImageLength() { return ShortOrLong(*FEntrys, 4098, eiInteroperability, 0); }

// ---------------------------------------------------------------- thumbnail

uint32_t TExifInfo::GetThmImageWidth() { return ShortOrLong(*FThmEntrys, tagImageWidth, eiTIFF, 0); }
uint32_t TExifInfo::GetThmImageLength() { return ShortOrLong(*FThmEntrys, tagImageLength, eiTIFF, 0); }
uint16_t TExifInfo::GetThmBitsPerSample(int32_t aIndex) {
  if (aIndex < 0 || aIndex > 2) {
    DoError(-6);
    // Both a wrong index, after its error is held back, and a missing tag answer 8 bits.
    return 8;
  }
  const TEntryItem* item = FThmEntrys->Find(tagBitsPerSample, eiTIFF);
  return item ? item->GetUShortData(aIndex) : 8;
}
uint16_t TExifInfo::GetThmCompression() { return ShortOf(*FThmEntrys, tagCompression, eiTIFF, 0, true); }
std::string TExifInfo::GetThmCompressionText() { return CompressionText(GetThmCompression()); }
uint16_t TExifInfo::GetThmPhotometric() { return ShortOf(*FThmEntrys, tagPhotometric, eiTIFF, 0, true); }
std::string TExifInfo::GetThmPhotometricText() { return PhotometricText(GetThmPhotometric()); }
std::string TExifInfo::GetThmImageDescription() { return TextOf(*FThmEntrys, tagImageDescription, eiTIFF, true); }
void TExifInfo::SetThmImageDescription(const std::string& aValue) {
  WriteStringChecked(*FThmEntrys, tagImageDescription, eiTIFF, aValue);
}
std::string TExifInfo::GetThmMake() { return TextOf(*FThmEntrys, tagMake, eiTIFF, true); }
void TExifInfo::SetThmMake(const std::string& aValue) { WriteStringChecked(*FThmEntrys, tagMake, eiTIFF, aValue); }
std::string TExifInfo::GetThmModel() { return TextOf(*FThmEntrys, tagModel, eiTIFF, true); }
void TExifInfo::SetThmModel(const std::string& aValue) { WriteStringChecked(*FThmEntrys, tagModel, eiTIFF, aValue); }
std::string TExifInfo::GetThmSoftware() { return TextOf(*FThmEntrys, tagSoftware, eiTIFF, true); }
void TExifInfo::SetThmSoftware(const std::string& aValue) {
  WriteStringChecked(*FThmEntrys, tagSoftware, eiTIFF, aValue);
}
std::string TExifInfo::GetThmArtist() { return TextOf(*FThmEntrys, tagArtist, eiTIFF, true); }
void TExifInfo::SetThmArtist(const std::string& aValue) { WriteStringChecked(*FThmEntrys, tagArtist, eiTIFF, aValue); }
std::string TExifInfo::GetThmCopyright() { return TextOf(*FThmEntrys, tagCopyright, eiTIFF, true); }
void TExifInfo::SetThmCopyright(const std::string& aValue) {
  WriteStringChecked(*FThmEntrys, tagCopyright, eiTIFF, aValue);
}
// Stricter than the main image's strip getters: an index outside the values held reports -6, where
// those answer 0 without an error.
uint32_t TExifInfo::ThmStripValue(uint16_t aTag, int32_t aIndex) {
  const TEntryItem* item = NeedEntry(*FThmEntrys, aTag, eiTIFF);
  if (!item) return 0;
  if (aIndex < 0 || aIndex >= item->GetDataCount()) {
    DoError(-6);
    return 0;
  }
  return ShortOrLongOf(*item, aIndex);
}
uint32_t TExifInfo::GetThmStripOffsets(int32_t aIndex) { return ThmStripValue(tagStripOffsets, aIndex); }
int32_t TExifInfo::GetThmStripOffsetsCount() {
  const TEntryItem* item = FThmEntrys->Find(tagStripOffsets, eiTIFF);
  return item ? item->GetDataCount() : 0;
}
uint32_t TExifInfo::GetThmStripByteCounts(int32_t aIndex) { return ThmStripValue(tagStripByteCounts, aIndex); }
int32_t TExifInfo::GetThmStripByteCountsCount() {
  const TEntryItem* item = FThmEntrys->Find(tagStripByteCounts, eiTIFF);
  return item ? item->GetDataCount() : 0;
}
TExifOrientation TExifInfo::GetThmOrientation() {
  const TEntryItem* item = FThmEntrys->Find(tagOrientation, eiTIFF);
  return item ? OrientationOf(item->GetUShortData(0), 1) : eoTopLeft;
}
uint16_t TExifInfo::GetThmSamplesPerPixel() { return ShortOf(*FThmEntrys, tagSamplesPerPixel, eiTIFF, 3, false); }
uint32_t TExifInfo::GetThmRowsPerStrip() { return ShortOrLong(*FThmEntrys, tagRowsPerStrip, eiTIFF, 0); }
TExifRational& TExifInfo::GetThmXResolution() { return ResolutionOf(*FThmEntrys, tagXResolution); }
TExifRational& TExifInfo::GetThmYResolution() { return ResolutionOf(*FThmEntrys, tagYResolution); }
TExifPlanarConfiguration TExifInfo::GetThmPlanarConfiguration() {
  const TEntryItem* item = FThmEntrys->Find(tagPlanarConfiguration, eiTIFF);
  return item ? PlanarOf(item->GetUShortData(0)) : pcChunkey;
}
uint16_t TExifInfo::GetThmResolutionUnit() { return ShortOf(*FThmEntrys, tagResolutionUnit, eiTIFF, 2, false); }
std::string TExifInfo::GetThmResolutionUnitText() { return ResolutionUnitText(GetThmResolutionUnit()); }
uint16_t TExifInfo::GetThmTransferFunction(int32_t aIndex) { return TransferOf(*FThmEntrys, aIndex); }
std::string TExifInfo::GetThmDateTimeText() { return TextOf(*FThmEntrys, tagDateTime, eiTIFF, false); }
void TExifInfo::SetThmDateTimeText(const std::string& aValue) {
  WriteDateText(*FThmEntrys, tagDateTime, eiTIFF, aValue);
}
TExifDateTime TExifInfo::GetThmDateTime() { return ExifTextToDateTime(GetThmDateTimeText()); }
void TExifInfo::SetThmDateTime(const TExifDateTime& aValue) { SetThmDateTimeText(ExifDateTimeToText(aValue)); }
// Here and in the other indexed rationals of the thumbnail the index is checked before the tag, so
// a wrong index reports -6 even when the tag is missing.
TExifRational& TExifInfo::GetThmWhitePoint(int32_t aIndex) {
  return RatioIndexed(*FThmEntrys, tagWhitePoint, eiTIFF, aIndex, 1, false);
}
TExifRational& TExifInfo::GetThmPrimaryChromaticities(int32_t aIndex) {
  return RatioIndexed(*FThmEntrys, tagPrimaryChromaticities, eiTIFF, aIndex, 5, false);
}
// The offset counts from the TIFF header, not from the start of the file. The entry must be LONG;
// another type answers 0 without an error.
uint32_t TExifInfo::GetThmJPEGInterchangeFormat() {
  const TEntryItem* item = NeedEntry(*FThmEntrys, tagJPEGInterchangeFormat, eiTIFF);
  return item ? item->GetULongData(0) : 0;
}
uint32_t TExifInfo::GetThmJPEGInterchangeFormatLength() {
  const TEntryItem* item = NeedEntry(*FThmEntrys, tagJPEGInterchangeFormatLength, eiTIFF);
  return item ? item->GetULongData(0) : 0;
}
TExifRational& TExifInfo::GetThmYCbCrCoefficients(int32_t aIndex) {
  return RatioIndexed(*FThmEntrys, tagYCbCrCoefficients, eiTIFF, aIndex, 2, false);
}
TExifSubSampling TExifInfo::GetThmYCbCrSubSampling() { return SubSamplingOf(*FThmEntrys); }
TExifYCbCrPositioning TExifInfo::GetThmYCbCrPositioning() {
  const TEntryItem* item = NeedEntry(*FThmEntrys, tagYCbCrPositioning, eiTIFF);
  // A missing tag reports -7 and answers epReserved, while the main image's getter takes
  // epCentered for it.
  return item ? PositioningOf(item->GetUShortData(0)) : epReserved;
}
uint32_t TExifInfo::GetThmExifIFDPointer() {
  const TEntryItem* item = FThmEntrys->Find(tagExifPointer, eiTIFF);
  return item ? item->GetULongData(0) : 0;
}
uint32_t TExifInfo::GetThmInteroperabilityIFDPointer() {
  // This pointer stands in the Exif directory, not in the TIFF one like the Exif pointer above.
  const TEntryItem* item = FThmEntrys->Find(tagInteroperabilityPointer, eiExif);
  return item ? item->GetULongData(0) : 0;
}
std::string TExifInfo::GetThmInteroperabilityIndex() {
  const TEntryItem* item = NeedEntry(*FThmEntrys, tagInteroperabilityIndex, eiInteroperability);
  if (!item) return {};
  // An entry without values reports -5. One that has values but is not ASCII passes this test and
  // answers an empty text.
  if (item->GetDataCount() == 0) {
    DoError(-5);
    return {};
  }
  return item->GetStringData();
}
