// Small pieces the Scanfield windows share: texts by number and the host's
// float spin edit set up in one call.
#pragma once

#include <string>

#include "ZqPluginControls/ZqSpinEdits.h"

// The text of that number from the plug-in's table.
std::string pclText(int aNumber);

// A TZqFloatSpinEdit with its range enforced (none when aMin == aMax).
TZqFloatSpinEdit* pclMakeSpinEdit(TComponent* aOwner, TWinControl* aParent, const std::string& aName, int aLeft,
                                  int aTop, int aWidth, double aMin, double aMax, int aDecimals,
                                  const std::string& aSuffix = "");
