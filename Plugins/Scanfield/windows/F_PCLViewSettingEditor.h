// The view-settings panel of the main window: point size and distance
// attenuation, lighting, the other objects drawn, the camera offset and
// pitch of the survey photographs, the high-precision conversions and the
// distances of the level-of-detail thinning. Every edit goes into the
// settings at once and both repositories are saved ("ViewSettings",
// "InputSettings"); filling the controls never writes back.
#pragma once

#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "core/PointCloudSettings.h"

enum class LODTrackBarModeType { _ltbStart, _ltbEnd };

class TFramePCLViewSettingEditor : public TFrame {
 public:
  explicit TFramePCLViewSettingEditor(TComponent* aOwner);
  void AfterConstruction() override;

  // The settings edited, not owned; none disables the panel. Set both
  // together, then UpdateEditors(nullptr).
  PointCloudViewSettingClass* GetViewSetting() const { return p_ViewSetting; }
  void SetViewSetting(PointCloudViewSettingClass* aValue) { p_ViewSetting = aValue; }
  PointCloudInputSettingClass* GetInputSetting() const { return p_InputSetting; }
  void SetInputSetting(PointCloudInputSettingClass* aValue) { p_InputSetting = aValue; }
  LODTrackBarModeType GetLODTrackBarMode() const { return p_LODTrackBarMode; }

  // Fills every control but aUpdateFrom from the settings, with the
  // controls' handlers detached (attached again also when it fails).
  void UpdateEditors(TComponent* aUpdateFrom);

  // Raised after every edit, once the settings were saved.
  TNotifyEvent OnChange;

  TGroupBox* GroupBoxPointCloud;
  TZqFloatSpinEdit* SpinEditPointSize;
  TGroupBox* GroupBoxAttenuation;
  TZqFloatSpinEdit* SpinEditParameterA;
  TZqFloatSpinEdit* SpinEditParameterB;
  TZqFloatSpinEdit* SpinEditParameterC;
  TCheckBox* CheckBoxLighting;
  TGroupBox* GroupBoxCamera;
  TZqFloatSpinEdit* SpinEditOffsetX;
  TZqFloatSpinEdit* SpinEditOffsetY;
  TZqFloatSpinEdit* SpinEditOffsetZ;
  TZqFloatSpinEdit* SpinEditPitch;
  TButton* ButtonResetCamera;
  TGroupBox* GroupBoxInput;
  TCheckBox* CheckBoxHighPreciseConversions;
  TGroupBox* GroupBoxOtherObjects;
  TCheckBox* CheckBoxShowRegions;
  TCheckBox* CheckBoxShowPictureFrustums;
  TRadioButton* RadioButtonCurrentLocationOnly;
  TRadioButton* RadioButtonAllLocations;
  TCheckBox* CheckBoxDisplayPicture;
  TGroupBox* GroupBoxLOD;
  TZqFloatSpinEdit* SpinEditLODStart;
  TZqFloatSpinEdit* SpinEditLODEnd;
  TTrackBar* TrackBarLOD;
  TSpeedButton* SpeedButtonLODStart;
  TSpeedButton* SpeedButtonLODEnd;
  TLabel *LabelPointSize, *LabelParameterA, *LabelParameterB, *LabelParameterC;
  TLabel *LabelOffset, *LabelOffsetX, *LabelOffsetY, *LabelOffsetZ, *LabelPitch;
  TLabel *LabelLODStart, *LabelLODEnd;

 protected:
  void ConectEvents();
  void DisconectEvents();
  void DoUpdateEditors(TComponent* aUpdateFrom);
  // Saves both settings, then OnChange.
  void DoChange() override;

 private:
  void OffsetChanged(int aAxis, TZqFloatSpinEdit* aEdit);
  void LODDistanceChanged(TZqFloatSpinEdit* aEdit, bool aStart);
  void TrackBarLODChange();
  void ModeClick(LODTrackBarModeType aMode, TSpeedButton* aButton);
  void ResetCameraClick();

  PointCloudViewSettingClass* p_ViewSetting = nullptr;
  PointCloudInputSettingClass* p_InputSetting = nullptr;
  LODTrackBarModeType p_LODTrackBarMode = LODTrackBarModeType::_ltbEnd;
};
