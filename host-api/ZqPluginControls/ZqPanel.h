// The plug-in controls' panel: a plain panel that frames hold their views in.
#pragma once

#include "Vcl/ExtCtrls.h"

class ZQ_API TZqPanel : public TPanel {
 public:
  explicit TZqPanel(TComponent* owner) : TPanel(owner) {}
};
