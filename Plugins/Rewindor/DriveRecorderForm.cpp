/*
 * Builds the recorder's window and turns its buttons, slider and speed box into commands on the
 * attached recorder. Actions run handlers such as Played, Jumped and Stopped, which call the
 * recorder and then refresh the controls. In the other direction, while the form is shown, the
 * recorder's time-change event reaches DoChangeTimeProcedure, which updates the time, slider and
 * caption. The handlers share p_DriveRecorder, p_Following, which tells whether the form is
 * registered for that event, and p_ReplaySpeed, the speed last matched with the box.
 */
#include "DriveRecorderForm.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "DRUtils.h"
#include "DriveRecorder.h"
#include "DriveRecorderToolbar.h"
#include "RecorderOptionForm.h"
#include "RewindorResIDs.h"
#include "ZqPluginCore/ZqServices.h"

using namespace DRCommandRules;

namespace {
// Includes the dot, as the dialog filter needs. FormShow gives the default extension separately as
// "RR", so a change must be made in both places.
constexpr const char* REPLAY_EXTENSION = ".RR";
}

// Controls are made before the actions because DRMakeAction is handed the button it serves.
TFormDriveRecorder::TFormDriveRecorder(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormDriveRecorder");
  SetBorderStyle(bsDialog);
  SetClientWidth(603);
  SetClientHeight(80);
  SetCaption("Rewindor");
  SetVisible(false);
  PanelPlayerButtons = CreateControl<TPanel>(this, this, "PanelPlayerButtons", 8, 8, 587, 33);
  PanelPlayerButtons->SetAlign(alTop);
  PanelPlayerButtons->SetBevelOuter(bvNone);
  // Holds a reference to the form's own pointer, so the loop below fills the ButtonOpen to
  // ButtonHelp fields while it lays the buttons out.
  struct Setup {
    TButton*& field;
    const char* name;
  };
  Setup buttons[] = {{ButtonOpen, "ButtonOpen"},
                     {ButtonSave, "ButtonSave"},
                     {ButtonJumpBackward, "ButtonJumpBackward"},
                     {ButtonSlowBackward, "ButtonSlowBackward"},
                     {ButtonFastBackward, "ButtonFastBackward"},
                     {ButtonPlayRev, "ButtonPlayRev"},
                     {ButtonPlay, "ButtonPlay"},
                     {ButtonPauseRecord, "ButtonPauseRecord"},
                     {ButtonStop, "ButtonStop"},
                     {ButtonRecord, "ButtonRecord"},
                     {ButtonFastForward, "ButtonFastForward"},
                     {ButtonSlowForward, "ButtonSlowForward"},
                     {ButtonJumpForward, "ButtonJumpForward"},
                     {ButtonOption, "ButtonOption"},
                     {ButtonHelp, "ButtonHelp"}};
  // Left-aligned controls line up by their left edge, so the growing offset keeps the table's
  // order. Fifteen buttons of 36 end at 540, where SpeedButtonFront starts.
  int left = 0;
  for (Setup& b : buttons) {
    b.field = CreateControl<TButton>(this, PanelPlayerButtons, b.name, left, 0, 36, 33);
    b.field->SetAlign(alLeft);
    left += 36;
  }
  SpeedButtonFront = CreateControl<TSpeedButton>(this, PanelPlayerButtons, "SpeedButtonFront", left, 0, 36, 33);
  // A group of its own together with AllowAllUp makes this single button a toggle: a click puts it
  // down, the next lets it up again.
  SpeedButtonFront->SetGroupIndex(3);
  SpeedButtonFront->SetAllowAllUp(true);
  SpeedButtonFront->SetHint(RewindorText(58));
  ButtonHelp->SetHint(RewindorText(56));

  PanelReplayBottom = CreateControl<TPanel>(this, this, "PanelReplayBottom", 0, 47, 595, 25);
  PanelReplayBottom->SetAlign(alTop);
  PanelReplayBottom->SetBevelOuter(bvNone);
  TrackBarPlay = CreateControl<TTrackBar>(this, PanelReplayBottom, "TrackBarPlay", 0, 0, 393, 25);
  TrackBarPlay->SetMax(SLIDER_MAX);
  PanelTime = CreateControl<TPanel>(this, PanelReplayBottom, "PanelTime", 393, 0, 137, 25);
  PanelTime->SetAlign(alRight);
  PanelTime->SetBevelOuter(bvLowered);
  // The font is changed in a copy, so it takes effect only when handed back through SetFont.
  TFont bold = PanelTime->GetFont();
  bold.Style = {fsBold};
  PanelTime->SetFont(bold);
  SpinEditSpeed = CreateControl<TZqFloatSpinEdit>(this, PanelReplayBottom, "SpinEditSpeed", 530, 0, 65, 25);
  SpinEditSpeed->SetAlign(alRight);
  SpinEditSpeed->SetDecimals(0);
  SpinEditSpeed->SetIncrement(10);
  SpinEditSpeed->SetMinValue(10);
  SpinEditSpeed->SetMaxValue(1000);
  SpinEditSpeed->SetEnforceRange(true);
  SpinEditSpeed->SetSuffix("%");
  SpinEditSpeed->SetValue(100);
  // The slider takes the width the two right-aligned controls leave: 595 - 137 - 65 = 393.
  TrackBarPlay->SetAlign(alClient);

  OpenDialog1 = CreateComponent<TOpenDialog>(this);
  OpenDialog1->SetOptions({ofPathMustExist, ofFileMustExist});
  SaveDialog1 = CreateComponent<TSaveDialog>(this);
  SaveDialog1->SetOptions({ofOverwritePrompt});

  ActionList = CreateComponent<TActionList>(this);
  ActionList->SetName("ActionList");
  // Wraps a command rule as an action's update callback. It reads p_DriveRecorder on each call, so
  // a recorder attached later is followed. Without a recorder the action is disabled, and the
  // handlers below that use p_DriveRecorder without a null test depend on this.
  auto when = [this](bool (*rule)(DriveRecorderClass&)) {
    return [this, rule](TAction& action) { action.SetEnabled(p_DriveRecorder && rule(*p_DriveRecorder)); };
  };
  ActionOpen = DRMakeAction(ActionList, "ActionOpen", 54, [this] { OpenFile(); }, when(CanOpen), ButtonOpen);
  ActionSave = DRMakeAction(ActionList, "ActionSave", 55, [this] { SaveFile(); }, when(CanSave), ButtonSave);
  ActionBeginPlay =
      DRMakeAction(ActionList, "ActionBeginPlay", 53, [this] { Jumped(0); }, when(CanPlayBackward), ButtonJumpBackward);
  // The sign of the factor gives the direction and its size the speed: -0.4 is backward at 40%,
  // 2.5 forward at 250%.
  ActionSlowPlayRev = DRMakeAction(ActionList, "ActionSlowPlayRev", 51, [this] { Played(-0.4); },
                                   when(CanPlayBackward), ButtonSlowBackward);
  ActionFastPlayRev = DRMakeAction(ActionList, "ActionFastPlayRev", 49, [this] { Played(-2.5); },
                                   when(CanPlayBackward), ButtonFastBackward);
  ActionPlayRev =
      DRMakeAction(ActionList, "ActionPlayRev", 45, [this] { Played(-1); }, when(CanPlayBackward), ButtonPlayRev);
  ActionPlay = DRMakeAction(ActionList, "ActionPlay", 44, [this] { Played(1); }, when(CanPlayForward), ButtonPlay);
  ActionPauseRecord = DRMakeAction(
      ActionList, "ActionPauseRecord", 47,
      [this] {
        PauseOrResume(*p_DriveRecorder);
        UpdateEditors(nullptr);
        UpdateFormCaption();
      },
      when(CanPause), ButtonPauseRecord);
  ActionStop = DRMakeAction(ActionList, "ActionStop", 46, [this] { Stopped(); }, when(CanStop), ButtonStop);
  ActionRecord = DRMakeAction(ActionList, "ActionRecord", 43, [this] { Recorded(); }, when(CanRecord), ButtonRecord);
  ActionFastPlay =
      DRMakeAction(ActionList, "ActionFastPlay", 48, [this] { Played(2.5); }, when(CanPlayForward), ButtonFastForward);
  ActionSlowPlay =
      DRMakeAction(ActionList, "ActionSlowPlay", 50, [this] { Played(0.4); }, when(CanPlayForward), ButtonSlowForward);
  // The length is read when the action runs, not when it is made, so it fits the recording held at
  // that moment.
  ActionEndPlay = DRMakeAction(
      ActionList, "ActionEndPlay", 52, [this] { Jumped(p_DriveRecorder->GetTimeLength()); }, when(CanJumpToEnd),
      ButtonJumpForward);
  ActionOption = DRMakeAction(ActionList, "ActionOption", 57, [this] { ShowOptions(); }, when(CanOpen), ButtonOption);
  // This action and ActionSpeed have no execute callback. They serve only to bring the slider and
  // the speed box up to date whenever the actions are updated.
  ActionToolbar = DRMakeAction(ActionList, "ActionToolbar", -1, nullptr, [this](TAction&) {
    TrackBarPlay->SetEnabled(p_DriveRecorder && !p_DriveRecorder->GetRecordingNow());
  });
  ActionSpeed = DRMakeAction(ActionList, "ActionSpeed", -1, nullptr, [this](TAction&) {
    const bool enabled = p_DriveRecorder && CanSetSpeed(*p_DriveRecorder);
    if (SpinEditSpeed->GetEnabled() != enabled) SpinEditSpeed->SetEnabled(enabled);
  });
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(10205);
  };
  SpeedButtonFront->OnClick = [this](TObject*) { SetFormStyle(SpeedButtonFront->GetDown() ? fsStayOnTop : fsNormal); };
  // Attached after the controls have their starting values, so the setup above triggers none of
  // these handlers.
  TrackBarPlay->OnChange = [this](TObject*) { TrackBarPlayChange(); };
  SpinEditSpeed->OnChange = [this](TObject*) { SpinEditSpeedChange(); };
  OnShow = [this](TObject*) { FormShow(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
}

// The recorder's listener captures this form, so it must be unregistered before the form goes, or
// the recorder would call into a destroyed object.
void TFormDriveRecorder::BeforeDestruction() {
  SetDriveRecorder(nullptr);
  TForm::BeforeDestruction();
}

// Moves the form to another recorder, or to none with null. A hidden form does not register here;
// FormShow does it at the next show.
void TFormDriveRecorder::SetDriveRecorder(DriveRecorderClass* aRecorder) {
  if (aRecorder == p_DriveRecorder) return;
  // Must come before p_DriveRecorder is replaced, since the registration belongs to the old
  // recorder.
  if (p_DriveRecorder && p_Following) p_DriveRecorder->UnRegisterTimeChangeHandler(this);
  p_Following = false;
  p_DriveRecorder = aRecorder;
  if (p_DriveRecorder && GetVisible()) FormShow();
}

// Runs on each show and also from SetDriveRecorder when the form is already visible, so it must
// bear repeated calls.
void TFormDriveRecorder::FormShow() {
  // Gives "Replay Files (*.RR)|*.RR".
  const std::string filter = std::string("Replay Files (*") + REPLAY_EXTENSION + ")|*" + REPLAY_EXTENSION;
  for (TOpenDialog* dialog : {OpenDialog1, static_cast<TOpenDialog*>(SaveDialog1)}) {
    dialog->SetFilter(filter);
    dialog->SetDefaultExt("RR");
  }
  if (theApplicationServices) {
    const std::filesystem::path data = theApplicationServices->GetDataRootFolder();
    // Set only while empty, so a folder set earlier, as OpenFile does for the save dialog,
    // survives the next show.
    if (OpenDialog1->GetInitialDir().empty()) OpenDialog1->SetInitialDir((data / "ReplayFiles").string());
    if (SaveDialog1->GetInitialDir().empty()) SaveDialog1->SetInitialDir(data.string());
  }
  PanelTime->SetCaption("-- : -- : --.--");
  PanelTime->SetEnabled(false);
  p_ReplaySpeed = 100;
  SpinEditSpeed->SetValue(100);
  // Registering appends an entry and unregistering removes just one, so a second registration
  // would double the updates and leave an entry behind after closing.
  if (p_DriveRecorder && !p_Following) {
    p_DriveRecorder->RegisterTimeChangeHandler(this, [this](DriveRecorderClass&) { DoChangeTimeProcedure(); });
    p_Following = true;
  }
}

void TFormDriveRecorder::FormClose() {
  if (p_DriveRecorder && p_Following) p_DriveRecorder->UnRegisterTimeChangeHandler(this);
  p_Following = false;
}

// Fractions are cut, not rounded: 65.25 gives 6525 hundredths and "01 : 05.25". With aWholeHours
// the hundredths are dropped: 3725 gives "1 : 02 : 05".
std::string TFormDriveRecorder::GetTimeStrng(double aSeconds, bool aWholeHours) {
  // Counted in hundredths, with a margin for the steps' sums that fall a
  // hair short of a whole hundredth.
  const long long total = static_cast<long long>(std::floor(aSeconds * 100 + 1e-6));
  const long long seconds = total / 100, hundredths = total % 100;
  const long long minutes = seconds / 60, hours = seconds / 3600;
  char text[64];
  if (aWholeHours)
    std::snprintf(text, sizeof text, "%lld : %02lld : %02lld", hours, minutes - 60 * hours, seconds - 60 * minutes);
  else
    std::snprintf(text, sizeof text, "%02lld : %02lld.%02lld", minutes - 60 * hours, seconds - 60 * minutes,
                  hundredths);
  return text;
}

void TFormDriveRecorder::UpdateTime() {
  if (!p_DriveRecorder) return;
  if (p_DriveRecorder->GetRecordingNow()) {
    PanelTime->SetCaption(GetTimeStrng(p_DriveRecorder->CurrentTime()));
    PanelTime->SetEnabled(true);
  } else if (p_DriveRecorder->GetReplayNow()) {
    const double length = p_DriveRecorder->GetTimeLength();
    // The total length chooses the format for both times, so they match: 65 s into 3725 s reads "0
    // : 01 : 05 / 1 : 02 : 05".
    const bool hours = length >= 3600;
    PanelTime->SetCaption(GetTimeStrng(p_DriveRecorder->CurrentTime(), hours) + " / " + GetTimeStrng(length, hours));
    PanelTime->SetEnabled(true);
  } else {
    // The caption is left as it was and only greyed; Stopped then writes a finished recording's
    // length into it.
    PanelTime->SetEnabled(false);
  }
}

void TFormDriveRecorder::UpdateFormCaption() {
  if (!p_DriveRecorder) return;
  std::string caption = RewindorText(1) + " - " + p_DriveRecorder->Name();
  switch (p_DriveRecorder->GetState()) {
    case DRStateType::_stRecording:
      caption += " - " + RewindorText(4);
      break;
    case DRStateType::_stPauseRecording:
      caption += " - " + RewindorText(4) + " (" + RewindorText(37) + ")";
      break;
    case DRStateType::_stPlaying:
      caption += " - " + RewindorText(5);
      break;
    case DRStateType::_stPausePlaying:
      caption += " - " + RewindorText(5) + " (" + RewindorText(37) + ")";
      break;
    default:
      break;
  }
  // Called on time changes too when the instance count is shown, so an unchanged caption is not
  // set again.
  if (caption != GetCaption()) SetCaption(caption);
}

// Refreshes the actions, then the speed box if the recorder's factor has moved away from
// p_ReplaySpeed. The box shows the size without the direction: a factor of -2.5 appears as 250.
void TFormDriveRecorder::UpdateEditors(TObject*) {
  ActionList->UpdateActions();
  if (!p_DriveRecorder) return;
  const double magnitude = std::fabs(p_DriveRecorder->ReplaySpeedFactor());
  if (std::fabs(magnitude - p_ReplaySpeed) > 0.001) {
    // The handler is taken off while the value is set, so that this write is not passed to
    // SetTypedSpeed as if the user had typed it.
    TNotifyEvent change = std::move(SpinEditSpeed->OnChange);
    // Cleared explicitly because moving from a handler does not promise to leave it empty.
    SpinEditSpeed->OnChange = nullptr;
    SpinEditSpeed->SetValue(magnitude * 100);
    SpinEditSpeed->OnChange = std::move(change);
    p_ReplaySpeed = magnitude;
  }
}

// The recorder's time-change listener. The slider is moved only in replay; while recording just
// the time is shown.
void TFormDriveRecorder::DoChangeTimeProcedure() {
  if (!p_DriveRecorder) return;
  if (p_DriveRecorder->GetRecordingNow()) {
    UpdateTime();
  } else if (p_DriveRecorder->GetReplayNow()) {
    ShowReplayOnSlider(*p_DriveRecorder, *TrackBarPlay);
    UpdateTime();
  }
  UpdateEditors(nullptr);
  // With a file Debug.fil beside the program, the caption also shows the number of instances. The
  // state is tested first, so the disk is not asked while stopped.
  if (p_DriveRecorder->GetState() != DRStateType::_stStop &&
      std::filesystem::exists(std::filesystem::path(Application->GetExeName()).parent_path() / "Debug.fil")) {
    SetCaption("");
    // Rebuilds the caption without the count, so the count is appended once instead of piling up
    // with each time change.
    UpdateFormCaption();
    SetCaption(GetCaption() + "  (" + std::to_string(p_DriveRecorder->GetInstanceCount()) + ")");
  }
}

// The factor is set before Replay, so the replay starts with the requested speed and direction.
void TFormDriveRecorder::Played(double aSpeed) {
  p_DriveRecorder->SetReplaySpeedFactor(aSpeed);
  p_DriveRecorder->Replay();
  UpdateEditors(nullptr);
  UpdateFormCaption();
}

void TFormDriveRecorder::Jumped(double aTime) {
  p_DriveRecorder->Jump(aTime);
  UpdateEditors(nullptr);
  UpdateFormCaption();
}

void TFormDriveRecorder::OpenFile() {
  // Recorded data not yet saved are not dropped without asking.
  if (!CanOpenRecordingMessage(*p_DriveRecorder)) return;
  if (OpenDialog1->Execute() && std::filesystem::exists(OpenDialog1->GetFileName())) {
    if (p_DriveRecorder->LoadFromFile(OpenDialog1->GetFileName())) {
      UpdateFormCaption();
      // The next save starts in the folder of the opened file.
      SaveDialog1->SetInitialDir(std::filesystem::path(OpenDialog1->GetFileName()).parent_path().string());
    } else {
      TaskMessageDlg("Open Error", RewindorText(2), mtError, {mbOK}, 0);
    }
  }
  UpdateEditors(nullptr);
}

void TFormDriveRecorder::SaveFile() {
  if (SaveDialog1->Execute()) {
    const std::filesystem::path file = SaveDialog1->GetFileName();
    // The folder must exist before SaveToFile is tried.
    if (std::filesystem::is_directory(file.parent_path())) {
      if (p_DriveRecorder->SaveToFile(file.string()))
        UpdateFormCaption();
      else
        TaskMessageDlg("Save Error", RewindorText(3), mtError, {mbOK}, 0);
    }
    OpenDialog1->SetFileName(SaveDialog1->GetFileName());
  }
  UpdateEditors(nullptr);
}

// The user may be asked first, and a refusal leaves everything as it was. Rec is skipped when the
// recorder is already recording.
void TFormDriveRecorder::Recorded() {
  if (!CanBeginRecordingMessage(*p_DriveRecorder)) return;
  if (p_DriveRecorder->GetState() != DRStateType::_stRecording) p_DriveRecorder->Rec();
  UpdateEditors(nullptr);
  if (p_Toolbar) p_Toolbar->UpdateEditors(nullptr);
  UpdateFormCaption();
  PanelTime->SetCaption(GetTimeStrng(0));
  // Both names are cleared so that the new recording is not offered the previous file's name.
  OpenDialog1->SetFileName("");
  SaveDialog1->SetFileName("");
}

void TFormDriveRecorder::Stopped() {
  // Read before Stop, which ends the recording state that the caption below depends on.
  const bool recording = p_DriveRecorder->GetRecordingNow();
  p_DriveRecorder->Stop();
  UpdateEditors(nullptr);
  UpdateTime();
  UpdateFormCaption();
  // Must follow UpdateTime, which would otherwise decide what the panel shows; the panel ends with
  // the full recorded length.
  if (recording) PanelTime->SetCaption(GetTimeStrng(p_DriveRecorder->GetTimeLength()));
  if (p_Toolbar) p_Toolbar->UpdateEditors(nullptr);
  TrackBarPlay->SetPosition(0);
}

void TFormDriveRecorder::ShowOptions() {
  TFormRecorderOption* dialog = CreateComponent<TFormRecorderOption>(this);
  // The dialog works on the recorder's own settings object through a pointer, so the recorder must
  // stay alive until the dialog is freed.
  dialog->SetDriveRecorderSettings(&p_DriveRecorder->Settings());
  dialog->SetFormPosition(this);
  dialog->UpdateEditors(nullptr);
  dialog->ShowModal();
  // The form owns the dialog and would keep it until its own end; freeing it here stops one from
  // piling up at each call.
  dialog->Free();
  UpdateEditors(nullptr);
}

// The toolbar's slider is passed along when there is a toolbar, else null. The display is
// refreshed only when JumpToSlider reports true.
void TFormDriveRecorder::TrackBarPlayChange() {
  if (!p_DriveRecorder) return;
  if (JumpToSlider(*p_DriveRecorder, *TrackBarPlay, p_Toolbar ? p_Toolbar->TrackBarPlay : nullptr)) {
    UpdateTime();
    UpdateEditors(nullptr);
  }
}

void TFormDriveRecorder::SpinEditSpeedChange() {
  if (!p_DriveRecorder) return;
  SetTypedSpeed(*p_DriveRecorder, SpinEditSpeed->GetValue());
  // Taken back from the recorder after the change, so the next UpdateEditors sees no difference
  // and does not overwrite the box while the user is typing.
  p_ReplaySpeed = std::fabs(p_DriveRecorder->ReplaySpeedFactor());
}
