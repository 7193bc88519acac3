// Writing the entries back: the layout of the TIFF data, the new APP1
// segment in place of the old one, and the file replaced as a whole.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Vcl/Jpeg.h"
#include "ZqCore/ZqFiles.h"
#include "pictures/ExifByteOrder.h"
#include "pictures/ExifInfo.h"

namespace {

constexpr uint16_t tagCompression = 259, tagXResolution = 282, tagYResolution = 283, tagResolutionUnit = 296, tagJPEGInterchangeFormat = 513, tagJPEGInterchangeFormatLength = 514,
                   tagExifPointer = 34665, tagGPSPointer = 34853, tagInteroperabilityPointer = 40965;
// Directories are laid out and written in this order. The values also index start in SaveToStream,
// so they must stay within 0 to 3.
constexpr TExifIFD allIFDs[4] = {eiTIFF, eiExif, eiGPS, eiInteroperability};

bool IsBig(TExifByteOrder aOrder) { return aOrder == ebMotorola; }

template <class T>
uint32_t PutAll(const std::vector<TExifValue>& aDatas, std::vector<uint8_t>& aOut, bool aBig) {
  // Values held as another type than T are skipped, while ValueByteSize counts every value. The
  // two agree only if all values have the type of the entry's format.
  uint32_t written = 0;
  for (const TExifValue& value : aDatas)
    if (const T* v = std::get_if<T>(&value)) {
      ExifPut<T>(aOut, *v, aBig);
      written += sizeof(T);
    }
  return written;
}

template <class R>
uint32_t PutRationals(const std::vector<TExifValue>& aDatas, std::vector<uint8_t>& aOut, bool aBig) {
  uint32_t written = 0;
  for (const TExifValue& value : aDatas)
    if (const R* r = std::get_if<R>(&value)) {
      ExifPut(aOut, r->Namerator, aBig);
      ExifPut(aOut, r->Denominator, aBig);
      written += 8;
    }
  return written;
}

}  // namespace

// ---------------------------------------------------------------- entries

uint32_t TEntryItem::GetEntrySize() {
  // The count is refreshed here as a side effect, and SaveEntry writes it from the field.
  FExifDataCount = ValueCount();
  const uint32_t bytes = ValueByteSize();
  // Up to 4 bytes fit in the value field of the 12-byte entry; more are stored outside it. Two
  // SHORTs take 12 bytes in all, three take 12 + 6 = 18.
  return bytes <= 4 ? 12 : 12 + bytes;
}

uint32_t TEntryItem::ValueCount() const {
  // The count of a text includes its closing zero byte: "abc" counts 4, and a missing text counts
  // 1.
  if (FFormat == efAscii) {
    const std::string* text = p_Datas.empty() ? nullptr : std::get_if<std::string>(&p_Datas[0]);
    return static_cast<uint32_t>(text ? text->size() : 0) + 1;
  }
  if (FFormat == efUndefined) {
    const TExifByteStream* stream = GetStream();
    return static_cast<uint32_t>(stream ? stream->size() : 0);
  }
  return static_cast<uint32_t>(p_Datas.size());
}

uint32_t TEntryItem::ValueByteSize() const {
  // An entry of an unknown type holds no values, so it takes no bytes.
  return ValueCount() * static_cast<uint32_t>(ExifFormatSize(FFormat));
}

void TEntryItem::SaveEntry(std::vector<uint8_t>& aOut, TExifByteOrder aOrder) {
  const bool big = IsBig(aOrder);
  // This comes before the count is written, because it brings FExifDataCount up to date.
  const uint32_t size = GetEntrySize();
  ExifPut<uint16_t>(aOut, FTag, big);
  ExifPut<uint16_t>(aOut, FFormat, big);
  ExifPut<uint32_t>(aOut, FExifDataCount, big);
  if (size > 12) {
    // SaveToStream must have set the offset already; the bytes themselves follow after the whole
    // directory.
    ExifPut<uint32_t>(aOut, FDataOffset, big);
  } else {
    const uint32_t written = WriteData(aOut, aOrder);
    // Short values stand at the start of the field and zeros fill the rest: one SHORT writes 2
    // bytes and gets 2 zeros. A size of 12 means at most 4 bytes were written, so the subtraction
    // does not wrap.
    aOut.insert(aOut.end(), 4 - written, 0);
  }
}

uint32_t TEntryItem::WriteData(std::vector<uint8_t>& aOut, TExifByteOrder aOrder) const {
  const bool big = IsBig(aOrder);
  switch (FFormat) {
    case efByte: return PutAll<uint8_t>(p_Datas, aOut, big);
    case efSByte: return PutAll<int8_t>(p_Datas, aOut, big);
    case efShort: return PutAll<uint16_t>(p_Datas, aOut, big);
    case efSShort: return PutAll<int16_t>(p_Datas, aOut, big);
    case efLong: return PutAll<uint32_t>(p_Datas, aOut, big);
    case efSLong: return PutAll<int32_t>(p_Datas, aOut, big);
    case efFloat: return PutAll<float>(p_Datas, aOut, big);
    case efDouble: return PutAll<double>(p_Datas, aOut, big);
    case efRational: return PutRationals<TUnsignedRational>(p_Datas, aOut, big);
    case efSRational: return PutRationals<TSignedRational>(p_Datas, aOut, big);
    case efAscii: {
      const std::string* text = p_Datas.empty() ? nullptr : std::get_if<std::string>(&p_Datas[0]);
      if (text) aOut.insert(aOut.end(), text->begin(), text->end());
      // The zero byte is written even when there is no text, to match ValueCount.
      aOut.push_back(0);
      return static_cast<uint32_t>(text ? text->size() : 0) + 1;
    }
    case efUndefined: {
      const TExifByteStream* stream = GetStream();
      if (!stream) return 0;
      aOut.insert(aOut.end(), stream->begin(), stream->end());
      return static_cast<uint32_t>(stream->size());
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------- collections

uint32_t TEntryItems::IFDSize(TExifIFD aIFD) {
  uint32_t size = 0;
  for (const auto& item : p_Items)
    if (item->FIFD == aIFD) size += item->GetEntrySize();
  // The 6 bytes are the 2-byte entry count and the 4-byte link to the next directory. Entries of
  // 12 and 18 bytes make 36. An empty directory is not written at all, so it takes 0.
  return size == 0 ? 0 : size + 6;
}

uint32_t TEntryItems::GetDataSize() {
  uint32_t size = 0;
  for (TExifIFD d : allIFDs) size += IFDSize(d);
  return size;
}

// Works in two passes: the first gives each entry and value its offset, the second writes them in
// the same order. Neither the order nor the size of an entry may change between them, which is why
// PrepareForWriting has to run first.
void TEntryItems::SaveToStream(std::vector<uint8_t>& aOut, size_t aTiffStart, bool aWithNext,
                               TExifByteOrder aOrder) {
  // The layout: where each entry and each out-of-line value goes.
  uint32_t a = static_cast<uint32_t>(aOut.size() - aTiffStart) + 2;
  uint32_t start[4] = {};
  for (TExifIFD d : allIFDs) {
    start[d] = a - 2;
    const int count = IFDEntryCount(d);
    if (count == 0) continue;
    // Values begin after the entries and the link. With a at 10 and two entries they start at 10 +
    // 24 + 4 = 38; if one of them needs 6 bytes outside, the next directory starts at 44 and its
    // first entry at 46.
    uint32_t data = a + 12 * static_cast<uint32_t>(count) + 4;
    for (auto& item : p_Items) {
      if (item->FIFD != d) continue;
      item->FPosition = a;
      const uint32_t size = item->GetEntrySize();
      // The 0 marks a value kept inside its entry, and the second pass tests for it. No real
      // offset is 0, since values lie behind their directory.
      item->FDataOffset = size > 12 ? data : 0;
      data += size - 12;
      a += 12;
    }
    a = data + 2;
  }
  // The first byte after the last directory. WriteExif puts the thumbnail's directory there after
  // the main entries, and the JPEG bytes there after the thumbnail's entries.
  const uint32_t end = a - 2;
  // These values are known only now that the layout is done. Each replaces a LONG already in
  // place, so no size changes; an absent tag is passed over.
  auto point = [&](uint16_t aTag, TExifIFD aIFD, uint32_t aValue) {
    if (TEntryItem* item = Find(aTag, aIFD)) item->SetULongData(0, aValue);
  };
  point(tagJPEGInterchangeFormat, eiTIFF, end);
  point(tagExifPointer, eiTIFF, start[eiExif]);
  point(tagGPSPointer, eiTIFF, start[eiGPS]);
  point(tagInteroperabilityPointer, eiExif, start[eiInteroperability]);

  const bool big = IsBig(aOrder);
  for (TExifIFD d : allIFDs) {
    const int count = IFDEntryCount(d);
    if (count == 0) continue;
    ExifPut<uint16_t>(aOut, static_cast<uint16_t>(count), big);
    for (auto& item : p_Items)
      if (item->FIFD == d) item->SaveEntry(aOut, aOrder);
    // Only the main directory links on, and only when a thumbnail directory follows; 0 ends the
    // chain.
    ExifPut<uint32_t>(aOut, aWithNext && d == eiTIFF ? end : 0, big);
    for (auto& item : p_Items)
      if (item->FIFD == d && item->FDataOffset != 0) item->WriteData(aOut, aOrder);
  }
}

void TEntryItems::SortByTag() {
  // TIFF wants the tags of a directory in ascending order. The stable sort keeps entries with
  // equal tags in the order they had.
  std::stable_sort(p_Items.begin(), p_Items.end(), [](const auto& a, const auto& b) {
    return a->FIFD != b->FIFD ? a->FIFD < b->FIFD : a->FTag < b->FTag;
  });
}

// ---------------------------------------------------------------- the file

TExifByteOrder TExifInfo::WriteByteOrder() const {
  // Data read with any mark but "II" were read big-endian.
  return FByteOrder == 0 || FByteOrder == ebIntel ? ebIntel : ebMotorola;
}

void TExifInfo::PrepareForWriting(TEntryItems& aItems) {
  // A pointer is written exactly when its directory is: one LONG, set by
  // the layout. The Interoperability pointer goes first, as it may be what
  // makes the Exif directory.
  struct TPointer {
    uint16_t tag;
    TExifIFD in, to;
  };
  for (const TPointer& p : {TPointer{tagInteroperabilityPointer, eiExif, eiInteroperability},
                            TPointer{tagExifPointer, eiTIFF, eiExif}, TPointer{tagGPSPointer, eiTIFF, eiGPS}}) {
    const bool wanted = aItems.IFDEntryCount(p.to) > 0;
    // Going backwards, a deletion does not shift the entries still to be visited.
    for (int i = aItems.GetCount() - 1; i >= 0; --i) {
      TEntryItem& item = aItems.GetItems(i);
      // Without a target directory every such pointer goes; with one, only the entry that Find
      // answers stays, so duplicates disappear.
      if (item.GetTag() == p.tag && item.GetIFDNumber() == p.in && (!wanted || &item != aItems.Find(p.tag, p.in)))
        aItems.Delete(i);
    }
    if (!wanted) continue;
    TEntryItem* pointer = aItems.Find(p.tag, p.in);
    if (!pointer) {
      pointer = &aItems.AddTag(p.tag);
      pointer->SetIFDNumber(p.in);
    }
    pointer->Clear();
    // The 0 only holds the place, so that GetDataSize counts the entry before SaveToStream fills
    // in the offset.
    pointer->SetULongData(0, 0);
  }
  // The layout sets the thumbnail's offset as one LONG.
  if (TEntryItem* offset = aItems.Find(tagJPEGInterchangeFormat, eiTIFF)) {
    offset->Clear();
    offset->SetULongData(0, 0);
  }
  aItems.SortByTag();
}

namespace {

std::vector<uint8_t> ReadWholeFile(const std::string& aFileName) {
  std::ifstream file(aFileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open file \"" + aFileName + "\"");
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw EZqError("Cannot read file \"" + aFileName + "\"");
  return bytes;
}

// JPEG segment lengths are big-endian whatever the byte order of the TIFF data.
void PutBE16(std::vector<uint8_t>& aOut, uint32_t aValue) {
  aOut.push_back(static_cast<uint8_t>(aValue >> 8));
  aOut.push_back(static_cast<uint8_t>(aValue));
}

}  // namespace

// Builds the new file wholly in memory and writes it in the last step. A missing path or a
// directory answers false; later failures throw, apart from a failed thumbnail.
bool TExifInfo::WriteExif(const std::string& aFileName, bool aIncludeThumbnail) {
  std::error_code error;
  if (!std::filesystem::exists(aFileName, error) || std::filesystem::is_directory(aFileName, error)) return false;
  const std::vector<uint8_t> file = ReadWholeFile(aFileName);
  const std::string fileText(file.begin(), file.end());
  int64_t app1 = -1;
  {
    std::istringstream stream(fileText);
    app1 = FindApp1Marker(stream);
  }
  // Where the bytes after the new segment come from, checked before
  // anything changes.
  size_t rest = 2;
  // Without an APP1 segment the file must at least begin with the JPEG start marker FF D8. The new
  // segment then goes in right behind those 2 bytes.
  if (app1 < 2) {
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) throw EExifError("有効な画像ファイルではありません");
  } else {
    const size_t at = static_cast<size_t>(app1) + 2;
    // The length counts its own 2 bytes but not the marker. With the marker at 2 and a length of
    // 32, the rest starts at 4 + 32 = 36. A field cut off by the end of the file gives 0 and is
    // refused below.
    const size_t length = at + 2 <= file.size() ? size_t{file[at]} << 8 | file[at + 1] : 0;
    if (length < 2 || at + length > file.size())
      throw EExifError("the APP1 segment at byte " + std::to_string(app1) + " of \"" + aFileName +
                       "\" runs past the end of the file");
    rest = at + length;
  }

  std::vector<uint8_t> thumbnail;
  if (aIncludeThumbnail) {
    try {
      std::istringstream stream(fileText);
      auto image = Create<TJPEGImage>();
      ExtractThumbnail(stream, *image);
      thumbnail = image->Data();
    } catch (const std::exception&) {
      thumbnail.clear();  // the segment goes without one
    }
  }
  const bool withThumbnail = !thumbnail.empty();
  if (withThumbnail) {
    TEntryItem* length = FThmEntrys->Find(tagJPEGInterchangeFormatLength, eiTIFF);
    if (!length) length = &FThmEntrys->AddTag(tagJPEGInterchangeFormatLength);
    // The length must be that of the JPEG just made, not of the one read earlier.
    length->SetULongData(0, static_cast<uint32_t>(thumbnail.size()));
    if (!FThmEntrys->Find(tagJPEGInterchangeFormat, eiTIFF)) FThmEntrys->AddTag(tagJPEGInterchangeFormat).SetULongData(0, 0);
    // Tags a JPEG thumbnail directory must have (without the compression
    // no reader takes the bytes for one), with the values the getters
    // answer when they are missing.
    auto require = [&](uint16_t aTag, TExifValue aValue, TExifFormat aFormat) {
      // Only missing tags are added; values already present stay.
      if (!FThmEntrys->Find(aTag, eiTIFF)) FThmEntrys->AddTag(aTag).AddPointer(std::move(aValue), aFormat);
    };
    require(tagCompression, uint16_t{6}, efShort);
    require(tagXResolution, TUnsignedRational{72, 1}, efRational);
    require(tagYResolution, TUnsignedRational{72, 1}, efRational);
    require(tagResolutionUnit, uint16_t{2}, efShort);
    PrepareForWriting(*FThmEntrys);
  }
  // Must come before the sizes are summed, as it adds and removes pointer entries.
  PrepareForWriting(*FEntrys);

  // The 16 bytes are the length field (2), the "Exif" mark with its two zeros (6) and the TIFF
  // header (8). The sum is in 64 bits so that it cannot wrap below the limit.
  const uint64_t segmentLength = uint64_t{FEntrys->GetDataSize()} + 16 +
                                 (withThumbnail ? uint64_t{FThmEntrys->GetDataSize()} + thumbnail.size() : 0);
  if (segmentLength > 65535)
    throw EExifError("the EXIF data take " + std::to_string(segmentLength) +
                     " bytes, more than the 65,535 of a JPEG segment; \"" + aFileName + "\" is left as it was");

  std::vector<uint8_t> out{0xFF, 0xD8};
  // Segments between the start marker and the old APP1 are kept: with app1 at 20, bytes 2 to 19
  // are copied.
  if (app1 > 2) out.insert(out.end(), file.begin() + 2, file.begin() + app1);
  const size_t markerAt = out.size();
  out.insert(out.end(), {0xFF, 0xE1});
  PutBE16(out, static_cast<uint32_t>(segmentLength));
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  const size_t tiffStart = out.size();
  const TExifByteOrder order = WriteByteOrder();
  // Both bytes of a TIFF order mark are the same letter, so the order they are put in does not
  // matter.
  ExifPut<uint16_t>(out, order, false);
  ExifPut<uint16_t>(out, 42, IsBig(order));
  // The first directory follows the 8-byte header directly, which is where SaveToStream begins its
  // layout.
  ExifPut<uint32_t>(out, 8, IsBig(order));
  FEntrys->FCardinalPoint = FThmEntrys->FCardinalPoint = static_cast<int64_t>(tiffStart);
  FEntrys->SaveToStream(out, tiffStart, withThumbnail, order);
  if (withThumbnail) {
    // The thumbnail's entries and then its JPEG bytes must follow without a gap, because the
    // offsets already written point exactly there.
    FThmEntrys->SaveToStream(out, tiffStart, false, order);
    out.insert(out.end(), thumbnail.begin(), thumbnail.end());
  }
  // Checks the computed sizes against the bytes written; the 2 marker bytes are not part of the
  // length.
  ZQ_ASSERT(out.size() - markerAt - 2 == segmentLength);
  // The getters now refer to the new file.
  FByteOrder = order;
  FApp1Position = static_cast<int64_t>(markerAt);
  FOffsetCardinalPoint = static_cast<int64_t>(tiffStart);
  // Taken before the rest of the picture is appended, so it is the end of the segment;
  // GetThumbnail checks its range against it.
  p_App1End = static_cast<int64_t>(out.size());

  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(rest), file.end());
  // The picture is either the old file or the whole new one.
  ZqWriteFileAtomically(aFileName, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
  return true;
}
