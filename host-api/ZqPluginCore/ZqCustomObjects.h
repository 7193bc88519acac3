// The host's custom objects: things a plug-in places in the project's
// scene, which the host draws a handle for, lets the user click, move, turn
// and resize with its model tool, and reports back through callbacks.
// Angles are in radians, as the host's objects hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZqCore/ZqTypes.h"
#include "ZqGL/ZqGLVBuffer.h"
#include "ZqPluginCore/ZqBase.h"

class TZqOpenGL;
struct IZqCustomObjectInstance;
struct IZqDBObject;
struct IZqModelResourceInstance;

// What the host is drawing when it asks a custom object to draw itself.
enum class DrawModeType : int32_t {
  dmNormal = 0,     // the picture of the view
  dmSelection = 1,  // names for picking
};

// The user clicked the object; the number is the host's and carries nothing.
using TZqCustomObjectClickEvent = std::function<void(IZqCustomObjectInstance* aInstance, int32_t aValue)>;
using TZqCustomObjectDrawEvent =
    std::function<void(IZqCustomObjectInstance* aInstance, DrawModeType aMode, TZqOpenGL* aOpenGL)>;
// The user resized the object: a size value and a centre (x, y, z, w) that
// the callback may change; the host takes both back.
using TZqCustomObjectResizeEvent =
    std::function<void(IZqCustomObjectInstance* aInstance, double& aValue, GLPointType& aCentre)>;
using TZqCustomObjectEditEvent = std::function<void(IZqCustomObjectInstance* aInstance)>;
// The object is being deleted: it still answers every call.
using TZqCustomObjectDestroyEvent = std::function<void(IZqDBObject* aObject)>;
// The host exports the scene's geometry: the object's buffers.
using TZqCustomObjectExportEvent =
    std::function<ZqGeometricalDataExportObjectArray(IZqModelResourceInstance* aInstance)>;

struct ZQ_API IZqCustomObjectInstance : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6D1F0B52-3A8C-4E27-9B64-C2E85A1F7D30}");

  // The class (or group) name given at creation.
  virtual std::string GetClassName() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& aName) = 0;
  // A host option of the object, on for region-like objects.
  virtual bool GetOptionFlag() = 0;
  virtual void SetOptionFlag(bool aValue) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool aValue) = 0;

  virtual TPoint3S GetPosition() = 0;
  virtual void SetPosition(const TPoint3S& aPosition) = 0;
  // Height offset added to the position's y.
  virtual double GetDY() = 0;
  virtual void SetDY(double aValue) = 0;
  virtual double GetYawAngle() = 0;
  virtual void SetYawAngle(double aValue) = 0;
  virtual double GetRollAngle() = 0;
  virtual void SetRollAngle(double aValue) = 0;
  virtual double GetPitchAngle() = 0;
  virtual void SetPitchAngle(double aValue) = 0;
  // Size of the handle the host draws and picks.
  virtual double GetRadius() = 0;
  virtual void SetRadius(double aValue) = 0;
  // Where the host draws the handle (without the height offset).
  virtual TPoint3S GetMarkerPosition() = 0;

  // The uniform scale the user gave the object with the model tool (1
  // unless set); kept with the project.
  virtual double GetScale() = 0;
  virtual void SetScale(double aValue) = 0;
  // Asks the object's resize callback for its handle anew: the radius and
  // centre it answers become the handle's.
  virtual void UpdateInstance() = 0;

  // Callbacks; an empty one clears the callback.
  virtual void SetOnClick(TZqCustomObjectClickEvent aEvent) = 0;
  virtual void SetOnDraw(TZqCustomObjectDrawEvent aEvent) = 0;
  virtual void SetOnResize(TZqCustomObjectResizeEvent aEvent) = 0;
  virtual void SetOnEdit(TZqCustomObjectEditEvent aEvent) = 0;
  virtual void SetOnExportGeometricalData(TZqCustomObjectExportEvent aEvent) = 0;
  // Destroy handlers, by owner: adding again under an owner replaces its
  // handler; they run in the order added.
  virtual void AddDestroyHandler(const void* aOwner, TZqCustomObjectDestroyEvent aEvent) = 0;
  virtual void RemoveDestroyHandler(const void* aOwner) = 0;
};
