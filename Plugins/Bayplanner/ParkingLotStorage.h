// Lot definitions kept in the project as plug-in data under id 44: the
// keys of definition i ("ParkingLotClass_" + i ...) in a fixed order, their
// text encodings, and the thumbnails as BMP file images in streams.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ParkingLot.h"

struct IZqProjectForRoad;

inline constexpr int BAYPLANNER_DATA_ID = 44;

// Where the definitions are kept: the project, or a buffer in tests and
// the fuzz target. Get answers "" for a missing key.
class ParkingLotDataStore {
 public:
  virtual ~ParkingLotDataStore() = default;
  virtual std::string Get(const std::string& aKey) = 0;
  virtual void Set(const std::string& aKey, const std::string& aValue) = 0;
  virtual void Clear() = 0;
  virtual bool GetStream(const std::string& aKey, std::string& aBytes) = 0;
  virtual void SetStream(const std::string& aKey, const std::string& aBytes) = 0;
};

// The project's data under id 44.
class ParkingLotProjectStore final : public ParkingLotDataStore {
 public:
  explicit ParkingLotProjectStore(IZqProjectForRoad& aProject) : p_project(aProject) {}
  std::string Get(const std::string& aKey) override;
  void Set(const std::string& aKey, const std::string& aValue) override;
  void Clear() override;
  bool GetStream(const std::string& aKey, std::string& aBytes) override;
  void SetStream(const std::string& aKey, const std::string& aBytes) override;

 private:
  IZqProjectForRoad& p_project;
};

// ---- encodings: written with '.', numbers read with '.' or ','
std::string ParkingFloatText(double aValue);
double ParkingFloatValue(const std::string& aText);  // 0.0 when it does not parse
std::string ParkingBoolText(bool aValue);            // "-1" or "0"
bool ParkingBoolValue(const std::string& aText);     // "0", "False": false; else true
std::string ParkingColorText(uint32_t aValue);
uint32_t ParkingColorValue(const std::string& aText);  // a signed 32-bit decimal, else 0
// The registry form, any case; false for anything else.
bool ParkingGuidValue(const std::string& aText, TGUID& aGuid);

// The entries of one stored definition as they were read, kept for one
// that could not be read so that the next save writes them back.
struct ParkingLotStoredEntries {
  std::vector<std::pair<std::string, std::string>> texts;  // key without the index
  bool hasThumbnail = false;
  std::string thumbnail;
};

// What a load found.
struct ParkingLotLoadResult {
  std::vector<Owned<ParkingLotClass>> parkings;
  std::vector<ParkingLotStoredEntries> unread;
  std::vector<std::string> messages;  // one per definition skipped or thumbnail dropped
};

// The texture of a stored GUID, none when there is none.
using ParkingTextureLookup = std::function<IZqTexture*(const TGUID&)>;

// Writes the version entry, then every definition in order, then the
// unread ones; every entry of id 44 held before is removed first.
void SaveParkingLots(ParkingLotDataStore& aStore, const std::string& aVersion,
                     const std::vector<Owned<ParkingLotClass>>& aParkings,
                     const std::vector<ParkingLotStoredEntries>& aUnread);
// Reads definitions from index 0 until "ParkingLotClass_" + i is empty.
// A definition whose drawing or GUIDs cannot be read is skipped with a
// message naming its index, and kept in `unread`.
ParkingLotLoadResult LoadParkingLots(ParkingLotDataStore& aStore, const ParkingTextureLookup& aTextures);
