// Lot definitions kept in the project: the keys in their order, the value
// encodings, definitions that cannot be read, and thumbnails as BMP images.
#include <map>

#include <gtest/gtest.h>

#include "ParkingLotStorage.h"
#include "ParkingTestDrawings.h"
#include "Vcl/Graphics.h"

namespace {

// A store that keeps what was written, and the order of the keys.
class MemoryStore final : public ParkingLotDataStore {
 public:
  // A missing key answers an empty string and adds nothing to the map, so a lookup cannot change
  // what a test later counts.
  std::string Get(const std::string& aKey) override {
    auto at = texts.find(aKey);
    return at == texts.end() ? std::string() : at->second;
  }
  void Set(const std::string& aKey, const std::string& aValue) override {
    texts[aKey] = aValue;
    // Each write is logged, a repeated key as often as it is written, so comparing the log also
    // shows a double write.
    order.push_back(aKey);
  }
  void Clear() override {
    texts.clear();
    order.clear();
  }
  // For an absent key aBytes is left as it was; only the return value tells the caller that there
  // is no stream.
  bool GetStream(const std::string& aKey, std::string& aBytes) override {
    auto at = streams.find(aKey);
    if (at == streams.end()) return false;
    aBytes = at->second;
    return true;
  }
  void SetStream(const std::string& aKey, const std::string& aBytes) override {
    streams[aKey] = aBytes;
    // The prefix is put only into the log, to tell streams from texts; the stream itself lies
    // under the plain key.
    order.push_back("stream " + aKey);
  }
  std::map<std::string, std::string> texts, streams;
  std::vector<std::string> order;
};

Owned<ParkingLotClass> NamedLot(const std::string& aName) {
  Owned<ParkingLotClass> lot = LotFromBody(OutlineXml());
  lot->SetName(aName);
  return lot;
}

std::vector<std::string> Names(const std::vector<Owned<ParkingLotClass>>& aLots) {
  std::vector<std::string> names;
  for (const auto& lot : aLots) names.push_back(lot->GetName());
  return names;
}

ParkingLotLoadResult Load(MemoryStore& aStore) { return LoadParkingLots(aStore, {}); }

// Throws rather than returning null, so callers can dereference the result directly; GoogleTest
// reports the exception as a failure of the running test.
const TBitmap* ZqMustThumbnail(const ParkingLotClass* aLot) {
  if (!aLot->GetThumbnail()) throw std::logic_error("the lot has no thumbnail");
  return aLot->GetThumbnail();
}

}  // namespace

// Saves one lot into an empty store and compares the whole log, so an added, dropped or moved key
// fails. The lot has no texture, and the list accordingly has no Texture_0. The suffix _0 is the
// lot's index in the vector.
TEST(ParkingProject, KeysOfADefinitionAreWrittenInTheirOrderAfterTheVersion) {
  std::vector<Owned<ParkingLotClass>> lots;
  lots.push_back(NamedLot("North"));
  MemoryStore store;
  SaveParkingLots(store, "14.1", lots, {});
  const std::vector<std::string> expected{
      "Version", "ParkingLotClass_0", "ParkingLotClassGuid_0", "stream Thumbnail_0", "Name_0", "ColorOutline_0",
      "ColorStall_0", "ColorStop_0", "ColorArrow_0", "ColorLane_0", "ColorDisability_0", "ColorBoarding_0",
      "VisibleOutline_0", "VisibleStall_0", "VisibleStop_0", "VisibleArrow_0", "VisibleLane_0",
      "VisibleDisability_0", "VisibleBoarding_0", "LineWidthStall_0", "LineWidthArrow_0", "LineWidthLane_0",
      "LineWidthDisability_0", "LineWidthBoarding_0", "HeightStop_0", "HeightOutline_0",
      "TextureStretchedOutline_0", "TextureLengthOutline_0", "TextureWidthOutline_0", "TextureRatioOutline_0"};
  EXPECT_EQ(store.order, expected);
  EXPECT_EQ(store.texts["Version"], "14.1");
  EXPECT_EQ(store.texts["ParkingLotClassGuid_0"], lots[0]->GetGuid().ToString());
  // Colours are stored as decimal text: 16777215 is 0xFFFFFF. A true flag is stored as -1.
  EXPECT_EQ(store.texts["ColorStall_0"], "16777215");
  EXPECT_EQ(store.texts["VisibleStall_0"], "-1");
}

TEST(ParkingProject, ValuesReadBackAsTheyWereStoredWhateverTheDecimalSeparator) {
  struct Case {
    std::string text;
    double number;
    bool flag;
    uint32_t colour;
  };
  // Each text is read as a number, a flag and a colour, and what one reader refuses another may
  // accept. "True" is 0 as a number yet true as a flag. Only "0" and "FALSE" give false here; even
  // an empty text counts as true. A colour must fit a signed 32-bit integer: 2147483647 is kept,
  // 4294967295 gives 0, and -1 wraps to 0xFFFFFFFF.
  const std::vector<Case> cases{
      {"0.15", 0.15, true, 0},     {"0,15", 0.15, true, 0},      {"0", 0, false, 0},
      {"-1", -1, true, 0xFFFFFFFF}, {"True", 0, true, 0},          {"FALSE", 0, false, 0},
      {"yes", 0, true, 0},          {"12", 12, true, 12},          {"4294967295", 4294967295.0, true, 0},
      {"$10", 0, true, 0},          {"", 0, true, 0},              {"2147483647", 2147483647.0, true, 2147483647u}};
  for (const Case& c : cases) {
    // The expectations do not stop the loop, so the text is streamed to name the row that failed.
    EXPECT_DOUBLE_EQ(ParkingFloatValue(c.text), c.number) << c.text;
    EXPECT_EQ(ParkingBoolValue(c.text), c.flag) << c.text;
    EXPECT_EQ(ParkingColorValue(c.text), c.colour) << c.text;
  }
  EXPECT_EQ(ParkingFloatText(0.15), "0.15");
  // Numbers are written with at most 15 significant digits, so a third is cut after fifteen
  // threes.
  EXPECT_EQ(ParkingFloatText(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(ParkingBoolText(true), "-1");
  EXPECT_EQ(ParkingBoolText(false), "0");
  TGUID g;
  // Lower-case digits are accepted, while ToString writes upper case.
  EXPECT_TRUE(ParkingGuidValue("{6acb6e32-fc11-4a0d-b37d-efae88c143f3}", g));
  EXPECT_EQ(g.ToString(), "{6ACB6E32-FC11-4A0D-B37D-EFAE88C143F3}");
  // Refused in turn: an empty text, a last group of 11 digits instead of 12, a GUID without
  // braces, and a G where a hexadecimal digit belongs.
  for (const char* bad : {"", "{6ACB6E32-FC11-4A0D-B37D-EFAE88C143F}", "6ACB6E32-FC11-4A0D-B37D-EFAE88C143F3",
                          "{6ACB6E32-FC11-4A0D-B37D-EFAE88C143FG}"})
    EXPECT_FALSE(ParkingGuidValue(bad, g)) << bad;
}

TEST(ParkingProject, EveryPropertySurvivesASaveAndALoad) {
  std::vector<Owned<ParkingLotClass>> lots;
  lots.push_back(NamedLot("Lot A"));
  ParkingLotClass& a = *lots[0];
  a.p_colors[pekStall] = 0x123456;
  a.p_visibles[pekArrow] = false;
  a.p_lineWidthStall = 0.15;
  a.p_heightStop = 0.3;
  a.p_textureSretchedOutline = false;
  a.p_textureRatioOutline = true;
  a.p_textureLengthOutline = 2.5;
  MemoryStore store;
  SaveParkingLots(store, "v", lots, {});
  ParkingLotLoadResult loaded = Load(store);
  // These are ASSERTs because the lines below index parkings[0], which must exist. The message
  // text is evaluated only on failure, so messages[0] is not touched while the list is empty.
  ASSERT_EQ(loaded.parkings.size(), 1u);
  ASSERT_TRUE(loaded.messages.empty()) << loaded.messages[0];
  const ParkingLotClass& b = *loaded.parkings[0];
  EXPECT_EQ(b.GetName(), "Lot A");
  // The identity and the drawing must come from the store and not be made anew by the load.
  EXPECT_EQ(b.GetGuid(), a.GetGuid());
  EXPECT_EQ(b.GetXml(), a.GetXml());
  EXPECT_EQ(b.p_colors, a.p_colors);
  EXPECT_EQ(b.p_visibles, a.p_visibles);
  EXPECT_DOUBLE_EQ(b.p_lineWidthStall, 0.15);
  EXPECT_DOUBLE_EQ(b.p_heightStop, 0.3);
  EXPECT_FALSE(b.p_textureSretchedOutline);
  EXPECT_TRUE(b.p_textureRatioOutline);
  EXPECT_DOUBLE_EQ(b.p_textureLengthOutline, 2.5);
}

TEST(ParkingProject, AThumbnailIsStoredAsABmpFileImageAndItsPixelsComeBack) {
  std::vector<Owned<ParkingLotClass>> lots;
  lots.push_back(NamedLot("Thumb"));
  auto thumbnail = Create<TBitmap>(58, 58);
  // Red carries the column and green the row, so a shifted, flipped or channel-swapped picture is
  // noticed. The largest value is 4 * 57 = 228, which still fits a byte.
  for (int y = 0; y < 58; ++y)
    for (int x = 0; x < 58; ++x)
      thumbnail->SetPixel(x, y, TRGBA{static_cast<uint8_t>(4 * x), static_cast<uint8_t>(4 * y), 7, 255});
  lots[0]->SetThumbnail(std::move(thumbnail));
  MemoryStore store;
  SaveParkingLots(store, "v", lots, {});
  // If the save wrote no stream, operator[] adds an empty one, and the size assertion below ends
  // the test before any byte is indexed.
  const std::string& bmp = store.streams["Thumbnail_0"];
  // A Windows bitmap file: "BM", the file size, 54 bytes of headers, 24 bits,
  // rows padded to four bytes from the bottom up.
  auto le = [&](size_t at, int bytes) {
    // Builds a little-endian number from the file's bytes: 3A 00 00 00 gives 58. The inner cast to
    // uint8_t keeps a char above 0x7F from being sign-extended into the higher bits.
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + i])) << (8 * i);
    return v;
  };
  // A row takes 58 * 3 = 174 bytes, padded to 176, so the file has 54 + 10208 = 10262 bytes.
  ASSERT_EQ(bmp.size(), 54u + 58u * 176u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le(2, 4), bmp.size());
  EXPECT_EQ(le(10, 4), 54u);
  EXPECT_EQ(le(18, 4), 58u);
  EXPECT_EQ(le(22, 4), 58u);
  EXPECT_EQ(le(28, 2), 24u);
  // Pixel (3, 0) of the top row lies in the last row of the file, as B, G, R.
  const size_t at = 54 + 57 * 176 + 3 * 3;
  // The offset is 54 + 10032 + 9 = 10095; the pixel's red is 4 * 3 = 12 and its green 4 * 0 = 0.
  EXPECT_EQ(static_cast<uint8_t>(bmp[at]), 7);
  EXPECT_EQ(static_cast<uint8_t>(bmp[at + 1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(bmp[at + 2]), 12);

  ParkingLotLoadResult loaded = Load(store);
  ASSERT_EQ(loaded.parkings.size(), 1u);
  // The reference points to the thumbnail reached through the loaded lot, so loaded has to stay
  // alive while it is used. The file has no alpha channel, yet the pixels must come back with
  // alpha 255.
  const TBitmap& back = *ZqMustThumbnail(loaded.parkings[0].get());
  ASSERT_EQ(back.GetWidth(), 58);
  for (int y : {0, 31, 57})
    for (int x : {0, 20, 57}) EXPECT_EQ(back.GetPixel(x, y), (TRGBA{uint8_t(4 * x), uint8_t(4 * y), 7, 255}));
}

TEST(ParkingProject, RemovingTheSecondOfThreeRenumbersTheThirdAtTheNextSave) {
  std::vector<Owned<ParkingLotClass>> lots;
  for (const char* name : {"One", "Two", "Three"}) lots.push_back(NamedLot(name));
  MemoryStore store;
  SaveParkingLots(store, "v", lots, {});
  EXPECT_EQ(store.texts.count("Name_2"), 1u);
  // "Three" moves from index 2 to 1. The second save goes to the same store, so it must also
  // remove the keys of index 2 left by the first.
  lots.erase(lots.begin() + 1);
  SaveParkingLots(store, "v", lots, {});
  EXPECT_EQ(store.texts["Name_1"], "Three");
  EXPECT_EQ(store.texts.count("ParkingLotClass_2"), 0u);
  EXPECT_EQ(store.texts.count("Name_2"), 0u);
  EXPECT_EQ(Names(Load(store).parkings), (std::vector<std::string>{"One", "Three"}));
}

// An empty store is a normal state and not an error: loading it gives neither lots nor messages.
TEST(ParkingProject, AProjectWithoutDefinitionsLoadsNoneAndSavesOnlyTheVersion) {
  MemoryStore store;
  ParkingLotLoadResult loaded = Load(store);
  EXPECT_TRUE(loaded.parkings.empty());
  EXPECT_TRUE(loaded.messages.empty());
  SaveParkingLots(store, "Terravox 14", {}, {});
  EXPECT_EQ(store.order, std::vector<std::string>{"Version"});
  EXPECT_TRUE(store.streams.empty());
}

// Definitions 1, 2 and 3 are damaged in different places: the GUID, the drawing and the texture.
// The intact ones around them show that loading goes on after a failure and keeps the order.
TEST(ParkingProject, ADefinitionThatCannotBeReadIsSkippedReportedAndWrittenBackUnchanged) {
  std::vector<Owned<ParkingLotClass>> lots;
  for (const char* name : {"Good", "BadGuid", "BadDrawing", "BadTexture", "Last"}) lots.push_back(NamedLot(name));
  MemoryStore store;
  SaveParkingLots(store, "v", lots, {});
  store.texts["ParkingLotClassGuid_1"] = "{not a guid}";
  store.texts["ParkingLotClass_2"] = "<Parking><Element";
  store.texts["Texture_3"] = "{1234}";
  // Copied after the damage and before the next save, which rewrites the store, so the damaged
  // texts themselves are what must come back.
  const MemoryStore before = store;

  ParkingLotLoadResult loaded = Load(store);
  EXPECT_EQ(Names(loaded.parkings), (std::vector<std::string>{"Good", "Last"}));
  ASSERT_EQ(loaded.messages.size(), 3u);
  // rfind with position 0 can match only at the start, so this checks the beginning of the message
  // and leaves its remaining wording free.
  EXPECT_EQ(loaded.messages[0].rfind("Parking lot definition 1 is not loaded: \"{not a guid}\" is no GUID", 0), 0u)
      << loaded.messages[0];
  EXPECT_EQ(loaded.messages[1].rfind("Parking lot definition 2 is not loaded: Cannot read", 0), 0u)
      << loaded.messages[1];
  EXPECT_EQ(loaded.messages[2].rfind("Parking lot definition 3 is not loaded: its texture", 0), 0u)
      << loaded.messages[2];
  ASSERT_EQ(loaded.unread.size(), 3u);

  // The good ones first, then the unread ones as they were found.
  SaveParkingLots(store, "v", loaded.parkings, loaded.unread);
  EXPECT_EQ(store.texts["Name_1"], "Last");
  // Two lots were read and take indexes 0 and 1, so the unread definitions 1, 2 and 3 move to 2, 3
  // and 4.
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}})
    for (const char* key : {"ParkingLotClass_", "ParkingLotClassGuid_", "Texture_", "Name_", "ColorStall_",
                            "HeightOutline_", "TextureRatioOutline_"}) {
      auto was = before.texts.find(key + std::to_string(from));
      // A key that was absent before, such as Texture_1, must now be absent or empty; both read as
      // an empty string.
      EXPECT_EQ(was == before.texts.end() ? std::string() : was->second, store.Get(key + std::to_string(to)))
          << key << from;
    }
  // The thumbnail stream has to move along with its definition. The copy is const, so at() is
  // used, which throws if the stream is missing.
  EXPECT_EQ(store.streams["Thumbnail_4"], before.streams.at("Thumbnail_3"));
  EXPECT_EQ(Names(Load(store).parkings), (std::vector<std::string>{"Good", "Last"}));
}

TEST(ParkingProject, AThumbnailThatIsNoPictureLeavesTheDefinitionWithAnEmptyOne) {
  std::vector<Owned<ParkingLotClass>> lots;
  lots.push_back(NamedLot("Lot"));
  MemoryStore store;
  SaveParkingLots(store, "v", lots, {});
  // Three bytes that begin with the bitmap signature but are far shorter than the 54 bytes of
  // headers.
  store.streams["Thumbnail_0"] = "BM\x10";
  ParkingLotLoadResult loaded = Load(store);
  ASSERT_EQ(loaded.parkings.size(), 1u);
  ASSERT_EQ(loaded.messages.size(), 1u);
  EXPECT_NE(loaded.messages[0].find("definition 0 keeps no thumbnail"), std::string::npos) << loaded.messages[0];
  // The thumbnail must exist and be empty: a null one would make the helper throw.
  EXPECT_TRUE(ZqMustThumbnail(loaded.parkings[0].get())->Empty());
}
