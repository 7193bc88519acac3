/*
 * Reads the Exif data of a JPEG file or stream into two entry lists, one for the main image and
 * one for the thumbnail, and answers typed queries on the main list. A load clears both lists,
 * takes the image size from the frame header, finds the APP1 segment, copies it into memory and
 * walks its directories, where each entry decodes its own values. The APP1 position must be found
 * before the segment is parsed. Most failures go through DoError, whose handler may suppress the
 * exception, so code after such a call still has to return something usable.
 */
#include "pictures/ExifInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>

#include "ZqCore/ZqEncoding.h"
#include "pictures/ExifSegmentReader.h"

// ---------------------------------------------------------------- types and errors

int ExifFormatSize(TExifFormat aFormat) {
  // Indexed by the type code. An unknown code gives 0, so LoadFromStream takes the entry as
  // fitting its own field and ReadExifData stores no values for it.
  static constexpr int sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return aFormat <= efDouble ? sizes[aFormat] : 0;
}

EExifError::EExifError(const std::string& aMessage) : EZqError("TExifInfo: " + aMessage) {}

std::string ExifErrorText(int32_t aErrCode) {
  // A code without a case of its own, such as -3, gets the default text.
  switch (aErrCode) {
    case -1: return "ファイルが見つかりません";
    case -2: return "Exif、またはDCF形式ではありません";
    case -4: return "ASCII文字以外は書き込みできません";
    case -5: return "不正なストリーム";
    case -6: return "不正なインデックス";
    case -7: return "タグが見つかりません";
    case -8: return "日時は不明です";
    default: return "不明なエラーです";
  }
}

bool IsAscii(const std::string& aText) {
  // The limit is 255, so "é" (0xE9) passes and "あ" (0x3042) does not; empty text passes.
  for (char16_t unit : Utf8ToUtf16(aText))
    if (unit > 255) return false;
  return true;
}

// ---------------------------------------------------------------- TExifRational

double TExifRational::GetValue() const {
  // Dividing as doubles makes 1/4 give 0.25, and a zero denominator gives an infinity or NaN
  // instead of an integer division trap.
  return static_cast<double>(FNamerator) / static_cast<double>(FDenominator);
}

std::string TExifRational::GetText() const {
  // One minus sign stands for both parts: 1 and -2 give "-1/2", while -1 and -2 give "1/2".
  const bool negative = (FNamerator < 0) != (FDenominator < 0);
  // Widened to 64 bits first, because the magnitude of the lowest int32_t, 2147483648, does not
  // fit in 32 bits.
  return (negative ? "-" : "") + std::to_string(std::llabs(int64_t{FNamerator})) + "/" +
         std::to_string(std::llabs(int64_t{FDenominator}));
}

void TExifRational::SetValues(uint32_t aNamerator, uint32_t aDenominator) {
  FNamerator = static_cast<int32_t>(aNamerator);
  FDenominator = static_cast<int32_t>(aDenominator);
}
void TExifRational::SetValues(const TUnsignedRational& aValue) { SetValues(aValue.Namerator, aValue.Denominator); }
void TExifRational::SetSingedValues(int32_t aNamerator, int32_t aDenominator) {
  FNamerator = aNamerator;
  FDenominator = aDenominator;
}
void TExifRational::SetSingedValues(const TSignedRational& aValue) {
  SetSingedValues(aValue.Namerator, aValue.Denominator);
}

// ---------------------------------------------------------------- TEntryItem

TExifInfo* TEntryItem::GetExif() const { return p_Collection ? p_Collection->GetOwner() : nullptr; }

// Reads one 12-byte directory entry: tag, type, count, then a 4-byte field with either the values
// or their offset. The reader must stand at the tag, and on success it is left at the next entry.
void TEntryItem::LoadFromStream(TExifSegmentReader& aReader) {
  FTag = aReader.Get<uint16_t>();
  FFormat = static_cast<TExifFormat>(aReader.Get<uint16_t>() & 0xFF);
  FExifDataCount = aReader.Get<uint32_t>();
  // Multiplied in 64 bits: 536870912 values of 8 bytes make 4294967296, which would wrap to 0 in
  // 32 bits and pass for a small entry.
  const uint64_t size = uint64_t(ExifFormatSize(FFormat)) * FExifDataCount;
  // Two shorts take 4 bytes and sit in the field itself; one rational takes 8, so the field holds
  // an offset from the TIFF start.
  if (size > 4) {
    FOffset = aReader.Get<uint32_t>();
    const uint64_t next = aReader.Position();
    aReader.SeekTiff(FOffset);
    ReadExifData(aReader);
    // The values lie elsewhere in the segment, so the reader has to come back for the next entry.
    aReader.Seek(next);
  } else {
    FOffset = 0;
    const uint64_t field = aReader.Require(4);
    ReadExifData(aReader);
    // Always a full 4 bytes on, since smaller values leave padding: a single short uses only 2 of
    // them.
    aReader.Seek(field + 4);
  }
}

namespace {

template <class T>
void ReadNumbers(TExifSegmentReader& aReader, uint32_t aCount, std::vector<TExifValue>& aOut) {
  // Counts the memory the values will take, not their bytes in the file, since a single file byte
  // becomes a whole TExifValue. It comes before reserve, so that a throw here leaves nothing
  // allocated.
  aReader.Charge(uint64_t(aCount) * sizeof(TExifValue));
  aOut.reserve(aCount);
  for (uint32_t i = 0; i < aCount; ++i) aOut.emplace_back(aReader.Get<T>());
}

template <class R, class T>
void ReadRationals(TExifSegmentReader& aReader, uint32_t aCount, std::vector<TExifValue>& aOut) {
  aReader.Charge(uint64_t(aCount) * sizeof(TExifValue));
  aOut.reserve(aCount);
  for (uint32_t i = 0; i < aCount; ++i) {
    R r;
    // Two separate fields, numerator first, each turned on its own by the reader's byte order.
    r.Namerator = aReader.Get<T>();
    r.Denominator = aReader.Get<T>();
    aOut.emplace_back(r);
  }
}

TExifByteStream ReadStream(TExifSegmentReader& aReader, uint32_t aCount) {
  // The bytes become one TExifValue however many they are, hence one sizeof added and not
  // multiplied by the count.
  aReader.Charge(uint64_t(aCount) + sizeof(TExifValue));
  std::span<const uint8_t> bytes = aReader.Bytes(aCount);
  return TExifByteStream(bytes.begin(), bytes.end());
}

constexpr uint16_t tagUserComment = 37510;

}  // namespace

// Replaces the values with those at the reader's position. Tag, directory, type and count must be
// set before, as they decide how many bytes are read and how.
void TEntryItem::ReadExifData(TExifSegmentReader& aReader) {
  p_Datas.clear();
  const uint32_t count = FExifDataCount;
  // Checked before anything is allocated for the values.
  aReader.Require(uint64_t(ExifFormatSize(FFormat)) * count);
  switch (FFormat) {
    case efByte: ReadNumbers<uint8_t>(aReader, count, p_Datas); break;
    case efSByte: ReadNumbers<int8_t>(aReader, count, p_Datas); break;
    case efShort: ReadNumbers<uint16_t>(aReader, count, p_Datas); break;
    case efSShort: ReadNumbers<int16_t>(aReader, count, p_Datas); break;
    case efLong: ReadNumbers<uint32_t>(aReader, count, p_Datas); break;
    case efSLong: ReadNumbers<int32_t>(aReader, count, p_Datas); break;
    case efFloat: ReadNumbers<float>(aReader, count, p_Datas); break;
    case efDouble: ReadNumbers<double>(aReader, count, p_Datas); break;
    case efRational: ReadRationals<TUnsignedRational, uint32_t>(aReader, count, p_Datas); break;
    case efSRational: ReadRationals<TSignedRational, int32_t>(aReader, count, p_Datas); break;
    case efAscii:
      if (FTag == tagUserComment && FIFD == eiExif) {
        // A user comment is bytes with a character code in front, whatever
        // type the file gave it.
        FFormat = efUndefined;
        p_Datas.emplace_back(ReadStream(aReader, count));
      } else if (count > 0) {
        TExifByteStream bytes = ReadStream(aReader, count);
        std::string text(bytes.begin(), bytes.end());
        // Cuts at the first zero byte: "Canon" followed by two zeros is 7 bytes and becomes 5
        // characters. Without a zero, find gives npos and min keeps the full size.
        text.resize(std::min(text.size(), text.find('\0')));
        p_Datas.emplace_back(std::move(text));
      }
      break;
    // Even a count of 0 stores one empty stream, so GetStream then answers an empty stream and not
    // nullptr.
    case efUndefined: p_Datas.emplace_back(ReadStream(aReader, count)); break;
    default: break;  // an unknown type holds no values
  }
}

std::string TEntryItem::GetStringData() const {
  // Stored text is in the ANSI code page; it becomes UTF-8 only on the way out, the reverse of
  // AddString.
  if (FFormat != efAscii || p_Datas.empty()) return {};
  const auto* text = std::get_if<std::string>(&p_Datas[0]);
  return text ? AnsiToUtf8(*text) : std::string();
}

namespace {

template <class T>
T ValueAt(const std::vector<TExifValue>& aDatas, TExifFormat aFormat, TExifFormat aWanted, int32_t aIndex) {
  // No conversion between types: a long holding 5 read as a short gives 0. Callers cannot tell
  // that 0 from a stored one.
  if (aFormat != aWanted || aIndex < 0 || aIndex >= static_cast<int32_t>(aDatas.size())) return 0;
  const T* value = std::get_if<T>(&aDatas[static_cast<size_t>(aIndex)]);
  return value ? *value : 0;
}

}  // namespace

uint8_t TEntryItem::GetUByteData(int32_t aIndex) const {
  return ValueAt<uint8_t>(p_Datas, FFormat, efByte, aIndex);
}
uint16_t TEntryItem::GetUShortData(int32_t aIndex) const {
  return ValueAt<uint16_t>(p_Datas, FFormat, efShort, aIndex);
}
uint32_t TEntryItem::GetULongData(int32_t aIndex) const {
  return ValueAt<uint32_t>(p_Datas, FFormat, efLong, aIndex);
}

const TExifValue* TEntryItem::GetDatas(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= GetDataCount()) return nullptr;
  // Points into the value vector, so it holds only until the entry's values next change.
  return &p_Datas[static_cast<size_t>(aIndex)];
}

const TExifByteStream* TEntryItem::GetStream() const {
  if (FFormat != efUndefined || p_Datas.empty()) return nullptr;
  return std::get_if<TExifByteStream>(&p_Datas[0]);
}
TExifByteStream* TEntryItem::GetStream() {
  // Casting const away is allowed because this overload runs only on a non-const entry.
  return const_cast<TExifByteStream*>(std::as_const(*this).GetStream());
}

// Replaces all values with this one text, whatever type the entry had. The text is kept in the
// ANSI code page and ends before its first zero character.
void TEntryItem::AddString(const std::string& aText) {
  Clear();
  FFormat = efAscii;
  std::string ansi = Utf8ToAnsi(aText);
  ansi.resize(std::min(ansi.size(), ansi.find('\0')));
  p_Datas.emplace_back(std::move(ansi));
}

void TEntryItem::AddPointer(TExifValue aValue, TExifFormat aFormat) {
  // Values of one entry share one type: adding a value of another type to a filled entry drops the
  // old ones first, while one of the same type is appended.
  if (!p_Datas.empty() && p_Datas[0].index() != aValue.index()) Clear();
  p_Datas.push_back(std::move(aValue));
  FFormat = aFormat;
}

void TEntryItem::SetULongData(int32_t aIndex, uint32_t aValue) {
  if (aIndex < 0) return;
  // An entry of another type loses its values and starts again as zeros up to aIndex.
  if (FFormat != efLong) {
    Clear();
    FFormat = efLong;
    p_Datas.assign(static_cast<size_t>(aIndex) + 1, TExifValue(uint32_t{0}));
  }
  // Fills the gap with zeros: setting index 3 of an entry with one value gives four, with 0 at
  // indexes 1 and 2.
  if (aIndex >= GetDataCount()) p_Datas.resize(static_cast<size_t>(aIndex) + 1, TExifValue(uint32_t{0}));
  p_Datas[static_cast<size_t>(aIndex)] = aValue;
}

void TEntryItem::DeleteData(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= GetDataCount()) return;
  // Later values move down by one, so their indexes change.
  p_Datas.erase(p_Datas.begin() + aIndex);
}

// Deletes from the back, so that no value has to shift. Tag, directory and type stay as they are.
void TEntryItem::Clear() {
  while (!p_Datas.empty()) DeleteData(GetDataCount() - 1);
}

// Copies everything but the collection link, so the entry stays in its own list and GetExif still
// answers that list's owner.
void TEntryItem::Assign(const TEntryItem& aOther) {
  if (&aOther == this) return;
  FDataOffset = aOther.FDataOffset;
  p_Datas = aOther.p_Datas;
  FExifDataCount = aOther.FExifDataCount;
  FFormat = aOther.FFormat;
  FIFD = aOther.FIFD;
  FOffset = aOther.FOffset;
  FPosition = aOther.FPosition;
  FTag = aOther.FTag;
}

// ---------------------------------------------------------------- TEntryItems

TEntryItem& TEntryItems::GetItems(int aIndex) const {
  ZQ_ASSERT(aIndex >= 0 && aIndex < GetCount());
  return *p_Items[static_cast<size_t>(aIndex)];
}

TEntryItem& TEntryItems::Add() {
  // Each entry has its own allocation, so references to it survive growth of the vector and end
  // only when the entry is deleted.
  p_Items.push_back(std::make_unique<TEntryItem>(this));
  return *p_Items.back();
}

TEntryItem& TEntryItems::AddTag(uint16_t aTag) {
  TEntryItem& item = Add();
  item.SetTag(aTag);
  return item;
}

void TEntryItems::Delete(int aIndex) {
  ZQ_ASSERT(aIndex >= 0 && aIndex < GetCount());
  p_Items.erase(p_Items.begin() + aIndex);
}

// Tag and directory are compared together, because directories reuse numbers: tag 1 exists in both
// the GPS and the interoperability directory. With duplicates the first one wins.
int TEntryItems::IndexOfTag(uint16_t aTag, TExifIFD aIFD) const {
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i]->FTag == aTag && p_Items[i]->FIFD == aIFD) return static_cast<int>(i);
  return -1;
}

TEntryItem* TEntryItems::Find(uint16_t aTag, TExifIFD aIFD) const {
  const int i = IndexOfTag(aTag, aIFD);
  return i < 0 ? nullptr : p_Items[static_cast<size_t>(i)].get();
}

int TEntryItems::IFDEntryCount(TExifIFD aIFD) const {
  int n = 0;
  for (const auto& item : p_Items) n += item->FIFD == aIFD;
  return n;
}

// Finds or creates the entry, then replaces its values. AddTag sets just the tag, so a new entry
// needs its directory set here for later lookups.
void TEntryItems::WriteStringData(uint16_t aTag, TExifIFD aIFD, const std::string& aText) {
  TEntryItem* item = Find(aTag, aIFD);
  if (!item) {
    item = &AddTag(aTag);
    item->SetIFDNumber(aIFD);
  }
  item->AddString(aText);
}

void TEntryItems::Assign(const TEntryItems& aOther) {
  // Without this check, clearing the list below would also empty the source.
  if (&aOther == this) return;
  FCardinalPoint = aOther.FCardinalPoint;
  p_Items.clear();
  // Makes new entries that belong to this list, so the two lists share none.
  for (const auto& item : aOther.p_Items) Add().Assign(*item);
}

// ---------------------------------------------------------------- TExifInfo: reading

namespace {

// Reads of the JPEG structure from the caller's stream; the stream's own
// failure becomes this one.
class EJpegReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

uint16_t ReadBE16(std::istream& aStream) {
  unsigned char bytes[2];
  if (!aStream.read(reinterpret_cast<char*>(bytes), 2)) throw EJpegReadFailure("data end");
  // JPEG markers and lengths are big-endian whatever the byte order of the Exif data inside: FF
  // then D8 gives 0xFFD8.
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint8_t ReadU8(std::istream& aStream) {
  const int c = aStream.get();
  if (c == std::char_traits<char>::eof()) throw EJpegReadFailure("data end");
  return static_cast<uint8_t>(c);
}

void SkipBytes(std::istream& aStream, int64_t aCount) {
  // A file stream may accept a seek past its end; the next read then throws instead. A negative
  // count steps back.
  if (!aStream.seekg(aCount, std::ios::cur)) throw EJpegReadFailure("data end");
}

int64_t Tell(std::istream& aStream) { return static_cast<int64_t>(aStream.tellg()); }

// Puts the stream back where a scan began, whatever state it left.
class TRestorePosition {
 public:
  explicit TRestorePosition(std::istream& aStream) : p_Stream(aStream) {
    // tellg answers -1 on a failed stream, so old error flags are cleared first; a -1 after that
    // means the stream has no usable position.
    p_Stream.clear();
    p_Start = p_Stream.tellg();
  }
  ~TRestorePosition() {
    // Needed after a scan that hit the end, since seekg does nothing while the fail flag is set.
    p_Stream.clear();
    if (p_Start >= 0) p_Stream.seekg(p_Start);
  }
  TRestorePosition(const TRestorePosition&) = delete;
  TRestorePosition& operator=(const TRestorePosition&) = delete;
  bool Valid() const { return p_Start >= 0; }

 private:
  std::istream& p_Stream;
  std::streampos p_Start;
};

bool IsStartOfFrame(uint16_t aMarker) {
  // These three lie in the same range but start no frame: 0xFFC4 holds Huffman tables, 0xFFC8 is
  // reserved and 0xFFCC sets arithmetic coding.
  return aMarker >= 0xFFC0 && aMarker <= 0xFFCF && aMarker != 0xFFC4 && aMarker != 0xFFC8 &&
         aMarker != 0xFFCC;
}

bool FileExists(const std::string& aFileName) {
  std::error_code error;
  // The error_code overloads do not throw; a path that cannot be examined counts as missing, and
  // so does a directory.
  return std::filesystem::exists(aFileName, error) && !std::filesystem::is_directory(aFileName, error);
}

std::ifstream OpenRead(const std::string& aFileName) {
  std::ifstream file(aFileName, std::ios::binary);
  // Thrown directly, so OnError gets no say in it.
  if (!file) throw EZqError("Cannot open file \"" + aFileName + "\"");
  return file;
}

// The value of each of these entries is the offset of a further directory, which AnalyzeExif
// follows.
constexpr uint16_t tagExifPointer = 34665;
constexpr uint16_t tagGPSPointer = 34853;
constexpr uint16_t tagInteroperabilityPointer = 40965;

}  // namespace

TExifInfo::TExifInfo(TComponent* aOwner)
    : TComponent(aOwner),
      FEntrys(std::make_unique<TEntryItems>(this)),
      FThmEntrys(std::make_unique<TEntryItems>(this)) {}

TExifInfo::~TExifInfo() = default;

void TExifInfo::DoError(int32_t aErrCode) {
  // The exception is the default. A handler that sets this to false makes DoError return normally,
  // so callers must go on to a fallback result.
  bool allowError = true;
  if (OnError) OnError(this, aErrCode, allowError);
  if (!allowError) return;
  throw EExifError(ExifErrorText(aErrCode));
}

void TExifInfo::DoUpdate() {
  if (OnUpdate && !IsDestroying()) OnUpdate(this);
}

void TExifInfo::SetImageFileName(const std::string& aFileName) {
  FImageFileName = aFileName;
  // An empty name is only stored; entries and sizes of the previous image stay.
  if (aFileName.empty()) return;
  FEntrys->Clear();
  FThmEntrys->Clear();
  if (!FileExists(aFileName)) {
    FJpegWidth = FJpegHeight = 0;
    // Comes before DoError, which may throw, so listeners learn of the cleared data either way.
    DoUpdate();
    DoError(-1);
    return;
  }
  std::ifstream file = OpenRead(aFileName);
  ReadFrom(file);
}

void TExifInfo::ReadExifData(std::istream& aStream) {
  FEntrys->Clear();
  FThmEntrys->Clear();
  DoUpdate();
  ReadFrom(aStream);
}

void TExifInfo::ReadFrom(std::istream& aStream) {
  // Restores the stream position, so the APP1 search below starts from the same place.
  AnalyzeJpegHeader(aStream);
  FApp1Position = FindApp1Marker(aStream);
  if (FApp1Position == -1)
    DoError(-2);
  else if (!AnalyzeExif(aStream))
    DoError(-5);
}

void TExifInfo::AnalyzeJpegHeader(std::istream& aStream) {
  FJpegHeight = FJpegWidth = 0;
  TRestorePosition restore(aStream);
  int64_t at = 0;
  try {
    // Data with another first mark are no error here: the size stays 0 by 0 and the caller goes on
    // to look for APP1.
    if (!restore.Valid() || ReadBE16(aStream) != 0xFFD8) return;
    for (;;) {
      at = Tell(aStream);
      const uint16_t marker = ReadBE16(aStream);
      const uint16_t length = ReadBE16(aStream);
      if (IsStartOfFrame(marker)) break;
      // The length counts its own two bytes, so a smaller one would move the scan backwards.
      if (length < 2)
        throw EExifError("JPEG segment at byte " + std::to_string(at) + " has the length " +
                         std::to_string(length) + ", below 2");
      SkipBytes(aStream, length - 2);
    }
    // Passes the sample precision byte; the frame header then gives height before width.
    SkipBytes(aStream, 1);
    FJpegHeight = ReadBE16(aStream);
    FJpegWidth = ReadBE16(aStream);
  } catch (const EJpegReadFailure&) {
    // The height may already be stored when reading the width fails, so both are reset.
    FJpegHeight = FJpegWidth = 0;
    throw EExifError("the JPEG data end before a frame header (segment at byte " + std::to_string(at) + ")");
  }
}

int64_t TExifInfo::FindApp1Marker(const std::string& aFileName) {
  std::ifstream file = OpenRead(aFileName);
  return FindApp1Marker(file);
}

// Answers the stream position of the marker's 0xFF byte, or -1. If an APPn segment comes first, it
// goes from segment to segment by length; otherwise it searches byte by byte within a limit.
int64_t TExifInfo::FindApp1Marker(std::istream& aStream) {
  int64_t result = -1;
  TRestorePosition restore(aStream);
  if (!restore.Valid()) return result;
  try {
    if (ReadBE16(aStream) != 0xFFD8) return result;
    uint16_t marker = ReadBE16(aStream);
    if (marker >= 0xFFE0 && marker <= 0xFFEF) {
      // The first APP1 that is Exif's, since an XMP packet may come first;
      // with none, the first APP1 of all (which then reads as no Exif).
      while ((marker >> 8) == 0xFF && marker != 0xFFDA) {
        // The marker has already been read, so it began two bytes back: at 2 when the JPEG starts
        // at 0.
        const int64_t at = Tell(aStream) - 2;
        if (marker == 0xFFE1 && result == -1) result = at;
        const uint16_t length = ReadBE16(aStream);
        if (length < 2) return result;  // would step back
        // Bytes of the segment's length already read: the length field, plus the six identifier
        // bytes where they are compared. Of a length of 100, 98 or 92 bytes are left to skip.
        int skipped = 2;
        if (marker == 0xFFE1 && length >= 8) {
          static constexpr uint8_t exifId[6] = {'E', 'x', 'i', 'f', 0, 0};
          bool isExif = true;
          // The read stands before && so that all six bytes are consumed even after a mismatch;
          // otherwise the count of 8 would be wrong.
          for (uint8_t expected : exifId) isExif = ReadU8(aStream) == expected && isExif;
          if (isExif) return at;
          skipped = 8;
        }
        SkipBytes(aStream, length - skipped);
        marker = ReadBE16(aStream);
      }
    } else {
      bool found = false;
      int64_t counted = 0;
      do {
        const uint8_t b = ReadU8(aStream);
        ++counted;
        if (b == 0xFF) {
          // On a mismatch the second byte is put back, as it may itself be the 0xFF of a marker:
          // FF FF E1 is found this way.
          if (ReadU8(aStream) == 0xE1)
            found = true;
          else
            SkipBytes(aStream, -1);
        }
      } while (!found && counted <= FSearchBytes);
      if (found) result = Tell(aStream) - 2;
    }
  } catch (const EJpegReadFailure&) {
  }
  // Data that end early are not an error: the first APP1 met so far, if there is one, is still the
  // answer.
  return result;
}

// The 0xFFD8 mark comes before every marker found, so a found position is above 0 and only -1
// fails the test.
bool TExifInfo::IsExif(const std::string& aFileName) { return FindApp1Marker(aFileName) > 0; }
bool TExifInfo::IsExif(std::istream& aStream) { return FindApp1Marker(aStream) > 0; }

void TExifInfo::AnalyzeDirectory(TExifSegmentReader& aReader, TEntryItems& aItems, TExifIFD aIFD,
                                 uint32_t* aNext) {
  const uint16_t count = aReader.Get<uint16_t>();
  for (uint16_t i = 0; i < count; ++i) {
    TEntryItem& item = aItems.Add();
    // Set before loading, because ReadExifData checks the directory to recognise a user comment.
    item.SetIFDNumber(aIFD);
    try {
      item.LoadFromStream(aReader);
    } catch (...) {
      aItems.Delete(aItems.GetCount() - 1);  // keep only whole entries
      throw;
    }
  }
  // Read even when aNext is null, so a directory cut off before this field fails like any other
  // short one.
  const uint32_t next = aReader.Get<uint32_t>();
  if (aNext) *aNext = next;
}

bool TExifInfo::AnalyzeExif(std::istream& aStream) {
  // The segment from its length field on, as far as the stream holds it.
  std::vector<uint8_t> segment;
  {
    TRestorePosition restore(aStream);
    aStream.seekg(FApp1Position + 2);
    uint8_t lengthField[2] = {0, 0};
    if (!aStream.read(reinterpret_cast<char*>(lengthField), 2)) return false;
    const size_t length = size_t{lengthField[0]} << 8 | lengthField[1];
    if (length < 2) return false;
    segment.resize(length);
    segment[0] = lengthField[0];
    segment[1] = lengthField[1];
    aStream.read(reinterpret_cast<char*>(segment.data() + 2), static_cast<std::streamsize>(length - 2));
    // A stream that ends early leaves a shorter segment: a length of 1000 with only 300 bytes
    // after the field gives 302.
    segment.resize(2 + static_cast<size_t>(aStream.gcount()));
  }
  const int64_t segmentStart = FApp1Position + 2;
  // Must be worked out before the segment is moved into the source below.
  p_App1End = segmentStart + static_cast<int64_t>(segment.size());
  ZqMemoryByteSource source(std::move(segment));
  TExifSegmentReader reader(source);
  try {
    // Past "Exif" and its two zero bytes (zeros of the length field count).
    int zeros = 0;
    for (;;) {
      const uint8_t b = reader.U8();
      if (b == 0) ++zeros;
      if (zeros >= 2 && b != 0) break;
    }
    // The loop has read the first TIFF byte already, hence - 1. After two length bytes and the six
    // of the identifier this is 8.
    const uint64_t tiffStart = reader.Position() - 1;
    reader.Seek(tiffStart);
    reader.SetTiffStart(tiffStart);
    // The same point as a position in the caller's stream: with the marker at 2, the segment
    // starts at 4 and the TIFF data at 12.
    FOffsetCardinalPoint = segmentStart + static_cast<int64_t>(tiffStart);
    FEntrys->FCardinalPoint = FThmEntrys->FCardinalPoint = FOffsetCardinalPoint;

    const std::span<const uint8_t> mark = reader.Bytes(2);
    FByteOrder = static_cast<TExifByteOrder>(mark[0] | mark[1] << 8);
    // Has to be set before the offset of the first directory is read, as that field is already in
    // this byte order.
    reader.SetBigEndian(FByteOrder != ebIntel);
    reader.Skip(2);
    reader.SeekTiff(reader.Get<uint32_t>());

    uint32_t next = 0;
    AnalyzeDirectory(reader, *FEntrys, eiTIFF, &next);
    auto follow = [&](TEntryItems& aItems, uint16_t aPointer, TExifIFD aFrom, TExifIFD aTo) {
      const TEntryItem* pointer = aItems.Find(aPointer, aFrom);
      // A missing entry, or one not stored as a long, gives 0, and the directory is skipped
      // without an error.
      const uint32_t offset = pointer ? pointer->GetULongData(0) : 0;
      if (offset == 0) return;
      reader.SeekTiff(offset);
      AnalyzeDirectory(reader, aItems, aTo, nullptr);
    };
    follow(*FEntrys, tagExifPointer, eiTIFF, eiExif);
    follow(*FEntrys, tagGPSPointer, eiTIFF, eiGPS);
    // Its pointer sits in the Exif directory, so that one must have been read before.
    follow(*FEntrys, tagInteroperabilityPointer, eiExif, eiInteroperability);
    // The first directory links to a second, which describes the thumbnail; 0 means there is none.
    if (next != 0) {
      reader.SeekTiff(next);
      AnalyzeDirectory(reader, *FThmEntrys, eiTIFF, nullptr);
      follow(*FThmEntrys, tagExifPointer, eiTIFF, eiExif);
      follow(*FThmEntrys, tagInteroperabilityPointer, eiExif, eiInteroperability);
    }
  } catch (const EExifReadFailure&) {
    // Entries read before the failure stay in the lists, and ReadFrom reports the false as error
    // -5.
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  DoUpdate();
  return true;
}

bool TExifInfo::TagExists(uint16_t aTag, TExifIFD aIFD) const { return FEntrys->IndexOfTag(aTag, aIFD) >= 0; }
bool TExifInfo::ThmTagExists(uint16_t aTag, TExifIFD aIFD) const {
  return FThmEntrys->IndexOfTag(aTag, aIFD) >= 0;
}

// ---------------------------------------------------------------- typed reads

const TExifValue* TExifInfo::GetTagPointer(uint16_t aTag, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = FEntrys->Find(aTag, aIFD);
  if (!item) {
    if (aRaise) DoError(-7);
    return nullptr;
  }
  return item->GetDatas(0);
}

std::string TExifInfo::GetTagString(uint16_t aTag, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = FEntrys->Find(aTag, aIFD);
  if (!item) {
    if (aRaise) DoError(-7);
    return {};
  }
  // An entry of another type gives empty text without an error, even with aRaise set.
  return item->GetStringData();
}

uint8_t TExifInfo::GetTagUByte(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = FEntrys->Find(aTag, aIFD);
  if (!item) {
    if (aRaise) DoError(-7);
    return 0;
  }
  // aRaise covers only a missing tag; a wrong type or an index out of range answers 0, as in the
  // two methods below.
  return item->GetUByteData(aIndex);
}

uint16_t TExifInfo::GetTagUShort(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = FEntrys->Find(aTag, aIFD);
  if (!item) {
    if (aRaise) DoError(-7);
    return 0;
  }
  return item->GetUShortData(aIndex);
}

uint32_t TExifInfo::GetTagULong(uint16_t aTag, int32_t aIndex, TExifIFD aIFD, bool aRaise) {
  const TEntryItem* item = FEntrys->Find(aTag, aIFD);
  if (!item) {
    if (aRaise) DoError(-7);
    return 0;
  }
  return item->GetULongData(aIndex);
}

// The result is one shared member that the next call overwrites, so copy the numbers before asking
// for another ratio. After a suppressed error it still holds the earlier values.
TExifRational& TExifInfo::RatioOf(TEntryItems& aItems, uint16_t aTag, TExifIFD aIFD, int32_t aIndex) {
  const TEntryItem* item = aItems.Find(aTag, aIFD);
  if (!item) {
    DoError(-7);
    return FRationalValue;
  }
  const TExifValue* value = item->GetDatas(aIndex);
  if (!value) {
    // No value at index 0 means an empty entry, reported as -5; any other index is reported as out
    // of range, -6.
    DoError(aIndex == 0 ? -5 : -6);
    return FRationalValue;
  }
  if (const auto* u = std::get_if<TUnsignedRational>(value))
    FRationalValue.SetValues(*u);
  else if (const auto* s = std::get_if<TSignedRational>(value))
    FRationalValue.SetSingedValues(*s);
  else
    DoError(-5);
  return FRationalValue;
}

// Both methods accept signed and unsigned entries alike, since RatioOf goes by the type of the
// stored value.
TExifRational& TExifInfo::GetURatioValue(uint16_t aTag, TExifIFD aIFD) { return RatioOf(*FEntrys, aTag, aIFD, 0); }
TExifRational& TExifInfo::GetSRatioValue(uint16_t aTag, TExifIFD aIFD) { return RatioOf(*FEntrys, aTag, aIFD, 0); }
