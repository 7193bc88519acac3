// The host's scenarios and their events, as plug-ins see them.
#pragma once

#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqObject.h"
#include "ZqPluginCore/ZqServices.h"

// One event of a scenario; it keeps plug-in data, which the host saves with
// the project.
struct ZQ_API IZqEvent : virtual IZqObject, virtual IZqPersistentObject {
  static constexpr TGUID IID = TGUID::Parse("{8A2C6E14-3B7F-4D95-9E01-D4F6A8B2C537}");
  virtual std::string GetName() = 0;
  // The scenario the event belongs to.
  virtual IZqUnknown* GetOwner() = 0;
  virtual int GetMovingObjectCount() = 0;
};

struct ZQ_API IZqScenarioClass : virtual IZqObject {
  static constexpr TGUID IID = TGUID::Parse("{E7B03F58-91C4-4A2D-8B6E-0F5A3C9D1E72}");
  virtual std::string GetName() = 0;
  virtual int GetEventCount() = 0;
  virtual IZqEvent* GetEvent(int index) = 0;  // 1-based; nullptr out of range
};
