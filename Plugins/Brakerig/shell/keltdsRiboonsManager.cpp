/*
 * Puts the simulator's buttons on the host's ribbon and ties them, the settings form and the
 * user-variable form to the stored settings. Settings travel from the registry objects into the
 * forms by SetFormData and FillUserVariableForm, and back by the OnSave methods. Connecting and
 * disconnecting is not done here: the button handlers call the FOn...Proc callbacks, which do
 * nothing until set. The input limits and variable numbers used during a drive are read from the
 * forms, so both forms have to exist and be filled before the first time step.
 */
#include "keltdsRiboonsManager.h"

#include "Vcl/Dialogs.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "keltdsAUDeviceManager.h"
#include "keltdsAnalogUnitSettingsData.h"
#include "keltdsParameterSettingsData.h"
#include "keltdsRegistrySettings.h"
#include "windows/keltdsRiboonsResourceForm.h"
#include "windows/keltdsSettingForm.h"
#include "keltdsUDPSettingData.h"
#include "windows/keltdsUserVariableForm.h"

namespace {

// Taken to the decimals with halves to even, then in the shortest form.
std::string Shown(float aValue, int aDecimals, const char* aUnit) {
  // The general format drops trailing zeros: 2.5 at two decimals gives "2.5" plus the unit, and
  // 0.125, an exact half, gives "0.12".
  return FloatToStrF(RoundHalfEven(aValue, aDecimals), TFloatFormat::ffGeneral, 15, 0) + aUnit;
}

// The button pointers are null when the host has no ribbon and again after FreeRibbons, so state
// changes may arrive without buttons to show them.
void Enable(TAdvGlowButton* aButton, bool aOn) {
  if (aButton) aButton->SetEnabled(aOn);
}

}  // namespace

// The forms are made first and do not depend on the ribbon, so limits and variable numbers are
// available even when CreateRibbons finds no main form.
keltdsRiboonsManagerClass::keltdsRiboonsManagerClass()
    : p_UDPSetting(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>()),
      p_AnalogUnitSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsAnalogUnitSettingsData>()),
      p_ParameterSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsParameterSettingsData>()),
      p_UserVariableSettings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUserVariableSettingsData>()) {
  CreatConfigFormAndSetFormData();
  if (!p_UserVariableForm) p_UserVariableForm = Create<TUserVariableForm>(nullptr);
  p_UserVariableForm->FOnSaveToRegistryProc = [this] { OnSaveUserVariableToRegistry(); };
  // SetUserVariable takes its numbers from this form, so it is filled now and not just when the
  // dialog opens.
  FillUserVariableForm();
  CreateRibbons();
}

keltdsRiboonsManagerClass::~keltdsRiboonsManagerClass() { FreeRibbons(); }

// The callbacks capture this, so the form must not outlive the manager; FreeRibbons destroys it.
void keltdsRiboonsManagerClass::CreatConfigFormAndSetFormData() {
  if (!p_ConfigForm) p_ConfigForm = Create<TFormRibbonConfig>(nullptr);
  TFormRibbonConfig& form = *p_ConfigForm;
  form.FOnCloseProc = [this] { OnCloseProc(); };
  form.FOnSaveToRegistryProc = [this] { OnSaveToRegistry(); };
  form.FOnAfterEditAndApplyProc = [this] { OnAfterEditAndApply(); };
  form.FOnSaveSteeringMaxProc = [this] { OnSaveSteeringMax(); };
  form.FOnSaveBrakeMaxProc = [this] { OnSaveBrakeMax(); };
  form.FOnSaveBrakeMinProc = [this] { OnSaveBrakeMin(); };
  form.FOnSaveACCMaxProc = [this] { OnSaveACCMax(); };
  form.FOnSaveACCMinProc = [this] { OnSaveACCMin(); };
  form.FOnUserVariableProc = [this] { ButtonUserVariableClick(); };
  // The list comes from a static method, so the form can offer device names while no unit is open.
  form.FOnDeviceNamesProc = [] { return keltdsAUDeviceManagerClass::GetAIODeviceNameList(); };
  // The limits act from the first step on, before the form is ever shown.
  SetFormData();
}

void keltdsRiboonsManagerClass::CreateRibbons() {
  IZqApplicationServices* services = theApplicationServices;
  // p_Ribbon doubles as the mark that the ribbon is built, which keeps a second call from adding
  // the group twice.
  if (!services || p_Ribbon) return;
  IZqMainForm* mainForm = services->GetMainForm();
  p_Ribbon = mainForm ? mainForm->GetRibbon() : nullptr;
  if (!p_Ribbon) return;
  // A tab of this name that already exists is reused, and only the group is added to it.
  // FreeRibbons matches this by removing the group and leaving the tab.
  p_RibbonTab = mainForm->FindRibbonTab(RIBBON_TAB_NAME);
  if (!p_RibbonTab) {
    p_RibbonTab = p_Ribbon->AddTab(RIBBON_TAB_NAME, RIBBON_TAB_ORDER);
    p_RibbonTab->SetCaption(RIBBON_TAB_NAME);
  }
  p_RibbonGroup = p_RibbonTab->AddGroup(RIBBON_GROUP_NAME, RIBBON_GROUP_ORDER);
  p_RibbonGroup->SetCaption("ドライブシミュレータ");
  if (!p_ResourceForm) p_ResourceForm = Create<TRiboonsResourceForm>(nullptr);
  p_RibbonGroup->SetWidth(p_ResourceForm->PanelButtons->GetWidth());
  // The panel still belongs to the resource form; the group merely shows it, and must give it back
  // before that form is destroyed.
  p_RibbonGroup->SetControl(p_ResourceForm->PanelButtons);
  p_RibbonGroup->SetImages(p_ResourceForm->ImageListRibbon);
  ButtonUDPStart = p_ResourceForm->AdvGlowButtonUDPStart;
  ButtonUDPStop = p_ResourceForm->AdvGlowButtonUDPStop;
  ButtonAUStart = p_ResourceForm->AdvGlowButtonAUStart;
  ButtonAUStop = p_ResourceForm->AdvGlowButtonAUStop;
  ButtonSettings = p_ResourceForm->AdvGlowButtonSettings;
  ButtonUDPStart->OnClick = [this](TObject*) { ButtonUDPStartClick(); };
  ButtonUDPStop->OnClick = [this](TObject*) { ButtonUDPStopClick(); };
  ButtonAUStart->OnClick = [this](TObject*) { ButtonAUStartClick(); };
  ButtonAUStop->OnClick = [this](TObject*) { ButtonAUStopClick(); };
  ButtonSettings->OnClick = [this](TObject*) { SettingsButtonClick(); };
  // The buttons start in the disconnected state, which needs the pointers assigned above.
  SetIconEnable();
}

// Takes things down in dependency order: the forms with their callbacks, then the button pointers,
// then the panel out of the group, then the resource form that owns the panel, and the group last.
// Destroying the resource form before RemoveControl would leave the group with a freed panel.
void keltdsRiboonsManagerClass::FreeRibbons() {
  if (p_ConfigForm && p_ConfigForm->GetVisible()) p_ConfigForm->Close();
  p_ConfigForm.reset();
  p_UserVariableForm.reset();
  ButtonUDPStart = ButtonUDPStop = ButtonAUStart = ButtonAUStop = ButtonSettings = nullptr;
  if (p_ResourceForm && p_RibbonGroup) p_RibbonGroup->RemoveControl();
  p_ResourceForm.reset();
  if (p_RibbonTab && p_RibbonGroup) p_RibbonTab->RemoveGroup(p_RibbonGroup);
  p_RibbonGroup = nullptr;
  p_RibbonTab = nullptr;
  p_Ribbon = nullptr;
}

// ---------------------------------------------------------------- state

bool keltdsRiboonsManagerClass::IsDriving() const {
  IZqMainForm* mainForm = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  IZqMainDriver* driver = mainForm ? mainForm->GetMainDriver() : nullptr;
  return driver && driver->GetCar();
}

// Despite its name this reports nothing: it is told the link's state and leaves one of Start and
// Stop enabled.
void keltdsRiboonsManagerClass::IsConnectedUDP(bool aConnected) {
  Enable(ButtonUDPStart, !aConnected);
  Enable(ButtonUDPStop, aConnected);
}

void keltdsRiboonsManagerClass::IsConnectedAU(bool aConnected) {
  Enable(ButtonAUStart, !aConnected);
  Enable(ButtonAUStop, aConnected);
}

// Sets the buttons for a state with both links down, so it belongs after the links are stopped.
// Start follows the connect setting, and Stop is off until IsConnectedUDP or IsConnectedAU reports
// a connection.
void keltdsRiboonsManagerClass::SetIconEnable() {
  const bool udp = p_UDPSetting->ConnectEnable();
  Enable(ButtonUDPStart, udp);
  Enable(ButtonUDPStop, false);
  const bool unit = p_AnalogUnitSettings->ConnectEnable();
  Enable(ButtonAUStart, unit);
  Enable(ButtonAUStop, false);
}

void keltdsRiboonsManagerClass::OnCloseProc() {
  if (p_ConfigForm && p_ConfigForm->GetVisible()) p_ConfigForm->Close();
}

std::string keltdsRiboonsManagerClass::GetDeviceName() const { return p_AnalogUnitSettings->DeviceName(); }

// Read from the form's control, unlike the device name above, which comes from the settings.
int32_t keltdsRiboonsManagerClass::GetAnalogUnitport() const {
  return p_ConfigForm->ZqSpinEditAnalogUnitPort->GetValue();
}

// The limits come from the form's controls and not from the settings, so an edited limit counts
// before it is saved. SetFormData must have run first, or the controls hold no stored values.
TInputMaxMinValueType keltdsRiboonsManagerClass::GetSteeringBrakeACCMaxMinValue() const {
  const TFormRibbonConfig& f = *p_ConfigForm;
  TInputMaxMinValueType limits;
  limits.SteeringMax = static_cast<float>(f.ZqFloatSpinEditSteeringInputMax->GetValue());
  limits.SteeringMin = static_cast<float>(f.ZqFloatSpinEditSteeringInputMin->GetValue());
  limits.BrakeMax = static_cast<float>(f.ZqFloatSpinEditBrakeInputMax->GetValue());
  limits.BrakeMin = static_cast<float>(f.ZqFloatSpinEditBrakeInputMin->GetValue());
  limits.ACCMax = static_cast<float>(f.ZqFloatSpinEditAcceleratorPedalInputMax->GetValue());
  limits.ACCMin = static_cast<float>(f.ZqFloatSpinEditAcceleratorPedalInputMin->GetValue());
  return limits;
}

// ---------------------------------------------------------------- displays, variables

void keltdsRiboonsManagerClass::SetRealSteeringState(float aValue) {
  p_ConfigForm->EditSteeringRealState->SetText(Shown(aValue, 2, "°"));
}
void keltdsRiboonsManagerClass::SetTerravoxSteeringInputState(float aValue) {
  p_ConfigForm->EditSteeringCurrentInput->SetText(Shown(aValue, 2, ""));
}
// The stroke is in metres, so three decimals resolve a millimetre: 0.0254 shows as "0.025m".
void keltdsRiboonsManagerClass::SetRealBrakeState(float aValue) {
  p_ConfigForm->EditBrakeRealState->SetText(Shown(aValue, 3, "m"));
}
void keltdsRiboonsManagerClass::SetTerravoxBrakeInputState(float aValue) {
  p_ConfigForm->EditBrakeCurrentInput->SetText(Shown(aValue, 3, ""));
}
void keltdsRiboonsManagerClass::SetRealACCState(float aValue) {
  p_ConfigForm->EditAcceleratorPedalRealState->SetText(Shown(aValue, 2, "V"));
}
void keltdsRiboonsManagerClass::SetTerravoxACCInputState(float aValue) {
  p_ConfigForm->EditACCCurrentInput->SetText(Shown(aValue, 2, ""));
}

// A number below 0 or from NO_VARIABLE upwards means the value is not mirrored, and it is dropped
// silently. The form's enable flag is not consulted here.
void keltdsRiboonsManagerClass::SetUserVariable(TkeltdsUserVariable aValue, float aData) {
  const int32_t number = p_UserVariableForm->Number(aValue);
  if (number < 0 || number >= TUserVariableForm::NO_VARIABLE || !theApplicationServices) return;
  theApplicationServices->SetUserVariable(number, aData);
}

// ---------------------------------------------------------------- buttons

void keltdsRiboonsManagerClass::ButtonUDPStartClick() {
  if (p_UDPSetting->ConnectEnable() && FOnUDPStartConnectProc) FOnUDPStartConnectProc();
  if (p_UDPSetting->ConnectOnlyOnDriving() && !IsDriving())
    TaskMessageDlg("メッセージ", KELTDS_ONLY_ON_DRIVING_MESSAGE, mtInformation, {mbOK}, 0);
}

void keltdsRiboonsManagerClass::ButtonAUStartClick() {
  if (p_AnalogUnitSettings->ConnectEnable() && FOnAUStartConnectProc) FOnAUStartConnectProc();
  if (p_AnalogUnitSettings->ConnectOnlyOnDriving() && !IsDriving())
    TaskMessageDlg("メッセージ", KELTDS_ONLY_ON_DRIVING_MESSAGE, mtInformation, {mbOK}, 0);
}

// The displays are cleared after the stop, so that values shown up to the stop do not remain.
void keltdsRiboonsManagerClass::ButtonUDPStopClick() {
  if (!FOnUDPStopConnectProc) return;
  FOnUDPStopConnectProc();
  p_ConfigForm->CleanParameterDisplay();
}

void keltdsRiboonsManagerClass::ButtonAUStopClick() {
  if (!FOnAUStopConnectProc) return;
  FOnAUStopConnectProc();
  p_ConfigForm->CleanParameterDisplay();
}

// Filling the form from the settings first discards edits left unsaved when it was last open. Show
// is not modal, so the host keeps running and the displays can change while the form is open.
void keltdsRiboonsManagerClass::SettingsButtonClick() {
  SetFormData();
  p_ConfigForm->Show();
}

// Unlike the button's handler this shows no message box, so an automatic connection does not wait
// for the user. The connect setting is checked by AutoConnect.
void keltdsRiboonsManagerClass::AutoButtonUDPStartClick() {
  if (FOnUDPStartConnectProc) FOnUDPStartConnectProc();
}

void keltdsRiboonsManagerClass::AutoButtonAUStartClick() {
  if (FOnAUStartConnectProc) FOnAUStartConnectProc();
}

// The form is refreshed before connecting because limits and port are read from it. Each link
// still needs its own connect setting: with the unit's switched off, only the UDP link is started.
void keltdsRiboonsManagerClass::AutoConnect() {
  if (!p_ParameterSettings->AutoConnect()) return;
  SetFormData();
  if (p_UDPSetting->ConnectEnable()) AutoButtonUDPStartClick();
  if (p_AnalogUnitSettings->ConnectEnable()) AutoButtonAUStartClick();
}

// The counterpart of OnSaveToRegistry. A setting added to one has to be added to the other, or the
// next save would store whatever the form's field happens to hold.
void keltdsRiboonsManagerClass::SetFormData() {
  TFormRibbonConfig& f = *p_ConfigForm;
  const TkeltdsUDPSettingData& u = *p_UDPSetting;
  f.SetUDPSendIP(u.SendIP());
  f.SetUDPSendPort(u.SendPort());
  f.SetUDPReceiveIP(u.RecvIP());
  f.SetUDPReceivePort(u.RecvPort());
  f.SetUDPConnectEnable(u.ConnectEnable());
  f.SetUDPConnectOnlyOnDriving(u.ConnectOnlyOnDriving());
  f.SetUDPLogEnable(u.LogEnable());
  f.SetUDPLogOnlyOnDriving(u.LogOnlyOnDriving());
  const TkeltdsAnalogUnitSettingsData& a = *p_AnalogUnitSettings;
  f.SetAnalogUnitDeviceName(a.DeviceName());
  f.SetAnalogUnitDevicePort(a.DevicePort());
  f.SetAnalogUnitConnectEnable(a.ConnectEnable());
  f.SetAnalogUnitConnectOnlyOnDriving(a.ConnectOnlyOnDriving());
  f.SetAnalogUnitLogEnable(a.LogEnable());
  f.SetAnalogUnitLogOnlyOnDriving(a.LogOnlyOnDriving());
  const TkeltdsParameterSettingsData& p = *p_ParameterSettings;
  f.SetSteeringEnable(p.SteeringEnable());
  f.SetSteeringMax(p.SteeringMax());
  f.SetSteeringMin(p.SteeringMin());
  f.SetBrakeEnable(p.BrakeEnable());
  f.SetBrakeMax(p.BrakeMax());
  f.SetbrakeMin(p.BrakeMin());
  f.SetACCEnable(p.ACCEnable());
  f.SetACCMax(p.ACCMax());
  f.SetACCMin(p.ACCMin());
  f.SetAutoConnect(p.AutoConnect());
  f.SetGameControllerEnable(p.GameControllerEnable());
}

// ---------------------------------------------------------------- saving

void keltdsRiboonsManagerClass::OnAfterEditAndApply() {
  ButtonUDPStopClick();
  ButtonAUStopClick();
  p_ConfigForm->CleanParameterDisplay();
  SetIconEnable();
}

// Copies the whole form into the three settings objects, each saved after its last setter so that
// the registry receives the new values.
void keltdsRiboonsManagerClass::OnSaveToRegistry() {
  const TFormRibbonConfig& f = *p_ConfigForm;
  TkeltdsUDPSettingData& u = *p_UDPSetting;
  u.SetSendIP(f.UDPSendIP());
  u.SetSendPort(f.UDPSendPort());
  u.SetRecvIP(f.UDPReceiveIP());
  u.SetRecvPort(f.UDPReceivePort());
  u.SetConnectEnable(f.UDPConnectEnable());
  u.SetConnectOnlyOnDriving(f.UDPConnectOnlyOnDriving());
  u.SetLogEnable(f.UDPLogEnable());
  u.SetLogOnlyOnDriving(f.UDPLogOnlyOnDriving());
  u.SaveToRegistry();
  TkeltdsAnalogUnitSettingsData& a = *p_AnalogUnitSettings;
  a.SetDeviceName(f.AnalogUnitDeviceName());
  a.SetDevicePort(f.AnalogUnitDevicePort());
  a.SetConnectEnable(f.AnalogUnitConnectEnable());
  a.SetConnectOnlyOnDriving(f.AnalogUnitConnectOnlyOnDriving());
  a.SetLogEnable(f.AnalogUnitLogEnable());
  a.SetLogOnlyOnDriving(f.AnalogUnitLogOnlyOnDriving());
  a.SaveToRegistry();
  TkeltdsParameterSettingsData& p = *p_ParameterSettings;
  p.SetSteeringEnable(f.SteeringEnable());
  p.SetSteeringMax(f.SteeringMax());
  p.SetSteeringMin(f.SteeringMin());
  p.SetBrakeEnable(f.BrakeEnable());
  p.SetBrakeMax(f.BrakeMax());
  p.SetBrakeMin(f.BrakeMin());
  p.SetACCEnable(f.ACCEnable());
  p.SetACCMax(f.ACCMax());
  p.SetACCMin(f.ACCMin());
  p.SetAutoConnect(f.AutoConnect());
  p.SetGameControllerEnable(f.GameControllerEnable());
  p.SaveToRegistry();
}

// This and the four methods below store a single limit. Other edits in the form stay out of the
// settings until OnSaveToRegistry runs. The minimum steering limit has no such method and is
// stored by the full save alone.
void keltdsRiboonsManagerClass::OnSaveSteeringMax() {
  p_ParameterSettings->SetSteeringMax(p_ConfigForm->SteeringMax());
  p_ParameterSettings->SaveToRegistry();
}
void keltdsRiboonsManagerClass::OnSaveBrakeMax() {
  p_ParameterSettings->SetBrakeMax(p_ConfigForm->BrakeMax());
  p_ParameterSettings->SaveToRegistry();
}
void keltdsRiboonsManagerClass::OnSaveBrakeMin() {
  p_ParameterSettings->SetBrakeMin(p_ConfigForm->BrakeMin());
  p_ParameterSettings->SaveToRegistry();
}
void keltdsRiboonsManagerClass::OnSaveACCMax() {
  p_ParameterSettings->SetACCMax(p_ConfigForm->ACCMax());
  p_ParameterSettings->SaveToRegistry();
}
void keltdsRiboonsManagerClass::OnSaveACCMin() {
  p_ParameterSettings->SetACCMin(p_ConfigForm->ACCMin());
  p_ParameterSettings->SaveToRegistry();
}

// The cast relies on the TkeltdsUserVariable values running from 0 to KELTDS_USER_VARIABLE_COUNT -
// 1 without gaps.
void keltdsRiboonsManagerClass::FillUserVariableForm() {
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i) {
    const auto value = static_cast<TkeltdsUserVariable>(i);
    p_UserVariableForm->SetNumber(value, p_UserVariableSettings->Number(value));
  }
  p_UserVariableForm->SetUserVariableEnable(p_UserVariableSettings->UserVariableEnable());
}

// Reloading first makes the dialog open with the stored numbers, dropping edits that were not
// saved. As SetUserVariable reads the same form, the reloaded numbers also take effect at once.
void keltdsRiboonsManagerClass::ButtonUserVariableClick() {
  p_UserVariableSettings->LoadFromRegistry();
  FillUserVariableForm();
  p_UserVariableForm->ShowModal();
}

// Runs from the dialog's save callback. All numbers and the enable flag are handed to the settings
// before the one write to the registry.
void keltdsRiboonsManagerClass::OnSaveUserVariableToRegistry() {
  for (int i = 0; i < KELTDS_USER_VARIABLE_COUNT; ++i) {
    const auto value = static_cast<TkeltdsUserVariable>(i);
    p_UserVariableSettings->SetNumber(value, p_UserVariableForm->Number(value));
  }
  p_UserVariableSettings->SetUserVariableEnable(p_UserVariableForm->UserVariableEnable());
  p_UserVariableSettings->SaveToRegistry();
}
