// The washout settings frame: the "Use default" switch, the motion limits
// and the washout filter parameters of the 3-DOF platform, with import and
// export of the parameter file and a reset to the defaults. It edits its
// own copy of the parameters and touches no hardware.
#pragma once

#include <array>
#include <string>

#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqWashout/ZqWashoutParameters.h"

// One value control: its name, the value it edits and how it shows it.
struct TWashoutControlSpec {
  const char* name;
  int index;  // into WashoutSettingsType
  double minValue, maxValue, increment;
  int decimals;
  const char* unit;  // shown behind the number; "" for none
  bool radians;      // shown in degrees, stored in radians
};
inline constexpr int WASHOUT_CONTROL_COUNT = 58;
// The value controls in the order UpdateControls fills them.
extern const std::array<TWashoutControlSpec, WASHOUT_CONTROL_COUNT> WASHOUT_CONTROLS;

class TZqMotionPlatformSettingsFrame : public TFrame {
 public:
  explicit TZqMotionPlatformSettingsFrame(TComponent* aOwner);

  TWashoutParameters GetSettings() const { return p_settings; }
  void SetSettings(const TWashoutParameters& aSettings);
  const std::string& PrameterFileName() const { return p_parameterFileName; }
  // Shows the set in force in the controls.
  void UpdateControls();
  // The captions from the text table, in the host's language.
  void DoFormShow();

  // The value control of that index; nullptr for 47 and 57, which have none.
  TZqFloatSpinEdit* ValueControl(int aIndex) const;

  void useDefaultCheckBoxClick();
  void ImportButtonClick();
  void ExportButtonClick();
  void ResetButtonClick();
  // The change handler of every value control.
  void ValueSpinChange(const TWashoutControlSpec& aSpec);

  TCheckBox* useDefaultCheckBox;
  TButton* ImportButton;
  TButton* ExportButton;
  TButton* ResetButton;
  TGroupBox* GroupBoxLimits;
  TGroupBox* GroupBoxParameters;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;

 private:
  TWashoutParameters p_settings;
  std::string p_parameterFileName;
  std::array<TZqFloatSpinEdit*, WASHOUT_CONTROL_COUNT> p_controls{};
  // Set while UpdateControls fills the controls, so showing a value does
  // not write it back (rounded to the shown decimals) as the custom set.
  bool p_showing = false;

  void CreateControls();
};
