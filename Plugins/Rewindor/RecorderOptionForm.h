// The options dialog: every control writes its setting at once, OK checks
// and saves to the registry, Cancel reloads from it.
#pragma once

#include <string>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

class DriveRecorderSettingsClass;

class TFormRecorderOption : public TForm {
 public:
  explicit TFormRecorderOption(TComponent* aOwner);

  void SetDriveRecorderSettings(DriveRecorderSettingsClass* aSettings) { p_Settings = aSettings; }
  // Centred on the owner form, then kept on screen.
  void SetFormPosition(TCustomForm* aOwnerForm);
  // Shows the settings with the change handlers detached; the sender keeps
  // what it shows.
  void UpdateEditors(TObject* aSender);
  // The problems, one line each ended by CR LF; empty when all is well.
  std::string InputProblems() const;
  bool CheckInputData();

  TGroupBox* GroupRecord;
  TCheckBox* CheckAutoRecording;
  TCheckBox* CheckConsiderLogRadius;
  TLabel* LabelRadius;
  TZqFloatSpinEdit* SpinEditLogRadius;
  TGroupBox* GroupRecordingTime;
  TCheckBox* CheckTimeLimitation;
  TZqFloatSpinEdit* SpinEditRecordingTime;
  TCheckBox* CheckLastRecording;
  TZqFloatSpinEdit* SpinEditLastTime;
  TGroupBox* GroupAutoSave;
  TCheckBox* CheckEnabledAutoSave;
  TCheckBox* CheckMakeDateFolder;
  TLabel* LabelAutoSaveFolder;
  TEdit* EditAutoSaveFolder;
  TButton* ButtonAutoSaveFolder;
  TGroupBox* GroupPlay;
  TGroupBox* GroupDisableOnPlaying;
  TCheckBox* CheckReplayModelDelete;
  TCheckBox* CheckReplayNotCreate;
  TGroupBox* GroupCameraMode;
  TCheckBox* CheckCockpitView;
  TCheckBox* CheckFollowView;
  TGroupBox* GroupOthers;
  TLabel* LabelWorkFolder;
  TEdit* EditWorkFolder;
  TButton* ButtonWorkFolder;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

 private:
  void AttachEvents();
  void DetachEvents();
  void CameraClick(TCheckBox* aClicked, TCheckBox* aOther);
  void BrowseFolder(TEdit* aEdit, int aPrompt);
  void Changed(TObject* aSender) { UpdateEditors(aSender); }

  DriveRecorderSettingsClass* p_Settings = nullptr;
};
