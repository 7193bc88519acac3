/*
 * Builds the settings dialog in code and keeps two states side by side: the p_ fields hold the
 * applied values, the controls what the user sees. The setters write both, and CheckChange
 * compares them to decide whether the Apply button is enabled. Setters wrap their control changes
 * in Quietly, whose counter makes the handlers ignore changes that do not come from the user.
 * Text, port and check box edits wait for Apply, which copies them into the fields and then calls
 * the owner's callbacks, while the visible limit boxes store and save each edit at once.
 */
#include "keltdsSettingForm.h"

#include <cmath>


namespace {

// aOwner frees the control and aParent shows it and gives the origin of its coordinates, here and
// in the helpers below. The 3 added to aTop brings a label 16 high to about the middle of an edit
// 21 high that is given the same aTop.
TLabel* Label(TComponent* aOwner, TWinControl* aParent, const std::string& aName, const std::string& aCaption,
              int aLeft, int aTop) {
  TLabel* label = CreateControl<TLabel>(aOwner, aParent, aName, aLeft, aTop + 3, 120, 16);
  label->SetCaption(aCaption);
  return label;
}

TGroupBox* Group(TComponent* aOwner, TWinControl* aParent, const std::string& aName, const std::string& aCaption,
                 int aLeft, int aTop, int aWidth, int aHeight) {
  TGroupBox* group = CreateControl<TGroupBox>(aOwner, aParent, aName, aLeft, aTop, aWidth, aHeight);
  group->SetCaption(aCaption);
  return group;
}

TCheckBox* Check(TComponent* aOwner, TWinControl* aParent, const std::string& aName, const std::string& aCaption,
                 int aLeft, int aTop) {
  TCheckBox* box = CreateControl<TCheckBox>(aOwner, aParent, aName, aLeft, aTop, 100, 20);
  box->SetCaption(aCaption);
  return box;
}

// Read only, because these boxes show values and take none: CheckChange and ButtonApplyClick leave
// them out, and CleanParameterDisplay empties them.
TEdit* Display(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop) {
  TEdit* edit = CreateControl<TEdit>(aOwner, aParent, aName, aLeft, aTop, 90, 21);
  edit->SetReadOnly(true);
  return edit;
}

// aStep is what one spin adds, and aDecimals how many digits are shown. The bounds are set before
// the range is enforced, so the box is not held to its previous bounds in between.
TZqFloatSpinEdit* Limit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft, int aTop,
                        int aDecimals, double aStep, double aMin, double aMax, const std::string& aUnit) {
  TZqFloatSpinEdit* edit = CreateControl<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, 90, 21);
  edit->SetDecimals(aDecimals);
  edit->SetIncrement(aStep);
  edit->SetMinValue(aMin);
  edit->SetMaxValue(aMax);
  edit->SetEnforceRange(true);
  edit->SetSuffix(aUnit);
  return edit;
}

// The box works with doubles and the field is a float, so an exact comparison would find changes
// nobody made: 0.1f widened to double is about 0.1000000015, not 0.1.
bool SameLimit(double aShown, float aField) { return std::abs(aShown - aField) < TFormRibbonConfig::LIMIT_TOLERANCE; }

}  // namespace

// The controls are created and given their start values first, and the handlers are attached at
// the end. In the other order a change during building could reach EditReaction while later
// controls do not exist yet.
TFormRibbonConfig::TFormRibbonConfig(TComponent* owner) : TForm(owner) {
  SetName("FormRibbonConfig");
  SetCaption("Keltoniaドライブシミュレータ設定");
  SetBorderStyle(bsDialog);
  // Without border icons the title bar has no close button, which leaves ButtonClose, and with it
  // FOnCloseProc, as the dialog's way out.
  SetBorderIcons({});
  SetBounds(0, 0, 520, 470);
  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 4, 4, 504, 390);
  // Setting the page control is what puts a sheet among the tabs; the form stays its owner. Tabs
  // appear in the order of the calls below.
  auto page = [this](const std::string& aName, const std::string& aCaption) {
    TTabSheet* sheet = CreateComponent<TTabSheet>(this);
    sheet->SetName(aName);
    sheet->SetCaption(aCaption);
    sheet->SetPageControl(PageControl);
    return sheet;
  };
  TabSheetSteeringBrake = page("TabSheetSteeringBrake", "JRC製ステアリング・ブレーキ");
  TabSheetAcceleratorPedal = page("TabSheetAcceleratorPedal", "アクセルペダル");
  TabSheetGameController = page("TabSheetGameController", "ゲームコントローラー");
  // Only the tab is hidden. Its check box is still created, because the setter, CheckChange and
  // ButtonApplyClick all use it.
  TabSheetGameController->SetTabVisible(false);
  PageControl->SetActivePage(TabSheetSteeringBrake);

  // ---- the steering and brake unit
  TGroupBox* udp = Group(this, TabSheetSteeringBrake, "GroupBoxUDP", "UDP通信", 4, 4, 490, 150);
  TGroupBox* connect = Group(this, udp, "GroupBoxUDPConnect", "接続", 8, 18, 110, 70);
  CheckBoxUDPEnable = Check(this, connect, "CheckBoxUDPEnable", "有効", 8, 18);
  CheckBoxUDPOnlyDriving = Check(this, connect, "CheckBoxUDPOnlyDriving", "運転時のみ", 8, 42);
  TGroupBox* send = Group(this, udp, "GroupBoxUDPSend", "送信", 124, 18, 170, 70);
  Label(this, send, "LabelUDPSendIP", "IPアドレス:", 8, 18);
  EditUDPSendIP = CreateControl<TEdit>(this, send, "EditUDPSendIP", 70, 18, 90, 21);
  Label(this, send, "LabelUDPSendPort", "ポート:", 8, 42);
  ZqSpinEditUDPSendPort = CreateControl<TZqSpinEdit>(this, send, "ZqSpinEditUDPSendPort", 70, 42, 90, 21);
  TGroupBox* receive = Group(this, udp, "GroupBoxUDPReceive", "受信", 300, 18, 170, 70);
  Label(this, receive, "LabelUDPReceiveIP", "IPアドレス:", 8, 18);
  EditUDPReceiveIP = CreateControl<TEdit>(this, receive, "EditUDPReceiveIP", 70, 18, 90, 21);
  Label(this, receive, "LabelUDPReceivePort", "ポート:", 8, 42);
  ZqSpinEditUDPReceivePort = CreateControl<TZqSpinEdit>(this, receive, "ZqSpinEditUDPReceivePort", 70, 42, 90, 21);
  TGroupBox* udpLog = Group(this, udp, "GroupBoxUDPLog", "ログ記録", 8, 92, 230, 48);
  CheckBoxUDPLogEnable = Check(this, udpLog, "CheckBoxUDPLogEnable", "有効", 8, 18);
  CheckBoxUDPLogOnlyDriving = Check(this, udpLog, "CheckBoxUDPLogOnlyDriving", "運転時のみ", 116, 18);

  TGroupBox* steering = Group(this, TabSheetSteeringBrake, "GroupBoxSteering", "ステアリング", 4, 158, 240, 200);
  CheckBoxSteeringEnable = Check(this, steering, "CheckBoxSteeringEnable", "有効", 8, 18);
  Label(this, steering, "LabelSteeringRealState", "ステアリング角度:", 8, 44);
  EditSteeringRealState = Display(this, steering, "EditSteeringRealState", 140, 44);
  Label(this, steering, "LabelSteeringCurrentInput", "現在Terravox入力:", 8, 70);
  EditSteeringCurrentInput = Display(this, steering, "EditSteeringCurrentInput", 140, 70);
  Label(this, steering, "LabelSteeringInputMax", "最大角度:", 8, 96);
  // The maximum may go up to 540 degrees, one and a half turns, while the minimum below ends at
  // 360.
  ZqFloatSpinEditSteeringInputMax =
      Limit(this, steering, "ZqFloatSpinEditSteeringInputMax", 140, 96, 2, 0.1, -360, 540, "°");
  TLabel* minLabel = Label(this, steering, "LabelSteeringInputMin", "最小角度:", 8, 122);
  ZqFloatSpinEditSteeringInputMin =
      Limit(this, steering, "ZqFloatSpinEditSteeringInputMin", 140, 122, 2, 1, -360, 360, "°");
  // Hidden from the user but still in use: SetSteeringMin writes the box, and ButtonApplyClick
  // reads it back into the field.
  minLabel->SetVisible(false);
  ZqFloatSpinEditSteeringInputMin->SetVisible(false);

  TGroupBox* brake = Group(this, TabSheetSteeringBrake, "GroupBoxBrake", "ブレーキ", 250, 158, 244, 200);
  CheckBoxBrakeEnable = Check(this, brake, "CheckBoxBrakeEnable", "有効", 8, 18);
  Label(this, brake, "LabelBrakeRealState", "ブレーキストローク長:", 8, 44);
  EditBrakeRealState = Display(this, brake, "EditBrakeRealState", 144, 44);
  Label(this, brake, "LabelBrakeCurrentInput", "現在Terravox入力:", 8, 70);
  EditBrakeCurrentInput = Display(this, brake, "EditBrakeCurrentInput", 144, 70);
  Label(this, brake, "LabelBrakeInputMin", "最小ブレーキストローク:", 8, 96);
  // Three decimals resolve a millimetre, while one spin moves the limit by 0.1 m; finer values
  // have to be typed.
  ZqFloatSpinEditBrakeInputMin = Limit(this, brake, "ZqFloatSpinEditBrakeInputMin", 144, 96, 3, 0.1, -1.5, 1.5, "m");
  Label(this, brake, "LabelBrakeInputMax", "最大ブレーキストローク::", 8, 122);
  ZqFloatSpinEditBrakeInputMax = Limit(this, brake, "ZqFloatSpinEditBrakeInputMax", 144, 122, 3, 0.1, -1.5, 1.5, "m");

  // ---- the analog pedal unit
  TGroupBox* unit = Group(this, TabSheetAcceleratorPedal, "GroupBoxAnalogUnit", "アナログI/Oユニット", 4, 4, 490, 150);
  TGroupBox* unitConnect = Group(this, unit, "GroupBoxAnalogUnitConnect", "接続", 8, 18, 110, 70);
  CheckBoxAnalogUnitEnable = Check(this, unitConnect, "CheckBoxAnalogUnitEnable", "有効", 8, 18);
  CheckBoxAnalogUnitOnlyDriving = Check(this, unitConnect, "CheckBoxAnalogUnitOnlyDriving", "運転時のみ", 8, 42);
  Label(this, unit, "LabelAnalogUnitName", "デバイス名:", 124, 18);
  ComboBoxAnalogUnitName = CreateControl<TComboBox>(this, unit, "ComboBoxAnalogUnitName", 210, 18, 140, 21);
  Label(this, unit, "LabelAnalogUnitPort", "ポート番号:", 124, 44);
  ZqSpinEditAnalogUnitPort = CreateControl<TZqSpinEdit>(this, unit, "ZqSpinEditAnalogUnitPort", 210, 44, 60, 21);
  ZqSpinEditAnalogUnitPort->SetMinValue(0);
  ZqSpinEditAnalogUnitPort->SetMaxValue(7);
  TGroupBox* unitLog = Group(this, unit, "GroupBoxAnalogUnitLog", "ログ記録", 8, 92, 230, 48);
  CheckBoxAnalogUnitLogEnable = Check(this, unitLog, "CheckBoxAnalogUnitLogEnable", "有効", 8, 18);
  CheckBoxAnalogUnitLogOnlyDriving = Check(this, unitLog, "CheckBoxAnalogUnitLogOnlyDriving", "運転時のみ", 116, 18);
  TGroupBox* pedal = Group(this, TabSheetAcceleratorPedal, "GroupBoxAccelerator", "アクセル", 4, 158, 490, 150);
  CheckBoxAcceleratorPedalEnable = Check(this, pedal, "CheckBoxAcceleratorPedalEnable", "有効", 8, 18);
  Label(this, pedal, "LabelAcceleratorPedalRealState", "位置電圧:", 8, 44);
  EditAcceleratorPedalRealState = Display(this, pedal, "EditAcceleratorPedalRealState", 140, 44);
  Label(this, pedal, "LabelACCCurrentInput", "現在Terravox入力:", 8, 70);
  EditACCCurrentInput = Display(this, pedal, "EditACCCurrentInput", 140, 70);
  Label(this, pedal, "LabelAcceleratorPedalInputMin", "最小電圧:", 8, 96);
  ZqFloatSpinEditAcceleratorPedalInputMin =
      Limit(this, pedal, "ZqFloatSpinEditAcceleratorPedalInputMin", 140, 96, 2, 0.1, 0, 10, "V");
  Label(this, pedal, "LabelAcceleratorPedalInputMax", "最大電圧:", 8, 122);
  ZqFloatSpinEditAcceleratorPedalInputMax =
      Limit(this, pedal, "ZqFloatSpinEditAcceleratorPedalInputMax", 140, 122, 2, 0.1, 0, 10, "V");

  TGroupBox* controller = Group(this, TabSheetGameController, "GroupBoxGameController", "接続", 4, 4, 200, 48);
  CheckBoxGameController = Check(this, controller, "CheckBoxGameController", "有効", 8, 18);

  CheckBoxAuto = Check(this, this, "CheckBoxAuto", "次回起動時自動接続", 8, 404);
  CheckBoxAuto->SetWidth(160);
  ButtonUserVariable = CreateControl<TButton>(this, this, "ButtonUserVariable", 200, 400, 100, 25);
  ButtonUserVariable->SetCaption("ユーザー変数");
  ButtonApply = CreateControl<TButton>(this, this, "ButtonApply", 320, 400, 85, 25);
  ButtonApply->SetCaption("適用");
  ButtonClose = CreateControl<TButton>(this, this, "ButtonClose", 414, 400, 85, 25);
  ButtonClose->SetCaption("閉じる");
  // Only the boxes are ticked here. The p_ fields keep their initial values until a setter or
  // Apply writes them.
  Quietly([this] {
    CheckBoxSteeringEnable->SetChecked(true);
    CheckBoxBrakeEnable->SetChecked(true);
    CheckBoxAcceleratorPedalEnable->SetChecked(true);
  });

  // ---- what the user's edits do
  auto edited = [this](TObject*) { EditReaction(); };
  // The list holds base class pointers because the controls are of different classes. The limit
  // boxes are missing on purpose: they get handlers of their own below, which save directly.
  for (TControl* control : std::initializer_list<TControl*>{EditUDPSendIP, EditUDPReceiveIP, ZqSpinEditUDPSendPort,
                                                          ZqSpinEditUDPReceivePort, ZqSpinEditAnalogUnitPort,
                                                          ComboBoxAnalogUnitName})
    control->OnChange = edited;
  // Every check box leads to the same reaction, because a click on one may enable, clear or tick
  // others, and that has to be settled before the Apply button is judged.
  for (TCheckBox* box : {CheckBoxUDPEnable, CheckBoxUDPOnlyDriving, CheckBoxUDPLogEnable, CheckBoxUDPLogOnlyDriving,
                         CheckBoxSteeringEnable, CheckBoxBrakeEnable, CheckBoxAnalogUnitEnable,
                         CheckBoxAnalogUnitOnlyDriving, CheckBoxAnalogUnitLogEnable, CheckBoxAnalogUnitLogOnlyDriving,
                         CheckBoxAcceleratorPedalEnable, CheckBoxAuto, CheckBoxGameController})
    box->OnClick = edited;
  // The names are fetched when the list is opened, not here, so building the form does not touch
  // the device callback.
  ComboBoxAnalogUnitName->OnDropDown = [this](TObject*) { ComboBoxAnalogUnitNameDropDown(); };
  // The save callback is looked up through this when the edit happens, not when the handler is
  // attached, so one assigned after construction is still found.
  ZqFloatSpinEditSteeringInputMax->OnChange = [this](TObject*) {
    LimitEdited(p_SteeringMax, ZqFloatSpinEditSteeringInputMax, FOnSaveSteeringMaxProc);
  };
  ZqFloatSpinEditBrakeInputMax->OnChange = [this](TObject*) {
    LimitEdited(p_BrakeMax, ZqFloatSpinEditBrakeInputMax, FOnSaveBrakeMaxProc);
  };
  ZqFloatSpinEditBrakeInputMin->OnChange = [this](TObject*) {
    LimitEdited(p_BrakeMin, ZqFloatSpinEditBrakeInputMin, FOnSaveBrakeMinProc);
  };
  ZqFloatSpinEditAcceleratorPedalInputMax->OnChange = [this](TObject*) {
    LimitEdited(p_ACCMax, ZqFloatSpinEditAcceleratorPedalInputMax, FOnSaveACCMaxProc);
  };
  ZqFloatSpinEditAcceleratorPedalInputMin->OnChange = [this](TObject*) {
    LimitEdited(p_ACCMin, ZqFloatSpinEditAcceleratorPedalInputMin, FOnSaveACCMinProc);
  };
  // This box has no save callback, so it does not go through LimitEdited. It needs its own p_Quiet
  // test for that reason, and a change just updates the Apply button.
  ZqFloatSpinEditSteeringInputMin->OnChange = [this](TObject*) {
    if (!p_Quiet) EnabledUI();
  };
  ButtonApply->OnClick = [this](TObject*) { ButtonApplyClick(); };
  ButtonClose->OnClick = [this](TObject*) { ButtonCloseClick(); };
  ButtonUserVariable->OnClick = [this](TObject*) { ButtonUserVariableClick(); };
  // The setters do not refresh the dependent boxes or the Apply button, so this is done each time
  // the form is shown.
  OnShow = [this](TObject*) { FormShow(); };
}

// Runs a change that the handlers must not take for the user's edit. It relies on a control
// calling its handler within the change itself, not later. The counter, unlike a flag, would keep
// an outer call quiet after an inner one returns. On an exception it is lowered before rethrowing,
// or the dialog would ignore every edit from then on.
template <class Change>
void TFormRibbonConfig::Quietly(Change aChange) {
  ++p_Quiet;
  try {
    aChange();
  } catch (...) {
    --p_Quiet;
    throw;
  }
  --p_Quiet;
}

// ---------------------------------------------------------------- setters

void TFormRibbonConfig::SetUDPSendIP(const std::string& aValue) {
  // The pattern of all setters below: the applied value goes into the field, then into the control
  // without a reaction. Afterwards the two agree, so this setting alone does not enable Apply. The
  // button itself is not refreshed here; that is left to EnabledUI.
  p_UDPSendIP = aValue;
  Quietly([&] { EditUDPSendIP->SetText(aValue); });
}
void TFormRibbonConfig::SetUDPSendPort(int32_t aValue) {
  p_UDPSendPort = aValue;
  Quietly([&] { ZqSpinEditUDPSendPort->SetValue(aValue); });
}
void TFormRibbonConfig::SetUDPReceiveIP(const std::string& aValue) {
  p_UDPReceiveIP = aValue;
  Quietly([&] { EditUDPReceiveIP->SetText(aValue); });
}
void TFormRibbonConfig::SetUDPReceivePort(int32_t aValue) {
  p_UDPReceivePort = aValue;
  Quietly([&] { ZqSpinEditUDPReceivePort->SetValue(aValue); });
}
void TFormRibbonConfig::SetUDPConnectEnable(bool aValue) {
  p_UDPConnectEnable = aValue;
  Quietly([&] { CheckBoxUDPEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetUDPConnectOnlyOnDriving(bool aValue) {
  p_UDPConnectOnlyOnDriving = aValue;
  Quietly([&] { CheckBoxUDPOnlyDriving->SetChecked(aValue); });
}
void TFormRibbonConfig::SetUDPLogEnable(bool aValue) {
  p_UDPLogEnable = aValue;
  Quietly([&] { CheckBoxUDPLogEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetUDPLogOnlyOnDriving(bool aValue) {
  p_UDPLogOnlyOnDriving = aValue;
  Quietly([&] { CheckBoxUDPLogOnlyDriving->SetChecked(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitDeviceName(const std::string& aValue) {
  p_AnalogUnitDeviceName = aValue;
  Quietly([&] { ComboBoxAnalogUnitName->SetText(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitDevicePort(int32_t aValue) {
  p_AnalogUnitDevicePort = aValue;
  // The field keeps aValue as given. If it lies outside 0 to 7 and the box limits it, the two
  // differ and CheckChange reports an edit waiting for Apply.
  Quietly([&] { ZqSpinEditAnalogUnitPort->SetValue(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitConnectEnable(bool aValue) {
  p_AnalogUnitConnectEnable = aValue;
  Quietly([&] { CheckBoxAnalogUnitEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitConnectOnlyOnDriving(bool aValue) {
  p_AnalogUnitConnectOnlyOnDriving = aValue;
  Quietly([&] { CheckBoxAnalogUnitOnlyDriving->SetChecked(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitLogEnable(bool aValue) {
  p_AnalogUnitLogEnable = aValue;
  Quietly([&] { CheckBoxAnalogUnitLogEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetAnalogUnitLogOnlyOnDriving(bool aValue) {
  p_AnalogUnitLogOnlyOnDriving = aValue;
  Quietly([&] { CheckBoxAnalogUnitLogOnlyDriving->SetChecked(aValue); });
}
void TFormRibbonConfig::SetSteeringEnable(bool aValue) {
  p_SteeringEnable = aValue;
  Quietly([&] { CheckBoxSteeringEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetSteeringMax(float aValue) {
  p_SteeringMax = aValue;
  // The float widens to a double, and the box may round it to its two decimals. The small
  // difference this leaves is what SameLimit allows for.
  Quietly([&] { ZqFloatSpinEditSteeringInputMax->SetValue(aValue); });
}
void TFormRibbonConfig::SetSteeringMin(float aValue) {
  p_SteeringMin = aValue;
  Quietly([&] { ZqFloatSpinEditSteeringInputMin->SetValue(aValue); });
}
void TFormRibbonConfig::SetBrakeEnable(bool aValue) {
  p_BrakeEnable = aValue;
  Quietly([&] { CheckBoxBrakeEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetBrakeMax(float aValue) {
  p_BrakeMax = aValue;
  Quietly([&] { ZqFloatSpinEditBrakeInputMax->SetValue(aValue); });
}
void TFormRibbonConfig::SetbrakeMin(float aValue) {
  p_BrakeMin = aValue;
  Quietly([&] { ZqFloatSpinEditBrakeInputMin->SetValue(aValue); });
}
void TFormRibbonConfig::SetACCEnable(bool aValue) {
  p_ACCEnable = aValue;
  Quietly([&] { CheckBoxAcceleratorPedalEnable->SetChecked(aValue); });
}
void TFormRibbonConfig::SetACCMax(float aValue) {
  p_ACCMax = aValue;
  Quietly([&] { ZqFloatSpinEditAcceleratorPedalInputMax->SetValue(aValue); });
}
void TFormRibbonConfig::SetACCMin(float aValue) {
  p_ACCMin = aValue;
  Quietly([&] { ZqFloatSpinEditAcceleratorPedalInputMin->SetValue(aValue); });
}
void TFormRibbonConfig::SetAutoConnect(bool aValue) {
  // Only stores the choice; nothing is connected here.
  p_AutoConnect = aValue;
  Quietly([&] { CheckBoxAuto->SetChecked(aValue); });
}
void TFormRibbonConfig::SetGameControllerEnable(bool aValue) {
  // The box sits on the hidden tab, so the user cannot change this value in the dialog, and Apply
  // hands it through as it was set.
  p_GameControllerEnable = aValue;
  Quietly([&] { CheckBoxGameController->SetChecked(aValue); });
}

// ---------------------------------------------------------------- reactions

void TFormRibbonConfig::EditReaction() {
  // Changes made under Quietly end here. Without this test the boxes altered by CheckBoxEnableUI
  // would call this method again, which would call CheckBoxEnableUI in turn.
  if (p_Quiet) return;
  // The callback goes first, so that EnabledUI judges the state it leaves behind, including any
  // setter it may have called.
  DataIsEditedAndStopConnect();
  EnabledUI();
}

// A limit counts at once, without Apply. aField is one of the p_ limits, and it takes the new
// value before aSave runs, so the callback finds it there. As field and box agree again, such an
// edit does not by itself enable Apply. Unlike EditReaction, this does not call
// FOnAfterEditAndApplyProc.
void TFormRibbonConfig::LimitEdited(float& aField, TZqFloatSpinEdit* aEdit, const TkeltdsFormProc& aSave) {
  if (p_Quiet) return;
  aField = static_cast<float>(aEdit->GetValue());
  // With no callback set, the field has still changed and the limit holds for this form.
  if (aSave) aSave();
  EnabledUI();
}

// Calls the same callback as the end of ButtonApplyClick. It takes no argument, so the owner is
// not told whether an edit or an Apply came before.
void TFormRibbonConfig::DataIsEditedAndStopConnect() {
  if (FOnAfterEditAndApplyProc) FOnAfterEditAndApplyProc();
}

// The dependent boxes are settled first, because that may tick or clear some of them and the
// comparison has to see the final state. CheckChange is true when nothing differs, hence the
// negation.
void TFormRibbonConfig::EnabledUI() {
  CheckBoxEnableUI();
  ButtonApply->SetEnabled(!CheckChange());
}

void TFormRibbonConfig::CheckBoxEnableUI() {
  // The whole adjustment is one quiet change, so the user's single click causes one reaction,
  // however many boxes follow it.
  Quietly([this] {
    const bool udp = CheckBoxUDPEnable->GetChecked();
    for (TCheckBox* box : {CheckBoxUDPOnlyDriving, CheckBoxUDPLogEnable, CheckBoxUDPLogOnlyDriving,
                           CheckBoxSteeringEnable, CheckBoxBrakeEnable}) {
      box->SetEnabled(udp);
      // A disabled box is also cleared, so Apply stores false for it. Enabling UDP again makes
      // these boxes usable but does not bring their ticks back.
      if (!udp) box->SetChecked(false);
    }
    // The pedal depends on the analog unit in the way steering and brake depend on UDP, so the two
    // connections can be switched independently.
    const bool unit = CheckBoxAnalogUnitEnable->GetChecked();
    for (TCheckBox* box : {CheckBoxAcceleratorPedalEnable, CheckBoxAnalogUnitOnlyDriving,
                           CheckBoxAnalogUnitLogEnable, CheckBoxAnalogUnitLogOnlyDriving}) {
      box->SetEnabled(unit);
      if (!unit) box->SetChecked(false);
    }
    // A box that limits logging to driving means nothing without logging, so it is cleared along
    // with it. This comes before the rule below, which ticks the same box only while logging is
    // on.
    if (!CheckBoxUDPLogEnable->GetChecked()) CheckBoxUDPLogOnlyDriving->SetChecked(false);
    if (!CheckBoxAnalogUnitLogEnable->GetChecked()) CheckBoxAnalogUnitLogOnlyDriving->SetChecked(false);
    // A link that is connected only while driving can log only then, so the log box follows. If
    // the user unticks it with both other boxes ticked, it is ticked again at once.
    if (CheckBoxUDPLogEnable->GetChecked() && CheckBoxUDPOnlyDriving->GetChecked())
      CheckBoxUDPLogOnlyDriving->SetChecked(true);
    if (CheckBoxAnalogUnitLogEnable->GetChecked() && CheckBoxAnalogUnitOnlyDriving->GetChecked())
      CheckBoxAnalogUnitLogOnlyDriving->SetChecked(true);
  });
  // The display boxes have no handlers attached in this form, so emptying them needs no Quietly.
  CleanParameterDisplay();
}

// True when every control agrees with its applied value, that is, when there is nothing to apply.
// A new setting needs a term here as well as a setter and a line in ButtonApplyClick; without the
// term, editing it would leave Apply disabled.
bool TFormRibbonConfig::CheckChange() const {
  // Texts must match exactly, so even an added blank counts as an edit, while the limits further
  // down only have to agree within LIMIT_TOLERANCE.
  return EditUDPSendIP->GetText() == p_UDPSendIP && EditUDPReceiveIP->GetText() == p_UDPReceiveIP &&
         ZqSpinEditUDPSendPort->GetValue() == p_UDPSendPort && ZqSpinEditUDPReceivePort->GetValue() == p_UDPReceivePort &&
         CheckBoxUDPEnable->GetChecked() == p_UDPConnectEnable &&
         CheckBoxUDPOnlyDriving->GetChecked() == p_UDPConnectOnlyOnDriving &&
         CheckBoxUDPLogEnable->GetChecked() == p_UDPLogEnable &&
         CheckBoxUDPLogOnlyDriving->GetChecked() == p_UDPLogOnlyOnDriving &&
         ComboBoxAnalogUnitName->GetText() == p_AnalogUnitDeviceName &&
         ZqSpinEditAnalogUnitPort->GetValue() == p_AnalogUnitDevicePort &&
         CheckBoxAnalogUnitEnable->GetChecked() == p_AnalogUnitConnectEnable &&
         CheckBoxAnalogUnitOnlyDriving->GetChecked() == p_AnalogUnitConnectOnlyOnDriving &&
         CheckBoxAnalogUnitLogEnable->GetChecked() == p_AnalogUnitLogEnable &&
         CheckBoxAnalogUnitLogOnlyDriving->GetChecked() == p_AnalogUnitLogOnlyOnDriving &&
         CheckBoxSteeringEnable->GetChecked() == p_SteeringEnable &&
         SameLimit(ZqFloatSpinEditSteeringInputMax->GetValue(), p_SteeringMax) &&
         SameLimit(ZqFloatSpinEditSteeringInputMin->GetValue(), p_SteeringMin) &&
         CheckBoxBrakeEnable->GetChecked() == p_BrakeEnable &&
         SameLimit(ZqFloatSpinEditBrakeInputMax->GetValue(), p_BrakeMax) &&
         SameLimit(ZqFloatSpinEditBrakeInputMin->GetValue(), p_BrakeMin) &&
         CheckBoxAcceleratorPedalEnable->GetChecked() == p_ACCEnable &&
         SameLimit(ZqFloatSpinEditAcceleratorPedalInputMax->GetValue(), p_ACCMax) &&
         SameLimit(ZqFloatSpinEditAcceleratorPedalInputMin->GetValue(), p_ACCMin) &&
         CheckBoxAuto->GetChecked() == p_AutoConnect && CheckBoxGameController->GetChecked() == p_GameControllerEnable;
}

// Goes by the applied flags, not by the boxes: after unticking steering, its two displays keep
// their text until Apply has stored the change.
void TFormRibbonConfig::CleanParameterDisplay() {
  if (!p_SteeringEnable) {
    EditSteeringRealState->SetText("");
    EditSteeringCurrentInput->SetText("");
  }
  if (!p_BrakeEnable) {
    EditBrakeRealState->SetText("");
    EditBrakeCurrentInput->SetText("");
  }
  if (!p_ACCEnable) {
    EditAcceleratorPedalRealState->SetText("");
    EditACCCurrentInput->SetText("");
  }
}

// ---------------------------------------------------------------- handlers

void TFormRibbonConfig::FormShow() { EnabledUI(); }

// Takes every control's value over into its field through the setters, which keeps the two states
// equal. Apply does not check the values; an IP address is taken as typed.
void TFormRibbonConfig::ButtonApplyClick() {
  // A setter touches only its own field and control, so no line here changes what a later one
  // reads and their order is free.
  SetUDPSendIP(EditUDPSendIP->GetText());
  SetUDPSendPort(ZqSpinEditUDPSendPort->GetValue());
  SetUDPReceiveIP(EditUDPReceiveIP->GetText());
  SetUDPReceivePort(ZqSpinEditUDPReceivePort->GetValue());
  SetUDPConnectEnable(CheckBoxUDPEnable->GetChecked());
  SetUDPConnectOnlyOnDriving(CheckBoxUDPOnlyDriving->GetChecked());
  SetUDPLogEnable(CheckBoxUDPLogEnable->GetChecked());
  SetUDPLogOnlyOnDriving(CheckBoxUDPLogOnlyDriving->GetChecked());
  SetAnalogUnitDeviceName(ComboBoxAnalogUnitName->GetText());
  SetAnalogUnitDevicePort(ZqSpinEditAnalogUnitPort->GetValue());
  SetAnalogUnitConnectEnable(CheckBoxAnalogUnitEnable->GetChecked());
  SetAnalogUnitConnectOnlyOnDriving(CheckBoxAnalogUnitOnlyDriving->GetChecked());
  SetAnalogUnitLogEnable(CheckBoxAnalogUnitLogEnable->GetChecked());
  SetAnalogUnitLogOnlyOnDriving(CheckBoxAnalogUnitLogOnlyDriving->GetChecked());
  SetSteeringEnable(CheckBoxSteeringEnable->GetChecked());
  // The same narrowing to float as in LimitEdited, so a limit already saved there is stored here
  // with the same value.
  SetSteeringMax(static_cast<float>(ZqFloatSpinEditSteeringInputMax->GetValue()));
  SetSteeringMin(static_cast<float>(ZqFloatSpinEditSteeringInputMin->GetValue()));
  SetBrakeEnable(CheckBoxBrakeEnable->GetChecked());
  SetBrakeMax(static_cast<float>(ZqFloatSpinEditBrakeInputMax->GetValue()));
  SetbrakeMin(static_cast<float>(ZqFloatSpinEditBrakeInputMin->GetValue()));
  SetACCEnable(CheckBoxAcceleratorPedalEnable->GetChecked());
  SetACCMax(static_cast<float>(ZqFloatSpinEditAcceleratorPedalInputMax->GetValue()));
  SetACCMin(static_cast<float>(ZqFloatSpinEditAcceleratorPedalInputMin->GetValue()));
  SetAutoConnect(CheckBoxAuto->GetChecked());
  SetGameControllerEnable(CheckBoxGameController->GetChecked());
  // Saving comes before the second callback, so an owner that reads the settings again there finds
  // the new values.
  if (FOnSaveToRegistryProc) FOnSaveToRegistryProc();
  if (FOnAfterEditAndApplyProc) FOnAfterEditAndApplyProc();
  // Fields and controls now agree, which disables Apply unless a callback changed something. The
  // displays of parts just switched off are emptied as well.
  EnabledUI();
}

void TFormRibbonConfig::ButtonCloseClick() {
  // The form does not close itself; without a callback the button does nothing.
  if (FOnCloseProc) FOnCloseProc();
}

void TFormRibbonConfig::ButtonUserVariableClick() {
  // Passed on to the owner in the same way; the fields and any edits still waiting for Apply stay
  // as they are.
  if (FOnUserVariableProc) FOnUserVariableProc();
}

void TFormRibbonConfig::ComboBoxAnalogUnitNameDropDown() {
  // Asked anew at each opening, so the list follows devices that come and go while the dialog is
  // open. Without a callback it is empty.
  p_DeviceNames = FOnDeviceNamesProc ? FOnDeviceNamesProc() : CDAIODeviceNamesType{};
  Quietly([this] {
    TStrings& items = ComboBoxAnalogUnitName->GetItems();
    // A copy taken before the items are cleared, since clearing may change the text. Putting it
    // back also keeps a device name that is not in the list at the moment.
    const std::string text = ComboBoxAnalogUnitName->GetText();
    items.Clear();
    for (const CDAIODeviceNameType& device : p_DeviceNames) items.Add(device.Name);
    ComboBoxAnalogUnitName->SetText(text);
  });
  // Outside Quietly, so opening the list counts as an edit: FOnAfterEditAndApplyProc runs even if
  // the user then picks nothing new.
  EditReaction();
}
