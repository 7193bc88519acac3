// Brakerig's settings dialog: the unit link, the analog pedal unit, the
// three input switches with their limits, automatic connection and the
// hidden game-controller switch, with the live input values while a link
// runs. It keeps its own copy of every setting; the ribbon manager fills
// it and, on apply, saves it. Any user edit of a connection setting stops
// both running links at once. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "Korvan/ZqSpinEdit.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "keltdsAUDataType.h"

using TkeltdsFormProc = std::function<void()>;

class TFormRibbonConfig : public TForm {
 public:
  // Limits within this are the same for the apply button.
  static constexpr double LIMIT_TOLERANCE = 0.01;

  explicit TFormRibbonConfig(TComponent* owner);

  // ---- setters: the field and its control, without the edit reactions
  void SetUDPSendIP(const std::string& aValue);
  void SetUDPSendPort(int32_t aValue);
  void SetUDPReceiveIP(const std::string& aValue);
  void SetUDPReceivePort(int32_t aValue);
  void SetUDPConnectEnable(bool aValue);
  void SetUDPConnectOnlyOnDriving(bool aValue);
  void SetUDPLogEnable(bool aValue);
  void SetUDPLogOnlyOnDriving(bool aValue);
  void SetAnalogUnitDeviceName(const std::string& aValue);
  void SetAnalogUnitDevicePort(int32_t aValue);
  void SetAnalogUnitConnectEnable(bool aValue);
  void SetAnalogUnitConnectOnlyOnDriving(bool aValue);
  void SetAnalogUnitLogEnable(bool aValue);
  void SetAnalogUnitLogOnlyOnDriving(bool aValue);
  void SetSteeringEnable(bool aValue);
  void SetSteeringMax(float aValue);
  void SetSteeringMin(float aValue);
  void SetBrakeEnable(bool aValue);
  void SetBrakeMax(float aValue);
  void SetbrakeMin(float aValue);
  void SetACCEnable(bool aValue);
  void SetACCMax(float aValue);
  void SetACCMin(float aValue);
  void SetAutoConnect(bool aValue);
  void SetGameControllerEnable(bool aValue);

  // ---- the fields (the applied values)
  const std::string& UDPSendIP() const { return p_UDPSendIP; }
  int32_t UDPSendPort() const { return p_UDPSendPort; }
  const std::string& UDPReceiveIP() const { return p_UDPReceiveIP; }
  int32_t UDPReceivePort() const { return p_UDPReceivePort; }
  bool UDPConnectEnable() const { return p_UDPConnectEnable; }
  bool UDPConnectOnlyOnDriving() const { return p_UDPConnectOnlyOnDriving; }
  bool UDPLogEnable() const { return p_UDPLogEnable; }
  bool UDPLogOnlyOnDriving() const { return p_UDPLogOnlyOnDriving; }
  const std::string& AnalogUnitDeviceName() const { return p_AnalogUnitDeviceName; }
  int32_t AnalogUnitDevicePort() const { return p_AnalogUnitDevicePort; }
  bool AnalogUnitConnectEnable() const { return p_AnalogUnitConnectEnable; }
  bool AnalogUnitConnectOnlyOnDriving() const { return p_AnalogUnitConnectOnlyOnDriving; }
  bool AnalogUnitLogEnable() const { return p_AnalogUnitLogEnable; }
  bool AnalogUnitLogOnlyOnDriving() const { return p_AnalogUnitLogOnlyOnDriving; }
  bool SteeringEnable() const { return p_SteeringEnable; }
  float SteeringMax() const { return p_SteeringMax; }
  float SteeringMin() const { return p_SteeringMin; }
  bool BrakeEnable() const { return p_BrakeEnable; }
  float BrakeMax() const { return p_BrakeMax; }
  float BrakeMin() const { return p_BrakeMin; }
  bool ACCEnable() const { return p_ACCEnable; }
  float ACCMax() const { return p_ACCMax; }
  float ACCMin() const { return p_ACCMin; }
  bool AutoConnect() const { return p_AutoConnect; }
  bool GameControllerEnable() const { return p_GameControllerEnable; }

  void EnabledUI();
  void CheckBoxEnableUI();
  // True when every control shows its field.
  bool CheckChange() const;
  void CleanParameterDisplay();
  void DataIsEditedAndStopConnect();

  void FormShow();
  void ButtonApplyClick();
  void ButtonCloseClick();
  void ButtonUserVariableClick();
  void ComboBoxAnalogUnitNameDropDown();

  TkeltdsFormProc FOnCloseProc;
  TkeltdsFormProc FOnSaveToRegistryProc;
  TkeltdsFormProc FOnAfterEditAndApplyProc;
  TkeltdsFormProc FOnSaveSteeringMaxProc;
  TkeltdsFormProc FOnSaveBrakeMaxProc;
  TkeltdsFormProc FOnSaveBrakeMinProc;
  TkeltdsFormProc FOnSaveACCMaxProc;
  TkeltdsFormProc FOnSaveACCMinProc;
  TkeltdsFormProc FOnUserVariableProc;
  // The analog I/O units present, for the device-name list.
  std::function<CDAIODeviceNamesType()> FOnDeviceNamesProc;

  TPageControl* PageControl;
  TTabSheet* TabSheetSteeringBrake;
  TTabSheet* TabSheetAcceleratorPedal;
  TTabSheet* TabSheetGameController;
  TCheckBox* CheckBoxUDPEnable;
  TCheckBox* CheckBoxUDPOnlyDriving;
  TEdit* EditUDPSendIP;
  TZqSpinEdit* ZqSpinEditUDPSendPort;
  TEdit* EditUDPReceiveIP;
  TZqSpinEdit* ZqSpinEditUDPReceivePort;
  TCheckBox* CheckBoxUDPLogEnable;
  TCheckBox* CheckBoxUDPLogOnlyDriving;
  TCheckBox* CheckBoxSteeringEnable;
  TEdit* EditSteeringRealState;
  TEdit* EditSteeringCurrentInput;
  TZqFloatSpinEdit* ZqFloatSpinEditSteeringInputMax;
  TZqFloatSpinEdit* ZqFloatSpinEditSteeringInputMin;
  TCheckBox* CheckBoxBrakeEnable;
  TEdit* EditBrakeRealState;
  TEdit* EditBrakeCurrentInput;
  TZqFloatSpinEdit* ZqFloatSpinEditBrakeInputMin;
  TZqFloatSpinEdit* ZqFloatSpinEditBrakeInputMax;
  TCheckBox* CheckBoxAnalogUnitEnable;
  TCheckBox* CheckBoxAnalogUnitOnlyDriving;
  TComboBox* ComboBoxAnalogUnitName;
  TZqSpinEdit* ZqSpinEditAnalogUnitPort;
  TCheckBox* CheckBoxAnalogUnitLogEnable;
  TCheckBox* CheckBoxAnalogUnitLogOnlyDriving;
  TCheckBox* CheckBoxAcceleratorPedalEnable;
  TEdit* EditAcceleratorPedalRealState;
  TEdit* EditACCCurrentInput;
  TZqFloatSpinEdit* ZqFloatSpinEditAcceleratorPedalInputMin;
  TZqFloatSpinEdit* ZqFloatSpinEditAcceleratorPedalInputMax;
  TCheckBox* CheckBoxGameController;
  TCheckBox* CheckBoxAuto;
  TButton* ButtonUserVariable;
  TButton* ButtonApply;
  TButton* ButtonClose;

 private:
  // Runs aChange with the controls' own events quiet: setters and the
  // form's own ticking are no user edits.
  template <class Change>
  void Quietly(Change aChange);
  void EditReaction();
  void LimitEdited(float& aField, TZqFloatSpinEdit* aEdit, const TkeltdsFormProc& aSave);

  std::string p_UDPSendIP;
  int32_t p_UDPSendPort = 0;
  std::string p_UDPReceiveIP;
  int32_t p_UDPReceivePort = 0;
  bool p_UDPConnectEnable = false;
  bool p_UDPConnectOnlyOnDriving = false;
  bool p_UDPLogEnable = false;
  bool p_UDPLogOnlyOnDriving = false;
  std::string p_AnalogUnitDeviceName;
  int32_t p_AnalogUnitDevicePort = 0;
  bool p_AnalogUnitConnectEnable = false;
  bool p_AnalogUnitConnectOnlyOnDriving = false;
  bool p_AnalogUnitLogEnable = false;
  bool p_AnalogUnitLogOnlyOnDriving = false;
  bool p_SteeringEnable = true;
  float p_SteeringMax = 0;
  float p_SteeringMin = 0;
  bool p_BrakeEnable = true;
  float p_BrakeMax = 0;
  float p_BrakeMin = 0;
  bool p_ACCEnable = true;
  float p_ACCMax = 0;
  float p_ACCMin = 0;
  bool p_AutoConnect = false;
  bool p_GameControllerEnable = false;
  CDAIODeviceNamesType p_DeviceNames;
  int p_Quiet = 0;
};
