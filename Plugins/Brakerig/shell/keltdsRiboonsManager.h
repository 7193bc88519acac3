// Brakerig's user-interface hub: its ribbon tab with the five buttons that
// start and stop the unit link and the pedal unit and open the settings,
// the settings and user-variable forms, the move of their values into the
// settings groups, the live displays and the writes of the twenty mirrored
// values into host user variables. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "keltdsUserVariableSettingsData.h"

struct IZqRibbon;
struct IZqRibbonTab;
struct IZqRibbonGroup;
class TAdvGlowButton;
class TFormRibbonConfig;
class TUserVariableForm;
class TRiboonsResourceForm;
class TkeltdsUDPSettingData;
class TkeltdsAnalogUnitSettingsData;
class TkeltdsParameterSettingsData;

// The six input limits: steering in degrees, brake in metres of stroke,
// accelerator in volts.
struct TInputMaxMinValueType {
  float SteeringMax = 0;
  float SteeringMin = 0;
  float BrakeMax = 0;
  float BrakeMin = 0;
  float ACCMax = 0;
  float ACCMin = 0;
};

using TkeltdsUDPStartConnectProc = std::function<void()>;
using TkeltdsUDPStopConnectProc = std::function<void()>;
using TkeltdsAUStartConnectProc = std::function<void()>;
using TkeltdsAUStopConnectProc = std::function<void()>;

// The message of a start button while connecting waits for a drive.
inline constexpr const char* KELTDS_ONLY_ON_DRIVING_MESSAGE = "運転時自動的連携が行う";

class keltdsRiboonsManagerClass : public TObject {
 public:
  static constexpr const char* RIBBON_TAB_NAME = "Keltonia";
  static constexpr int RIBBON_TAB_ORDER = 20000;
  static constexpr const char* RIBBON_GROUP_NAME = "Keltonia";
  static constexpr int RIBBON_GROUP_ORDER = 2;

  keltdsRiboonsManagerClass();
  ~keltdsRiboonsManagerClass() override;

  // ---- the controller's
  void AutoConnect();
  void IsConnectedUDP(bool aConnected);
  void IsConnectedAU(bool aConnected);
  void OnCloseProc();
  std::string GetDeviceName() const;
  int32_t GetAnalogUnitport() const;
  TInputMaxMinValueType GetSteeringBrakeACCMaxMinValue() const;

  void SetRealSteeringState(float aValue);
  void SetTerravoxSteeringInputState(float aValue);
  void SetRealBrakeState(float aValue);
  void SetTerravoxBrakeInputState(float aValue);
  void SetRealACCState(float aValue);
  void SetTerravoxACCInputState(float aValue);

  // Writes host user variable N, N being the number the user-variable form
  // holds for the value, when 0 <= N < 512.
  void SetUserVariable(TkeltdsUserVariable aValue, float aData);
  void SetstrgAng(float v) { SetUserVariable(TkeltdsUserVariable::strgAng, v); }
  void SetstrgAngVel(float v) { SetUserVariable(TkeltdsUserVariable::strgAngVel, v); }
  void SetstrgCarTrq(float v) { SetUserVariable(TkeltdsUserVariable::strgCarTrq, v); }
  void SetstrgCmdTrq(float v) { SetUserVariable(TkeltdsUserVariable::strgCmdTrq, v); }
  void SetstrgAmpTrq(float v) { SetUserVariable(TkeltdsUserVariable::strgAmpTrq, v); }
  void SetstrgSnsTrq(float v) { SetUserVariable(TkeltdsUserVariable::strgSnsTrq, v); }
  void SetstrgAngAcc(float v) { SetUserVariable(TkeltdsUserVariable::strgAngAcc, v); }
  void SetbrkStrk(float v) { SetUserVariable(TkeltdsUserVariable::brkStrk, v); }
  void SetbrkStrkVel(float v) { SetUserVariable(TkeltdsUserVariable::brkStrkVel, v); }
  void SetbrkCarFce(float v) { SetUserVariable(TkeltdsUserVariable::brkCarFce, v); }
  void SetbrkCmdFce(float v) { SetUserVariable(TkeltdsUserVariable::brkCmdFce, v); }
  void SetbrkAmpFce(float v) { SetUserVariable(TkeltdsUserVariable::brkAmpFce, v); }
  void SetbrkSnsFce(float v) { SetUserVariable(TkeltdsUserVariable::brkSnsFce, v); }
  void SetbrkStrkAcc(float v) { SetUserVariable(TkeltdsUserVariable::brkStrkAcc, v); }
  void SetvoltInput(float v) { SetUserVariable(TkeltdsUserVariable::voltInput, v); }
  void SetaverageVoltInput(float v) { SetUserVariable(TkeltdsUserVariable::averageVoltInput, v); }
  void SetTerravoxACC(float v) { SetUserVariable(TkeltdsUserVariable::TerravoxACC, v); }
  void SetTerravoxBrake(float v) { SetUserVariable(TkeltdsUserVariable::TerravoxBrake, v); }
  void SetTerravoxSteering(float v) { SetUserVariable(TkeltdsUserVariable::TerravoxSteering, v); }
  void SetSteeringDeg(float v) { SetUserVariable(TkeltdsUserVariable::SteeringDeg, v); }

  // ---- the settings form's callbacks
  void OnSaveToRegistry();
  void OnAfterEditAndApply();
  void OnSaveSteeringMax();
  void OnSaveBrakeMax();
  void OnSaveBrakeMin();
  void OnSaveACCMax();
  void OnSaveACCMin();
  void ButtonUserVariableClick();
  // ---- the user-variable form's
  void OnSaveUserVariableToRegistry();

  // ---- buttons
  void ButtonUDPStartClick();
  void ButtonUDPStopClick();
  void ButtonAUStartClick();
  void ButtonAUStopClick();
  void SettingsButtonClick();
  void SetIconEnable();
  void SetFormData();

  TAdvGlowButton* ButtonUDPStart = nullptr;
  TAdvGlowButton* ButtonUDPStop = nullptr;
  TAdvGlowButton* ButtonAUStart = nullptr;
  TAdvGlowButton* ButtonAUStop = nullptr;
  TAdvGlowButton* ButtonSettings = nullptr;

  TkeltdsUDPStartConnectProc FOnUDPStartConnectProc;
  TkeltdsUDPStopConnectProc FOnUDPStopConnectProc;
  TkeltdsAUStartConnectProc FOnAUStartConnectProc;
  TkeltdsAUStopConnectProc FOnAUStopConnectProc;

  TFormRibbonConfig* ConfigForm() const { return p_ConfigForm.get(); }
  TUserVariableForm* UserVariableForm() const { return p_UserVariableForm.get(); }
  IZqRibbonTab* RibbonTab() const { return p_RibbonTab; }
  IZqRibbonGroup* RibbonGroup() const { return p_RibbonGroup; }

 private:
  void CreatConfigFormAndSetFormData();
  void CreateRibbons();
  void FreeRibbons();
  void AutoButtonUDPStartClick();
  void AutoButtonAUStartClick();
  // The user-variable group's numbers and switch into the form.
  void FillUserVariableForm();
  bool IsDriving() const;

  IZqRibbon* p_Ribbon = nullptr;
  IZqRibbonTab* p_RibbonTab = nullptr;
  IZqRibbonGroup* p_RibbonGroup = nullptr;
  Owned<TFormRibbonConfig> p_ConfigForm;
  TkeltdsUDPSettingData* p_UDPSetting;
  TkeltdsAnalogUnitSettingsData* p_AnalogUnitSettings;
  Owned<TUserVariableForm> p_UserVariableForm;
  TkeltdsParameterSettingsData* p_ParameterSettings;
  TkeltdsUserVariableSettingsData* p_UserVariableSettings;
  Owned<TRiboonsResourceForm> p_ResourceForm;
};
