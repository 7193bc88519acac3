// EXIF data of JPEG photographs: the directories of the APP1 segment read
// into entries, typed tag properties over them, and the segment written
// back into a JPEG file.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Vcl/Classes.h"

class TBitmap;
class TJPEGImage;
class TExifInfo;
class TEntryItems;
class TExifSegmentReader;

// The directory an entry came from. Entries of the thumbnail directory IFD1
// go to the thumbnail collection under eiTIFF, its Exif and
// Interoperability directories under eiExif and eiInteroperability.
enum TExifIFD : uint8_t { eiTIFF, eiExif, eiGPS, eiInteroperability };

// TIFF field type, 1 to 12; 0 and above 12 have no values.
using TExifFormat = uint8_t;
constexpr TExifFormat efByte = 1;
constexpr TExifFormat efAscii = 2;
constexpr TExifFormat efShort = 3;
constexpr TExifFormat efLong = 4;
constexpr TExifFormat efRational = 5;
constexpr TExifFormat efSByte = 6;
constexpr TExifFormat efUndefined = 7;
constexpr TExifFormat efSShort = 8;
constexpr TExifFormat efSLong = 9;
constexpr TExifFormat efSRational = 10;
constexpr TExifFormat efFloat = 11;
constexpr TExifFormat efDouble = 12;

// Bytes of one value of the type; 0 for 0 and types above 12.
int ExifFormatSize(TExifFormat aFormat);

// The byte-order mark as stored, first byte low: "II" little-endian, any
// other mark big-endian.
using TExifByteOrder = uint16_t;
constexpr TExifByteOrder ebIntel = 0x4949;     // "II"
constexpr TExifByteOrder ebMotorola = 0x4D4D;  // "MM"

struct TUnsignedRational {
  uint32_t Namerator = 0;
  uint32_t Denominator = 0;
  friend constexpr bool operator==(const TUnsignedRational&, const TUnsignedRational&) = default;
};
struct TSignedRational {
  int32_t Namerator = 0;
  int32_t Denominator = 0;
  friend constexpr bool operator==(const TSignedRational&, const TSignedRational&) = default;
};

// The bytes of an UNDEFINED value.
using TExifByteStream = std::vector<uint8_t>;

// One value of an entry; the alternative follows the entry's type (ASCII:
// the text without its terminating zero, in the ANSI code page).
using TExifValue = std::variant<uint8_t, int8_t, uint16_t, int16_t, uint32_t, int32_t,
                                TUnsignedRational, TSignedRational, float, double,
                                std::string, TExifByteStream>;

// Handler of OnError: clearing aAllowError holds the error back, and the
// operation goes on with its empty, zero or default answer.
using TExifReadErrorEvent = std::function<void(TObject* aSender, int32_t aErrCode, bool& aAllowError)>;

// Raised with "TExifInfo: " in front of the message.
class EExifError : public EZqError {
 public:
  explicit EExifError(const std::string& aMessage);
};

// A calendar date and time of day, as the EXIF date texts hold them.
struct TExifDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  friend constexpr bool operator==(const TExifDateTime&, const TExifDateTime&) = default;
};

// True when every character of the UTF-8 text has a code of at most 255.
bool IsAscii(const std::string& aText);

// One directory entry and its values.
class TEntryItem {
 public:
  explicit TEntryItem(TEntryItems* aCollection) : p_Collection(aCollection) {}
  virtual ~TEntryItem() = default;
  TEntryItem(const TEntryItem&) = delete;
  TEntryItem& operator=(const TEntryItem&) = delete;

  uint16_t GetTag() const { return FTag; }
  void SetTag(uint16_t aTag) { FTag = aTag; }
  TExifIFD GetIFDNumber() const { return FIFD; }
  void SetIFDNumber(TExifIFD aIFD) { FIFD = aIFD; }
  TExifFormat GetFormat() const { return FFormat; }
  // Number of values held; 1 for an ASCII or UNDEFINED entry.
  int32_t GetDataCount() const { return static_cast<int32_t>(p_Datas.size()); }
  // The count field: as read, or as the writer laid it out.
  uint32_t GetExifDataCount() const { return FExifDataCount; }
  uint32_t GetOffset() const { return FOffset; }
  uint32_t GetDataOffset() const { return FDataOffset; }
  uint32_t GetPosition() const { return FPosition; }

  // Reads the 12-byte entry at the reader's position and its value; the
  // reader ends at the next entry.
  virtual void LoadFromStream(TExifSegmentReader& aReader);
  // Reads the values of the entry's type and count at the reader's position.
  virtual void ReadExifData(TExifSegmentReader& aReader);

  // The ASCII value, converted from the ANSI code page; empty for other types.
  std::string GetStringData() const;
  // Value i when the type is exactly BYTE, SHORT or LONG and i is in
  // range; otherwise 0.
  uint8_t GetUByteData(int32_t aIndex) const;
  uint16_t GetUShortData(int32_t aIndex) const;
  uint32_t GetULongData(int32_t aIndex) const;
  // Value i, or nullptr out of range.
  const TExifValue* GetDatas(int32_t aIndex) const;
  // The UNDEFINED bytes, or nullptr when the entry holds none.
  const TExifByteStream* GetStream() const;
  TExifByteStream* GetStream();

  // Makes the entry an ASCII entry holding the text (converted to the ANSI
  // code page).
  void AddString(const std::string& aText);
  // Appends a value and makes aFormat the entry's type; values of another
  // kind held before are dropped, so the list never mixes kinds.
  void AddPointer(TExifValue aValue, TExifFormat aFormat);
  // Makes the entry LONG (with i + 1 zero values) unless it is, then sets
  // value i.
  void SetULongData(int32_t aIndex, uint32_t aValue);
  virtual void DeleteData(int32_t aIndex);
  void Clear();
  // Copies the other entry's values and fields, except its collection.
  void Assign(const TEntryItem& aOther);

  TExifInfo* GetExif() const;
  TEntryItems* GetCollection() const { return p_Collection; }

  // Writer's layout: 12, plus the value bytes when they are more than 4;
  // sets the count field.
  uint32_t GetEntrySize();
  // Values the writer puts: the text's bytes and its zero for ASCII, the
  // bytes for UNDEFINED, the values otherwise.
  uint32_t ValueCount() const;
  uint32_t ValueByteSize() const;
  void SaveEntry(std::vector<uint8_t>& aOut, TExifByteOrder aOrder);
  uint32_t WriteData(std::vector<uint8_t>& aOut, TExifByteOrder aOrder) const;

 private:
  friend class TEntryItems;
  TEntryItems* p_Collection;
  std::vector<TExifValue> p_Datas;
  uint32_t FDataOffset = 0;
  uint32_t FExifDataCount = 0;
  TExifFormat FFormat = 0;
  TExifIFD FIFD = eiTIFF;
  uint32_t FOffset = 0;
  uint32_t FPosition = 0;
  uint16_t FTag = 0;
};

// The entries of one image: the main image's four directories, or the
// thumbnail's.
class TEntryItems {
 public:
  explicit TEntryItems(TExifInfo* aOwner) : FOwner(aOwner) {}
  TEntryItems(const TEntryItems&) = delete;
  TEntryItems& operator=(const TEntryItems&) = delete;

  TExifInfo* GetOwner() const { return FOwner; }
  int GetCount() const { return static_cast<int>(p_Items.size()); }
  TEntryItem& GetItems(int aIndex) const;
  TEntryItem& Add();
  TEntryItem& AddTag(uint16_t aTag);
  void Delete(int aIndex);
  void Clear() { p_Items.clear(); }
  // 0-based index of the first entry with this tag and directory; -1 when none.
  int IndexOfTag(uint16_t aTag, TExifIFD aIFD) const;
  TEntryItem* Find(uint16_t aTag, TExifIFD aIFD) const;
  int IFDEntryCount(TExifIFD aIFD) const;
  void WriteStringData(uint16_t aTag, TExifIFD aIFD, const std::string& aText);
  // Copies the base position and deep copies of the entries.
  void Assign(const TEntryItems& aOther);

  // Stream position of the TIFF header, the base of every offset.
  int64_t FCardinalPoint = 0;

  // Writer: bytes of one directory with its values (0 when it has no
  // entries) and of all four.
  uint32_t IFDSize(TExifIFD aIFD);
  uint32_t GetDataSize();
  // Lays out and appends all directories, the TIFF header standing at
  // aOut offset aTiffStart; with aWithNext IFD0's next-directory offset
  // points just past them.
  void SaveToStream(std::vector<uint8_t>& aOut, size_t aTiffStart, bool aWithNext, TExifByteOrder aOrder);
  // Stable: by directory, then in ascending tag order, as TIFF readers
  // expect the entries of a directory.
  void SortByTag();

 private:
  TExifInfo* FOwner;
  std::vector<std::unique_ptr<TEntryItem>> p_Items;
};

// One rational handed out by the rational getters; all of them fill and
// return the same object of their component.
class TExifRational {
 public:
  int32_t GetNamerator() const { return FNamerator; }
  int32_t GetDenominator() const { return FDenominator; }
  // Numerator over denominator in double precision (0/0 is not a number).
  double GetValue() const;
  // "%d/%d" of the absolute values, "-" in front when exactly one is negative.
  std::string GetText() const;
  void Clear() { FNamerator = FDenominator = 0; }
  // A value above 2147483647 is kept as its two's-complement negative.
  void SetValues(const TUnsignedRational& aValue);
  void SetValues(uint32_t aNamerator, uint32_t aDenominator);
  void SetSingedValues(const TSignedRational& aValue);
  void SetSingedValues(int32_t aNamerator, int32_t aDenominator);
  void Assign(const TExifRational& aOther) { *this = aOther; }

 private:
  int32_t FDenominator = 0;
  int32_t FNamerator = 0;
};

enum TExifOrientation : uint8_t {
  eoReserved, eoTopLeft, eoTopRight, eoBottomRight, eoBottomLeft, eoLeftTop, eoRightTop,
  eoRightBottom, eoLeftBottom
};
enum TExifPlanarConfiguration : uint8_t { pcReserved, pcChunkey, pcPlanar };
enum TExifSubSampling : uint8_t { ssReserved, ss422, ss420 };
enum TExifYCbCrPositioning : uint8_t { epReserved, epCentered, epCosited };
enum TExifUserCommentStyle : uint8_t { ucAscii, ucJIS, ucUnicode, ucUndefined, ucUnknown };
enum TExifFlashReturn : uint8_t { frNoDetector, frUndetect, frDetect, frReserved };

// Reads the EXIF data of a JPEG file or stream, keeps every entry, answers
// the tags as typed properties and writes the segment back into a file.
// Errors go through DoError (OnError may hold them back); see the codes at
// ExifErrorText.
class TExifInfo : public TComponent {
 public:
  explicit TExifInfo(TComponent* aOwner);
  ~TExifInfo() override;

  // ---------------------------------------------------------------- reading

  const std::string& GetImageFileName() const { return FImageFileName; }
  // Reads the file's EXIF data (an empty name changes nothing): -1 for a
  // missing file, -2 without an APP1 segment, -5 when its directories
  // cannot be walked.
  void SetImageFileName(const std::string& aFileName);
  // The same on a JPEG held in a stream, from its current position;
  // positions kept are positions in that stream.
  void ReadExifData(std::istream& aStream);
  // An APP1 marker found at a position above 0. The file form raises
  // EZqError when the file cannot be opened.
  bool IsExif(const std::string& aFileName);
  bool IsExif(std::istream& aStream);
  // Stream position of the first APP1 marker, or -1; the stream is left
  // where it was. The file form raises EZqError when it cannot be opened.
  int64_t FindApp1Marker(const std::string& aFileName);
  int64_t FindApp1Marker(std::istream& aStream);
  // Frame size from the JPEG's frame header; raises EExifError for a JPEG
  // that ends before one or has a segment length below 2.
  void AnalyzeJpegHeader(std::istream& aStream);

  int32_t GetSearchBytes() const { return FSearchBytes; }
  void SetSearchBytes(int32_t aValue) { FSearchBytes = aValue < 0 ? 0 : aValue; }
  TExifByteOrder GetByteOrder() const { return FByteOrder; }
  int64_t GetApp1Position() const { return FApp1Position; }
  int64_t GetOffsetCardinalPoint() const { return FOffsetCardinalPoint; }
  int32_t GetJpegWidth() const { return FJpegWidth; }
  int32_t GetJpegHeight() const { return FJpegHeight; }

  TExifReadErrorEvent OnError;
  TNotifyEvent OnUpdate;

  TEntryItems& Entrys() { return *FEntrys; }
  TEntryItems& ThmEntrys() { return *FThmEntrys; }
  const TEntryItems& Entrys() const { return *FEntrys; }
  const TEntryItems& ThmEntrys() const { return *FThmEntrys; }

  bool TagExists(uint16_t aTag, TExifIFD aIFD) const;
  bool ThmTagExists(uint16_t aTag, TExifIFD aIFD) const;

  // Typed reads of the main collection; a missing tag answers nullptr, ""
  // or 0, after error -7 when aRaise is set.
  const TExifValue* GetTagPointer(uint16_t aTag, TExifIFD aIFD, bool aRaise);
  std::string GetTagString(uint16_t aTag, TExifIFD aIFD, bool aRaise);
  uint8_t GetTagUByte(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise);
  uint16_t GetTagUShort(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise);
  uint32_t GetTagULong(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise);
  // Fill the rational object from the entry's first pair; -7 for a missing
  // tag, -5 for an entry holding no rational (the object then stays).
  TExifRational& GetURatioValue(uint16_t aTag, TExifIFD aIFD);
  TExifRational& GetSRatioValue(uint16_t aTag, TExifIFD aIFD);

  // Reports an error: OnError may clear AllowError; otherwise EExifError
  // with the code's text is raised.
  virtual void DoError(int32_t aErrCode);
  virtual void DoUpdate();

  // ---------------------------------------------------------------- main image, IFD0

  uint32_t GetImageWidth();
  uint32_t GetImageLength();
  uint16_t GetBitsPerSample(int32_t aIndex);
  uint16_t GetCompression();
  std::string GetCompressionText();
  uint16_t GetPhotometric();
  std::string GetPhotometricText();
  std::string GetImageDescription();
  void SetImageDescription(const std::string& aValue);
  std::string GetMake();
  void SetMake(const std::string& aValue);
  std::string GetModel();
  void SetModel(const std::string& aValue);
  uint32_t GetStripOffsets(int32_t aIndex);
  int32_t GetStripOffsetsCount();
  TExifOrientation GetOrientation();
  uint16_t GetSamplesPerPixel();
  uint32_t GetRowsPerStrip();
  uint32_t GetStripByteCounts(int32_t aIndex);
  int32_t GetStripByteCountsCount();
  TExifRational& GetXResolution();
  TExifRational& GetYResolution();
  TExifPlanarConfiguration GetPlanarConfiguration();
  uint16_t GetResolutionUnit();
  std::string GetResolutionUnitText();
  uint16_t GetTransferFunction(int32_t aIndex);
  std::string GetSoftware();
  void SetSoftware(const std::string& aValue);
  std::string GetDateTimeText();
  void SetDateTimeText(const std::string& aValue);
  TExifDateTime GetDateTime();
  void SetDateTime(const TExifDateTime& aValue);
  std::string GetArtist();
  void SetArtist(const std::string& aValue);
  TExifRational& GetWhitePoint(int32_t aIndex);
  TExifRational& GetPrimaryChromaticities(int32_t aIndex);
  TExifRational& GetYCbCrCoefficients(int32_t aIndex);
  TExifSubSampling GetYCbCrSubSampling();
  TExifYCbCrPositioning GetYCbCrPositioning();
  TExifRational& GetReferenceBlackWhite(int32_t aIndex);
  std::string GetCopyright();
  void SetCopyright(const std::string& aValue);
  uint32_t GetExifIFDPointer();
  uint32_t GetGPSInfoIFDPointer();
  // 0 when RowsPerStrip is 0.
  int64_t GetStripsPerImage();

  // ---------------------------------------------------------------- main image, Exif IFD

  TExifRational& GetExposureTime();
  TExifRational& GetFNumber();
  uint16_t GetExposureProgram();
  std::string GetExposureProgramText();
  std::string GetSpectralSensivity();
  uint16_t GetISOSpeedRatings(int32_t aIndex);
  int32_t GetISOSpeedRatingCount();
  std::string GetExifVersion();
  std::string GetDateTimeOriginalText();
  void SetDateTimeOriginalText(const std::string& aValue);
  TExifDateTime GetDateTimeOriginal();
  void SetDateTimeOriginal(const TExifDateTime& aValue);
  std::string GetDateTimeDigitizedText();
  void SetDateTimeDigitizedText(const std::string& aValue);
  TExifDateTime GetDateTimeDigitized();
  void SetDateTimeDigitized(const TExifDateTime& aValue);
  uint8_t GetComponentsConfiguration(int32_t aIndex);
  std::string GetComponentsConfigurationText();
  TExifRational& GetCompressedBitsPerPixel();
  TExifRational& GetShutterSpeedValue();
  double GetShutterSpeedTime();
  TExifRational& GetApertureValue();
  TExifRational& GetBrightnessValue();
  TExifRational& GetExposureBiasValue();
  TExifRational& GetMaxApatureValue();
  double GetMinFNumber();
  TExifRational& GetSubjectDistance();
  uint16_t GetMeteringMode();
  std::string GetMeteringModeText();
  uint16_t GetLightSource();
  std::string GetLightSourceText();
  uint16_t GetFlashValue();
  bool GetFlash();
  TExifFlashReturn GetFlashReturn();
  TExifRational& GetFocalLength();
  // The maker note's bytes appended to aStream; -7 when there is none.
  void CopyFromMakerNote(std::ostream& aStream);
  // aSize bytes (all of the stream, from its start, when aSize <= 0)
  // copied over the maker note's bytes, which are cut to aSize.
  void WriteToMakerNote(std::istream& aStream, int64_t aSize);
  std::string GetUserComment();
  void SetUserComment(const std::string& aValue);
  TExifUserCommentStyle GetUserCommentStyle();
  void WriteUserComment(const std::string& aComment, TExifUserCommentStyle aStyle);
  int32_t GetSubsecTime();
  void SetSubsecTime(int32_t aValue);
  int32_t GetSubsecTimeOriginal();
  void SetSubsecTimeOriginal(int32_t aValue);
  int32_t GetSubsecTimeDigitized();
  void SetSubsecTimeDigitized(int32_t aValue);
  std::string GetFlashPixVersion();
  uint16_t GetColorSpace();
  std::string GetColorSpaceText();
  uint32_t GetPixelXDimension();
  uint32_t GetPixelYDimension();
  std::string GetRelatedSoundFile();
  uint32_t GetInteroperabilityIFDPointer();
  TExifRational& GetFlashEnergy();
  TExifRational& GetFocalPlaneXResolution();
  TExifRational& GetFocalPlaneYResolution();
  uint16_t GetFocalPlaneResolutionUnit();
  std::string GetFocalPlaneResolutionUnitText();
  uint16_t GetSubjectLocationX();
  uint16_t GetSubjectLocationY();
  TExifRational& GetExposureIndex();
  uint16_t GetSensingMethod();
  std::string GetSensingMethodText();
  uint8_t GetFileSource();
  void SetFileSource(uint8_t aValue);
  uint8_t GetSceneType();
  void SetSceneType(uint8_t aValue);

  // ---------------------------------------------------------------- main image, GPS IFD

  uint8_t GetGPSVersionID(int32_t aIndex);
  char GetGPSLatitudeRef();
  TExifRational& GetGPSLatitude(int32_t aIndex);
  char GetGPSLongitudeRef();
  TExifRational& GetGPSLongitude(int32_t aIndex);
  uint8_t GetGPSAltitudeRef();
  TExifRational& GetGPSAltitude();
  TExifRational& GetGPSTimeStamp(int32_t aIndex);
  std::string GetGPSSatellites();
  char GetGPSStatus();
  char GetGPSMeasureMode();
  TExifRational& GetGPSDOP();
  char GetGPSSpeedRef();
  TExifRational& GetGPSSpeed();
  char GetGPSTrackRef();
  TExifRational& GetGPSTrack();
  char GetGPSImgDirectionRef();
  TExifRational& GetGPSImgDirection();
  std::string GetGPSMapDatum();
  char GetGPSDestLatitudeRef();
  TExifRational& GetGPSDestLatitude(int32_t aIndex);
  char GetGPSDestLongitudeRef();
  TExifRational& GetGPSDestLongitude(int32_t aIndex);
  char GetGPSDestBearingRef();
  TExifRational& GetGPSDestBearing();
  char GetGPSDestDistanceRef();
  TExifRational& GetGPSDestDistance();

  // ---------------------------------------------------------------- main image, Interoperability IFD

  std::string GetInteroperabilityIndex();
  std::string GetInteroperabilityVersion();
  std::string GetRelatedImageFileFormat();
  uint32_t GetRelatedImageWidth();
  uint32_t GetRelatedImageLength();

  // ---------------------------------------------------------------- thumbnail

  uint32_t GetThmImageWidth();
  uint32_t GetThmImageLength();
  uint16_t GetThmBitsPerSample(int32_t aIndex);
  uint16_t GetThmCompression();
  std::string GetThmCompressionText();
  uint16_t GetThmPhotometric();
  std::string GetThmPhotometricText();
  std::string GetThmImageDescription();
  void SetThmImageDescription(const std::string& aValue);
  std::string GetThmMake();
  void SetThmMake(const std::string& aValue);
  std::string GetThmModel();
  void SetThmModel(const std::string& aValue);
  std::string GetThmSoftware();
  void SetThmSoftware(const std::string& aValue);
  std::string GetThmArtist();
  void SetThmArtist(const std::string& aValue);
  std::string GetThmCopyright();
  void SetThmCopyright(const std::string& aValue);
  uint32_t GetThmStripOffsets(int32_t aIndex);
  int32_t GetThmStripOffsetsCount();
  uint32_t GetThmStripByteCounts(int32_t aIndex);
  int32_t GetThmStripByteCountsCount();
  TExifOrientation GetThmOrientation();
  uint16_t GetThmSamplesPerPixel();
  uint32_t GetThmRowsPerStrip();
  TExifRational& GetThmXResolution();
  TExifRational& GetThmYResolution();
  TExifPlanarConfiguration GetThmPlanarConfiguration();
  uint16_t GetThmResolutionUnit();
  std::string GetThmResolutionUnitText();
  uint16_t GetThmTransferFunction(int32_t aIndex);
  std::string GetThmDateTimeText();
  void SetThmDateTimeText(const std::string& aValue);
  TExifDateTime GetThmDateTime();
  void SetThmDateTime(const TExifDateTime& aValue);
  TExifRational& GetThmWhitePoint(int32_t aIndex);
  TExifRational& GetThmPrimaryChromaticities(int32_t aIndex);
  uint32_t GetThmJPEGInterchangeFormat();
  uint32_t GetThmJPEGInterchangeFormatLength();
  TExifRational& GetThmYCbCrCoefficients(int32_t aIndex);
  TExifSubSampling GetThmYCbCrSubSampling();
  TExifYCbCrPositioning GetThmYCbCrPositioning();
  uint32_t GetThmExifIFDPointer();
  uint32_t GetThmInteroperabilityIFDPointer();
  std::string GetThmInteroperabilityIndex();

  // The thumbnail: the IFD1 JPEG when there is one (exactly its length of
  // bytes, which must lie inside the APP1 segment, else -5), otherwise one
  // made from the main picture. aStream must hold the JPEG read last; when
  // it is nullptr the file of ImageFileName is read.
  void GetThumbnail(TJPEGImage& aImage, std::istream* aStream = nullptr);
  void GetThumbnail(TBitmap& aBitmap, std::istream* aStream = nullptr);
  // The JPEG of the rest of aStream scaled to fit 160 x 120 (never
  // enlarged) and encoded into aImage.
  void ExtractThumbnail(std::istream& aStream, TJPEGImage& aImage);

  // ---------------------------------------------------------------- writing

  // Rebuilds the JPEG file with a new APP1 segment of the entries held (and
  // a thumbnail made anew from its picture when asked) in place of the old
  // one. False when the file does not exist. Raises EExifError for a file
  // that is no JPEG or a segment over 65,535 bytes, leaving the file as it
  // was; the file is replaced through a temporary file beside it.
  bool WriteExif(const std::string& aFileName, bool aIncludeThumbnail);

  // The byte order the writer uses: "MM" when the data read were
  // big-endian, else "II".
  TExifByteOrder WriteByteOrder() const;

 private:
  friend class TEntryItem;

  int64_t FApp1Position = 0;
  int64_t p_App1End = 0;  // stream position just past the APP1 segment read
  TExifByteOrder FByteOrder = 0;
  std::unique_ptr<TEntryItems> FEntrys;
  std::string FImageFileName;
  int32_t FJpegHeight = 0;
  int32_t FJpegWidth = 0;
  int64_t FOffsetCardinalPoint = 0;
  TExifRational FRationalValue;
  int32_t FSearchBytes = 16;
  std::unique_ptr<TEntryItems> FThmEntrys;

  void ReadFrom(std::istream& aStream);
  bool AnalyzeExif(std::istream& aStream);
  void AnalyzeDirectory(TExifSegmentReader& aReader, TEntryItems& aItems, TExifIFD aIFD,
                        uint32_t* aNext);
  // Tag property helpers: each reports -7 for a missing tag unless it
  // answers a default, -5 for a value of an unexpected type, -6 for an
  // index out of range.
  TExifRational& RatioOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex);
  TExifRational& RatioIndexed(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex,
                              int32_t aLast, bool aTagFirst);
  TExifRational& ResolutionOf(TEntryItems& aItems, uint16_t aTag);
  TEntryItem* NeedEntry(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD);
  std::string TextOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, bool aRaise);
  char CharOf(uint16_t aTag, TExifIFD aIFD);
  uint16_t ShortOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, uint16_t aMissing, bool aRaise,
                   int32_t aIndex = 0);
  uint32_t ShortOrLong(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex);
  uint32_t ShortOrLongOf(const TEntryItem& aItem, int32_t aIndex);
  uint32_t ThmStripValue(uint16_t aTag, int32_t aIndex);
  uint16_t TransferOf(TEntryItems& aItems, int32_t aIndex);
  TExifSubSampling SubSamplingOf(TEntryItems& aItems);
  const TExifByteStream* StreamOf(uint16_t aTag, TExifIFD aIFD);
  std::string StreamText(uint16_t aTag, TExifIFD aIFD);
  uint8_t UndefinedFirstByte(uint16_t aTag, uint8_t aMissing);
  int32_t SubsecOf(uint16_t aTag);
  void WriteStringChecked(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, const std::string& aValue);
  void WriteDateText(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, const std::string& aValue);
  void SetUndefinedFirstByte(uint16_t aTag, uint8_t aValue);
  void PrepareForWriting(TEntryItems& aItems);
};

// The text of an error code, as EExifError and OnError's callers see it.
std::string ExifErrorText(int32_t aErrCode);
// The date and time of an EXIF date text; raises EExifError "日時は不明です"
// for the unknown-date form or a text without ':', EZqError for an
// impossible date.
TExifDateTime ExifTextToDateTime(const std::string& aText);
std::string ExifDateTimeToText(const TExifDateTime& aValue);
