// Host-declared interfaces and records of the point-cloud plug-in, through
// which the host and other plug-ins reach its objects.
#pragma once

#include <cstdint>
#include <functional>

#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;
struct IZqPointsCloudObject;

// Which photograph frustums are drawn.
enum class pclFrustumShowingMethodType : uint8_t {
  _fsmCurrentLocationOnly,
  _fsmAllLocations,
};

// How a plane region is drawn: ordinal 0 a rectangle, 1 a circle.
enum class pclPlaneDrawingShapeType : uint8_t {
  _pdsRectangle,
  _pdsCircle,
};

// A draw callback that another plug-in sets on a point-cloud object.
using pclInfDrawEventType = std::function<void(IZqPointsCloudObject* aObject, TZqOpenGL* aOpenGL)>;

// Every persistent object of the point-cloud model. References are not
// counted: the object belongs to its owner in the model.
struct ZQ_API IZqPointsCloudObject : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{5C35578D-B529-4EEE-9AEF-D0A3B134A1B8}");
  virtual TObject* GetSelf() = 0;
  virtual IZqPointsCloudObject* GetParent() = 0;  // nullptr for a top object
  virtual TGUID GetGUID() = 0;
  virtual pclInfDrawEventType GetOnDraw() = 0;
  virtual void SetOnDraw(pclInfDrawEventType aEvent) = 0;
};

// The view settings that drawing obeys.
struct ZQ_API IZqPclViewSetting : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{F11F62F3-5CDD-4580-9F6A-32B87D72A117}");
  virtual double GetPointSize() = 0;
  virtual void SetPointSize(double aValue) = 0;
  virtual double GetPointParameterA() = 0;
  virtual void SetPointParameterA(double aValue) = 0;
  virtual double GetPointParameterB() = 0;
  virtual void SetPointParameterB(double aValue) = 0;
  virtual double GetPointParameterC() = 0;
  virtual void SetPointParameterC(double aValue) = 0;
  virtual bool GetLighting() = 0;
  virtual void SetLighting(bool aValue) = 0;
  // Copies point size, the three attenuation terms and the lighting flag.
  virtual void Assign(IZqPclViewSetting* aSource) = 0;
};
