// The render context the model hands to everything it draws: the GL view,
// the render pass, the view settings and the object selected in the main
// window.
#pragma once

#include <cstdint>

#include "core/PointCloudSettings.h"
#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqPclSceneObjects.h"

class pclRenderOptionClass : public TObject, public virtual IZqPclRenderOption {
 public:
  TZqOpenGL* OpenGL() const { return p_OpenGL; }
  void SetOpenGL(TZqOpenGL* aValue) {
    if (p_OpenGL != aValue) p_OpenGL = aValue;
  }
  // GL_RENDER, or the selection mode while the view picks.
  int32_t RenderMode() const { return p_RenderMode; }
  void SetRenderMode(int32_t aValue) {
    if (p_RenderMode != aValue) p_RenderMode = aValue;
  }
  // Not owned; set by the model once.
  PointCloudViewSettingClass* ViewSetting() const { return p_ViewSetting; }
  void SetViewSetting(PointCloudViewSettingClass* aValue) {
    if (p_ViewSetting != aValue) p_ViewSetting = aValue;
  }
  const TDoubleVolume& Volume() const { return p_Volume; }
  void SetVolume(const TDoubleVolume& aValue) { p_Volume = aValue; }
  // Not owned.
  TObject* CurrentObject() const { return p_CurrentObject; }
  void SetCurrentObject(TObject* aValue) {
    if (p_CurrentObject != aValue) p_CurrentObject = aValue;
  }

  // IZqPclRenderOption; references are not counted. Without view settings
  // the camera values read as their defaults and writing them does nothing.
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  TObject* infGetCurrentObject() override { return p_CurrentObject; }
  pclFrustumShowingMethodType infGetFrustumShowingMethod() override;
  TPoint3D infGetCameraOffset() override;
  double infGetCameraPitch() override;
  void infSetCurrentObject(TObject* aObject) override { SetCurrentObject(aObject); }
  void infSetFrustumShowingMethod(pclFrustumShowingMethodType aValue) override;
  void infSetCameraOffset(const TPoint3D& aValue) override;
  void infSetCameraPitch(double aValue) override;

 private:
  TZqOpenGL* p_OpenGL = nullptr;
  int32_t p_RenderMode = ZQ_GL_RENDER;
  PointCloudViewSettingClass* p_ViewSetting = nullptr;
  TDoubleVolume p_Volume;
  TObject* p_CurrentObject = nullptr;
};
