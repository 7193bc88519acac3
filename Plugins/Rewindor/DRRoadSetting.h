// The road state a replay changes in the host and gives back when it stops:
// the host's traffic held back, its characters hidden and handed to this
// plug-in, and its signals marked as driven by this plug-in.
#pragma once

#include <vector>

struct IZqApplicationServices;
struct IZqCharacterInstance;
struct IZqModelInstance;
class DriveRecorderSettingsClass;

struct DRCharacterSetting {
  IZqCharacterInstance* p_Object = nullptr;
  bool p_ObjectVisibility = false;
};

struct DRSignalSetting {
  IZqModelInstance* p_Object = nullptr;
};

class DRRoadSettingClass {
 public:
  // Without services it only forgets them.
  void InitializeRoadState(IZqApplicationServices* aServices, const DriveRecorderSettingsClass& aSettings);
  // Acts only with an open project, after InitializeRoadState changed it.
  void ReturnRoadState(IZqApplicationServices* aServices, const DriveRecorderSettingsClass& aSettings);
  bool SaveDataFlag() const { return p_SaveDataFlag; }

 private:
  IZqApplicationServices* p_Service = nullptr;
  bool p_SaveDataFlag = false;
  bool p_TrafficIgnore = false;
  std::vector<DRCharacterSetting> p_Characters;
  std::vector<DRSignalSetting> p_Signals;
};
