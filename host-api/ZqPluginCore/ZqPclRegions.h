// Host-declared interfaces of the point-cloud plug-in's selection regions:
// scene objects with a colour and an inside test, in five shapes. Sizes are
// full extents in metres, radii in metres, all in the region's local frame.
// References are not counted: a region belongs to its model.
#pragma once

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPclSceneObjects.h"
#include "ZqPluginCore/ZqPointsCloud.h"

struct ZQ_API IzqPclRegion : virtual IZqPclCustomObjectInstance {
  static constexpr TGUID IID = TGUID::Parse("{0E5A0880-017B-4D5B-B5F1-A3E546D5E71D}");
  virtual TColor3B GetColor() = 0;
  virtual void SetColor(const TColor3B& aColor) = 0;
  // Whether a scene point lies inside; a positive tolerance widens the shape.
  virtual bool infIsInside(const TPoint3D& aPoint, double aTolerance) = 0;
};

// An unbounded vertical prism over a rectangle.
struct ZQ_API IZqPclRectangleRegion : virtual IzqPclRegion {
  static constexpr TGUID IID = TGUID::Parse("{FA809E56-AEA2-4B23-BB47-95A3FC44C0D8}");
  virtual double infGetXSize() = 0;
  virtual double infGetZSize() = 0;
  virtual void infSetXSize(double aValue) = 0;
  virtual void infSetZSize(double aValue) = 0;
};

// A box; a negative box holds what lies outside it.
struct ZQ_API IZqPclBoxRegion : virtual IzqPclRegion {
  static constexpr TGUID IID = TGUID::Parse("{48187E7C-B0F6-4E8D-AA79-0987CD00FB6F}");
  virtual double _infGetXSize() = 0;
  virtual void _infSetXSize(double aValue) = 0;
  virtual double _infGetYSize() = 0;
  virtual void _infSetYSize(double aValue) = 0;
  virtual double _infGetZSize() = 0;
  virtual void _infSetZSize(double aValue) = 0;
  virtual bool _infGetNegative() = 0;
  virtual void _infSetNegative(bool aValue) = 0;
};

// The half-space in front of the local x-y plane (behind it when negative);
// the drawing shape and sizes only shape its drawing.
struct ZQ_API IZqPclPlaneRegion : virtual IzqPclRegion {
  static constexpr TGUID IID = TGUID::Parse("{10C738E1-5682-4B76-8C8B-C6015C6688BF}");
  virtual pclPlaneDrawingShapeType _infGetDrawingShape() = 0;
  virtual void _infSetDrawingShape(pclPlaneDrawingShapeType aValue) = 0;
  virtual double _infGetWidth() = 0;
  virtual void _infSetWidth(double aValue) = 0;
  virtual double _infGetHeight() = 0;
  virtual void _infSetHeight(double aValue) = 0;
  virtual double _infGetR() = 0;
  virtual void _infSetR(double aValue) = 0;
  virtual bool _infGetNegative() = 0;
  virtual void _infSetNegative(bool aValue) = 0;
};

struct ZQ_API IZqPclSphereRegion : virtual IzqPclRegion {
  static constexpr TGUID IID = TGUID::Parse("{D1614035-D010-4DA3-A692-2F33C35B7FBD}");
  virtual double _infGetR() = 0;
  virtual void _infSetR(double aValue) = 0;
};

// A cylinder about the local y axis.
struct ZQ_API IZqPclCylinderRegion : virtual IzqPclRegion {
  static constexpr TGUID IID = TGUID::Parse("{AD82E550-C1FE-4FA8-9747-0A1E6B6DE715}");
  virtual double infGetR() = 0;
  virtual void SetR(double aValue) = 0;
  virtual double infGetYSize() = 0;
  virtual void SetYSize(double aValue) = 0;
};
