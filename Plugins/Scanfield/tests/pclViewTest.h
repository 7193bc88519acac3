// What the scan-plane and region tests share: the text of a failure, and a
// fixture drawing into the test host's 3D view and reading its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "TestHost.h"
#include "ZqCore/ZqTypes.h"

// The message of what aCall raised, or "no error".
inline std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

class pclViewTest : public ::testing::Test {
 protected:
  void SetUp() override { view = host->View3D().GetOpenGL(); }

  void LookFrom(const TPoint3D& aEye, const TPoint3D& aTarget) {
    GLCameraClass* camera = view->GetCamera();
    camera->GetEyePoint()->Set(static_cast<float>(aEye.x), static_cast<float>(aEye.y), static_cast<float>(aEye.z));
    camera->GetViewPoint()->Set(static_cast<float>(aTarget.x), static_cast<float>(aTarget.y),
                                static_cast<float>(aTarget.z));
  }

  // Paints the view with aDraw as the scene and answers what it shows.
  TZqGLPixels Paint(const std::function<void(TZqOpenGL*)>& aDraw) {
    view->OnPaint = aDraw;
    host->View3D().Paint();
    view->OnPaint = nullptr;
    return host->View3D().ReadPixels();
  }

  // Whether a pixel at or next to the scene point passes aTest.
  bool Shows(const TZqGLPixels& aPixels, const TPoint3D& aPoint, bool (*aTest)(const uint8_t*)) {
    double wx = 0, wy = 0, depth = 0;
    EXPECT_TRUE(view->ProjectToWindow(aPoint.x, aPoint.y, aPoint.z, wx, wy, depth));
    const int px = static_cast<int>(std::floor(wx)), py = static_cast<int>(std::floor(wy));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (aTest(aPixels.At(px + dx, py + dy))) return true;
    return false;
  }

  static int Count(const TZqGLPixels& aPixels, bool (*aTest)(const uint8_t*)) {
    int n = 0;
    for (int y = 0; y < aPixels.Height; ++y)
      for (int x = 0; x < aPixels.Width; ++x) n += aTest(aPixels.At(x, y)) ? 1 : 0;
    return n;
  }

  TZqTestHost host;
  TZqOpenGL* view = nullptr;
};
