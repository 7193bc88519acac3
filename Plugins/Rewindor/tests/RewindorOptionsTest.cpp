// The options dialog: what each control enables, the exclusive time boxes,
// the camera pair, the folder checks on OK and Cancel undoing every change.
#include <filesystem>

#include "RecorderOptionForm.h"
#include "RewindorShellFixture.h"

using rwtest::Shell;

namespace {

// The dialog edits the recorder's live settings: a changed control writes its value there at once,
// before OK. Tests therefore act on controls and read the settings, or the other way round. Only
// the dialog is owned here; the settings belong to the plug-in's recorder.
class RewindorOptions : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    OpenRoad();
    settings = &Load().Recorder().Settings();
    settings->SetWorkFolder(folder.Path().string());
    settings->SetAutoSaveFolder("");
    settings->SetConsiderLogRadius(true);
    // Cancel goes back to the stored values, so the starting values are saved before the dialog
    // opens.
    settings->SaveToRegistry();
    dialog = Create<TFormRecorderOption>(nullptr);
    dialog->SetDriveRecorderSettings(settings);
    // The controls are filled from the settings, so this has to follow SetDriveRecorderSettings.
    dialog->UpdateEditors(nullptr);
    dialog->Show();
  }
  void TearDown() override {
    // The dialog holds a pointer to settings reached through the plug-in, so it goes before the
    // shell is torn down.
    dialog.reset();
    Shell::TearDown();
  }

  DriveRecorderSettingsClass* settings = nullptr;
  Owned<TFormRecorderOption> dialog;
};

TEST_F(RewindorOptions, AutomaticRecordingDisablesTheTimeOptions) {
  dialog->CheckTimeLimitation->Check(true);
  dialog->SpinEditRecordingTime->SetTextAsUser("120");
  EXPECT_EQ(settings->RecordingTime(), 120);
  EXPECT_TRUE(dialog->SpinEditRecordingTime->GetEnabled());
  // Each time field is enabled only along with its own box.
  EXPECT_FALSE(dialog->SpinEditLastTime->GetEnabled());
  dialog->CheckAutoRecording->Check(true);
  for (TControl* control : {static_cast<TControl*>(dialog->CheckTimeLimitation),
                            static_cast<TControl*>(dialog->CheckLastRecording),
                            static_cast<TControl*>(dialog->SpinEditRecordingTime),
                            static_cast<TControl*>(dialog->SpinEditLastTime)})
    EXPECT_FALSE(control->GetEnabled()) << control->GetName();
  // Disabling the controls does not clear what they stand for: the limit and its 120 remain set.
  EXPECT_TRUE(settings->TimeLimitation());
  EXPECT_EQ(settings->RecordingTime(), 120);
  dialog->CheckConsiderLogRadius->Check(false);
  EXPECT_FALSE(dialog->SpinEditLogRadius->GetEnabled());
}

TEST_F(RewindorOptions, TimeBoxesExcludeEachOther) {
  dialog->CheckTimeLimitation->Check(true);
  dialog->CheckLastRecording->Check(true);
  EXPECT_FALSE(dialog->CheckTimeLimitation->GetChecked());
  EXPECT_FALSE(settings->TimeLimitation());
  EXPECT_TRUE(settings->LastRecording());
  dialog->CheckTimeLimitation->Check(true);
  EXPECT_FALSE(dialog->CheckLastRecording->GetChecked());
  // Clearing one box does not switch the other on, so both modes can be off together.
  dialog->CheckTimeLimitation->Check(false);
  EXPECT_FALSE(settings->LastRecording());
  EXPECT_FALSE(settings->TimeLimitation());
}

TEST_F(RewindorOptions, CameraPairStoresRearViewThenFix) {
  EXPECT_TRUE(dialog->CheckCockpitView->GetChecked());
  dialog->CheckFollowView->Check(true);
  EXPECT_FALSE(dialog->CheckCockpitView->GetChecked());
  EXPECT_EQ(settings->CameraView(), DRCameraViewType::_cvRearView);
  // With neither box of the pair checked, the fixed view is what remains.
  dialog->CheckFollowView->Check(false);
  EXPECT_EQ(settings->CameraView(), DRCameraViewType::_cvFix);
  dialog->CheckCockpitView->Check(true);
  EXPECT_EQ(settings->CameraView(), DRCameraViewType::_cvCockpit);
}

TEST_F(RewindorOptions, FolderChecksOnOk) {
  // An empty auto-save folder passes; an empty working folder does not.
  dialog->EditWorkFolder->SetTextAsUser("");
  EXPECT_EQ(dialog->InputProblems(), "The wrong working folder.\r\n");
  dialog->EditAutoSaveFolder->SetTextAsUser(folder.File("missing"));
  dialog->CheckTimeLimitation->Check(true);
  dialog->CheckLastRecording->Check(true);
  // All problems are collected in one text, the auto-save folder first, whichever field was edited
  // first.
  EXPECT_EQ(dialog->InputProblems(), "The wrong auto save folder.\r\nThe wrong working folder.\r\n");
  // The prepared answer closes the message box that CheckInputData shows for these problems.
  answers.Results = {mrOk};
  EXPECT_FALSE(dialog->CheckInputData());
  ASSERT_EQ(answers.Captions.size(), 1u);
  EXPECT_EQ(answers.Captions[0], "Input Error");
  // The folder browser fills the field, and through it the setting.
  answers.Folder = folder.Path().string();
  dialog->ButtonWorkFolder->Click();
  EXPECT_EQ(settings->WorkFolder(), folder.Path().string());
  dialog->EditAutoSaveFolder->SetTextAsUser("");
  EXPECT_EQ(dialog->InputProblems(), "");
}

TEST_F(RewindorOptions, CancelRestoresRegistryAndSettings) {
  dialog->CheckAutoRecording->Check(true);
  dialog->CheckMakeDateFolder->Check(false);
  dialog->SpinEditLogRadius->SetTextAsUser("1200");
  EXPECT_EQ(settings->LogRadius(), 1200);
  dialog->ButtonCancel->Click();
  // Cancel undoes changes that had already reached the settings: the radius goes from 1200 back to
  // the stored 300.
  EXPECT_FALSE(settings->AutoRecording());
  EXPECT_TRUE(settings->MakeDateFolder());
  EXPECT_EQ(settings->LogRadius(), 300);
  // A second settings object reads the registry afresh, which shows that the cancelled values are
  // not stored there either.
  Owned<DriveRecorderSettingsClass> stored = Create<DriveRecorderSettingsClass>();
  EXPECT_FALSE(stored->AutoRecording());
  EXPECT_EQ(stored->LogRadius(), 300);
}

TEST_F(RewindorOptions, RibbonButtonShowsTheDialogModally) {
  TDriveRecorderPlugin& plugin = *TDriveRecorderPlugin::Instance();
  // The prepared mrCancel takes the place of the user's answer to the modal dialog.
  answers.Results = {mrCancel};
  plugin.ButtonReplayOptions()->Click();
  ASSERT_FALSE(answers.Asked.empty());
  EXPECT_EQ(answers.Asked.back(), "Options");
}

}  // namespace
