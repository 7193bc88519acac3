// The plug-in controls' tab sheet: the page a plug-in adds to one of the
// host's page controls.
#pragma once

#include <string>

#include "Vcl/ComCtrls.h"

class ZQ_API TZqTabSheet : public TTabSheet {
 public:
  explicit TZqTabSheet(TComponent* owner) : TTabSheet(owner) {}
};

// Where plug-ins put their page in the host's scenario event editor: the
// page control named "ExtensionsPageControl" below `control`, searched depth
// first through the windowed children; the search gives up after `budget`
// containers, and answers nullptr then or when there is none.
inline TPageControl* ZqFindExtensionsPageControl(TWinControl* control, int& budget) {
  for (int i = 0; i < control->GetControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(control->GetControl(i));
    if (!child) continue;
    if (auto* pages = dynamic_cast<TPageControl*>(child); pages && pages->GetName() == "ExtensionsPageControl")
      return pages;
    if (--budget <= 0) return nullptr;
    if (TPageControl* found = ZqFindExtensionsPageControl(child, budget)) return found;
    if (budget <= 0) return nullptr;
  }
  return nullptr;
}
