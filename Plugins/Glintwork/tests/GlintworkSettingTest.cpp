// The sample renderer's setting chunk: layout, versions, other tags and
// sizes that do not fit the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CustomShaderSampleRendererSetting.h"
#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

using Setting = CustomShaderSampleRendererSettingClass;

// Copies the whole stream from its first byte, whatever the position, so the result can be
// compared or cut at fixed offsets.
std::vector<uint8_t> Bytes(TMemoryStream& aStream) {
  return {aStream.Memory(), aStream.Memory() + aStream.GetSize()};
}

// The result starts with the host's own data, so offsets inside the chunk are counted from BASE,
// not from 0.
std::vector<uint8_t> Saved(Setting& aSetting) {
  TMemoryStream stream;
  aSetting.SaveToStream(stream);
  return Bytes(stream);
}

// Writes aBytes to a fresh stream, rewinds it and loads. The position is handed out both on
// success and on failure: the catch branch records it before rethrowing, because the stream is
// gone once this function has been left.
void Load(Setting& aSetting, const std::vector<uint8_t>& aBytes, int64_t* aPosition = nullptr) {
  TMemoryStream stream;
  stream.Write(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  stream.SetPosition(0);
  try {
    aSetting.LoadFromStream(stream);
  } catch (...) {
    if (aPosition) *aPosition = stream.GetPosition();
    throw;
  }
  if (aPosition) *aPosition = stream.GetPosition();
}

// Each value differs from what a new setting holds (false, 0, 10, 0 and an empty folder), so a
// load that wrongly resets or overwrites a field shows up in ExpectSample.
Owned<Setting> Sample() {
  auto s = Create<Setting>();
  s->SetReloadShader(true);
  s->SetOutputType(4);
  s->SetMaxValue(5.5f);
  s->SetMinValue(-2.25f);
  s->p_shaderDir = "Shaders";
  return s;
}

void ExpectSample(const Setting& aSetting) {
  EXPECT_TRUE(aSetting.GetReloadShader());
  EXPECT_EQ(aSetting.GetOutputType(), 4);
  EXPECT_EQ(aSetting.GetMaxValue(), 5.5f);
  EXPECT_EQ(aSetting.GetMinValue(), -2.25f);
  EXPECT_EQ(aSetting.p_shaderDir, "Shaders");
}

constexpr size_t BASE = 4;  // the host's own data in front of the chunk

}  // namespace

TEST(GlintworkSettingChunk, FieldsStandAtTheirOffsets) {
  auto empty = Create<Setting>();
  std::vector<uint8_t> bytes = Saved(*empty);
  // 42 bytes are 4 for the size, 16 for the tag, 4 for the version, 16 for the record and 2 for
  // the length of an empty folder.
  ASSERT_EQ(bytes.size(), BASE + 42);
  const uint8_t* c = bytes.data() + BASE;
  EXPECT_EQ(ZqGetLE<int32_t>(c), 42);
  // The tag takes exactly 16 bytes with no terminator: the version follows directly at offset 20.
  EXPECT_EQ(std::memcmp(c + 4, "CustomShaderSamp", 16), 0);
  EXPECT_EQ(ZqGetLE<int32_t>(c + 20), 10100);
  EXPECT_EQ(c[24], 0);
  // The flag at 24 takes one byte and the next field starts at 28, so three padding bytes lie
  // between. They are part of the stored record.
  EXPECT_EQ(c[25] | c[26] | c[27], 0);
  EXPECT_EQ(ZqGetLE<int32_t>(c + 28), 0);
  EXPECT_EQ(ZqGetLE<float>(c + 32), 10.0f);
  EXPECT_EQ(ZqGetLE<float>(c + 36), 0.0f);
  EXPECT_EQ(ZqGetLE<uint16_t>(c + 40), 0);

  auto sample = Sample();
  bytes = Saved(*sample);
  // "Shaders" adds seven 16-bit units to the empty chunk: 42 + 7 * 2 = 56.
  ASSERT_EQ(bytes.size(), BASE + 56);
  c = bytes.data() + BASE;
  EXPECT_EQ(ZqGetLE<int32_t>(c), 56);
  EXPECT_EQ(c[24], 1);
  EXPECT_EQ(ZqGetLE<int32_t>(c + 28), 4);
  EXPECT_EQ(ZqGetLE<float>(c + 32), 5.5f);
  EXPECT_EQ(ZqGetLE<float>(c + 36), -2.25f);
  EXPECT_EQ(ZqGetLE<uint16_t>(c + 40), 7);
  EXPECT_EQ(ZqGetLE<uint16_t>(c + 42), u'S');
  // The last of the seven units starts at 42 + 6 * 2 = 54.
  EXPECT_EQ(ZqGetLE<uint16_t>(c + 54), u's');
}

TEST(GlintworkSettingChunk, ChunkGoesAtTheStreamEnd) {
  TMemoryStream stream;
  const uint8_t host[6] = {9, 9, 9, 9, 9, 9};
  stream.Write(host, 6);
  stream.SetPosition(0);
  auto s = Sample();
  s->SaveToStream(stream);
  // The base data overwrote 4 bytes at 0; the chunk followed the end.
  EXPECT_EQ(stream.GetSize(), 6 + 56);
  EXPECT_EQ(stream.GetPosition(), 6 + 56);
  EXPECT_EQ(ZqGetLE<int32_t>(stream.Memory() + 6), 56);
}

TEST(GlintworkSettingChunk, SaveAndLoadThroughAMemoryStream) {
  auto s = Sample();
  // The last letter lies outside ASCII. In UTF-8 it takes two bytes but in the stream one 16-bit
  // unit, so mixing up byte and unit counts would break this round trip.
  s->p_shaderDir = "Shaders/Plugins/Ü";
  TMemoryStream stream;
  s->SaveToStream(stream);
  stream.SetPosition(0);
  auto back = Create<Setting>();
  back->LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(back->p_shaderDir, "Shaders/Plugins/Ü");
  back->p_shaderDir = "Shaders";
  ExpectSample(*back);
}

// The three bytes behind the flag get values no setter can produce. Comparing the complete output
// proves that loading keeps them and saving does not zero them.
TEST(GlintworkSettingChunk, PaddingReadIsWrittenBack) {
  auto s = Sample();
  std::vector<uint8_t> bytes = Saved(*s);
  bytes[BASE + 25] = 0xAB;
  bytes[BASE + 26] = 0xCD;
  bytes[BASE + 27] = 0xEF;
  auto back = Create<Setting>();
  Load(*back, bytes);
  EXPECT_EQ(Saved(*back), bytes);
}

TEST(GlintworkSettingChunk, OldVersionLoadsTheRecordAndKeepsTheFolder) {
  auto s = Sample();
  std::vector<uint8_t> bytes = Saved(*s);
  // Cutting at 40 ends the chunk right after the record, before the folder length. The size field
  // has to be lowered too, or it would point past the end and the load would throw.
  bytes.resize(BASE + 40);
  ZqPutLE<int32_t>(bytes.data() + BASE, 40);
  ZqPutLE<int32_t>(bytes.data() + BASE + 20, 10000);
  auto back = Create<Setting>();
  back->p_shaderDir = "Mine";
  int64_t position = 0;
  Load(*back, bytes, &position);
  EXPECT_EQ(position, static_cast<int64_t>(BASE + 40));
  EXPECT_EQ(back->p_shaderDir, "Mine");
  EXPECT_EQ(back->GetOutputType(), 4);
  EXPECT_EQ(back->GetMaxValue(), 5.5f);
}

TEST(GlintworkSettingChunk, AnotherTagIsSteppedOverByItsSize) {
  auto other = Create<Setting>();
  std::vector<uint8_t> bytes = Saved(*other);
  // Changing one letter of the tag is enough to make the chunk foreign, while its size field of 42
  // stays valid.
  bytes[BASE + 4] = 'X';
  bytes.push_back(0x77);  // whatever follows the foreign chunk
  auto s = Sample();
  int64_t position = 0;
  Load(*s, bytes, &position);
  // The extra byte makes the stream 43 bytes long behind BASE. Stopping at 42 shows that the step
  // follows the size field and does not run to the end.
  EXPECT_EQ(position, static_cast<int64_t>(BASE + 42));
  ExpectSample(*s);
}

TEST(GlintworkSettingChunk, FewerThan25BytesKeepTheValues) {
  auto full = Create<Setting>();
  const std::vector<uint8_t> bytes = Saved(*full);
  // 24 bytes hold the size, tag and version but nothing of the record. Such a short rest is no
  // error: the load returns normally and the setting stays as it was.
  for (size_t rest : {0u, 1u, 23u, 24u}) {
    auto s = Sample();
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(BASE + rest));
    int64_t position = 0;
    Load(*s, cut, &position);
    EXPECT_LE(position, static_cast<int64_t>(cut.size())) << rest;
    ExpectSample(*s);
  }
}

// Sizes and folders that do not fit: nothing is read outside the stream,
// the position stays within it and moves no further back than the chunk.
TEST(GlintworkSettingChunk, BadSizesAreReportedAndReadNothing) {
  struct Case {
    const char* name;
    int32_t dataSize;
    uint16_t folderUnits;
    bool foreign;
  };
  const Case cases[] = {
      {"negative", -8, 0, false},
      {"below the header", 23, 0, false},
      {"below the record", 30, 0, false},
      {"past the end", 200, 0, false},
      {"foreign past the end", 200, 0, true},
      {"foreign negative", -1, 0, true},
      {"string past the body", 42, 3, false},
      {"string past the stream", 48, 30, false},
  };
  for (const Case& c : cases) {
    auto blank = Create<Setting>();
    std::vector<uint8_t> bytes = Saved(*blank);
    // The size and unit count are then set separately. With size 42 and 3 units the text is
    // present in the stream but outside the chunk; with size 48 and 30 units it would need 60
    // bytes where 6 are left.
    bytes.resize(BASE + 48, 0x41);  // three units of folder text behind
    ZqPutLE<int32_t>(bytes.data() + BASE, c.dataSize);
    ZqPutLE<uint16_t>(bytes.data() + BASE + 40, c.folderUnits);
    if (c.foreign) bytes[BASE + 4] = 'x';
    auto s = Sample();
    // Starts at a value the checks below reject, so they also prove that Load recorded a position
    // on the way out.
    int64_t position = -1;
    EXPECT_THROW(Load(*s, bytes, &position), EZqError) << c.name;
    EXPECT_GE(position, static_cast<int64_t>(BASE)) << c.name;
    EXPECT_LE(position, static_cast<int64_t>(bytes.size())) << c.name;
    // The two folder cases have a readable record in front of the bad string. The sample must
    // survive them as well, so no field may be applied before the whole chunk has been checked.
    ExpectSample(*s);
  }
}

TEST(GlintworkSettingAssign, CopiesTheRecordAndLeavesTheFolder) {
  auto source = Sample();
  source->p_shaderDir = "Theirs";
  auto target = Create<Setting>();
  target->p_shaderDir = "Mine";
  target->Assign(*source);
  EXPECT_EQ(target->p_shaderDir, "Mine");
  EXPECT_EQ(target->GetOutputType(), 4);
  EXPECT_TRUE(target->GetReloadShader());

  // A source of the base class carries no sample record. Assign must accept it and leave the
  // target's defaults, here the maximum of 10.
  auto base = Create<CustomRendererSettingClass>();
  auto unchanged = Create<Setting>();
  unchanged->Assign(*base);
  EXPECT_EQ(unchanged->GetMaxValue(), 10.0f);
}
