// A vehicle moved by pedals (a bicycle): the torque its rider applies.
#pragma once

#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqPedalVehicle : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{0CD8E99C-F5E3-4044-92EA-06261F8AA5FE}");
  virtual double GetPedalTorque() = 0;  // N·m
  virtual void SetPedalTorque(double torque) = 0;
  virtual std::string GetModelName() = 0;
  virtual TPoint3D GetPosition() = 0;
};
