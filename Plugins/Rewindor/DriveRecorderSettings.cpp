/*
 * Keeps the recorder's options in memory and copies them to and from the registry, one named value
 * per field. Creation sets the defaults and then loads, so a field has a usable value before the
 * stored one replaces it. The setters change memory alone: nothing is stored until SaveToRegistry
 * runs, and LoadFromRegistry throws unsaved edits away.
 */
#include "DriveRecorderSettings.h"

#include <filesystem>

#include "ZqPluginCore/ZqServices.h"

namespace fs = std::filesystem;

DriveRecorderSettingsClass::DriveRecorderSettingsClass() : TRepository(REGISTRY_ROOT + "\\Rewindor") {}

// The order matters: defaults set after loading would wipe out what was read.
void DriveRecorderSettingsClass::AfterConstruction() {
  TRepository::AfterConstruction();
  SetDefaults();
  LoadFromRegistry();
}

// The same values stand as fallbacks in LoadFromRegistry and as initial values in the header, so
// change all three together.
void DriveRecorderSettingsClass::SetDefaults() {
  p_AutoRecording = false;
  p_ConsiderLogRadius = true;
  p_LogRadius = 300.0;
  p_TimeLimitation = false;
  p_RecordingTime = 300;
  p_LastRecording = false;
  p_LastTime = 300;
  p_ReplayModelDelete = true;
  p_ReplayNotCreate = true;
  p_CameraView = DRCameraViewType::_cvCockpit;
  p_EnabledAutoSave = true;
  p_MakeDateFolder = true;
  p_WorkFolder.clear();
  p_AutoSaveFolder.clear();
}

// With the error code, a failed lookup does not throw but falls back to "/tmp". That also ensures
// that back() has a character to read. "/var/tmp" becomes "/var/tmp/", while "/tmp/" stays as it
// is.
std::string DriveRecorderSettingsClass::SystemTemporaryFolder() {
  std::error_code ec;
  std::string folder = fs::temp_directory_path(ec).string();
  if (ec || folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

void DriveRecorderSettingsClass::LoadFromRegistry() {
  p_AutoRecording = Load("AutoRecording", false);
  p_ConsiderLogRadius = Load("ConsiderLogRadius", true);
  p_LogRadius = Load("LogRadius", 300.0);
  p_TimeLimitation = Load("TimeLimitation", false);
  p_RecordingTime = Load("RecordingTime", int32_t{300});
  p_LastRecording = Load("LastRecording", false);
  p_LastTime = Load("LastTime", int32_t{300});
  p_ReplayModelDelete = Load("ReplayModelDelete", true);
  p_ReplayNotCreate = Load("ReplayNotCreate", true);
  // A name that is no view keeps the cockpit view.
  p_CameraView = StrToDRCameraView(Load("CameraView", "_cvCockpit")).value_or(DRCameraViewType::_cvCockpit);
  p_EnabledAutoSave = Load("EnabledAutoSave", true);
  p_MakeDateFolder = Load("MakeDateFolder", true);
  p_WorkFolder = Load("WorkFolder", "");
  p_AutoSaveFolder = Load("AutoSaveFolder", "");
  // Only memory changes here, but the next save stores this path as if it had been chosen.
  if (p_WorkFolder.empty()) p_WorkFolder = SystemTemporaryFolder();
}

// The names must match those in LoadFromRegistry letter for letter, or a saved value is not found
// again.
void DriveRecorderSettingsClass::SaveToRegistry() {
  Save("AutoRecording", p_AutoRecording);
  Save("ConsiderLogRadius", p_ConsiderLogRadius);
  Save("LogRadius", p_LogRadius);
  Save("TimeLimitation", p_TimeLimitation);
  Save("RecordingTime", p_RecordingTime);
  Save("LastRecording", p_LastRecording);
  Save("LastTime", p_LastTime);
  Save("ReplayModelDelete", p_ReplayModelDelete);
  Save("ReplayNotCreate", p_ReplayNotCreate);
  Save("CameraView", DRCameraViewToStr(p_CameraView));
  Save("EnabledAutoSave", p_EnabledAutoSave);
  Save("MakeDateFolder", p_MakeDateFolder);
  Save("WorkFolder", p_WorkFolder);
  Save("AutoSaveFolder", p_AutoSaveFolder);
}

// Only switching on clears the other option, so both may be off.
void DriveRecorderSettingsClass::SetTimeLimitation(bool aValue) {
  p_TimeLimitation = aValue;
  if (aValue) p_LastRecording = false;
}

void DriveRecorderSettingsClass::SetLastRecording(bool aValue) {
  p_LastRecording = aValue;
  if (aValue) p_TimeLimitation = false;
}

// A root of "/data" or "/data/" gives "/data/ReplayFiles"; without a root the result is the
// relative "ReplayFiles". The path is returned even when the folder could not be created.
std::string DriveRecorderSettingsClass::UnsureAutoSaveFolder() const {
  std::string folder = p_AutoSaveFolder;
  if (folder.empty()) {
    const std::string root = theApplicationServices ? theApplicationServices->GetDataRootFolder() : std::string();
    folder = root.empty() || root.back() == '/' ? root + "ReplayFiles" : root + "/ReplayFiles";
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}
