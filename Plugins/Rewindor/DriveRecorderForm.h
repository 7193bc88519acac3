// The player window: the recorder's buttons, a time slider, the time
// display and the speed field.
#pragma once

#include <string>

#include "Vcl/ActnList.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

// Only pointers to the recorder and the toolbar are held here, so forward declarations are enough.
class DriveRecorderClass;
class TFormReplayToolbar;

// The plug-in creates this window when it is first asked for, reuses it afterwards and owns it.
// The recorder and the toolbar are lent to it through the two setters.
class TFormDriveRecorder : public TForm {
 public:
  static constexpr int SLIDER_MAX = 10000;

  explicit TFormDriveRecorder(TComponent* aOwner);
  void BeforeDestruction() override;

  // The plug-in passes null just before it frees the window, so a null recorder has to be
  // accepted.
  void SetDriveRecorder(DriveRecorderClass* aRecorder);
  // The toolbar stays the plug-in's property, which frees this window before the toolbar, so the
  // pointer holds for the window's life.
  void SetToolbar(TFormReplayToolbar* aToolbar) { p_Toolbar = aToolbar; }
  // Runs every action's update and shows the recorder's speed.
  void UpdateEditors(TObject* aSender);
  // "Rewindor - <name>", and what the recorder does.
  void UpdateFormCaption();
  void UpdateTime();
  // "MM : SS.cc", or "H : MM : SS" with whole hours.
  static std::string GetTimeStrng(double aSeconds, bool aWholeHours);
  // The length picks the format: 75 seconds gives the form with hundredths, while exactly 3600
  // already switches to whole hours.
  static std::string GetTimeStrng(double aSeconds) { return GetTimeStrng(aSeconds, aSeconds >= 3600); }
  // The field holds a percentage and callers get a factor, so 150 in the field comes back as 1.5.
  double GetInputSpeed() const { return SpinEditSpeed->GetValue() / 100; }
  // The recorder's time-change handler while the window shows.
  void DoChangeTimeProcedure();

  TPanel* PanelPlayerButtons;
  TButton* ButtonOpen;
  TButton* ButtonSave;
  TButton* ButtonJumpBackward;
  TButton* ButtonSlowBackward;
  TButton* ButtonFastBackward;
  TButton* ButtonPlayRev;
  TButton* ButtonPlay;
  TButton* ButtonPauseRecord;
  TButton* ButtonStop;
  TButton* ButtonRecord;
  TButton* ButtonFastForward;
  TButton* ButtonSlowForward;
  TButton* ButtonJumpForward;
  TButton* ButtonOption;
  TButton* ButtonHelp;
  TSpeedButton* SpeedButtonFront;
  TPanel* PanelReplayBottom;
  TTrackBar* TrackBarPlay;
  TPanel* PanelTime;
  TZqFloatSpinEdit* SpinEditSpeed;
  TActionList* ActionList;
  TAction* ActionOpen;
  TAction* ActionSave;
  TAction* ActionBeginPlay;
  TAction* ActionSlowPlayRev;
  TAction* ActionFastPlayRev;
  TAction* ActionPlayRev;
  TAction* ActionPlay;
  TAction* ActionPauseRecord;
  TAction* ActionStop;
  TAction* ActionRecord;
  TAction* ActionFastPlay;
  TAction* ActionSlowPlay;
  TAction* ActionEndPlay;
  TAction* ActionOption;
  TAction* ActionToolbar;
  TAction* ActionSpeed;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;

 private:
  void FormShow();
  void FormClose();
  void Played(double aSpeed);
  void Jumped(double aTime);
  void OpenFile();
  void SaveFile();
  void Recorded();
  void Stopped();
  void ShowOptions();
  void TrackBarPlayChange();
  void SpinEditSpeedChange();

  // Borrowed, and null until SetDriveRecorder is called.
  DriveRecorderClass* p_DriveRecorder = nullptr;
  TFormReplayToolbar* p_Toolbar = nullptr;
  double p_ReplaySpeed = 100;
  bool p_Following = false;
};
