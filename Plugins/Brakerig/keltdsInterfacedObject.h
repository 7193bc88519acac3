// Base of objects handed out through interfaces that count no references:
// their owner frees them, never an interface reference.
#pragma once

#include "ZqPluginCore/ZqBase.h"

class TInterfacedObject : public TObject, public virtual IZqUnknown {
 public:
  // E_NOINTERFACE for every interface; implementers answer their own.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  // Do nothing and report -1.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
};
