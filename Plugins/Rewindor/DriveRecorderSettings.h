// The recorder's options, kept in the registry under the host's root and
// "\Rewindor", in its "Settings" part.
#pragma once

#include <cstdint>
#include <string>

#include "DRTypes.h"
#include "ZqPluginControls/Environment.h"

// The setters do no range checks. Limits such as 10 to 100000 for the radius belong to the options
// dialog, so other callers must pass sensible values themselves.
class DriveRecorderSettingsClass : public TRepository {
 public:
  // Made with Create<>, which loads the values.
  DriveRecorderSettingsClass();
  void AfterConstruction() override;

  std::string GetRepositoryName() const override { return "Settings"; }
  // Overwrites every option field, which is how Cancel in the options dialog undoes edits already
  // written here.
  void LoadFromRegistry() override;
  // The options dialog calls this only after its input check has found no problem.
  void SaveToRegistry() override;

  // The folder for auto-saved files, created with its parents: the setting,
  // or the host's data folder and "ReplayFiles".
  std::string UnsureAutoSaveFolder() const;

  bool AutoRecording() const { return p_AutoRecording; }
  void SetAutoRecording(bool aValue) { p_AutoRecording = aValue; }
  bool ConsiderLogRadius() const { return p_ConsiderLogRadius; }
  void SetConsiderLogRadius(bool aValue) { p_ConsiderLogRadius = aValue; }
  double LogRadius() const { return p_LogRadius; }
  // In metres, going by the unit the options dialog shows beside the number.
  void SetLogRadius(double aValue) { p_LogRadius = aValue; }
  // TimeLimitation and LastRecording exclude each other.
  bool TimeLimitation() const { return p_TimeLimitation; }
  void SetTimeLimitation(bool aValue);
  int32_t RecordingTime() const { return p_RecordingTime; }
  // The options dialog rounds to a whole number before calling this.
  void SetRecordingTime(int32_t aValue) { p_RecordingTime = aValue; }
  bool LastRecording() const { return p_LastRecording; }
  void SetLastRecording(bool aValue);
  int32_t LastTime() const { return p_LastTime; }
  void SetLastTime(int32_t aValue) { p_LastTime = aValue; }
  bool ReplayModelDelete() const { return p_ReplayModelDelete; }
  void SetReplayModelDelete(bool aValue) { p_ReplayModelDelete = aValue; }
  bool ReplayNotCreate() const { return p_ReplayNotCreate; }
  void SetReplayNotCreate(bool aValue) { p_ReplayNotCreate = aValue; }
  DRCameraViewType CameraView() const { return p_CameraView; }
  void SetCameraView(DRCameraViewType aValue) { p_CameraView = aValue; }
  bool EnabledAutoSave() const { return p_EnabledAutoSave; }
  // Like the other setters, this stores nothing in the registry.
  void SetEnabledAutoSave(bool aValue) {
    if (aValue != p_EnabledAutoSave) p_EnabledAutoSave = aValue;
  }
  bool MakeDateFolder() const { return p_MakeDateFolder; }
  void SetMakeDateFolder(bool aValue) {
    if (aValue != p_MakeDateFolder) p_MakeDateFolder = aValue;
  }
  const std::string& WorkFolder() const { return p_WorkFolder; }
  void SetWorkFolder(const std::string& aValue) {
    if (aValue != p_WorkFolder) p_WorkFolder = aValue;
  }
  const std::string& AutoSaveFolder() const { return p_AutoSaveFolder; }
  void SetAutoSaveFolder(const std::string& aValue) {
    if (aValue != p_AutoSaveFolder) p_AutoSaveFolder = aValue;
  }

  // The system's temporary folder, ending in a separator.
  static std::string SystemTemporaryFolder();

 private:
  // Resets memory only; stored values stay untouched until a save.
  void SetDefaults();

  bool p_AutoRecording = false;
  bool p_ConsiderLogRadius = true;
  double p_LogRadius = 300.0;
  bool p_TimeLimitation = false;
  int32_t p_RecordingTime = 300;
  bool p_LastRecording = false;
  int32_t p_LastTime = 300;
  bool p_ReplayModelDelete = true;
  bool p_ReplayNotCreate = true;
  // Stored as text through DRCameraViewToStr, so the registry value does not depend on the enum's
  // numbering.
  DRCameraViewType p_CameraView = DRCameraViewType::_cvCockpit;
  bool p_EnabledAutoSave = true;
  bool p_MakeDateFolder = true;
  // Empty before loading; LoadFromRegistry then puts the temporary folder in place of an empty
  // value.
  std::string p_WorkFolder;
  // Empty is a valid choice meaning the default folder. UnsureAutoSaveFolder works that out at
  // each call, so it follows the host's current data root.
  std::string p_AutoSaveFolder;
};
