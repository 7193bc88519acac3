// The project's weather and wipers.
#pragma once

#include <cstdint>

#include "ZqPluginCore/ZqBase.h"

// WiperStatusType and WiperShapeType are bytes.
struct ZQ_API IZqWeather : virtual IZqUnknown {
  // Every accessor here is pure virtual, so a class behind the interface must supply both halves
  // of each pair. Plug-ins built separately call through the declaration order, so inserting or
  // moving an accessor shifts the later ones and needs the plug-ins rebuilt.
  static constexpr TGUID IID = TGUID::Parse("{F2A7C05E-3D18-4B69-8E4A-B0C5D9E1F736}");
  virtual bool GetRain() = 0;
  virtual void SetRain(bool value) = 0;
  // Heaviness travels as a double, while the other fractional settings are floats, so an override
  // must keep this type to match.
  virtual double GetHeaviness() = 0;
  virtual void SetHeaviness(double value) = 0;
  virtual float GetFlakeSize() = 0;
  virtual void SetFlakeSize(float value) = 0;
  virtual float GetNoiseSize() = 0;
  virtual void SetNoiseSize(float value) = 0;
  virtual float GetThickness() = 0;
  virtual void SetThickness(float value) = 0;
  virtual bool GetDrawSnowParicles() = 0;
  virtual void SetDrawSnowParicles(bool value) = 0;
  virtual bool GetUseSnowTexture() = 0;
  virtual void SetUseSnowTexture(bool value) = 0;
  // The status crosses the interface as a plain byte, so the compiler does not check that a value
  // belongs to WiperStatusType; callers convert on both sides.
  virtual uint8_t GetWiperStatus() = 0;
  virtual void SetWiperStatus(uint8_t value) = 0;
  virtual float GetCustomWiperSpeed() = 0;
  virtual void SetCustomWiperSpeed(float value) = 0;
  virtual float GetWiperMaxAngle() = 0;
  virtual void SetWiperMaxAngle(float value) = 0;
  // axis 1: x, 2: y; any other axis raises EZqError.
  virtual float GetWiperOrigin(int axis) = 0;
  // Takes the same axis numbers as GetWiperOrigin; they start at 1, so a loop counting from 0 must
  // add one.
  virtual void SetWiperOrigin(int axis, float value) = 0;
  virtual float GetCustomWiperIntervalRatio() = 0;
  virtual void SetCustomWiperIntervalRatio(float value) = 0;
  virtual float GetWiperOuterLengthRatio() = 0;
  virtual void SetWiperOuterLengthRatio(float value) = 0;
  virtual float GetWiperInnerLengthRatio() = 0;
  virtual void SetWiperInnerLengthRatio(float value) = 0;
  virtual float GetWiperAlphaRatio() = 0;
  virtual void SetWiperAlphaRatio(float value) = 0;
  virtual bool GetWiperDrawTwo() = 0;
  virtual void SetWiperDrawTwo(bool value) = 0;
  virtual float GetWiperDistance() = 0;
  virtual void SetWiperDistance(float value) = 0;
  // A plain byte too, converted to and from WiperShapeType by the caller.
  virtual uint8_t GetWiperShape() = 0;
  virtual void SetWiperShape(uint8_t value) = 0;
  virtual float GetWiperVerticalAngle() = 0;
  virtual void SetWiperVerticalAngle(float value) = 0;
  virtual float GetWiperDistanceFromEye() = 0;
  virtual void SetWiperDistanceFromEye(float value) = 0;
};
