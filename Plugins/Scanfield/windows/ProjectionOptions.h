// The projection-options window of the stretch analysis: its settings are
// laid out and not yet used.
#pragma once

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TZqSpinEdit;

class TProjectionOptions : public TForm {
 public:
  explicit TProjectionOptions(TComponent* aOwner);

  TLabel* LabelDistanceProjection;
  TLabel* LabelDistanceBetweenPlanes;
  TLabel* LabelMinimumAngle;
  TLabel* LabelWarnings;
  TZqSpinEdit* SpinDistanceProjection;
  TZqSpinEdit* SpinDistanceBetweenPlanes;
  TZqSpinEdit* SpinMinimumAngle;
  TButton* ButtonSave;
  TButton* ButtonResetToDefault;
};
