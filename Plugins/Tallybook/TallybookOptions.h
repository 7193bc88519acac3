// Tallybook's settings and columns: the built-in column catalogue
// LOG_ITEMS, the dictionary AllContents of every column that can be chosen,
// the contents lists of the outputs, and the settings record
// TheLogExportOptions with its file "Tallybook.ini".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Indy/IdUDPClient.h"
#include "ZqPluginCore/ZqLogServer.h"

// ------------------------------------------------------------ columns

// The column kinds: _liIDBlank is an unselected column, then one value per
// catalogue row in catalogue order.
enum LogItemIDType : uint8_t {
  _liIDBlank = 0,
  _liIDTime = 1,
  _liIDTimeStamp,
  _liIDType,
  _liIDModel,
  _liIDID,
  _liIDcustomID,
  _liIDdescription,
  _liIDpositionX,
  _liIDpositionY,
  _liIDpositionZ,
  _liIDyawAngle,
  _liIDpitchAngle,
  _liIDrollAngle,
  _liIDdirectionX,
  _liIDdirectionY,
  _liIDdirectionZ,
  _liIDbodyPitchAngle,
  _liIDbodyRollAngle,
  _liIDRPM,
  _liIDtransmissionState,
  _liIDgearNumber,
  _liIDspeedVectInMetresPerSecondX,
  _liIDspeedVectInMetresPerSecondY,
  _liIDspeedVectInMetresPerSecondZ,
  _liIDspeedInKmPerHour,
  _liIDspeedInMetresPerSecond,
  _liIDlocalAccelInMetresPerSecond2X,
  _liIDlocalAccelInMetresPerSecond2Y,
  _liIDlocalAccelInMetresPerSecond2Z,
  _liIDbodyRotSpeedInRadsPerSecondYaw,
  _liIDbodyRotSpeedInRadsPerSecondPitch,
  _liIDbodyRotSpeedInRadsPerSecondRoll,
  _liIDbodyRotAccelInRadsPerSecondYaw,
  _liIDbodyRotAccelInRadsPerSecondPitch,
  _liIDbodyRotAccelInRadsPerSecondRoll,
  _liIDrotSpeedInRadsPerSecondYaw,
  _liIDrotSpeedInRadsPerSecondPitch,
  _liIDrotSpeedInRadsPerSecondRoll,
  _liIDrotAccelInRadsPerSecondYaw,
  _liIDrotAccelInRadsPerSecondPitch,
  _liIDrotAccelInRadsPerSecondRoll,
  _liIDdistanceTravelled,
  _liIDsteering,
  _liIDappliedSteering,
  _liIDrawSteering,
  _liIDsteeringVelocity,
  _liIDturningCurvature,
  _liIDthrottle,
  _liIDpedalTorque,
  _liIDappliedThrottle,
  _liIDrawThrottle,
  _liIDbrake,
  _liIDappliedBrake,
  _liIDrawBrake,
  _liIDrawPBrake,
  _liIDclutch,
  _liIDappliedClutch,
  _liIDrawClutch,
  _liIDlightState,
  _liIDautomaticControl,
  _liIDdragForce,
  _liIDmass,
  _liIDwheelBase,
  _liIDcenterOfGravityHeight,
  _liIDcenterOfGravityPosition,
  _liIDrollAxisHeight,
  _liIDtrailer,
  _liIDtrailerAngle,
  _liIDtrailerPitchAngle,
  _liIDtrailerWheelbase,
  _liIDinIntersection,
  _liIDroad,
  _liIDdistanceAlongRoad,
  _liIDlatestRoad,
  _liIDdistanceAlongLatestRoad,
  _liIDdistanceToLeftBorder,
  _liIDdistanceToRightBorder,
  _liIDcarriagewayWidth,
  _liIDoffsetFromRoadCenter,
  _liIDoffsetFromLaneCenter,
  _liIDroadLongitudinalSlope,
  _liIDroadLateralSlope,
  _liIDlaneNumber,
  _liIDlaneWidth,
  _liIDlaneDirectionX,
  _liIDlaneDirectionY,
  _liIDlaneDirectionZ,
  _liIDlaneCurvature,
  _liIDdrivingForwards,
  _liIDspeedLimit,
  _liIDspeedOver,
  _liIDleftLaneOverLap,
  _liIDrightLaneOverLap,
  _liIDcollisionWithUser,
  _liIDpedestriansNumber,
  _liIDsurface,
  _liIDaverageFlux,
  _liIDJoystickButton,
  _liIDUserVariable,
};

inline constexpr int LOG_ITEM_COUNT = 99;

// One row of the catalogue.
struct LogItemDescriptionType {
  LogItemIDType id;
  const char* name;
  int32_t maxNumber;   // 2 or more: the row gives that many numbered columns
  int32_t startIndex;  // the number of the first of them
  bool specificTarget; // the column has values only for one object kind,
  TLogExportOption specifiedTarget;  // this one
};

extern const LogItemDescriptionType LOG_ITEMS[LOG_ITEM_COUNT];

// One column.
struct LogItemType {
  LogItemIDType id = _liIDBlank;
  std::string name;         // header text and key
  int32_t globalIndex = 0;  // place among all columns
  // The button or user-variable number; for a column of another plug-in
  // the index of its procedure pair.
  int32_t subIndex = 0;
  bool specificTarget = false;
  TLogExportOption specifiedTarget = loUserVehicle;
  friend bool operator==(const LogItemType&, const LogItemType&) = default;
};

// Every column that can be chosen, by name (compared exactly); one column
// per name.
class TLogItemDictionary {
 public:
  bool Contains(const std::string& name) const { return p_items.count(name) != 0; }
  // nullptr when absent.
  const LogItemType* Find(const std::string& name) const;
  // False (and nothing changes) when a column of that name is there.
  bool Add(const LogItemType& item);
  void Remove(const std::string& name) { p_items.erase(name); }
  void Clear() { p_items.clear(); }
  int Count() const { return static_cast<int>(p_items.size()); }
  // Every column in globalIndex order.
  std::vector<LogItemType> InGlobalOrder() const;

 private:
  std::unordered_map<std::string, LogItemType> p_items;
};

extern TLogItemDictionary AllContents;

// Fills AllContents with the catalogue's columns alone: 641 of them, "Time"
// (0) to "averageFlux" (96), "Button1" to "Button32" (97 to 128), "var 0" to
// "var 511" (129 to 640).
void BuildAllContents();
// How many columns the catalogue gives; the columns of other plug-ins
// follow them.
inline constexpr int CATALOGUE_COLUMN_COUNT = 641;

// One output's choice of columns.
struct ExportLogContentsType {
  bool ExportIt = false;  // the output is on
  std::vector<LogItemType> Contents;

  void ClearContents() { Contents.clear(); }
  // Appends a copy; no duplicate check.
  void AddContent(const LogItemType& item) { Contents.push_back(item); }
  // Orders by globalIndex (stable).
  void SortContents();
  // Removes every column of another plug-in (kind _liIDUserVariable) of
  // that name; catalogue columns stay.
  void Delete(const std::string& name);
  // Every column of AllContents in globalIndex order.
  void ChooseAllContents();
  // Keeps the first column of each name; true when any was removed.
  bool RemoveDuplicateContents();
};

// ------------------------------------------------------------ settings

enum LogOutputTargetType : uint8_t { _CSVFile = 0, _UDPHost = 1 };

struct LogOutputTargetsType {
  uint8_t Bits = 0;
  bool Contains(LogOutputTargetType t) const { return (Bits >> t) & 1u; }
  void Include(LogOutputTargetType t) { Bits = static_cast<uint8_t>(Bits | (1u << t)); }
  void Exclude(LogOutputTargetType t) { Bits = static_cast<uint8_t>(Bits & ~(1u << t)); }
};

// A host's sending client, held only during a log run; a copy of a host
// has none.
struct THostUDPClient {
  Owned<TIdUDPClient> Client;
  THostUDPClient() = default;
  THostUDPClient(const THostUDPClient&) {}
  THostUDPClient& operator=(const THostUDPClient&) {
    Client.reset();
    return *this;
  }
  THostUDPClient(THostUDPClient&&) = default;
  THostUDPClient& operator=(THostUDPClient&&) = default;
  TIdUDPClient* get() const { return Client.get(); }
};

// A UDP host: where its rows go and which stations' objects it takes.
struct HostInfoType {
  ExportLogContentsType exportLogContents;
  // With the filter on, the stations whose objects this host receives;
  // "Master" stands for the master station.
  std::vector<std::string> ClusterClientMachineNames;
  bool ExportOnlyForSpecifiedMachines = false;
  std::string UDPHostIP = "127.0.0.1";
  int32_t UDPHostPort = 4000;
  THostUDPClient UDPClient;  // while a log run goes on

  // A new host: export on, every column chosen, "127.0.0.1", 4000,
  // stations "Master;", filter off.
  void Initialize();
  // The names joined by ";" with one after the last; empty for none.
  std::string GetMachinesFullString() const;
  // The non-empty parts between the ";" of the text, in order.
  void SetMachinesArray(const std::string& text);
};

// The CSV output.
struct MasterInfoType {
  ExportLogContentsType exportLogContents;
  int64_t LogBufferSize = 5242880;  // the writer's threshold in bytes
};

// The settings file's name in Path.
inline constexpr const char* TALLYBOOK_INI_FILE = "Tallybook.ini";

struct LogExportOptionsType {
  std::string Path;  // the settings folder, ending in a separator
  LogOutputTargetsType LogOutputTargets;
  TLogExportOptions LogExportObjects;
  float LogRadius = 200000;  // thousandths of a metre
  MasterInfoType masterInfo;
  std::vector<HostInfoType> hostInfoList;
  int32_t numOfHost = 0;  // hosts as last stored
  bool beError = false;   // the last load or check repaired something
  double p_logInterval = 0;  // seconds; 0 logs every frame
  int32_t p_timeDecimals = 5;

  // The defaults of a package start: CSV output only, the user's vehicle
  // only, 200 m, no hosts, 5 decimals, 5 MiB.
  void Initialize();

  // Loads the settings from the file in the host's data folder ("Data"
  // under the data root folder), or else takes over older settings from
  // the host's settings store, or else takes the defaults, and writes the
  // file; then checks and repairs them.
  void ImportData();
  // The same with the data root folder given.
  void ImportDataFrom(const std::string& dataRootFolder);
  // True when the file exists (and was loaded).
  bool ImportFromIniFile();
  // True when older settings exist (and were taken over).
  bool ImportFromRegistry();
  void ImportFromDefault();
  // Writes the file; the folder is made when missing. Sections and keys
  // that are not Tallybook's stay.
  void ExportToIniFile();
  // Repairs what does not fit together, tells the user, and writes the
  // file when anything was repaired.
  void CheckError();

  // Appends a copy of the host.
  void AddHost(const HostInfoType& host) { hostInfoList.push_back(host); }
  void ClearHostsList() { hostInfoList.clear(); }

  std::string IniFileName() const { return Path + TALLYBOOK_INI_FILE; }
};

extern LogExportOptionsType TheLogExportOptions;

// How the settings tell the user what they repaired; the plug-in object
// points it at the platform's simple message box.
extern std::function<void(const std::string& message)> LogExportShowMessage;
