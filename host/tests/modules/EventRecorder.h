// The interface of the event-recording test plug-in: what it saw, one line
// per event or callback, with its arguments.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqEventRecorder : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{0F3C7A51-92D8-4B6E-A1C4-5E7B9D2F8A36}");
  virtual std::vector<std::string> Lines() = 0;
  virtual void Clear() = 0;
};
