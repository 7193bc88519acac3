// Host-declared interface of the point-cloud plug-in's model, through which
// the host, other plug-ins and the model's own scene objects reach it.
// References are not counted: the plug-in owns its model.
#pragma once

#include "ZqPluginCore/ZqPclSceneObjects.h"
#include "ZqPluginCore/ZqPointsCloud.h"

struct ZQ_API IZqPointsCloudModel : virtual IZqPointsCloudObject {
  static constexpr TGUID IID = TGUID::Parse("{B12A5280-2CCC-445A-87DA-29A7E7B652B7}");
  // The render context the model hands to everything it draws.
  virtual IZqPclRenderOption* infGetRenderOption() = 0;
};
