// The interface through which the host lets plug-in objects draw while it
// paints a GL view: the camera set-up, the scene and the heads-up layer.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;

// Which kind of view the host is painting.
enum ViewType : int32_t {
  vtMain3D = 0,   // the main form's 3D view (IZqMainForm::GetOpenGL)
  vtPlan = 1,     // the plan view's GL layer
  vtOther3D = 2,  // another 3D view of the host
  vtPreview = 3,  // a view that a form of a plug-in owns
};

struct ZQ_API IZqOpenGLPlugin : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{1D3034E3-5F10-4FE1-BFFF-6C9439A4250A}");
  // Scene coordinates, with the view's camera loaded and its context current.
  virtual void PaintScene(TZqOpenGL* view, ViewType viewType) = 0;
  // Pixel coordinates over the view, top-left origin, no depth test.
  virtual void PaintHUD(TZqOpenGL* view, ViewType viewType) = 0;
  // Before the scene: the camera may still be moved, the context is current.
  virtual void SetupCamera(TZqOpenGL* view, ViewType viewType) = 0;
};
