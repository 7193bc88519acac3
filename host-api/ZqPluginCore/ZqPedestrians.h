// The project's pedestrian counters: areas that count the characters inside
// them and lines that count the characters crossing them. Both are scene
// objects too (their centre, their name as description).
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqDensityArea : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{3FEDC9B6-884A-44A6-B2EF-AC35D0CFEE1B}");
  // Characters inside the area after the last simulation step.
  virtual int GetPedestriansNumber() = 0;
  // The area's surface in m².
  virtual double GetSurface() = 0;
};

struct ZQ_API IZqFluxLine : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{2F60D56E-1360-4671-BCB3-47A5E1E692C2}");
  // Crossings since the averaging started.
  virtual int GetPedestriansNumber() = 0;
  // Crossings per second from the averaging's start to time t (seconds);
  // 0 at the start itself.
  virtual double GetAverageFlux(double t) = 0;
  // Starts averaging anew at time t: the crossings count from zero.
  virtual void SetAverageStart(double t) = 0;
};
