/*
 * Expands a fixed table of log columns into a dictionary and loads, repairs and saves the settings
 * that choose columns, targets and hosts for log output. At program start the defaults are set and
 * the dictionary is built; an import then tries the INI file, next the environment store and last
 * the defaults. Column names read from the file are looked up in the dictionary, so it must be
 * filled before an import. Each import ends in a check that brings the host count and the host
 * list into line, drops duplicate columns and writes the file again if anything had to be
 * repaired.
 */
#include "TallybookOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "TallybookTexts.h"
#include "Vcl/IniFiles.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqServices.h"

// ------------------------------------------------------------ catalogue

const LogItemDescriptionType LOG_ITEMS[LOG_ITEM_COUNT] = {
    {_liIDTime, "Time", 1, 0, false, loOtherObjects},
    {_liIDTimeStamp, "TimeStamp", 1, 0, false, loOtherObjects},
    {_liIDType, "Type", 1, 0, false, loOtherObjects},
    {_liIDModel, "Model", 1, 0, false, loOtherObjects},
    {_liIDID, "ID", 1, 0, false, loOtherObjects},
    {_liIDcustomID, "customID", 1, 0, false, loOtherObjects},
    {_liIDdescription, "description", 1, 0, false, loOtherObjects},
    {_liIDpositionX, "position X", 1, 0, false, loOtherObjects},
    {_liIDpositionY, "position Y", 1, 0, false, loOtherObjects},
    {_liIDpositionZ, "position Z", 1, 0, false, loOtherObjects},
    {_liIDyawAngle, "yawAngle", 1, 0, false, loOtherObjects},
    {_liIDpitchAngle, "pitchAngle", 1, 0, false, loOtherObjects},
    {_liIDrollAngle, "rollAngle", 1, 0, false, loOtherObjects},
    {_liIDdirectionX, "direction X", 1, 0, false, loOtherObjects},
    {_liIDdirectionY, "direction Y", 1, 0, false, loOtherObjects},
    {_liIDdirectionZ, "direction Z", 1, 0, false, loOtherObjects},
    {_liIDbodyPitchAngle, "bodyPitchAngle", 1, 0, false, loOtherObjects},
    {_liIDbodyRollAngle, "bodyRollAngle", 1, 0, false, loOtherObjects},
    {_liIDRPM, "RPM", 1, 0, false, loOtherObjects},
    {_liIDtransmissionState, "transmissionState", 1, 0, true, loUserVehicle},
    {_liIDgearNumber, "gearNumber", 1, 0, false, loOtherObjects},
    {_liIDspeedVectInMetresPerSecondX, "speedVectInMetresPerSecond X", 1, 0, false, loOtherObjects},
    {_liIDspeedVectInMetresPerSecondY, "speedVectInMetresPerSecond Y", 1, 0, false, loOtherObjects},
    {_liIDspeedVectInMetresPerSecondZ, "speedVectInMetresPerSecond Z", 1, 0, false, loOtherObjects},
    {_liIDspeedInKmPerHour, "speedInKmPerHour", 1, 0, false, loOtherObjects},
    {_liIDspeedInMetresPerSecond, "speedInMetresPerSecond", 1, 0, false, loOtherObjects},
    {_liIDlocalAccelInMetresPerSecond2X, "localAccelInMetresPerSecond2 X", 1, 0, false, loOtherObjects},
    {_liIDlocalAccelInMetresPerSecond2Y, "localAccelInMetresPerSecond2 Y", 1, 0, false, loOtherObjects},
    {_liIDlocalAccelInMetresPerSecond2Z, "localAccelInMetresPerSecond2 Z", 1, 0, false, loOtherObjects},
    {_liIDbodyRotSpeedInRadsPerSecondYaw, "bodyRotSpeedInRadsPerSecond Yaw", 1, 0, false, loOtherObjects},
    {_liIDbodyRotSpeedInRadsPerSecondPitch, "bodyRotSpeedInRadsPerSecond Pitch", 1, 0, false, loOtherObjects},
    {_liIDbodyRotSpeedInRadsPerSecondRoll, "bodyRotSpeedInRadsPerSecond Roll", 1, 0, false, loOtherObjects},
    {_liIDbodyRotAccelInRadsPerSecondYaw, "bodyRotAccelInRadsPerSecond Yaw", 1, 0, false, loOtherObjects},
    {_liIDbodyRotAccelInRadsPerSecondPitch, "bodyRotAccelInRadsPerSecond Pitch", 1, 0, false, loOtherObjects},
    {_liIDbodyRotAccelInRadsPerSecondRoll, "bodyRotAccelInRadsPerSecond Roll", 1, 0, false, loOtherObjects},
    {_liIDrotSpeedInRadsPerSecondYaw, "rotSpeedInRadsPerSecond Yaw", 1, 0, false, loOtherObjects},
    {_liIDrotSpeedInRadsPerSecondPitch, "rotSpeedInRadsPerSecond Pitch", 1, 0, false, loOtherObjects},
    {_liIDrotSpeedInRadsPerSecondRoll, "rotSpeedInRadsPerSecond Roll", 1, 0, false, loOtherObjects},
    {_liIDrotAccelInRadsPerSecondYaw, "rotAccelInRadsPerSecond Yaw", 1, 0, false, loOtherObjects},
    {_liIDrotAccelInRadsPerSecondPitch, "rotAccelInRadsPerSecond Pitch", 1, 0, false, loOtherObjects},
    {_liIDrotAccelInRadsPerSecondRoll, "rotAccelInRadsPerSecond Roll", 1, 0, false, loOtherObjects},
    {_liIDdistanceTravelled, "distanceTravelled", 1, 0, false, loOtherObjects},
    {_liIDsteering, "steering", 1, 0, false, loOtherObjects},
    {_liIDappliedSteering, "appliedSteering", 1, 0, false, loOtherObjects},
    {_liIDrawSteering, "rawSteering", 1, 0, true, loUserVehicle},
    {_liIDsteeringVelocity, "steeringVelocity", 1, 0, false, loOtherObjects},
    {_liIDturningCurvature, "turningCurvature", 1, 0, false, loOtherObjects},
    {_liIDthrottle, "throttle", 1, 0, false, loOtherObjects},
    {_liIDpedalTorque, "pedalTorque", 1, 0, false, loOtherObjects},
    {_liIDappliedThrottle, "appliedThrottle", 1, 0, false, loOtherObjects},
    {_liIDrawThrottle, "rawThrottle", 1, 0, true, loUserVehicle},
    {_liIDbrake, "brake", 1, 0, false, loOtherObjects},
    {_liIDappliedBrake, "appliedBrake", 1, 0, false, loOtherObjects},
    {_liIDrawBrake, "rawBrake", 1, 0, true, loUserVehicle},
    {_liIDrawPBrake, "rawParkingBrake", 1, 0, true, loUserVehicle},
    {_liIDclutch, "clutch", 1, 0, false, loOtherObjects},
    {_liIDappliedClutch, "appliedClutch", 1, 0, false, loOtherObjects},
    {_liIDrawClutch, "rawClutch", 1, 0, true, loUserVehicle},
    {_liIDlightState, "lightState", 1, 0, false, loOtherObjects},
    {_liIDautomaticControl, "automaticControl", 1, 0, false, loOtherObjects},
    {_liIDdragForce, "dragForce", 1, 0, false, loOtherObjects},
    {_liIDmass, "mass", 1, 0, false, loOtherObjects},
    {_liIDwheelBase, "wheelBase", 1, 0, false, loOtherObjects},
    {_liIDcenterOfGravityHeight, "centerOfGravityHeight", 1, 0, false, loOtherObjects},
    {_liIDcenterOfGravityPosition, "centerOfGravityPosition", 1, 0, false, loOtherObjects},
    {_liIDrollAxisHeight, "rollAxisHeight", 1, 0, false, loOtherObjects},
    {_liIDtrailer, "trailer", 1, 0, false, loOtherObjects},
    {_liIDtrailerAngle, "trailerAngle", 1, 0, false, loOtherObjects},
    {_liIDtrailerPitchAngle, "trailerPitchAngle", 1, 0, false, loOtherObjects},
    {_liIDtrailerWheelbase, "trailerWheelbase", 1, 0, false, loOtherObjects},
    {_liIDinIntersection, "inIntersection", 1, 0, false, loOtherObjects},
    {_liIDroad, "road", 1, 0, false, loOtherObjects},
    {_liIDdistanceAlongRoad, "distanceAlongRoad", 1, 0, false, loOtherObjects},
    {_liIDlatestRoad, "latestRoad", 1, 0, false, loOtherObjects},
    {_liIDdistanceAlongLatestRoad, "distanceAlongLatestRoad", 1, 0, false, loOtherObjects},
    {_liIDdistanceToLeftBorder, "distanceToLeftBorder", 1, 0, false, loOtherObjects},
    {_liIDdistanceToRightBorder, "distanceToRightBorder", 1, 0, false, loOtherObjects},
    {_liIDcarriagewayWidth, "carriagewayWidth", 1, 0, false, loOtherObjects},
    {_liIDoffsetFromRoadCenter, "offsetFromRoadCenter", 1, 0, false, loOtherObjects},
    {_liIDoffsetFromLaneCenter, "offsetFromLaneCenter", 1, 0, false, loOtherObjects},
    {_liIDroadLongitudinalSlope, "roadLongitudinalSlope", 1, 0, false, loOtherObjects},
    {_liIDroadLateralSlope, "roadLateralSlope", 1, 0, false, loOtherObjects},
    {_liIDlaneNumber, "laneNumber", 1, 0, false, loOtherObjects},
    {_liIDlaneWidth, "laneWidth", 1, 0, false, loOtherObjects},
    {_liIDlaneDirectionX, "laneDirection X", 1, 0, false, loOtherObjects},
    {_liIDlaneDirectionY, "laneDirection Y", 1, 0, false, loOtherObjects},
    {_liIDlaneDirectionZ, "laneDirection Z", 1, 0, false, loOtherObjects},
    {_liIDlaneCurvature, "laneCurvature", 1, 0, false, loOtherObjects},
    {_liIDdrivingForwards, "drivingForwards", 1, 0, false, loOtherObjects},
    {_liIDspeedLimit, "speedLimit", 1, 0, false, loOtherObjects},
    {_liIDspeedOver, "speedOver", 1, 0, false, loOtherObjects},
    {_liIDleftLaneOverLap, "leftLaneOverLap", 1, 0, false, loOtherObjects},
    {_liIDrightLaneOverLap, "rightLaneOverLap", 1, 0, false, loOtherObjects},
    {_liIDcollisionWithUser, "collisionWithUser", 1, 0, false, loOtherObjects},
    {_liIDpedestriansNumber, "pedestriansNumber", 1, 0, false, loOtherObjects},
    {_liIDsurface, "surface", 1, 0, false, loOtherObjects},
    {_liIDaverageFlux, "averageFlux", 1, 0, false, loOtherObjects},
    {_liIDJoystickButton, "Button", 32, 1, true, loUserVehicle},
    {_liIDUserVariable, "var ", 512, 0, true, loUserVehicle},
};

// These globals must stay above packageStart: its constructor uses them, and objects in one source
// file are constructed in the order of their definitions.
TLogItemDictionary AllContents;
LogExportOptionsType TheLogExportOptions;
std::function<void(const std::string& message)> LogExportShowMessage;

namespace {

// The package starts with the default settings and the catalogue's columns.
struct PackageStart {
  // Initialize does not read AllContents, so it can run before the dictionary is built. It chooses
  // no columns for the master output; an import does that.
  PackageStart() {
    TheLogExportOptions.Initialize();
    BuildAllContents();
  }
} packageStart;

// Without a handler the message is dropped. The import code therefore also records trouble in
// beError and does not rely on the user having seen anything.
void Tell(const std::string& message) {
  if (LogExportShowMessage) LogExportShowMessage(message);
}

std::string TextWith(int number, const std::string& argument) { return TallybookTextWith(number, {argument}); }

// Rounds halves to the even neighbour, as the settings do; false when the
// value does not fit the type.
template <class T>
bool RoundToEven(double value, T& out) {
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  double r = RoundHalfEven(value, 0);
  // The upper limit is written as minus the minimum because that is a power of two and exact as a
  // double. The maximum of a 64-bit type is not: it would round up to 2^63 and let a value through
  // that overflows the cast. On failure `out` is untouched, so callers keep their earlier value.
  if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r >= -static_cast<double>(std::numeric_limits<T>::min()))
    return false;
  out = static_cast<T>(r);
  return true;
}

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// n for a name that is the prefix (in any case) and then n, written without
// leading zeros; -1 for any other name.
int32_t NumberAfter(const std::string& name, const char* prefix) {
  // "item12" with the prefix "ITEM" gives 12, while "ITEM", "ITEM0", "ITEM012" and "ITEM1x" all
  // give -1. Refusing leading zeros leaves just one spelling of the digits for each number.
  size_t length = std::char_traits<char>::length(prefix);
  if (name.size() <= length || name[length] == '0') return -1;
  for (size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return -1;
  std::string digits = name.substr(length);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  int32_t n;
  // A string of digits alone can still be too long for 32 bits, so the conversion may fail even
  // here.
  return TryStrToInt(digits, n) ? n : -1;
}

// The chosen columns of an output as stored: "NUMBER_OF_ITEMS" and "ITEM" 1
// to n. False when the count is negative (the columns stay empty).
bool ReadContents(const TMemIniFile& ini, const std::string& section, ExportLogContentsType& contents) {
  // Cleared first, so that a failed read leaves no columns from an earlier load behind.
  contents.ClearContents();
  // A missing count reads as -1 and is treated just like a negative one. A count of 0 is valid and
  // means that no column is chosen.
  int32_t count = ini.ReadInteger(section, "NUMBER_OF_ITEMS", -1);
  if (count < 0) return false;
  // The item keys that exist, by number; a file cannot make this loop
  // longer than its own lines.
  std::vector<std::pair<int32_t, std::string>> items;
  for (const std::string& key : ini.ReadSection(section)) {
    int32_t n = NumberAfter(key, "ITEM");
    // With a count of 3 and the keys ITEM1, ITEM3 and ITEM7, items 1 and 3 are taken and 7 is
    // ignored. The gap at 2 is no error.
    if (n < 1 || n > count) continue;
    items.emplace_back(n, key);
  }
  // Keys differing only in case, such as "ITEM2" and "item2", carry the same number. The stable
  // sort keeps them in the order listed, so the unique step below retains the first. It needs the
  // sorting, as it compares neighbours only.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.erase(std::unique(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              items.end());
  for (const auto& [n, key] : items) {
    std::string name = ini.ReadString(section, key, "BLANK");
    // A name that is not in the dictionary is skipped without a message. Columns added at run time
    // must therefore be in AllContents before the import, or a stored choice of them is not taken
    // over.
    if (const LogItemType* item = AllContents.Find(name)) contents.AddContent(*item);
  }
  return true;
}

void WriteContents(TMemIniFile& ini, const std::string& section, const ExportLogContentsType& contents) {
  // The count has to match the items written below, since ReadContents ignores item numbers above
  // it. Items are numbered from 1.
  ini.WriteInteger(section, "NUMBER_OF_ITEMS", static_cast<int32_t>(contents.Contents.size()));
  for (size_t i = 0; i < contents.Contents.size(); ++i)
    ini.WriteString(section, Numbered("ITEM", static_cast<int>(i + 1)), contents.Contents[i].name);
}

}  // namespace

// ------------------------------------------------------------ columns

const LogItemType* TLogItemDictionary::Find(const std::string& name) const {
  // The result points at the dictionary's own entry, so it is valid only as long as that entry
  // stays in the dictionary.
  auto it = p_items.find(name);
  return it == p_items.end() ? nullptr : &it->second;
}

// A name already present keeps its first entry and the call returns false; the new item does not
// replace it.
bool TLogItemDictionary::Add(const LogItemType& item) { return p_items.emplace(item.name, item).second; }

std::vector<LogItemType> TLogItemDictionary::InGlobalOrder() const {
  std::vector<LogItemType> items;
  items.reserve(p_items.size());
  for (const auto& [name, item] : p_items) items.push_back(item);
  // The dictionary is keyed by name, so the column order has to be restored from globalIndex.
  std::sort(items.begin(), items.end(),
            [](const LogItemType& a, const LogItemType& b) { return a.globalIndex < b.globalIndex; });
  return items;
}

void BuildAllContents() {
  // Rebuilding starts from an empty dictionary, so columns added from elsewhere have to be added
  // again afterwards.
  AllContents.Clear();
  int32_t globalIndex = 0;
  for (const LogItemDescriptionType& row : LOG_ITEMS) {
    auto add = [&](std::string name, int32_t subIndex) {
      // The index counts up across the whole table. The 97 single columns get 0 to 96, "Button1"
      // to "Button32" get 97 to 128, and "var 0" to "var 511" get 129 to 640. Inserting a table
      // row shifts the index of each column after it; the settings file is not affected, because
      // it stores names.
      AllContents.Add({row.id, std::move(name), globalIndex++, subIndex, row.specificTarget, row.specifiedTarget});
    };
    if (row.maxNumber < 2) {
      add(row.name, 0);
    } else {
      // startIndex is the first number in the names and maxNumber is how many there are: the
      // button row, with 32 and 1, runs from 1 to 32, the variable row, with 512 and 0, from 0 to
      // 511. The number is also kept as the sub-index.
      for (int32_t n = row.startIndex; n < row.startIndex + row.maxNumber; ++n)
        add(row.name + std::to_string(n), n);
    }
  }
}

void ExportLogContentsType::SortContents() {
  // The sort is stable, so columns sharing a globalIndex keep their relative order.
  std::stable_sort(Contents.begin(), Contents.end(),
                   [](const LogItemType& a, const LogItemType& b) { return a.globalIndex < b.globalIndex; });
}

void ExportLogContentsType::Delete(const std::string& name) {
  // The id is compared as well as the name, so a column of another kind is left alone even if its
  // name is the same.
  std::erase_if(Contents, [&](const LogItemType& c) { return c.id == _liIDUserVariable && c.name == name; });
}

void ExportLogContentsType::ChooseAllContents() { Contents = AllContents.InGlobalOrder(); }

bool ExportLogContentsType::RemoveDuplicateContents() {
  // The first column of each name stays where it is and later ones go. The result tells CheckError
  // whether there is something to report and store.
  std::unordered_set<std::string> seen;
  size_t before = Contents.size();
  std::erase_if(Contents, [&](const LogItemType& c) { return !seen.insert(c.name).second; });
  return Contents.size() != before;
}

// ------------------------------------------------------------ hosts

void HostInfoType::Initialize() {
  // ImportFromIniFile and ImportFromRegistry repeat this address, port and machine list as their
  // fallbacks, so a change here belongs there too. The switch differs: it is on here, but a host
  // section without a "UDP" key is read as off.
  exportLogContents.ExportIt = true;
  exportLogContents.ChooseAllContents();
  UDPHostIP = "127.0.0.1";
  UDPHostPort = 4000;
  SetMachinesArray("Master;");
  ExportOnlyForSpecifiedMachines = false;
}

std::string HostInfoType::GetMachinesFullString() const {
  std::string text;
  // Each name is followed by a semicolon, the last one too: "Master" and "Left" give
  // "Master;Left;". SetMachinesArray reads this form back, provided no name contains a semicolon
  // itself.
  for (const std::string& name : ClusterClientMachineNames) text += name + ";";
  return text;
}

void HostInfoType::SetMachinesArray(const std::string& text) {
  ClusterClientMachineNames.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are skipped, so "A;;B;" gives just A and B, and an empty text gives an empty
    // list.
    if (end > start) ClusterClientMachineNames.push_back(text.substr(start, end - start));
    // When no further semicolon was found, `end` is the text's size, and this step moves `start`
    // past it and ends the loop.
    start = end + 1;
  }
}

// ------------------------------------------------------------ settings

void LogExportOptionsType::Initialize() {
  // The log interval, numOfHost and the master's columns are not set here; ImportFromDefault adds
  // them. The buffer size is in bytes, 5120 * 1024 = 5242880, and the radius of 200000 appears in
  // the INI file as 200.
  LogOutputTargets = {};
  LogOutputTargets.Include(_CSVFile);
  LogExportObjects = {loUserVehicle};
  LogRadius = 200000;
  hostInfoList.clear();
  p_timeDecimals = 5;
  masterInfo.LogBufferSize = 5242880;
}

void LogExportOptionsType::ImportData() {
  if (!theApplicationServices) return;
  ImportDataFrom(theApplicationServices->GetDataRootFolder());
}

void LogExportOptionsType::ImportDataFrom(const std::string& dataRootFolder) {
  // Joining an empty last part makes the path end in a separator.
  Path = (std::filesystem::path(dataRootFolder) / "Data" / "").string();
  // Reset for each import, because CheckError rewrites the file whenever this flag is set.
  beError = false;
  if (!ImportFromIniFile()) {
    // Settings from either fallback are written out at once, so the next import finds a file and
    // no longer comes this way.
    if (!ImportFromRegistry()) ImportFromDefault();
    ExportToIniFile();
  }
  CheckError();
}

bool LogExportOptionsType::ImportFromIniFile() {
  // With the error code, a failing file check does not throw; it counts as no file, and the caller
  // goes on to the next source.
  std::error_code ec;
  if (!std::filesystem::exists(IniFileName(), ec)) return false;
  TMemIniFile ini(IniFileName());

  // If the keys are missing, only option 0 is switched on.
  LogExportObjects = {};
  for (int i = 0; i < LOG_EXPORT_OPTION_COUNT; ++i)
    if (ini.ReadBool("COMMON", Numbered("LogExportObjects", i), i == 0))
      LogExportObjects.Include(static_cast<TLogExportOption>(i));
  int32_t radius;
  // Stored in thousandths of LogRadius: 200 becomes 200000. If the value does not fit 32 bits, the
  // current radius stays.
  if (RoundToEven(ini.ReadFloat("COMMON", "RADIUS", 200) * 1000, radius)) LogRadius = static_cast<float>(radius);
  numOfHost = ini.ReadInteger("COMMON", "NUM_OF_HOST", -1);
  p_logInterval = ini.ReadFloat("COMMON", "LOG_INTERVAL", 0);
  p_timeDecimals = ini.ReadInteger("COMMON", "TIME_DECIMALS", 5);
  // A missing count also arrives here, through the default of -1. The import goes on without
  // hosts, and beError makes CheckError store the corrected count.
  if (numOfHost < 0) {
    Tell(TallybookText(67));
    numOfHost = 0;
    beError = true;
  }

  masterInfo.exportLogContents.ExportIt = ini.ReadBool("MASTER", "CSV", true);
  int64_t bufferSize;
  // Stored in units of 1024 bytes: 5120 becomes 5242880.
  if (RoundToEven(ini.ReadFloat("MASTER", "BUFFER_SIZE", 5120) * 1024, bufferSize))
    masterInfo.LogBufferSize = bufferSize;
  if (!ReadContents(ini, "MASTER", masterInfo.exportLogContents)) {
    Tell(TextWith(68, "Master"));
    beError = true;
  }

  ClearHostsList();
  for (int n = 1; n <= numOfHost; ++n) {
    std::string section = Numbered("HOST", n);
    // Sections must be numbered without gaps. With a count of 3 but no HOST2, only HOST1 is read,
    // and CheckError then lowers the count to 1. The break also keeps a huge stored count from
    // running the loop for long.
    if (!ini.SectionExists(section)) break;
    HostInfoType host;
    host.exportLogContents.ExportIt = ini.ReadBool(section, "UDP", false);
    host.UDPHostIP = ini.ReadString(section, "IP", "127.0.0.1");
    host.UDPHostPort = ini.ReadInteger(section, "PORT", 4000);
    host.SetMachinesArray(ini.ReadString(section, "ClusterClientMachineNames", "Master;"));
    host.ExportOnlyForSpecifiedMachines = ini.ReadBool(section, "ExportOnlyForSpecifiedMachines", false);
    // A host whose column list cannot be read is still added, with no columns, so that the later
    // hosts keep their numbers.
    if (!ReadContents(ini, section, host.exportLogContents)) {
      Tell(TextWith(68, Numbered("Host", n)));
      beError = true;
    }
    AddHost(host);
  }
  return true;
}

bool LogExportOptionsType::ImportFromRegistry() {
  GlobalEnvironmentClass* env = globalEnvironment;
  const std::string section = "Tallybook";
  // "LogRadius" serves as the sign that settings were stored here at all; without it the caller
  // falls back to the defaults.
  if (!env || env->ReadIntegerFrom(section, "", "LogRadius", -1) == -1) return false;

  LogOutputTargets = {};
  if (env->ReadBoolFrom(section, "", "LogOutputTargets0", true)) LogOutputTargets.Include(_CSVFile);
  if (env->ReadBoolFrom(section, "", "LogOutputTargets1", false)) LogOutputTargets.Include(_UDPHost);
  LogExportObjects = {};
  for (int i = 0; i < LOG_EXPORT_OPTION_COUNT; ++i)
    if (env->ReadBoolFrom(section, "", Numbered("LogExportObjects", i), i == 0))
      LogExportObjects.Include(static_cast<TLogExportOption>(i));
  LogRadius = static_cast<float>(env->ReadIntegerFrom(section, "", "LogRadius", 200000));

  ClearHostsList();
  // The same key is read again below with -1 as its default. If it is missing, this loop runs zero
  // times and the later read reports the error.
  int32_t hostCount = env->ReadIntegerFrom(section, "", "NumberOfHostSettings", 0);
  for (int i = 0; i < hostCount; ++i) {
    std::string prefix = Numbered("Host", i);
    HostInfoType host;
    host.UDPHostIP = env->ReadStringFrom(section, "", prefix + ".UDPHostIP", "127.0.0.1");
    host.UDPHostPort = env->ReadIntegerFrom(section, "", prefix + ".UDPHostPort", 4000);
    host.SetMachinesArray(env->ReadStringFrom(section, "", prefix + ".ClusterClientMachineNames", "Master;"));
    host.ExportOnlyForSpecifiedMachines =
        env->ReadBoolFrom(section, "", prefix + ".ExportOnlyForSpecifiedMachines", false);
    AddHost(host);
  }
  masterInfo.LogBufferSize = env->ReadIntegerFrom(section, "", "logBufferSize", 5242880);
  numOfHost = env->ReadIntegerFrom(section, "", "NumberOfHostSettings", -1);
  if (numOfHost < 0) {
    Tell(TallybookText(67));
    numOfHost = 0;
    beError = true;
  }

  // The interval and the decimals were kept under the last host's prefix.
  std::string last = hostInfoList.empty() ? "" : Numbered("Host", static_cast<int>(hostInfoList.size()) - 1);
  // With two hosts the key is "Host1.LOG_INTERVAL"; without hosts the prefix is empty and it is
  // ".LOG_INTERVAL". Text that is no finite number gives 0.
  double interval;
  p_logInterval = TryStrToFloatAnyMark(env->ReadStringFrom(section, "", last + ".LOG_INTERVAL", "0"), interval) &&
                          std::isfinite(interval)
                      ? interval
                      : 0;
  p_timeDecimals = env->ReadIntegerFrom(section, "", last + ".TIME_DECIMALS", 5);

  // This source has one switch for CSV and one for UDP, so the UDP switch is copied to each host.
  // No column choice is read from it, so each output gets all columns.
  masterInfo.exportLogContents.ExportIt = LogOutputTargets.Contains(_CSVFile);
  masterInfo.exportLogContents.ChooseAllContents();
  for (HostInfoType& host : hostInfoList) {
    host.exportLogContents.ExportIt = LogOutputTargets.Contains(_UDPHost);
    host.exportLogContents.ChooseAllContents();
  }
  return true;
}

void LogExportOptionsType::ImportFromDefault() {
  // Must come first, as it resets the host list and the targets; the lines after it fill in what
  // it leaves alone.
  Initialize();
  p_logInterval = 0;
  numOfHost = 0;
  masterInfo.exportLogContents.ExportIt = true;
  masterInfo.exportLogContents.ChooseAllContents();
}

void LogExportOptionsType::CheckError() {
  // The smaller of the two numbers wins: a count of 3 with 2 hosts becomes 2, and a count of 1
  // with 2 hosts cuts the list to 1. Both sides are compared as 64-bit signed values, so a
  // negative count is not mistaken for a huge one.
  if (static_cast<int64_t>(hostInfoList.size()) != numOfHost) {
    beError = true;
    Tell(TallybookText(42));
    if (static_cast<int64_t>(hostInfoList.size()) < numOfHost)
      numOfHost = static_cast<int32_t>(hostInfoList.size());
    else
      hostInfoList.resize(static_cast<size_t>(std::max(numOfHost, 0)));
  }
  if (masterInfo.exportLogContents.RemoveDuplicateContents()) {
    beError = true;
    Tell(TextWith(45, "Master"));
  }
  for (size_t n = 0; n < hostInfoList.size(); ++n) {
    // Done after the list has been cut, so hosts that were dropped cause no message. The number in
    // the message counts from 1, like the HOST sections.
    if (hostInfoList[n].exportLogContents.RemoveDuplicateContents()) {
      beError = true;
      Tell(TextWith(45, Numbered("Host", static_cast<int>(n + 1))));
    }
  }
  // Only the hosts' columns are sorted here; the master's stay in the order they were read.
  // Sorting does not set beError, so it does not cause a rewrite by itself.
  for (HostInfoType& host : hostInfoList) host.exportLogContents.SortContents();
  if (beError) ExportToIniFile();
}

void LogExportOptionsType::ExportToIniFile() {
  // The object works on the existing file's contents in memory, so sections not erased below
  // survive, and nothing reaches the disk before UpdateFile.
  TMemIniFile ini(IniFileName(), ieUtf8);
  bool existed = ini.GetFileExisted();

  if (existed) ini.EraseSection("COMMON");
  for (int i = 0; i < LOG_EXPORT_OPTION_COUNT; ++i)
    ini.WriteBool("COMMON", Numbered("LogExportObjects", i), LogExportObjects.Contains(static_cast<TLogExportOption>(i)));
  // The inverse of the conversion in ImportFromIniFile, as is the buffer size below; both sides
  // must use the same factors.
  ini.WriteFloat("COMMON", "RADIUS", static_cast<double>(LogRadius) / 1000);
  ini.WriteInteger("COMMON", "NUM_OF_HOST", static_cast<int32_t>(hostInfoList.size()));
  ini.WriteFloat("COMMON", "LOG_INTERVAL", p_logInterval);
  ini.WriteInteger("COMMON", "TIME_DECIMALS", p_timeDecimals);

  // Erasing the section first removes item keys left over from a longer column list.
  ini.EraseSection("MASTER");
  ini.WriteBool("MASTER", "CSV", masterInfo.exportLogContents.ExportIt);
  ini.WriteFloat("MASTER", "BUFFER_SIZE", static_cast<double>(masterInfo.LogBufferSize) / 1024);
  WriteContents(ini, "MASTER", masterInfo.exportLogContents);

  // The host sections as last stored; found among the file's sections, so a
  // wild stored count costs nothing.
  for (const std::string& section : ini.ReadSections()) {
    int32_t n = NumberAfter(section, "HOST");
    // The limit is numOfHost and not the size of the list: after going from 3 hosts to 2 it is
    // still 3, so HOST3 is removed too. That is why numOfHost is brought up to date only after the
    // host sections are written.
    if (n >= 1 && n <= numOfHost) ini.EraseSection(section);
  }
  for (size_t i = 0; i < hostInfoList.size(); ++i) {
    const HostInfoType& host = hostInfoList[i];
    std::string section = Numbered("HOST", static_cast<int>(i + 1));
    ini.WriteBool(section, "UDP", host.exportLogContents.ExportIt);
    ini.WriteString(section, "IP", host.UDPHostIP);
    ini.WriteInteger(section, "PORT", host.UDPHostPort);
    ini.WriteString(section, "ClusterClientMachineNames", host.GetMachinesFullString());
    ini.WriteBool(section, "ExportOnlyForSpecifiedMachines", host.ExportOnlyForSpecifiedMachines);
    WriteContents(ini, section, host.exportLogContents);
  }
  numOfHost = static_cast<int32_t>(hostInfoList.size());

  // This form throws if the folder cannot be made, in which case UpdateFile is not reached and the
  // file is not written.
  std::filesystem::create_directories(Path);
  ini.UpdateFile();
}
