/*
 * Answers interface queries and passes the camera properties through to the view settings. No copy
 * is kept here, so a write changes the settings object itself, and swapping that object changes
 * what later reads return.
 */
#include "core/pclRenderOption.h"

int32_t pclRenderOptionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  // A refused query also clears the caller's pointer, so no stale value is left beside the error
  // code.
  if (AnswerInterface<IZqUnknown, IZqPclRenderOption>(this, aIID, aOut)) return S_OK;
  *aOut = nullptr;
  return E_NOINTERFACE;
}

pclFrustumShowingMethodType pclRenderOptionClass::infGetFrustumShowingMethod() {
  return p_ViewSetting ? p_ViewSetting->FrustumShowingMethod()
                       : pclFrustumShowingMethodType::_fsmCurrentLocationOnly;
}

TPoint3D pclRenderOptionClass::infGetCameraOffset() {
  return p_ViewSetting ? p_ViewSetting->CameraOffset() : TPoint3D{};
}

double pclRenderOptionClass::infGetCameraPitch() { return p_ViewSetting ? p_ViewSetting->CameraPitch() : 0; }

void pclRenderOptionClass::infSetFrustumShowingMethod(pclFrustumShowingMethodType aValue) {
  if (p_ViewSetting) p_ViewSetting->SetFrustumShowingMethod(aValue);
}

void pclRenderOptionClass::infSetCameraOffset(const TPoint3D& aValue) {
  if (p_ViewSetting) p_ViewSetting->SetCameraOffset(aValue);
}

void pclRenderOptionClass::infSetCameraPitch(double aValue) {
  if (p_ViewSetting) p_ViewSetting->SetCameraPitch(aValue);
}
