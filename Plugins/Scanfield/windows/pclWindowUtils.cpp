#include "windows/pclWindowUtils.h"

#include "model/CPPPluginResIDs.h"

std::string pclText(int aNumber) { return CPPPluginRes.GetString(aNumber); }

TZqFloatSpinEdit* pclMakeSpinEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                                  int aTop, int aWidth, double aMin, double aMax, int aDecimals,
                                  const std::string& aSuffix) {
  auto* edit = CreateControl<TZqFloatSpinEdit>(aOwner, aParent, aName, aLeft, aTop, aWidth, 21);
  TZqNumberFormat format = edit->GetNumberFormat();
  format.MinValue = aMin;
  format.MaxValue = aMax;
  format.EnforceRange = aMin != aMax;
  format.Decimals = aDecimals;
  format.WholeNumbers = aDecimals == 0;
  format.Suffix = aSuffix;
  edit->SetNumberFormat(format);
  return edit;
}
