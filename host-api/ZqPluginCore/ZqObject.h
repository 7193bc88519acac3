// The identity every host object shows to plug-ins.
#pragma once

#include "ZqPluginCore/ZqBase.h"

// Two interfaces stand for the same host object when their GetSelf
// identities are equal; an object's identity never changes.
struct ZQ_API IZqObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7E3A51C2-9B4D-4E86-A0F1-5C2D8B6E3F94}");
  virtual const void* GetSelf() = 0;
};


// Whether two interfaces stand for one host object; false when either is
// nullptr or shows no identity.
inline bool ZqSameObject(IZqUnknown* a, IZqUnknown* b) {
  IZqObject* x = Supports<IZqObject>(a);
  IZqObject* y = Supports<IZqObject>(b);
  return x && y && x->GetSelf() == y->GetSelf();
}
