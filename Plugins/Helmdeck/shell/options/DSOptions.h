// The drive-simulator options dialog: the rig kind and TOLMAR box, the
// connection panel, the pages each rig kind shows (cabin settings, the
// remote control, the 3-DOF platform and its washout settings ...), OK,
// Cancel, Reset and Help. It works on controllers of its own, which the
// options command copies from the plug-in object and back after OK.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "FrameMotionPlatformSetting.h"
#include "HelmdeckMain.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Gauges.h"
#include "Vcl/Mask.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqSpinEdits.h"

// ---- the remote-control group's text rules
// A port field as it is left: "" -> "0", leading zeros dropped.
std::string NormalisedPortText(const std::string& aText);
// The address field's four groups right-aligned, leading zeros blanked,
// an empty group "  0".
std::string NormalisedAddressText(const std::string& aText);
// The first invalid address group (0 to 3), or -1 when all four are valid:
// a group of blanks, or a number of 256 or more, is invalid.
int InvalidAddressGroup(const std::string& aText);
// A port text that is a whole number from 0 to 65535.
bool ValidPortText(const std::string& aText);

// Sets a flag for a scope, and puts the old value back whatever happens.
class TFlagScope {
 public:
  TFlagScope(bool& aFlag, bool aValue) : p_flag(aFlag), p_old(aFlag) { aFlag = aValue; }
  ~TFlagScope() { p_flag = p_old; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& p_flag;
  bool p_old;
};

class TDSOptionsForm : public TForm {
 public:
  TDSOptionsForm(TComponent* aOwner, TZqHelmdeck& aHelmdeck);
  ~TDSOptionsForm() override;

  // ---- what the options command calls
  TZqHalvarSimulation* GetZqHalvarSimulation();
  void ReleaseHalvarSimulation();
  TZqHalvarSimulation* ExistingHalvarSimulation() const { return ZqHalvarSimulation.get(); }
  void SetWashoutParameters(const TWashoutParameters& aParameters) { p_motionPlatformFrame->SetSettings(aParameters); }
  TWashoutParameters GetWashoutParameters() const { return p_motionPlatformFrame->GetSettings(); }
  const std::string& GetMotionParameterFileName() const { return p_motionPlatformFrame->PrameterFileName(); }
  TZqMotionPlatformSettingsFrame& MotionPlatformFrame() const { return *p_motionPlatformFrame; }

  // ---- the frame
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void UpdateControls();
  void ComboBoxSimulatorTypeChange();
  void ComboBoxTolmarTypeChange();
  void ButtonActivateSteeringClick();
  void ButtonDeactivateSteeringClick();
  void ButtonActiveDeactiveSetup();
  void ZqNerevoSimulation1ChangeStatus(int32_t aStatus);
  void ButtonOKClick();
  void ButtonCancelClick();
  void ButtonResetClick();
  void ButtonHelpClick();
  // The pages the kind shows, in their order; Part 2 of the dialog adds
  // its pages through the same table.
  const std::vector<TTabSheet*>& PagesOf(DSType aKind) const { return p_pageTable[static_cast<size_t>(aKind)]; }
  // Every child of the group, recursively, takes its enabled state; the
  // controls of the page "Drive Simulator -> Terravox" keep theirs.
  void PassEnabledState(TWinControl* aGroup, bool aEnabled);
  bool GetChangingMode() const { return changingMode; }
  bool GetUpdatingControls() const { return updatingControls; }

  // ---- cabin settings
  void UpdateCabinControls();
  void SpinEditSteeringResponsivenessChange();
  void SpinEditPowerResponsivenessChange();
  void SpinEditSteeringParamChange(int aField);
  void SpinEditPedalChange();
  void SpinEditClutchChange();
  void ReverseClick();
  void RadioButtonSteeringKindClick(bool aActive);
  void ButtonCalibrateClick();
  void PaintBoxPaint(TZqPaintBox* aBox);
  void ZqNerevoSimulation1PedalChange(double aAccelerator, double aBrake);
  void ZqNerevoSimulation1ClutchPedalChange(double aClutch);
  void ZqNerevoSimulation1SteeringMove(double aSteering);
  void ZqHalvarSimulation1PedalTensionChange(double aAccelerator, double aBrake);
  // The curve's world window height for a responsiveness.
  static double CurveTop(double aResponsiveness);

  // ---- the remote-control group
  void UpdateRemoteControlGroup();
  bool CheckValidNetworkConfig();
  void HelmdeckActivateRemoteControl(bool aActive);
  void UpdateListeningPort();
  void UpdateRemoteHostIP();
  void UpdateRemoteHostPort();

  // ---- the SENSO-Wheel page and the steering-wheel control group
  void UpdateSENSOWheelControls();
  void UpdateSteeringControlValues();
  void SENSOWheelCheckBoxClick();
  void SENSOWheelTimerTimer();
  void SENSOWheelCalibrateButtonClick();
  void SENSOWheelSetOffsetButtonClick();
  // Puts the wheel's values and in-use state kept at the first show back.
  void SENSOWheelReset();
  void ButtonTestWheelControlClick();
  void ButtonStopWheelControlClick();
  void SteerWheelParameterChanged();

  // ---- the live pages
  void UpdateLiveControls();
  void FillClusterPortList();
  void ButtonTestVibClick();
  void ZqNerevoSimulation1Button(NerevoSimButtonType aButton, bool aDown);
  void ZqNerevoSimulation1KeyChange(NerevoSimKeyStateType aKey);
  bool GetTestingWheelVib() const { return testingWheelVib; }
  // The shaped readings on the live page; no steering clears its display.
  void ShowLivePedals(double aAccelerator, double aBrake);
  void ShowLiveClutch(double aClutch);
  void ShowLiveSteering(const double* aShaped);

  // ---- the 3-DOF platform page
  void UpdatePlatformControls();
  void CheckBoxMotionPlatformClick();
  void ButtonTestConnectionClick();

  // ---- the Halvar pages
  void CreateHalvarPages();
  // The Halvar part of UpdateControls (captions always, values for the
  // Halvar kind only).
  void UpdateHalvarControls();
  void UpdateHalvarMotionPlatformControls();
  // FormShow's rule for the platform page: usable only when the dialog's
  // Halvar controller was connected with its platform.
  void UpdateHalvarPlatformPageState();
  void TabSheetHalvarDSSettingsShow();
  void HalvarDSSpeedChange();
  void HalvarDSTachoChange();
  void SetHalvarSpeedMeter();
  void SetHalvarTachoMeter();
  void EditPortNameChange();
  void SpinEditSteerMotionChange();
  void CheckHalvarDSPlatformDefaultsClick();
  void CheckHalvarDSUseSpeedLimitterClick();
  void SpinEditHalvarDSPlatformSettingsChange();
  void ButtonHalvarDSSteeringCalibrateClick();
  void HalvarHardwareTimerTimer();
  void ZqHalvarSimulation1Button(HalvarDSButtonType aButton, bool aDown);
  void ZqHalvarSimulation1SeatbeltChange(bool aSeatbelt);
  void ZqHalvarSimulation1SteeringMove(double aPosition);

  // Working copies.
  uint16_t copy_COMMUNICATION_PORT = 0;
  std::string copy_SERVERIP;
  bool copy_USE_PLATFORM_DEFAULT = false;
  bool copy_HALVARDS_USE_PLATFORM_DEFAULT = false;
  bool copy_HALVARDS_USE_SPEED_LIMITER = false;
  double copy_HALVARDS_LIMIT_SPEED = 0;
  std::array<double, 12> copy_HALVARDS_LIMITS{};  // Max_Heave_Acc ... Min_Pitch

  Owned<TZqNerevoSimulation> ZqNerevoSimulation1;

  // ---- the frame's controls
  TLabel* LabeDSType;
  TComboBox* ComboBoxSimulatorType;
  TLabel* LabelTolmarType;
  TComboBox* ComboBoxTolmarType;
  TPanel* PanelConnection;
  TLabel* LabelStatus;
  TEdit* EditStatus;
  TButton* ButtonActivateSteering;
  TButton* ButtonDeactivateSteering;
  TPageControl* TntPageControlDSOptions;
  TTabSheet* TntTabSheetSettings;
  TTabSheet* TabSheetHalvarDSSettings;
  TTabSheet* TntTabSheetOutput;
  TTabSheet* TntTabSheetInput;
  TTabSheet* TabSheetMotionPlatform;
  TTabSheet* TntTabSheetSENSOWheel;
  TTabSheet* TabSheetHalvarDSMotionFilterSettings;
  TTabSheet* MotionPlatformTabSheet;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TTimer* Timer1;
  TTimer* halvarSimTimer;
  TTimer* HalvarHardwareTimer;
  TTimer* SENSOWheelTimer;

  // ---- cabin settings
  TGroupBox* GroupBoxSteering;
  TLabel* LabelSteeringResponsiveness;
  TZqFloatSpinEdit* SpinEditSteeringResponsiveness;
  TZqPaintBox* PaintBoxSteeringRes;
  TRadioButton* RadioButtonActive;
  TRadioButton* RadioButtonPassive;
  TCheckBox* TntCheckBoxEnableVibrations;
  TLabel* LabelSteeringWheelReverse;
  TCheckBox* CheckBoxSteeringWheelReverse;
  std::array<TLabel*, 3> LabelSteeringParam{};
  std::array<TZqFloatSpinEdit*, 3> SpinEditSteeringParam{};
  TLabel* LabelHandleValue;
  TZqFloatSpinEdit* SpinEditSteeringValue;
  TGroupBox* GroupBoxPedals;
  TLabel* LabelPowerResponsiveness;
  TZqFloatSpinEdit* SpinEditPowerResponsiveness;
  TZqPaintBox* PaintBoxPowerRes;
  TGroupBox* GroupBoxCalibration;
  TLabel* LabelAcceleratorCalib;
  TZqFloatSpinEdit* SpinEditAccValue;
  TZqFloatSpinEdit* SpinEditAccelerationMin;
  TZqFloatSpinEdit* SpinEditAccelerationMax;
  TCheckBox* CheckBoxAccPedalReverse;
  TLabel* LabelBrakeCalib;
  TZqFloatSpinEdit* SpinEditBrakeValue;
  TZqFloatSpinEdit* SpinEditBrakeMin;
  TZqFloatSpinEdit* SpinEditBrakeMax;
  TCheckBox* CheckBoxBrakePedalReverse;
  TLabel* LabelClutchCalib;
  TZqFloatSpinEdit* SpinEditClutchValue;
  TZqFloatSpinEdit* SpinEditClutchMin;
  TZqFloatSpinEdit* SpinEditClutchMax;
  TCheckBox* CheckBoxClutchPedalReverse;
  TGroupBox* GroupBoxCabinButtonsSettings;
  TRadioButton* RadioButtonUseButtonForMenu;
  TRadioButton* RadioButtonUseButtonForSimulation;
  TLabel* LabelButtonNbOffset;
  TZqFloatSpinEdit* FloatSpinEditButtonOffset;
  TButton* TntButtonReset;
  TButton* TntButtonCalibrate;
  TButton* ButtonHalvarDSSteeringCalibrate;

  // ---- the remote-control group
  TGroupBox* GroupBoxDrivingRemoteControl;
  TLabel* LabelRemoteControlStatus;
  TCheckBox* CheckBoxStartRemoteControl;
  TLabel* LabelWheelControlListeningPort;
  TEdit* EditListeningPort;
  TLabel* LabelWheelControlHostIP;
  TMaskEdit* EditRemoteHostIP;
  TLabel* LabelWheelControlHostPort;
  TEdit* EditRemoteHostPort;
  TButton* ButtonActivateRemoteControl;
  TButton* ButtonStopRemoteControl;

  // ---- the SENSO-Wheel page
  TCheckBox* SENSOWheelCheckBox;
  TPanel* PaneSensoWheel;
  TGroupBox* SENSOWheelCaribrationGroupBox;
  TLabel* SENSOWheelSWLabel;
  TTrackBar* SENSOWheelSWTrackBar;
  TLabel* SENSOWheelMinLabel;
  TLabel* SENSOWheelMaxLabel;
  TLabel* SENSOWheelPositionOffsetLabel;
  TZqRealSpinEdit* SENSOWheelPositionOffsetZqRealSpinEdit;
  TLabel* SENSOWheelEndStopPositionsLabel;
  TZqRealSpinEdit* SENSOWheelEndStopPositionsZqRealSpinEdit;
  TButton* SENSOWheelCalibrateButton;
  TButton* SENSOWheelSetOffsetButton;
  TGroupBox* SENSOWheelResGroupBox;
  TLabel* SENSOWheelResLabel;
  TZqRealSpinEdit* SENSOWheelResZqRealSpinEdit;
  TLabel* SENSOWheelHysteresisLabel;
  TZqRealSpinEdit* SENSOWheelHysteresisZqRealSpinEdit;
  TZqPaintBox* SENSOWheelResZqPaintBox;
  TGroupBox* SENSOWheelMotorSettingGroupBox;
  TLabel* SENSOWheelFrictionLabel;
  TZqRealSpinEdit* SENSOWheelFrictionZqRealSpinEdit;
  TLabel* SENSOWheelSpringStiffnessLabel;
  TZqRealSpinEdit* SENSOWheelSpringStiffnessZqRealSpinEdit;
  TLabel* SENSOWheelDampingLabel;
  TZqRealSpinEdit* SENSOWheelDampingZqRealSpinEditNew;
  TCheckBox* SENSOWheelCheckBoxConstantDamping;
  TLabel* SENSOWheelContinuousTorqueLimitLabel;
  TZqRealSpinEdit* SENSOWheelContinuousTorqueLimitZqRealSpinEdit;
  TLabel* SENSOWheelPeakTorqueLimitLabel;
  TZqRealSpinEdit* SENSOWheelPeakTorqueLimitZqRealSpinEdit;
  TLabel* SENSOWheelGainTorqueLabel;
  TZqRealSpinEdit* SENSOWheelZqRealSpinEditGainTorque;

  // ---- the group "Steering wheel control" on the page "Terravox -> Drive Simulator"
  TGroupBox* GroupBoxSteeringControl;
  TLabel* LabelSteeringWheelControlExpl;
  TGroupBox* GroupBoxAngleControlTest;
  TLabel* LabelMaxTorque;
  TZqFloatSpinEdit* SpinEditTorque;
  TLabel* LabelAngleControlCommand;
  TZqFloatSpinEdit* SpinEditAngle;
  TButton* ButtonTestWheelControl;
  TButton* ButtonStopWheelControl;
  TLabel* LabelDelaySteeringWheelControl;
  TZqFloatSpinEdit* SpinEditDelay;
  TLabel* LabelIntertiaMoment;
  TZqFloatSpinEdit* SpinEditInertia;
  TLabel* LabelShiftMoment;
  TZqFloatSpinEdit* SpinEditShift;
  TLabel* LabelResistiveMoment;
  TZqFloatSpinEdit* SpinEditResis;

  // SENSO-Wheel values: the offset the next calibration applies, and what
  // the first show kept for Cancel.
  int32_t copy_SENSOWheel_Pos_Offset = 0;
  float copy_SENSOWheel_Res = 1, copy_SENSOWheel_Hys = 0;
  uint16_t copy_SENSOWheel_Fric = 0, copy_SENSOWheel_Damp = 0, copy_SENSOWheel_Spr = 0;
  uint8_t copy_SENSOWheel_CLimit = 0, copy_SENSOWheel_PLimit = 0;
  bool copy_SENSOWheel_GameController = false;

  // ---- the page "Drive Simulator -> Terravox"
  TGroupBox* GroupBoxIgnitionKey;
  TCheckBox* CheckBoxKEY_ACC;
  TCheckBox* CheckBoxKEY_ON;
  TCheckBox* CheckBoxKEY_OFF;
  TCheckBox* CheckBoxKEY_START;
  TGroupBox* TntGroupBoxMisc;
  TCheckBox* CheckBoxParkBrake;
  TCheckBox* CheckBoxSeatBelt;
  TGroupBox* GroupBoxStartButton;
  TCheckBox* CheckBox_Vessa_StartState;
  TGroupBox* GroupBoxLights;
  std::array<TCheckBox*, 5> LightBoxes{};  // by light bit: Panel, Low Beam, High Beam, Right, Left Winker
  TCheckBox* CheckBoxPanel;
  TCheckBox* CheckBoxLowBeam;
  TCheckBox* CheckBoxHighBeam;
  TCheckBox* CheckBoxRightWinker;
  TCheckBox* CheckBoxLeftWinker;
  TGroupBox* GroupBoxWipers;
  TRadioButton* RadioButtonWipersOFF;
  TRadioButton* RadioButtonWipersLO;
  TRadioButton* RadioButtonWipersHI;
  TGroupBox* GroupBoxAutogear;
  std::array<TRadioButton*, 6> AutoGearRadios{};  // P, R, N, D, 2, L
  TGroupBox* GroupBoxGameButton;
  TCheckBox* CheckSTARTButton;
  TCheckBox* CheckSTOPButton;
  TGroupBox* GroupBoxManualGear;
  std::array<TRadioButton*, 7> ManualGearRadios{};  // 1 to 5, N, R
  TGroupBox* GroupBoxCockpiTButtons;
  std::array<TCheckBox*, 5> CockpitBoxes{};  // Up, Down, OK, Back, Esc
  TGroupBox* GroupBoxSteeringWheelAndPedals;
  TLabel* LabelAccelerator;
  TGauge* GaugeAcceleratorPedal;
  TEdit* EditAccelerator;
  TLabel* LabelBrake;
  TGauge* GaugeBrakePedal;
  TEdit* EditBrake;
  TLabel* LabelSteeringAngle;
  TEdit* EditSteeringAngle;
  TTrackBar* TrackBarSteeringWheelAngle;
  TPanel* PanelMiscClutchPedal;
  TLabel* LabelClutchPedal;
  TGauge* GaugeClutchPedal;
  TEdit* EditClutch;

  // ---- the page "Terravox -> Drive Simulator"
  TGroupBox* TntGroupBoxCounters;
  TLabel* LabelRPM;
  TZqFloatSpinEdit* SpinEditEngineRPM;
  TLabel* LabelSpeedMeter;
  TZqFloatSpinEdit* SpinEditSpeed;
  TGroupBox* GroupBoxVibrationEffects;
  TLabel* LabelAmplitude;
  TZqFloatSpinEdit* SpinEditAmplitude;
  TLabel* LabelFrequency;
  TZqFloatSpinEdit* SpinEditFrequency;
  TButton* ButtonTestVib;
  TButton* ButtonDefaultVibrations;
  TGroupBox* GroupBoxDigitalCluster;
  TLabel* LabelDigitalClusterSerialPort;
  TComboBox* ComboBoxDigitalClusterSerialPort;

  // ---- the 3-DOF platform page
  TCheckBox* CheckBoxMotionPlatform;
  TLabel* LabelPlatformIP;
  TEdit* EditPlatformIP;
  TLabel* LabelUDPPort;
  TZqFloatSpinEdit* SpinEditUDPCommunicationPort;
  TButton* ButtonTestConnection;
  TCheckBox* CheckBoxCarAnglesInMotion;

  // ---- the page "HalvarDS Settings"
  TGroupBox* GroupBoxHalvarDSButtons;
  std::array<TCheckBox*, 5> HalvarButtonBoxes{};  // by HalvarDSButtonType: Start, Cancel, Left, Right, Stop
  TCheckBox* CheckBoxLeft;
  TCheckBox* CheckBoxStart;
  TCheckBox* CheckBoxRight;
  TCheckBox* CheckBoxCancel;
  TCheckBox* CheckBoxStop;
  TGroupBox* GroupBoxHalvarSpeedmeter;
  TRadioButton* RadioButtonHalvarDSSpeedAt10;
  TRadioButton* RadioButtonHalvarDSSpeedAt100;
  TRadioButton* RadioButtonHalvarDSSpeedTest;
  TZqFloatSpinEdit* RealSpinHalvarDSSpeedAt10;
  TZqFloatSpinEdit* RealSpinHalvarDSSpeedAt100;
  TZqFloatSpinEdit* RealSpinHalvarDSSpeedTest;
  TButton* ButtonHalvarDSSetSpeedParam1;
  TGroupBox* GroupBoxHalvarTachoMeter;
  TRadioButton* RadioButtonHalvarDSTachoAt1000;
  TRadioButton* RadioButtonHalvarDSTachoAt5000;
  TRadioButton* RadioButtonHalvarDSTachoTest;
  TZqFloatSpinEdit* RealSpinHalvarDSTachoAt1000;
  TZqFloatSpinEdit* RealSpinHalvarDSTachoAt5000;
  TZqFloatSpinEdit* RealSpinHalvarDSTachoTest;
  TButton* ButtonHalvarDSSetTachoParam;
  TGroupBox* GroupMotion;
  TLabel* LabelPortNameMotion;
  TEdit* EditPortNameMotion;
  TLabel* LabelMotionMoveSpeed;
  TZqFloatSpinEdit* SpinEditMotionMoveSpeed;
  TLabel* LabelHalvarMotionTorque;
  TZqFloatSpinEdit* SpinEditMotionTorque;
  TLabel* LabelAccelMagnification;
  TZqFloatSpinEdit* SpinEditAccelMagnification;
  TLabel* LabelPostureMagnification;
  TZqFloatSpinEdit* SpinEditPostureMagnification;
  TGroupBox* GroupBoxSeatbelt;
  TCheckBox* CheckBoxHalvarDSSeatbelt;
  TButton* ButtonHalvarSeatbeltLock;
  TButton* ButtonHalvarSeatbeltRelease;
  TGroupBox* GroupSteer;
  TLabel* LabelPortNameSteer;
  TEdit* EditPortNameSteer;
  TLabel* LabelHalvarSteerTorque;
  TZqFloatSpinEdit* SpinEditSteerTorque;
  TGroupBox* GroupBoxHalvarIO;
  TLabel* LabelHalvarAnalogDeviceName;
  TEdit* EditAnaDevName;
  TLabel* LabelDigitalDeviceName;
  TEdit* EditDigiDevName;

  // ---- the page "Halvar Motion Platform Properties"
  TLabel* LabelMotionPlatformWarning;
  TPageControl* PageControlPlatformProperties;
  TTabSheet* TabSheet3;
  TCheckBox* CheckHalvarDSPlatformDefaults;
  TGroupBox* GroupBoxHalvarDSPitch;
  TGroupBox* GroupBoxHalvarDSRoll;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxPitchAccel;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxPitch;
  TZqFloatSpinEdit* SpinEditHalvarDSMinPitch;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxPitchVel;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxRollAccel;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxRoll;
  TZqFloatSpinEdit* SpinEditHalvarDSMinRoll;
  TZqFloatSpinEdit* SpinEditHalvarDSMaxRollVel;
  std::array<TLabel*, 8> HalvarLimitLabels{};  // pitch: accel, max, min, velocity; then roll
  TCheckBox* CheckHalvarDSUseSpeedLimitter;
  TZqFloatSpinEdit* SpinEditHalvarDSLimitSpeed;

 private:
  TZqHelmdeck& p_helmdeck;
  bool changingMode = false;
  bool updatingControls = false;
  bool testingWheelVib = false;
  Owned<TZqHalvarSimulation> ZqHalvarSimulation;
  TZqMotionPlatformSettingsFrame* p_motionPlatformFrame = nullptr;
  std::array<std::vector<TTabSheet*>, 5> p_pageTable;

  void CreateFrameControls();
  void CreateCabinControls();
  void CreateRemoteControlGroup();
  void CreatePlatformPage();
  void CreateLiveControls();
  void BindLiveEvents();
  void SendVibration(int32_t aSwitch);
  void BindControllerEvents();
  void SetupHalvarSimulation();
  // The Halvar setting fields' change handlers, off while they are filled.
  void BindHalvarSettingHandlers(bool aBound);
  void BindHalvarEvents();
  void SetTimers(bool aEnabled);
  void CopyCurrentPlatformSettings();
  void CopyCurrentHalvarDSPlatformSettings();
  void CommitPlatformSettings();
  // The controller's kind is Nerevo standard with that driver.
  bool IsStandard() const;
  bool IsKivra() const;
  bool IsAtm6124() const;
  bool IsStanding() const;
  bool IsPlatform() const;
  bool IsHalvar() const;
  bool IsPassive() const;
  bool IsManual() const;
  // Live handlers act only while the dialog's timer runs.
  bool Live() const;
  double& SteeringParamValue(int aField);
  void CreateSENSOWheelPage();
  void CreateSteeringControlGroup();
  void KeepSENSOWheelValues();
};

// The dialog while it exists.
extern TDSOptionsForm* FormDSOptions;
// True while the auto-calibration message is open.
extern bool calibrating;
