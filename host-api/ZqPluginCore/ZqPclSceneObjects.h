// Host-declared interfaces of the point-cloud plug-in's scene objects (the
// model objects mirrored by host custom objects) and of the render context
// it hands to everything it draws.
#pragma once

#include <functional>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqPointsCloud.h"

class ZqLinearTransformClass;
struct IZqPclCustomObjectInstance;

// The user clicked the scene object.
using pclClickEventType = std::function<void(IZqPclCustomObjectInstance* aInstance)>;
// The host resized the scene object: a size value and a position that the
// listener may change.
using pclResizeEventType =
    std::function<void(IZqPclCustomObjectInstance* aInstance, double& aValue, TPoint3S& aPosition)>;

// A scene object: a position, a height offset dY and three angles (radians),
// and the local coordinate system built from them. References are not
// counted: the object belongs to its owner in the model.
struct ZQ_API IZqPclCustomObjectInstance : virtual IZqPointsCloudObject {
  static constexpr TGUID IID = TGUID::Parse("{0958B612-FF10-4B75-8054-D31AA13174F3}");
  virtual ZqLinearTransformClass* infGetCoordinateSystem() = 0;
  virtual bool infGetVisible() = 0;
  virtual TPoint3D infGetPosition() = 0;
  virtual double infGetRadius() = 0;
  virtual double infGetDY() = 0;
  virtual double infGetYawAngle() = 0;
  virtual double infGetPitchAngle() = 0;
  virtual double infGetRollAngle() = 0;
  virtual pclClickEventType infGetOnClick() = 0;
  virtual void infSetVisible(bool aValue) = 0;
  virtual void infSetPosition(const TPoint3D& aValue) = 0;
  virtual void infSetRadius(double aValue) = 0;
  virtual void infSetDY(double aValue) = 0;
  virtual void infSetYawAngle(double aValue) = 0;
  virtual void infSetPitchAngle(double aValue) = 0;
  virtual void infSetRollAngle(double aValue) = 0;
  virtual void infSetOnClick(pclClickEventType aEvent) = 0;
  virtual pclResizeEventType infGetOnResize() = 0;
  virtual void infSetOnResize(pclResizeEventType aEvent) = 0;
  // Local point to scene point, and back.
  virtual TPoint3D infTransform(const TPoint3D& aPoint) = 0;
  virtual TPoint3D infUnTransform(const TPoint3D& aPoint) = 0;
};

// What the plug-in is drawing: the object selected in its main window and
// the camera settings of its view settings. References are not counted.
struct ZQ_API IZqPclRenderOption : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{1243FAC6-996E-40BD-AF26-49904972BABD}");
  virtual TObject* infGetCurrentObject() = 0;
  virtual pclFrustumShowingMethodType infGetFrustumShowingMethod() = 0;
  virtual TPoint3D infGetCameraOffset() = 0;
  virtual double infGetCameraPitch() = 0;
  virtual void infSetCurrentObject(TObject* aObject) = 0;
  virtual void infSetFrustumShowingMethod(pclFrustumShowingMethodType aValue) = 0;
  virtual void infSetCameraOffset(const TPoint3D& aValue) = 0;
  virtual void infSetCameraPitch(double aValue) = 0;
};
