// The host's 3D model editor as plug-ins see it: the form raised with
// events 8 and 9 ("FormThreeDeeModelEditor", pages in its direct child
// "PageControl") answers this interface.
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct IZqThreeDeeStudio;

struct ZQ_API IFormImportModel : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5B8E2D14-7C3A-4F69-A1D0-9E6B4C2F8A37}");
  // The model being edited; nullptr when none is loaded.
  virtual IZqThreeDeeStudio* GetModel() = 0;
  // While test mode is on the model is tried out, not edited.
  virtual bool GetTestMode() = 0;
};
