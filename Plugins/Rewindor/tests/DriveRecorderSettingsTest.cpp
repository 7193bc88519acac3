// The recorder's options in the registry.
#include <gtest/gtest.h>

#include <filesystem>

#include "DriveRecorderSettings.h"
#include "TestHost.h"

namespace fs = std::filesystem;

namespace {

// googletest builds a new fixture, and with it a new host, for each test. The defaults test counts
// on finding nothing stored, so values saved by one test must not reach the registry another one
// reads.
class DriveRecorderSettings : public ::testing::Test {
 protected:
  TZqTestHost host;
};

TEST_F(DriveRecorderSettings, WithNothingStoredTheDefaultsHold) {
  auto s = Create<DriveRecorderSettingsClass>();
  EXPECT_EQ(s->GetRepositoryKey(), REGISTRY_ROOT + "\\Rewindor\\Settings");
  EXPECT_FALSE(s->AutoRecording());
  EXPECT_TRUE(s->ConsiderLogRadius());
  EXPECT_EQ(s->LogRadius(), 300.0);
  EXPECT_FALSE(s->TimeLimitation());
  EXPECT_EQ(s->RecordingTime(), 300);
  EXPECT_FALSE(s->LastRecording());
  EXPECT_EQ(s->LastTime(), 300);
  EXPECT_TRUE(s->ReplayModelDelete());
  EXPECT_TRUE(s->ReplayNotCreate());
  EXPECT_EQ(s->CameraView(), DRCameraViewType::_cvCockpit);
  EXPECT_TRUE(s->EnabledAutoSave());
  EXPECT_TRUE(s->MakeDateFolder());
  EXPECT_EQ(s->AutoSaveFolder(), "");
  EXPECT_EQ(s->WorkFolder(), DriveRecorderSettingsClass::SystemTemporaryFolder());
  EXPECT_EQ(fs::path(s->WorkFolder()), fs::temp_directory_path() / "");
}

TEST_F(DriveRecorderSettings, TheTwoTimeLimitsExcludeEachOther) {
  auto s = Create<DriveRecorderSettingsClass>();
  s->SetTimeLimitation(true);
  s->SetLastRecording(true);
  // Switching on the last-seconds mode has cleared the time limit that was on.
  EXPECT_FALSE(s->TimeLimitation());
  EXPECT_TRUE(s->LastRecording());
  s->SetTimeLimitation(true);
  EXPECT_FALSE(s->LastRecording());
  s->SetLastRecording(false);  // clearing one leaves the other
  EXPECT_TRUE(s->TimeLimitation());
}

TEST_F(DriveRecorderSettings, SavedValuesComeBackAndCancelRestoresThem) {
  {
    // The inner scope destroys this object before the next one is created, so the values checked
    // below can only have come back through the registry.
    auto s = Create<DriveRecorderSettingsClass>();
    s->SetAutoRecording(true);
    s->SetLogRadius(125.5);
    s->SetLastRecording(true);
    s->SetLastTime(42);
    s->SetCameraView(DRCameraViewType::_cvRearView);
    s->SetMakeDateFolder(false);
    s->SetWorkFolder("/srv/recordings");
    s->SetAutoSaveFolder("/auto");
    s->SaveToRegistry();
  }
  auto s = Create<DriveRecorderSettingsClass>();
  EXPECT_TRUE(s->AutoRecording());
  EXPECT_EQ(s->LogRadius(), 125.5);
  EXPECT_TRUE(s->LastRecording());
  EXPECT_EQ(s->LastTime(), 42);
  EXPECT_EQ(s->CameraView(), DRCameraViewType::_cvRearView);
  EXPECT_FALSE(s->MakeDateFolder());
  EXPECT_EQ(s->WorkFolder(), "/srv/recordings");
  EXPECT_EQ(s->AutoSaveFolder(), "/auto");
  // The view is stored under its enumerator's name, not as a number, so renaming an enumerator
  // would orphan values already stored.
  EXPECT_EQ(s->Load("CameraView", ""), "_cvRearView");
  // This change stays in memory; as it is never saved, loading again brings back 125.5.
  s->SetLogRadius(1);
  s->LoadFromRegistry();
  EXPECT_EQ(s->LogRadius(), 125.5);
}

TEST_F(DriveRecorderSettings, ACameraViewNamingNoViewKeepsTheCockpit) {
  // The unknown name is written before the settings object exists, because the object reads the
  // registry while it is created.
  TZqRegistryKey(REGISTRY_ROOT + "\\Rewindor\\Settings").WriteString("CameraView", "_cvMoon");
  EXPECT_EQ(Create<DriveRecorderSettingsClass>()->CameraView(), DRCameraViewType::_cvCockpit);
  for (auto v : {DRCameraViewType::_cvFix, DRCameraViewType::_cvCockpit, DRCameraViewType::_cvRearView,
                 DRCameraViewType::_cvSatelliteView})
    EXPECT_EQ(StrToDRCameraView(DRCameraViewToStr(v)), v);
}

TEST_F(DriveRecorderSettings, TheAutoSaveFolderIsTheDataFolderAndReplayFilesUnlessSet) {
  auto s = Create<DriveRecorderSettingsClass>();
  const fs::path expected = fs::path(host->GetDataRootFolder()) / "ReplayFiles";
  // No folder was set in this test, so the call falls back to ReplayFiles under the data root,
  // which must exist on return.
  EXPECT_EQ(fs::path(s->UnsureAutoSaveFolder()), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  const fs::path own = host.Folder().Path() / "a" / "b";
  s->SetAutoSaveFolder(own.string());
  // A folder that was set is returned unchanged, and both missing levels, a and b, must exist
  // afterwards.
  EXPECT_EQ(s->UnsureAutoSaveFolder(), own.string());
  EXPECT_TRUE(fs::is_directory(own));
}

}  // namespace
