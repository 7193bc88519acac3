// What the host and other plug-ins see of the traffic simulations a player
// plug-in holds: its simulations and their elements. Neither counts
// references.
#pragma once

#include <cstdint>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqInstances.h"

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
  virtual std::string GetSimulationName() = 0;
  // Its basic placement in the host world: scale, rotation in degrees and
  // translation (east, north, height offset).
  virtual void GetPlacement(double& scale, double& rotation, TPoint3D& translation) = 0;
};
