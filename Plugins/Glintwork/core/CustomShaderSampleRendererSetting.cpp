/*
 * Keeps the sample renderer's settings and moves them in and out of the renderer-setting stream as
 * one chunk: header, 16-byte record, shader folder. Saving lets the base class write first, builds
 * the whole chunk in memory and appends it in a single write. Loading lets the base class read
 * first, takes the position it stops at as the chunk's start, and hands values to the members only
 * after record and folder have both been read. PutRecord and GetRecord hold the record's byte
 * layout and must change together.
 */
#include "core/CustomShaderSampleRendererSetting.h"

#include <cstring>
#include <vector>

#include "ZqCore/ZqStreams.h"

namespace {

// Takes exactly 16 characters plus the terminator, which is dropped; a tag of another length does
// not compile.
constexpr RendererSettingHeaderIDType MakeID(const char (&aText)[17]) {
  RendererSettingHeaderIDType id;
  for (int i = 0; i < 16; ++i) id.id[i] = aText[i];
  return id;
}

// Fields go to fixed offsets in little-endian order, so the stored form does not depend on how the
// struct is laid out in memory: flag at 0, padding at 1 to 3, then 4, 8 and 12.
void PutRecord(uint8_t* aBytes, const CustomShaderSampleRendererSettingDataType& aRecord) {
  aBytes[0] = aRecord.reloadShader ? 1 : 0;
  std::memcpy(aBytes + 1, aRecord.padding, 3);
  ZqPutLE<int32_t>(aBytes + 4, aRecord.outputType);
  ZqPutLE<float>(aBytes + 8, aRecord.maxValue);
  ZqPutLE<float>(aBytes + 12, aRecord.minValue);
}

CustomShaderSampleRendererSettingDataType GetRecord(const uint8_t* aBytes) {
  CustomShaderSampleRendererSettingDataType r;
  // Any non-zero byte counts as true, so a flag read as 5 is saved again as 1.
  r.reloadShader = aBytes[0] != 0;
  std::memcpy(r.padding, aBytes + 1, 3);
  r.outputType = ZqGetLE<int32_t>(aBytes + 4);
  r.maxValue = ZqGetLE<float>(aBytes + 8);
  r.minValue = ZqGetLE<float>(aBytes + 12);
  return r;
}

}  // namespace

const RendererSettingHeaderIDType CustomShaderSampleRendererSettingClass::DATA_ID = MakeID("CustomShaderSamp");

void CustomShaderSampleRendererSettingClass::AfterConstruction() {
  CustomRendererSettingClass::AfterConstruction();
  p_settingDatas = {};
  p_shaderDir.clear();
}

void CustomShaderSampleRendererSettingClass::SaveToStream(TStream& aStream) {
  CustomRendererSettingClass::SaveToStream(aStream);
  // The folder in the host's string form, counted before the stream grows.
  TMemoryStream folder;
  ZqWriteStringToStream(folder, p_shaderDir);
  // The size counts the header too; an empty folder adds 2 bytes to header and record, which makes
  // EMPTY_CHUNK_SIZE.
  const int64_t dataSize = RendererSettingHeaderType::SIZE + RECORD_SIZE + folder.GetSize();

  std::vector<uint8_t> chunk(static_cast<size_t>(dataSize));
  RendererSettingHeaderType header;
  header.dataSize = static_cast<int32_t>(dataSize);
  header.dataID = DATA_ID;
  header.dataVersion = DATA_VERSION;
  header.ToBytes(chunk.data());
  PutRecord(chunk.data() + RendererSettingHeaderType::SIZE, p_settingDatas);
  std::memcpy(chunk.data() + RendererSettingHeaderType::SIZE + RECORD_SIZE, folder.Memory(),
              static_cast<size_t>(folder.GetSize()));

  // The chunk always goes at the end of the stream.
  const int64_t start = aStream.GetSize();
  aStream.SetSize(start + dataSize);
  aStream.SetPosition(start);
  aStream.Write(chunk.data(), dataSize);
  ZQ_ASSERT(aStream.GetPosition() == start + dataSize);
}

void CustomShaderSampleRendererSettingClass::LoadFromStream(TStream& aStream) {
  CustomRendererSettingClass::LoadFromStream(aStream);
  const int64_t start = aStream.GetPosition();
  const int64_t size = aStream.GetSize();
  if (start + RendererSettingHeaderType::SIZE >= size) return;

  uint8_t headerBytes[RendererSettingHeaderType::SIZE];
  aStream.Read(headerBytes, RendererSettingHeaderType::SIZE);
  const RendererSettingHeaderType header = RendererSettingHeaderType::FromBytes(headerBytes);
  const int64_t dataSize = header.dataSize;
  const bool ours = header.dataID == DATA_ID;
  // A size that does not cover its header or runs past the stream cannot be
  // stepped over: the rest of the stream is left unread.
  if (dataSize < RendererSettingHeaderType::SIZE || dataSize > size - start)
    throw EZqError("A renderer-setting chunk of " + std::to_string(dataSize) + " bytes at stream position " +
                   std::to_string(start) + " does not fit the " + std::to_string(size - start) +
                   " bytes left; not read");
  // Another tag's chunk is stepped over whole, so the next reader starts right behind it.
  if (!ours) {
    aStream.SetPosition(start + dataSize);
    return;
  }

  std::vector<uint8_t> body(static_cast<size_t>(dataSize - RendererSettingHeaderType::SIZE));
  aStream.Read(body.data(), static_cast<int64_t>(body.size()));
  // GetRecord reads 16 bytes unchecked, so a shorter body must be turned away first.
  if (static_cast<int64_t>(body.size()) < RECORD_SIZE)
    throw EZqError("The sample renderer's setting chunk at stream position " + std::to_string(start) +
                   " is too short for its record (" + std::to_string(dataSize) + " bytes); not read");
  const CustomShaderSampleRendererSettingDataType record = GetRecord(body.data());
  // Starts from the current folder, which a chunk below version 10100 leaves in place.
  std::string folder = p_shaderDir;
  if (header.dataVersion >= FOLDER_VERSION) {
    // The folder is read from the body alone, so a count beyond it fails.
    TMemoryStream rest;
    rest.Write(body.data() + RECORD_SIZE, static_cast<int64_t>(body.size()) - RECORD_SIZE);
    rest.SetPosition(0);
    try {
      folder = ZqReadStringFromStream(rest);
    } catch (const EZqError& e) {
      throw EZqError("The shader folder of the sample renderer's setting chunk at stream position " +
                     std::to_string(start) + " runs past the chunk; not read (" + e.what() + ")");
    }
  }
  // Assigned only once record and folder are both parsed, so a chunk that fails to parse does not
  // leave one new and the other old.
  p_settingDatas = record;
  p_shaderDir = std::move(folder);
  ZQ_ASSERT(aStream.GetPosition() == start + dataSize);
}

// A source of another class fails the cast and changes nothing.
void CustomShaderSampleRendererSettingClass::Assign(const CustomRendererSettingClass& aSource) {
  if (auto* source = dynamic_cast<const CustomShaderSampleRendererSettingClass*>(&aSource))
    p_settingDatas = source->p_settingDatas;
}
