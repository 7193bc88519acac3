// The host's cars and the user's driver, as plug-ins see them. Further
// operations join these interfaces as plug-ins come to call them.
#pragma once

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"

struct ZQ_API IZqCarInstance : virtual IZqObject {
  static constexpr TGUID IID = TGUID::Parse("{3D9F6B21-7C4E-4A58-9E13-B2A0C5D8F746}");
};

// The user at the wheel.
struct ZQ_API IZqMainDriver : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A0E5C37B-4D1F-4B92-8C6A-19F7E2D4B053}");
  // The car the user drives; nullptr while nobody drives.
  virtual IZqCarInstance* GetCar() = 0;
};
