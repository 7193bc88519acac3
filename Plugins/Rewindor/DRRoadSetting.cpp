/*
 * Prepares the host's road for a replay and puts it back afterwards. InitializeRoadState notes the
 * traffic switch, the characters' visibility and the signals it marks as controlled by the
 * plug-in; ReturnRoadState undoes this from those notes, picking the parts by the settings it is
 * given. A flag ties the two together, so a return without a preparation does nothing.
 */
#include "DRRoadSetting.h"

#include "DRCars.h"
#include "DriveRecorderSettings.h"
#include "ZqPluginCore/ZqServices.h"

namespace {
const char* const kCharacterKey = "CharacterControlledByPlugin";
const char* const kSignalKey = "InterSectionControlledByPlugin";
// The host's switch of its own traffic generation.
constexpr int kTrafficSwitch = 1;

bool IsSignal(IZqModelResource* aModel) { return aModel && aModel->GetKind() == ZqModelKind::Signal; }
}  // namespace

void DRRoadSettingClass::InitializeRoadState(IZqApplicationServices* aServices,
                                             const DriveRecorderSettingsClass& aSettings) {
  p_Service = aServices;
  IZqProjectForRoad* project = ZqOpenProject(aServices);
  if (!project) return;
  if (aSettings.ReplayModelDelete()) {
    project->ClearTraffic();
    project->RefreshTraffic();
  }
  if (aSettings.ReplayNotCreate()) {
    // The host's value must be read before it is overwritten, or there would be nothing to return
    // to.
    p_TrafficIgnore = aServices->GetSimulationSwitch(kTrafficSwitch);
    aServices->SetSimulationSwitch(kTrafficSwitch, true);
  }
  if (aSettings.ReplayModelDelete())
    for (int i = 1; i <= project->GetCharacterInstanceCount(); ++i)
      if (IZqCharacterInstance* c = project->GetCharacterInstance(i)) {
        // Visibility is noted before hiding, so a character that was already hidden stays hidden
        // after the replay.
        p_Characters.push_back({c, c->GetVisible()});
        c->SetVisible(false);
        c->SetPluginData(DRControlledByPluginDataID, kCharacterKey, "True");
      }
  // Signals can stand in either of the project's two instance lists, so both loops share this
  // test; empty entries and other kinds are passed over.
  auto mark = [&](IZqModelInstance* aInstance) {
    if (!aInstance || !IsSignal(aInstance->GetResource())) return;
    p_Signals.push_back({aInstance});
    aInstance->SetPluginData(DRControlledByPluginDataID, kSignalKey, "True");
  };
  for (int i = 1; i <= project->GetModelInstanceCount(); ++i) mark(project->GetModelInstance(i));
  for (int i = 1; i <= project->GetRoadModelInstanceCount(); ++i) mark(project->GetRoadModelInstance(i));
  p_SaveDataFlag = true;
}

void DRRoadSettingClass::ReturnRoadState(IZqApplicationServices* aServices,
                                         const DriveRecorderSettingsClass& aSettings) {
  if (!ZqOpenProject(aServices) || !p_SaveDataFlag) return;
  if (aSettings.ReplayNotCreate()) aServices->SetSimulationSwitch(kTrafficSwitch, p_TrafficIgnore);
  if (aSettings.ReplayModelDelete())
    for (const DRCharacterSetting& c : p_Characters) {
      c.p_Object->SetVisible(c.p_ObjectVisibility);
      c.p_Object->SetPluginData(DRControlledByPluginDataID, kCharacterKey, "");
    }
  // Signals are unmarked whatever the settings say, just as they were marked.
  for (const DRSignalSetting& s : p_Signals) s.p_Object->SetPluginData(DRControlledByPluginDataID, kSignalKey, "");
  p_Characters.clear();
  p_Signals.clear();
  p_SaveDataFlag = false;
}
