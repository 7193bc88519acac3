// Host interfaces the traffic-simulation core calls: model instances, their
// resources and textures, the host's message log, and what the host and
// other plug-ins see of simulations and their elements.
//
// They belong to the host's plug-in core package; they are declared here
// until that package carries them.
#pragma once

#include <cstdint>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqTexture.h"

class TBitmap;

struct ZQ_API IZqModelResource : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{0E6F3B27-94A1-4C58-B2D7-61A93E0C8D44}");
  virtual int GetTextureCount() = 0;
  // Numbered from 1; nullptr when there is none at that number.
  virtual IZqUnknown* GetTexture(int aNumber) = 0;
};

struct ZQ_API IZqModelInstance : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A83C51D0-2F6B-4E97-8C14-5D7E09B2A6F3}");
  virtual std::string GetName() = 0;
  // nullptr when the instance has no resource.
  virtual IZqModelResource* GetModelResource() = 0;
};

// The host's message log (IZqApplicationServices::LogMessage).
struct ZQ_API IZqApplicationLog : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{C2D7E4A9-1B35-4F68-9E0A-7B4C3D2E1F60}");
  virtual void LogMessage(int aKind, int aLevel, const std::string& aText) = 0;
};

// Sends a text to the host's log when the host keeps one.
void HostLogMessage(int aKind, int aLevel, const std::string& aText);

struct ZQ_API IZqMicroSimElement : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{7E0A15E1-6633-4FF2-994E-141985F596B3}");
  virtual GLPointType GetPosition() = 0;
  virtual GLPointType GetSpeed() = 0;
  virtual GLPointType GetAcceleration() = 0;
  virtual GLPointType GetDirection() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetDescription() = 0;
  virtual IZqModelInstance* GetModel() = 0;
  virtual bool GetHidden() = 0;
  virtual GLPointType GetAccelerationLocal() = 0;
  virtual GLPointType GetSpeedLocal() = 0;
  virtual int64_t GetID() = 0;
};

struct ZQ_API IZqMicroSimSimulation : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{4F2A8C61-D93E-4B07-A5C2-8E16F7D0B349}");
  virtual int GetElementCount() = 0;
  // nullptr outside 0 to count - 1.
  virtual IZqMicroSimElement* GetElement(int aIndex) = 0;
  // nullptr unless the front-car watch is on.
  virtual IZqMicroSimElement* GetFrontCar() = 0;
};
