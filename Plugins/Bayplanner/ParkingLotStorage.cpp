/*
 * Writes lot definitions to a keyed store as text entries and thumbnail streams, and reads them
 * back. Fields() is the one table of keys, writers and readers for the plain properties, so
 * saving, loading and keeping unreadable entries follow the same list. LoadParkingLots counts up
 * from index 0 and stops at the first missing drawing text, so SaveParkingLots must number without
 * gaps. Since saving clears the store first, the caller has to pass the unread entries of the last
 * load back to it or they are lost.
 */
#include "ParkingLotStorage.h"

#include <algorithm>

#include "Vcl/Graphics.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqServices.h"
#include "ZqPluginCore/ZqTexture.h"

// ---------------------------------------------------------------- the project

std::string ParkingLotProjectStore::Get(const std::string& aKey) {
  return p_project.GetPluginData(BAYPLANNER_DATA_ID, aKey);
}

void ParkingLotProjectStore::Set(const std::string& aKey, const std::string& aValue) {
  p_project.SetPluginData(BAYPLANNER_DATA_ID, aKey, aValue);
}

void ParkingLotProjectStore::Clear() { p_project.ClearPluginData(BAYPLANNER_DATA_ID); }

// The stream calls take no data id, unlike the text calls above, so the key alone names the
// stream.
bool ParkingLotProjectStore::GetStream(const std::string& aKey, std::string& aBytes) {
  return p_project.GetPluginDataStream(aKey, aBytes);
}

void ParkingLotProjectStore::SetStream(const std::string& aKey, const std::string& aBytes) {
  p_project.SetPluginDataStream(aKey, aBytes);
}

// ---------------------------------------------------------------- encodings

std::string ParkingFloatText(double aValue) { return FloatToStrF(aValue, TFloatFormat::ffGeneral, 15, 0); }

double ParkingFloatValue(const std::string& aText) {
  // Projects saved under a comma locale hold "0,15".
  std::string text = aText;
  // Every comma is replaced: "0,15" gives 0.15, but "1,234.5" turns into "1.234.5", which does not
  // parse and gives 0.0.
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  return TryStrToFloat(text, value) ? value : 0.0;
}

std::string ParkingBoolText(bool aValue) { return aValue ? "-1" : "0"; }

// The word is tried first, in any case, then a number, so "-1" is true and "0" is false. Text that
// is neither counts as true.
bool ParkingBoolValue(const std::string& aText) {
  if (SameText(Trim(aText), "False")) return false;
  double number = 0;
  if (TryStrToFloat(aText, number)) return number != 0;
  return true;
}

std::string ParkingColorText(uint32_t aValue) { return std::to_string(aValue); }

uint32_t ParkingColorValue(const std::string& aText) {
  int64_t value = 0;
  // Text with a hexadecimal mark is refused before parsing, so "$FF" gives 0 and not 255.
  const bool decimal = !aText.empty() && aText.find_first_of("$xX") == std::string::npos;
  if (!decimal || !TryStrToInt64(aText, value) || value < INT32_MIN || value > INT32_MAX) return 0;
  // The detour through int32_t keeps the bit pattern of negative values: "-1" gives 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Parse reports bad text by throwing, which becomes a plain false here; aGuid then keeps the value
// it had.
bool ParkingGuidValue(const std::string& aText, TGUID& aGuid) {
  try {
    aGuid = TGUID::Parse(aText);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------- the keys

namespace {

constexpr const char* kClassKey = "ParkingLotClass_";
constexpr const char* kGuidKey = "ParkingLotClassGuid_";
constexpr const char* kTextureKey = "Texture_";
constexpr const char* kThumbnailKey = "Thumbnail_";

// One stored property after the drawing, GUID, texture and thumbnail.
struct TField {
  // Without the index, which the callers append: "HeightStop_" becomes "HeightStop_2" for
  // definition 2.
  std::string key;
  std::function<std::string(const ParkingLotClass&)> write;
  std::function<void(ParkingLotClass&, const std::string&)> read;
};

// Makes the entry for one double member. The member pointer is captured by value, since the entry
// outlives this call.
TField Float(const char* key, double ParkingLotClass::* field) {
  return {key, [=](const ParkingLotClass& p) { return ParkingFloatText(p.*field); },
          [=](ParkingLotClass& p, const std::string& t) { p.*field = ParkingFloatValue(t); }};
}

TField Flag(const char* key, bool ParkingLotClass::* field) {
  return {key, [=](const ParkingLotClass& p) { return ParkingBoolText(p.*field); },
          [=](ParkingLotClass& p, const std::string& t) { p.*field = ParkingBoolValue(t); }};
}

// The properties in the order they are written.
const std::vector<TField>& Fields() {
  // Built on the first call and kept, so later calls return the same table.
  static const std::vector<TField> fields = [] {
    std::vector<TField> f;
    f.push_back({"Name_", [](const ParkingLotClass& p) { return p.GetName(); },
                 [](ParkingLotClass& p, const std::string& t) { p.SetName(t); }});
    // By kind: outline, stall, stop, arrow, lane, disability, boarding.
    static const char* const kinds[kParkingElementKindCount] = {"Outline", "Stall",      "Stop",    "Arrow",
                                                                "Lane",    "Disability", "Boarding"};
    // The position in `kinds` is the element id, so id 1 gives "ColorStall_". Reordering or
    // renaming these strings would make saved projects load under the wrong kind or not at all.
    for (int32_t id = 0; id < kParkingElementKindCount; ++id)
      f.push_back({std::string("Color") + kinds[id] + "_",
                   [=](const ParkingLotClass& p) { return ParkingColorText(p.GetColor(id)); },
                   [=](ParkingLotClass& p, const std::string& t) {
                     p.p_colors[static_cast<size_t>(id)] = ParkingColorValue(t);
                   }});
    for (int32_t id = 0; id < kParkingElementKindCount; ++id)
      f.push_back({std::string("Visible") + kinds[id] + "_",
                   [=](const ParkingLotClass& p) { return ParkingBoolText(p.GetVisible(id)); },
                   [=](ParkingLotClass& p, const std::string& t) {
                     p.p_visibles[static_cast<size_t>(id)] = ParkingBoolValue(t);
                   }});
    f.push_back(Float("LineWidthStall_", &ParkingLotClass::p_lineWidthStall));
    f.push_back(Float("LineWidthArrow_", &ParkingLotClass::p_lineWidthArrow));
    f.push_back(Float("LineWidthLane_", &ParkingLotClass::p_lineWidthLane));
    f.push_back(Float("LineWidthDisability_", &ParkingLotClass::p_lineWidthDisability));
    f.push_back(Float("LineWidthBoarding_", &ParkingLotClass::p_lineWidthBoarding));
    f.push_back(Float("HeightStop_", &ParkingLotClass::p_heightStop));
    f.push_back(Float("HeightOutline_", &ParkingLotClass::p_heightOutline));
    f.push_back(Flag("TextureStretchedOutline_", &ParkingLotClass::p_textureSretchedOutline));
    f.push_back(Float("TextureLengthOutline_", &ParkingLotClass::p_textureLengthOutline));
    f.push_back(Float("TextureWidthOutline_", &ParkingLotClass::p_textureWidthOutline));
    f.push_back(Flag("TextureRatioOutline_", &ParkingLotClass::p_textureRatioOutline));
    return f;
  }();
  return fields;
}

std::string Indexed(const char* key, size_t i) { return key + std::to_string(i); }

// A BMP image of no pixels: an empty thumbnail as it was saved.
bool IsEmptyBmp(const std::string& bytes) {
  // Width and height are four-byte fields at 18 and 22, so 26 bytes are needed to read both.
  // Shorter data, or data without the BM mark, is not called empty and goes to the bitmap reader,
  // which can report it.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  auto field = [&](size_t at) {
    uint32_t v = 0;
    // Little-endian: bytes 3A 00 00 00 give 58. The cast to uint8_t comes first, as a negative
    // char would fill the upper bits with ones.
    for (size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
    return v;
  };
  return field(18) == 0 || field(22) == 0;
}

// Keys are stored without the index, so the next save can write the definition under another
// number.
ParkingLotStoredEntries StoredEntries(ParkingLotDataStore& store, size_t i) {
  ParkingLotStoredEntries e;
  for (const char* key : {kClassKey, kGuidKey, kTextureKey}) e.texts.emplace_back(key, store.Get(Indexed(key, i)));
  for (const TField& f : Fields()) e.texts.emplace_back(f.key, store.Get(f.key + std::to_string(i)));
  e.hasThumbnail = store.GetStream(Indexed(kThumbnailKey, i), e.thumbnail);
  return e;
}

}  // namespace

// ---------------------------------------------------------------- save and load

void SaveParkingLots(ParkingLotDataStore& aStore, const std::string& aVersion,
                     const std::vector<Owned<ParkingLotClass>>& aParkings,
                     const std::vector<ParkingLotStoredEntries>& aUnread) {
  // Entries of a longer list would otherwise survive: after going from three definitions to two,
  // the old index 2 would be loaded again.
  aStore.Clear();
  aStore.Set("Version", aVersion);
  size_t i = 0;
  for (const Owned<ParkingLotClass>& lot : aParkings) {
    const TBitmap empty;
    // A lot with no thumbnail still gets a stream, holding an image of no pixels that IsEmptyBmp
    // recognises on loading.
    const std::string thumbnail = (lot->GetThumbnail() ? *lot->GetThumbnail() : empty).SaveToBmp();
    aStore.Set(Indexed(kClassKey, i), lot->GetXml());
    aStore.Set(Indexed(kGuidKey, i), lot->GetGuid().ToString());
    // A lot without a texture writes no entry, which loading takes to mean no texture.
    if (IZqTexture* texture = lot->GetTexture()) {
      texture->AcquireTexture();
      aStore.Set(Indexed(kTextureKey, i), texture->GetGUID().ToString());
      texture->ReleaseTexture();
    }
    aStore.SetStream(Indexed(kThumbnailKey, i), thumbnail);
    for (const TField& f : Fields()) aStore.Set(f.key + std::to_string(i), f.write(*lot));
    ++i;
  }
  // The index runs on from the last lot, so with two lots the first unread definition gets index
  // 2. A gap would end the next load early and hide everything behind it.
  for (const ParkingLotStoredEntries& e : aUnread) {
    for (const auto& [key, value] : e.texts)
      if (!value.empty()) aStore.Set(key + std::to_string(i), value);
    if (e.hasThumbnail) aStore.SetStream(Indexed(kThumbnailKey, i), e.thumbnail);
    ++i;
  }
}

ParkingLotLoadResult LoadParkingLots(ParkingLotDataStore& aStore, const ParkingTextureLookup& aTextures) {
  ParkingLotLoadResult result;
  for (size_t i = 0;; ++i) {
    const std::string text = aStore.Get(Indexed(kClassKey, i));
    if (text.empty()) break;
    const std::string where = "Parking lot definition " + std::to_string(i);
    // Only records the definition; each use is followed by `continue`, because a lambda cannot
    // leave the loop.
    auto skip = [&](const std::string& why) {
      result.messages.push_back(where + " is not loaded: " + why);
      result.unread.push_back(StoredEntries(aStore, i));
    };
    TGUID guid, textureGuid;
    const std::string guidText = aStore.Get(Indexed(kGuidKey, i));
    if (!ParkingGuidValue(guidText, guid)) {
      skip("\"" + guidText + "\" is no GUID");
      continue;
    }
    const std::string textureText = aStore.Get(Indexed(kTextureKey, i));
    if (!textureText.empty() && !ParkingGuidValue(textureText, textureGuid)) {
      skip("its texture \"" + textureText + "\" is no GUID");
      continue;
    }
    auto thumbnail = Create<TBitmap>();
    std::string bytes;
    // A damaged thumbnail costs only the picture: it is reported and the definition is still
    // loaded.
    if (aStore.GetStream(Indexed(kThumbnailKey, i), bytes) && !IsEmptyBmp(bytes)) {
      try {
        thumbnail->LoadFromMemory(bytes.data(), bytes.size());
      } catch (const EZqError& e) {
        result.messages.push_back(where + " keeps no thumbnail: " + e.what());
      }
    }
    Owned<ParkingLotClass> lot;
    try {
      lot = Create<ParkingLotClass>(text, 5.0, TGUID{}, std::move(thumbnail));
    } catch (const EZqError& e) {
      skip(e.what());
      continue;
    }
    // Replaces the empty GUID given to the constructor with the stored one, by which placed lots
    // find their definition.
    lot->SetGuid(guid);
    // Without a lookup function, or when it finds nothing, the lot loads without a texture and no
    // message is added.
    if (!textureText.empty() && aTextures)
      if (IZqTexture* texture = aTextures(textureGuid)) {
        texture->AcquireTexture();  // released when the definition goes
        lot->SetTexture(texture);
      }
    // Runs after construction, so the stored properties replace what the constructor set.
    for (const TField& f : Fields()) f.read(*lot, aStore.Get(f.key + std::to_string(i)));
    result.parkings.push_back(std::move(lot));
  }
  return result;
}
