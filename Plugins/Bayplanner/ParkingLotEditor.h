// The lot editor: the style of one lot (name, outline height and texture,
// colours, line widths, stop height, which kinds show) on a live preview,
// and on OK the lot's 58 x 58 thumbnail made from that preview. It always
// works on the lot it is given: callers hand it a copy or a new definition
// and decide on the result.
#pragma once

#include "ParkingLot.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Timers.h"
#include "ZqPluginControls/ColorButton.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqSpinEdits.h"

inline constexpr int PARKING_LOT_THUMBNAIL_SIZE = 58;

class TParkingLotEditorClass : public TForm {
 public:
  explicit TParkingLotEditorClass(TComponent* aOwner);
  ~TParkingLotEditorClass() override;

  // Edits aLot in place, modally; mrOk when confirmed. The caller owns the
  // lot before and after; Cancel leaves the changes on it.
  TModalResult ShowModal(ParkingLotClass& aLot);
  ParkingLotClass* GetParking() const { return parking; }
  double GetTextureRatio() const { return textureRatio; }

  void FormShow();
  void LoadResStrings();
  void UpdateComboBoxOutline();
  void UpdateControls();
  void AbleFirstControls(bool aFlag);
  void AbleSecondControls(bool aFlag);
  void ComboBoxOutlineTextureChange();
  void ComboBoxOutlineTextureDrawItem(TWinControl* aControl, int aIndex, const TRect& aRect, TOwnerDrawState aState);
  void CheckBoxRatioClick();
  void TextureWidthChange();
  void TextureLengthChange();
  void rbParkingRepeatClick();
  void rbParkingStretchClick();
  void ButtonRefreshClick();
  void OpenGLPaint();
  void OpenGLSetupCamera();
  void TimerOpenGlTimer();
  void ButtonOkClick();
  void ButtonHelpClick();

  TPageControl* PageControlParkingLot;
  TTabSheet *TabSheetParkingLot, *TabSheetLane, *TabSheetStall, *TabSheetStop, *TabSheetArrow, *TabSheetHandicapped;
  TLabel *LabelName, *LabelHeight;
  TEdit* EditName;
  TZqRealSpinEdit* ZqRealSpinEditParkingLot;
  TGroupBox* GroupBoxTexture;
  TComboBox* ComboBoxOutlineTexture;
  TRadioButton *rbParkingRepeat, *rbParkingStretch;
  TLabel *LabelTextureWidth, *LabelTextureLength;
  TZqRealSpinEdit *ZqRealSpinEditTextureWidth, *ZqRealSpinEditTextureLength;
  TCheckBox* CheckBoxRatio;
  TLabel *LabelLaneColor, *LabelLaneWidth, *LabelStallColor, *LabelStallWidth, *LabelStopColor, *LabelStopHeight,
      *LabelArrowColor, *LabelHandicappedColor, *LabelStripe, *LabelSymbol;
  TdfsColorButton *dfsColorButtonLane, *dfsColorButtonStall, *dfsColorButtonStop, *dfsColorButtonArrow,
      *dfsColorButtonHandicapped;
  TZqRealSpinEdit *ZqRealSpinEditLane, *ZqRealSpinEditStall, *ZqRealSpinEditStop, *ZqRealSpinEditStripe,
      *ZqRealSpinEditSymbol;
  TGroupBox* GroupBoxInstance;
  TCheckBox *CheckBoxParkingLot, *CheckBoxLane, *CheckBoxStall, *CheckBoxStop, *CheckBoxArrow, *CheckBoxHandicapped;
  TZqOpenGL* OpenGL;
  TSpeedButton *ButtonLook, *ButtonInOut, *ButtonUpDown, *ButtonSpin;
  TTimer* TimerOpenGl;
  TButton *ButtonOk, *ButtonCancel, *ButtonHelp, *ButtonRefresh;

 private:
  ParkingLotClass* parking = nullptr;
  // Texture width over height; 0 when the texture gives none.
  double textureRatio = 0;
  // Set while one size edit follows the other.
  bool p_followingRatio = false;

  void TakeTextureRatio();
  void ApplyTextureUnit();
  void SetCameraMode(int aMode);
};

// The one lot editor while it exists; its owner frees it.
extern TParkingLotEditorClass* ParkingLotEditorClass;
// The lot editor, made on first use with that owner.
TParkingLotEditorClass& ParkingLotEditor(TComponent* aOwner);
