// The plug-in controls' tab sheet: the page a plug-in adds to one of the
// host's page controls.
#pragma once

#include "Vcl/ComCtrls.h"

class ZQ_API TZqTabSheet : public TTabSheet {
 public:
  explicit TZqTabSheet(TComponent* owner) : TTabSheet(owner) {}
};
