/*
 * Answers interface queries for the base: IZqUnknown gives this object, others null.
 */
#include "keltdsInterfacedObject.h"

int32_t TInterfacedObject::QueryInterface(const TGUID& aIID, void** aOut) {
  if (aIID == IZqUnknown::IID) {
    *aOut = static_cast<IZqUnknown*>(this);
    return S_OK;
  }
  *aOut = nullptr;
  return E_NOINTERFACE;
}
