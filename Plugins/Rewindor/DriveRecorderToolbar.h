// The toolbar: a hidden form whose panel (a slider, the main buttons and
// the speed field) the plug-in object docks at the foot of the 3D view.
#pragma once

#include <functional>

#include "Vcl/ActnList.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"

class DriveRecorderClass;
class TFormDriveRecorder;

class TFormReplayToolbar : public TForm {
 public:
  static constexpr int SLIDER_MAX = 10000;

  explicit TFormReplayToolbar(TComponent* aOwner);

  void SetDriveRecorder(DriveRecorderClass* aRecorder) { p_DriveRecorder = aRecorder; }
  void SetDriveRecorderForm(TFormDriveRecorder* aForm) { p_DriveRecorderForm = aForm; }
  void SetOnOpenRecorder(std::function<void()> aMethod) { p_OnOpenRecorderEvent = std::move(aMethod); }
  // Runs every action's update; the speed field keeps what is typed when
  // it is the sender or has the focus.
  void UpdateEditors(TObject* aSender);
  // The recorder's time-change handler; only while the panel shows.
  void DoChangeTimeProcedure();

  TPanel* ToolbarPanel;
  TLabel* Label1;
  TTrackBar* TrackBarPlay;
  TButton* ButtonPlayRev;
  TButton* ButtonPlay;
  TButton* ButtonPause;
  TButton* ButtonStopRecord;
  TButton* ButtonRecord;
  TButton* ButtonShowPanel;
  TZqFloatSpinEdit* SpinEditSpeed;
  TActionList* ActionList;
  TAction* ActionPlayRev;
  TAction* ActionPlay;
  TAction* ActionPause;
  TAction* ActionStop;
  TAction* ActionRecord;
  TAction* ActionOption;
  TAction* ActionToolbar;
  TAction* ActionSpeed;

 private:
  void Played(double aDirection);
  void AfterCommand();
  void Stopped();
  void Recorded();
  void TrackBarPlayChange();
  void SpinEditSpeedChange();

  DriveRecorderClass* p_DriveRecorder = nullptr;
  TFormDriveRecorder* p_DriveRecorderForm = nullptr;
  std::function<void()> p_OnOpenRecorderEvent;
};
