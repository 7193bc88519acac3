// View settings for drawing that tests and benchmarks can read back: one
// pixel per point at any distance, the colours as given, no lighting.
#pragma once

#include "core/PointCloudSettings.h"

inline Owned<PointCloudViewSettingClass> PlainViewSetting() {
  auto setting = Create<PointCloudViewSettingClass>();
  setting->SetLighting(false);
  setting->SetPointSize(1);
  setting->SetPointParameterA(1);
  setting->SetPointParameterB(0);
  setting->SetPointParameterC(0);
  return setting;
}
