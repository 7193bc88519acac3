/*
 * Builds the options dialog and keeps its controls and the settings object in step. A control's
 * handler writes the new value to the settings and then calls Changed, which runs UpdateEditors to
 * show what follows from it, such as another box being cleared or a field disabled. UpdateEditors
 * takes the handlers off while it fills the controls, so that showing a value does not count as
 * editing it. The settings must be set before the first UpdateEditors call, which does nothing
 * without them.
 */
#include "RecorderOptionForm.h"

#include <cmath>
#include <filesystem>

#include "DRUtils.h"
#include "DriveRecorderSettings.h"
#include "RewindorResIDs.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

// The owner frees the box and the parent displays it, so the position counts from the parent's
// corner, not the form's. The caption is looked up by text number.
TCheckBox* Check(TComponent* aOwner, TWinControl* aParent, const char* aName, int aText, int aLeft, int aTop,
                 int aWidth) {
  TCheckBox* box = CreateControl<TCheckBox>(aOwner, aParent, aName, aLeft, aTop, aWidth, 17);
  box->SetCaption(RewindorText(aText));
  return box;
}

// Controls placed in the group later use it as parent, so moving the group moves them along.
TGroupBox* Group(TComponent* aOwner, TWinControl* aParent, const char* aName, int aText, int aLeft, int aTop,
                 int aWidth, int aHeight) {
  TGroupBox* group = CreateControl<TGroupBox>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  group->SetCaption(RewindorText(aText));
  return group;
}

// Shows whole numbers and holds them between the two limits. No value is set here; UpdateEditors
// supplies it from the settings.
TZqFloatSpinEdit* Number(TComponent* aOwner, TWinControl* aParent, const char* aName, int aLeft, int aTop,
                         double aMin, double aMax, double aStep, const std::string& aSuffix) {
  TZqFloatSpinEdit* edit = CreateControl<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, 90, 21);
  edit->SetDecimals(0);
  edit->SetMinValue(aMin);
  edit->SetMaxValue(aMax);
  edit->SetEnforceRange(true);
  edit->SetIncrement(aStep);
  edit->SetSuffix(aSuffix);
  return edit;
}

// An empty path counts as missing. With the error code, a path that cannot be examined gives false
// instead of throwing.
bool FolderExists(const std::string& aFolder) {
  std::error_code error;
  return !aFolder.empty() && std::filesystem::is_directory(aFolder, error);
}

}  // namespace

// The handlers are attached at the very end, because AttachEvents uses the controls created here.
TFormRecorderOption::TFormRecorderOption(TComponent* aOwner) : TForm(aOwner) {
  SetName("FormRecorderOption");
  SetBorderStyle(bsDialog);
  SetClientWidth(477);
  SetClientHeight(479);
  SetCaption(RewindorText(6));
  SetVisible(false);
  // The leading space keeps the unit apart from the number.
  const std::string seconds = " " + RewindorText(12);

  GroupRecord = Group(this, this, "GroupRecord", 27, 8, 8, 461, 250);
  CheckAutoRecording = Check(this, GroupRecord, "CheckAutoRecording", 10, 12, 20, 430);
  CheckConsiderLogRadius = Check(this, GroupRecord, "CheckConsiderLogRadius", 13, 12, 44, 260);
  LabelRadius = CreateControl<TLabel>(this, GroupRecord, "LabelRadius", 280, 46, 40, 13);
  LabelRadius->SetCaption(RewindorText(14));
  SpinEditLogRadius = Number(this, GroupRecord, "SpinEditLogRadius", 330, 42, 10, 100000, 10, " m");
  // Positions inside GroupRecord: this group ends at 70 + 74 = 144, just above the auto-save group
  // at 150, which ends at 242 within the height of 250.
  GroupRecordingTime = Group(this, GroupRecord, "GroupRecordingTime", 11, 12, 70, 437, 74);
  CheckTimeLimitation = Check(this, GroupRecordingTime, "CheckTimeLimitation", 25, 12, 20, 310);
  SpinEditRecordingTime = Number(this, GroupRecordingTime, "SpinEditRecordingTime", 330, 18, 1, 10000, 1, seconds);
  CheckLastRecording = Check(this, GroupRecordingTime, "CheckLastRecording", 26, 12, 46, 310);
  SpinEditLastTime = Number(this, GroupRecordingTime, "SpinEditLastTime", 330, 44, 1, 10000, 1, seconds);
  GroupAutoSave = Group(this, GroupRecord, "GroupAutoSave", 64, 12, 150, 437, 92);
  CheckEnabledAutoSave = Check(this, GroupAutoSave, "CheckEnabledAutoSave", 60, 12, 20, 410);
  CheckMakeDateFolder = Check(this, GroupAutoSave, "CheckMakeDateFolder", 65, 12, 42, 410);
  LabelAutoSaveFolder = CreateControl<TLabel>(this, GroupAutoSave, "LabelAutoSaveFolder", 12, 68, 100, 13);
  LabelAutoSaveFolder->SetCaption(RewindorText(62));
  EditAutoSaveFolder = CreateControl<TEdit>(this, GroupAutoSave, "EditAutoSaveFolder", 116, 64, 280, 21);
  ButtonAutoSaveFolder = CreateControl<TButton>(this, GroupAutoSave, "ButtonAutoSaveFolder", 400, 64, 25, 21);
  ButtonAutoSaveFolder->SetCaption("...");

  // The blocks are stacked with gaps of 4: GroupRecord ends at 258, this group runs from 262 to
  // 402, GroupOthers from 406 to 446, and the buttons start at 450. A changed height means moving
  // everything below it and adjusting the client height.
  GroupPlay = Group(this, this, "GroupPlay", 28, 8, 262, 461, 140);
  GroupDisableOnPlaying = Group(this, GroupPlay, "GroupDisableOnPlaying", 29, 12, 18, 437, 58);
  CheckReplayModelDelete = Check(this, GroupDisableOnPlaying, "CheckReplayModelDelete", 30, 12, 18, 410);
  CheckReplayNotCreate = Check(this, GroupDisableOnPlaying, "CheckReplayNotCreate", 31, 12, 36, 410);
  GroupCameraMode = Group(this, GroupPlay, "GroupCameraMode", 32, 12, 78, 437, 56);
  CheckCockpitView = Check(this, GroupCameraMode, "CheckCockpitView", 33, 12, 18, 410);
  CheckFollowView = Check(this, GroupCameraMode, "CheckFollowView", 34, 12, 36, 410);

  GroupOthers = Group(this, this, "GroupOthers", 35, 8, 406, 461, 40);
  LabelWorkFolder = CreateControl<TLabel>(this, GroupOthers, "LabelWorkFolder", 12, 18, 100, 13);
  LabelWorkFolder->SetCaption(RewindorText(15));
  EditWorkFolder = CreateControl<TEdit>(this, GroupOthers, "EditWorkFolder", 116, 14, 300, 21);
  ButtonWorkFolder = CreateControl<TButton>(this, GroupOthers, "ButtonWorkFolder", 420, 14, 25, 21);
  ButtonWorkFolder->SetCaption("...");

  ButtonOK = CreateControl<TButton>(this, this, "ButtonOK", 228, 450, 75, 25);
  ButtonOK->SetCaption(RewindorText(8));
  // Enter presses this button. It gets no modal result of its own, since that would close the
  // dialog before the input is checked.
  ButtonOK->SetDefault(true);
  ButtonCancel = CreateControl<TButton>(this, this, "ButtonCancel", 310, 450, 75, 25);
  ButtonCancel->SetCaption(RewindorText(9));
  // Escape presses this button, so it discards edits just as a click does.
  ButtonCancel->SetCancel(true);
  ButtonCancel->SetModalResult(mrCancel);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 392, 450, 75, 25);
  ButtonHelp->SetCaption(RewindorText(7));

  // Setting the result closes the dialog, so with bad input it stays open for correction.
  ButtonOK->OnClick = [this](TObject*) {
    if (CheckInputData()) SetModalResult(mrOk);
  };
  // Edits are already in the settings object by now, so closing alone would leave them in force;
  // reloading brings the stored values back.
  ButtonCancel->OnClick = [this](TObject*) {
    if (p_Settings) p_Settings->LoadFromRegistry();
  };
  ButtonHelp->OnClick = [](TObject*) {
    if (theApplicationServices) theApplicationServices->ShowHelp(10206);
  };
  // The number picks the prompt text for the folder dialog.
  ButtonAutoSaveFolder->OnClick = [this](TObject*) { BrowseFolder(EditAutoSaveFolder, 61); };
  ButtonWorkFolder->OnClick = [this](TObject*) { BrowseFolder(EditWorkFolder, 20); };
  AttachEvents();
}

// An owner at left 100 and 1000 wide, with this form 480 wide, gives 100 + 500 - 240 = 360.
// Without an owner only the final adjustment is made.
void TFormRecorderOption::SetFormPosition(TCustomForm* aOwnerForm) {
  if (aOwnerForm) {
    SetLeft(aOwnerForm->GetLeft() + aOwnerForm->GetWidth() / 2 - GetWidth() / 2);
    SetTop(aOwnerForm->GetTop() + aOwnerForm->GetHeight() / 2 - GetHeight() / 2);
  }
  AdjustFormPosition(this);
}

// Runs in the constructor and again after each UpdateEditors. Assigning replaces the earlier
// handler, so repeated calls do not add up. A control wired here must also be listed in
// DetachEvents.
void TFormRecorderOption::AttachEvents() {
  // Setters as plain functions: each handler keeps the form, its control and one pointer.
  using Settings = DriveRecorderSettingsClass;
  auto flag = [this](TCheckBox* aBox, void (*aSet)(Settings&, bool)) {
    // The box and the setter are captured by value because the handler outlives this call.
    aBox->OnClick = [this, aBox, aSet](TObject*) {
      if (!p_Settings) return;
      aSet(*p_Settings, aBox->GetChecked());
      Changed(aBox);
    };
  };
  flag(CheckAutoRecording, [](Settings& s, bool v) { s.SetAutoRecording(v); });
  flag(CheckConsiderLogRadius, [](Settings& s, bool v) { s.SetConsiderLogRadius(v); });
  flag(CheckTimeLimitation, [](Settings& s, bool v) { s.SetTimeLimitation(v); });
  flag(CheckLastRecording, [](Settings& s, bool v) { s.SetLastRecording(v); });
  flag(CheckEnabledAutoSave, [](Settings& s, bool v) { s.SetEnabledAutoSave(v); });
  flag(CheckMakeDateFolder, [](Settings& s, bool v) { s.SetMakeDateFolder(v); });
  flag(CheckReplayModelDelete, [](Settings& s, bool v) { s.SetReplayModelDelete(v); });
  flag(CheckReplayNotCreate, [](Settings& s, bool v) { s.SetReplayNotCreate(v); });
  SpinEditLogRadius->OnChange = [this](TObject*) {
    if (!p_Settings) return;
    p_Settings->SetLogRadius(SpinEditLogRadius->GetValue());
    // The sender is passed on so that the refresh leaves this field alone while the user types.
    Changed(SpinEditLogRadius);
  };
  auto time = [this](TZqFloatSpinEdit* aEdit, void (*aSet)(Settings&, int32_t)) {
    aEdit->OnChange = [this, aEdit, aSet](TObject*) {
      if (!p_Settings) return;
      // Rounds to the nearest whole number, as in 12.6 to 13, where a plain cast would cut it to
      // 12.
      aSet(*p_Settings, static_cast<int32_t>(std::lround(aEdit->GetValue())));
      Changed(aEdit);
    };
  };
  time(SpinEditRecordingTime, [](Settings& s, int32_t v) { s.SetRecordingTime(v); });
  time(SpinEditLastTime, [](Settings& s, int32_t v) { s.SetLastTime(v); });
  // Each change of the text is stored, even a half-typed path; whether the folder exists is
  // checked only on OK.
  auto folder = [this](TEdit* aEdit, void (*aSet)(Settings&, const std::string&)) {
    aEdit->OnChange = [this, aEdit, aSet](TObject*) {
      if (!p_Settings) return;
      aSet(*p_Settings, aEdit->GetText());
      Changed(aEdit);
    };
  };
  folder(EditAutoSaveFolder, [](Settings& s, const std::string& v) { s.SetAutoSaveFolder(v); });
  folder(EditWorkFolder, [](Settings& s, const std::string& v) { s.SetWorkFolder(v); });
  // Each box names the other as its partner, which CameraClick clears when both are ticked.
  CheckCockpitView->OnClick = [this](TObject*) { CameraClick(CheckCockpitView, CheckFollowView); };
  CheckFollowView->OnClick = [this](TObject*) { CameraClick(CheckFollowView, CheckCockpitView); };
}

// A control left out of these lists would keep its handler during UpdateEditors, and filling it
// could write to the settings and start another refresh.
void TFormRecorderOption::DetachEvents() {
  for (TCheckBox* box : {CheckAutoRecording, CheckConsiderLogRadius, CheckTimeLimitation, CheckLastRecording,
                         CheckEnabledAutoSave, CheckMakeDateFolder, CheckReplayModelDelete, CheckReplayNotCreate,
                         CheckCockpitView, CheckFollowView})
    box->OnClick = nullptr;
  // The casts give the list a single element type, as the spin edits are handled here through
  // their TEdit base.
  for (TEdit* edit : {static_cast<TEdit*>(SpinEditLogRadius), static_cast<TEdit*>(SpinEditRecordingTime),
                      static_cast<TEdit*>(SpinEditLastTime), EditAutoSaveFolder, EditWorkFolder})
    edit->OnChange = nullptr;
}

// Two boxes express three views: cockpit, rear, or fixed when neither is ticked. With cockpit on,
// ticking the follow box clears the cockpit box and stores _cvRearView; unticking it again stores
// _cvFix.
void TFormRecorderOption::CameraClick(TCheckBox* aClicked, TCheckBox* aOther) {
  if (!p_Settings) return;
  if (aClicked->GetChecked() && aOther->GetChecked()) {
    // The other box's handler is set aside while it is cleared, or the change could call this
    // method again with the roles swapped.
    TNotifyEvent handler = std::move(aOther->OnClick);
    aOther->OnClick = nullptr;
    aOther->SetChecked(false);
    aOther->OnClick = std::move(handler);
  }
  if (CheckCockpitView->GetChecked())
    p_Settings->SetCameraView(DRCameraViewType::_cvCockpit);
  else if (CheckFollowView->GetChecked())
    p_Settings->SetCameraView(DRCameraViewType::_cvRearView);
  else
    p_Settings->SetCameraView(DRCameraViewType::_cvFix);
  Changed(aClicked);
}

void TFormRecorderOption::UpdateEditors(TObject* aSender) {
  if (!p_Settings) return;
  DetachEvents();
  // The destructor puts the handlers back however the method ends, even by an exception; without
  // them the controls would no longer reach the settings.
  struct Reattach {
    TFormRecorderOption* form;
    ~Reattach() { form->AttachEvents(); }
  } reattach{this};
  const DriveRecorderSettingsClass& s = *p_Settings;
  CheckAutoRecording->SetChecked(s.AutoRecording());
  CheckConsiderLogRadius->SetChecked(s.ConsiderLogRadius());
  CheckEnabledAutoSave->SetChecked(s.EnabledAutoSave());
  CheckMakeDateFolder->SetChecked(s.MakeDateFolder());
  CheckReplayModelDelete->SetChecked(s.ReplayModelDelete());
  CheckReplayNotCreate->SetChecked(s.ReplayNotCreate());
  CheckCockpitView->SetChecked(s.CameraView() == DRCameraViewType::_cvCockpit);
  CheckFollowView->SetChecked(s.CameraView() == DRCameraViewType::_cvRearView);
  // Rewriting the field being edited could disturb the typing, so the sender is skipped here and
  // below.
  if (aSender != SpinEditLogRadius) SpinEditLogRadius->SetValue(s.LogRadius());
  SpinEditLogRadius->SetEnabled(s.ConsiderLogRadius());
  // Ticking one time option clears the other in the settings, and these two lines bring the other
  // box into line.
  if (aSender != CheckTimeLimitation) CheckTimeLimitation->SetChecked(s.TimeLimitation());
  if (aSender != CheckLastRecording) CheckLastRecording->SetChecked(s.LastRecording());
  // Automatic recording only disables the time options; their values are kept for when it is
  // switched off.
  CheckTimeLimitation->SetEnabled(!s.AutoRecording());
  CheckLastRecording->SetEnabled(!s.AutoRecording());
  if (aSender != SpinEditRecordingTime) SpinEditRecordingTime->SetValue(s.RecordingTime());
  if (aSender != SpinEditLastTime) SpinEditLastTime->SetValue(s.LastTime());
  // Reads the boxes rather than the settings, so this must come after they have been updated
  // above. After ticking CheckLastRecording, the recording time is disabled and the last time
  // enabled.
  SpinEditRecordingTime->SetEnabled(!s.AutoRecording() && CheckTimeLimitation->GetChecked());
  SpinEditLastTime->SetEnabled(!s.AutoRecording() && CheckLastRecording->GetChecked());
  if (aSender != EditAutoSaveFolder) EditAutoSaveFolder->SetText(s.AutoSaveFolder());
  if (aSender != EditWorkFolder) EditWorkFolder->SetText(s.WorkFolder());
}

std::string TFormRecorderOption::InputProblems() const {
  std::string problems;
  auto line = [&problems](int aText) { problems += RewindorText(aText) + "\r\n"; };
  // Tests the rounded value, the same one the change handler stores: 0.4 becomes 0 and is refused,
  // 0.5 becomes 1 and passes.
  auto badTime = [](const TZqFloatSpinEdit* aEdit) {
    const long value = std::lround(aEdit->GetValue());
    return value < 1 || value > 99999;
  };
  // A time is checked only while its option is on, so a value not in use cannot block OK.
  if (p_Settings && p_Settings->TimeLimitation() && badTime(SpinEditRecordingTime)) line(17);
  if (p_Settings && p_Settings->LastRecording() && badTime(SpinEditLastTime)) line(17);
  // An empty auto-save folder is accepted because it means the default one. The work folder has no
  // such exception, so leaving it empty is a problem.
  if (!EditAutoSaveFolder->GetText().empty() && !FolderExists(EditAutoSaveFolder->GetText())) line(66);
  if (!FolderExists(EditWorkFolder->GetText())) line(19);
  return problems;
}

// Saves only when there are no problems, and then everything at once. Without settings it still
// returns true, with nothing saved.
bool TFormRecorderOption::CheckInputData() {
  const std::string problems = InputProblems();
  if (!problems.empty()) {
    TaskMessageDlg("Input Error", problems, mtError, {mbOK}, 0);
    return false;
  }
  if (p_Settings) p_Settings->SaveToRegistry();
  return true;
}

void TFormRecorderOption::BrowseFolder(TEdit* aEdit, int aPrompt) {
  std::string folder = aEdit->GetText();
  // If no folder is picked the field keeps its text. A picked one is only put in the field;
  // storing it is left to the field's change handler.
  if (SelectDirectory(RewindorText(aPrompt), "", folder)) aEdit->SetText(folder);
}
