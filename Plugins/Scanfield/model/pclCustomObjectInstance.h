// Base of the model objects the user places in the host's 3D scene
// (selection regions, shooting and picture locations). Each is a persistent
// object mirrored by a host custom object: it keeps its placement (position,
// height offset, three angles in radians), keeps the host object in step,
// builds a local coordinate system from the placement and tells its
// listeners when the placement changed.
#pragma once

#include <cstdint>

#include "ZqCore/ZqLinearTransform.h"
#include "ZqPluginCore/ZqCustomObjects.h"
#include "ZqPluginCore/ZqPclSceneObjects.h"
#include "core/pclDBObject.h"

// A placement: scene position in metres, a height offset added to y, and
// yaw, roll and pitch in radians.
struct pclCoInstanceDataType {
  TPoint3D Position;
  double dY = 0;
  double yawAngle = 0;
  double rollAngle = 0;
  double pitchAngle = 0;

  // Equal positions, and dY and the angles within 0.000001 of each other.
  friend bool operator==(const pclCoInstanceDataType& a, const pclCoInstanceDataType& b);
};

class pclCustomObjectInstanceClass : public pclDBObjectClass, public virtual IZqPclCustomObjectInstance {
  PCL_DB_CLASS(pclCustomObjectInstanceClass)
 public:
  // The group the host custom objects of scene objects are made in.
  static constexpr const char* CoInstanceGroup = "pclCustomObjectInstanceGroup";

  using pclDBObjectClass::pclDBObjectClass;

  // Makes the host object in the open project (none without a project),
  // names it by the GUID, hands it the callbacks and shows it; registers
  // the object with the notify manager.
  void AfterConstruction() override;
  // Drops the object's listeners and deletes the host object.
  void BeforeDestruction() override;

  // "Position", "dY", "Yaw", "Roll", "Pitch" after the base's attributes.
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

  // ------------------------------------------------------------ placement

  const pclCoInstanceDataType& CoInstanceData() const { return FSaveData.CoData; }
  const TPoint3D& Position() const { return FSaveData.CoData.Position; }
  double DY() const { return FSaveData.CoData.dY; }
  double YawAngle() const { return FSaveData.CoData.yawAngle; }
  double RollAngle() const { return FSaveData.CoData.rollAngle; }
  double PitchAngle() const { return FSaveData.CoData.pitchAngle; }
  // A different value is stored, passed to the host object and makes the
  // coordinate system invalid; the same value changes nothing.
  void SetPosition(const TPoint3D& aValue);
  void SetDY(double aValue);
  void SetYawAngle(double aValue);
  void SetRollAngle(double aValue);
  void SetPitchAngle(double aValue);
  // Kept by the host object only.
  double GetRadius();
  void SetRadius(double aValue);
  bool GetVisible();
  void SetVisible(bool aValue);

  // A placement taken from the host: stored when it differs (tolerantly),
  // then DoChangeCoInstanceData; nothing goes back to the host.
  void SetCoInstanceData(const pclCoInstanceDataType& aData);
  void SetCoInstancePosition(const TPoint3D& aPosition);

  // ------------------------------------------------------------ coordinate system

  bool CoordinateSystemValid() const { return p_csValid; }
  void ClearCoordinateSystem() { p_csValid = false; }
  // Rebuilds an invalid coordinate system and then announces the change.
  void CheckCoordinateSystem();
  ZqLinearTransformClass& GetCoordinateSystem();
  TPoint3D Transform(const TPoint3D& aPoint);
  TPoint3D UnTransform(const TPoint3D& aPoint);
  void TransformOpenGL();

  // The host object; nullptr when none could be made.
  IZqCustomObjectInstance* CoInstance() const { return p_CoInstance; }

  // ------------------------------------------------------------ host callbacks

  void CoClick(IZqCustomObjectInstance* aInstance, int32_t aValue);
  void CoDraw(IZqCustomObjectInstance* aInstance, DrawModeType aMode, TZqOpenGL* aOpenGL);
  void CoResize(IZqCustomObjectInstance* aInstance, double& aValue, GLPointType& aPosition);
  void CoEdit(IZqCustomObjectInstance* aInstance);

  // ------------------------------------------------------------ IZqPclCustomObjectInstance

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  ZqLinearTransformClass* infGetCoordinateSystem() override { return &GetCoordinateSystem(); }
  bool infGetVisible() override { return GetVisible(); }
  TPoint3D infGetPosition() override { return Position(); }
  double infGetRadius() override { return GetRadius(); }
  double infGetDY() override { return DY(); }
  double infGetYawAngle() override { return YawAngle(); }
  double infGetPitchAngle() override { return PitchAngle(); }
  double infGetRollAngle() override { return RollAngle(); }
  pclClickEventType infGetOnClick() override { return FOnInfClick; }
  void infSetVisible(bool aValue) override { SetVisible(aValue); }
  void infSetPosition(const TPoint3D& aValue) override { SetPosition(aValue); }
  void infSetRadius(double aValue) override { SetRadius(aValue); }
  void infSetDY(double aValue) override { SetDY(aValue); }
  void infSetYawAngle(double aValue) override { SetYawAngle(aValue); }
  void infSetPitchAngle(double aValue) override { SetPitchAngle(aValue); }
  void infSetRollAngle(double aValue) override { SetRollAngle(aValue); }
  void infSetOnClick(pclClickEventType aEvent) override { FOnInfClick = std::move(aEvent); }
  pclResizeEventType infGetOnResize() override { return FOnInfResize; }
  void infSetOnResize(pclResizeEventType aEvent) override { FOnInfResize = std::move(aEvent); }
  TPoint3D infTransform(const TPoint3D& aPoint) override { return Transform(aPoint); }
  TPoint3D infUnTransform(const TPoint3D& aPoint) override { return UnTransform(aPoint); }

  // ------------------------------------------------------------ hooks

  // Roll about Z, then pitch about X, then yaw about Y, then the position
  // raised by dY.
  virtual void UpdateCoordinateSystem(ZqLinearTransformClass& aTransform);
  // Whether a click opens the host's model tool and drawing takes the
  // placement back from the host object.
  virtual bool GetModelToolEditorShowing() { return true; }
  virtual void DoChangeCoInstanceData(const pclCoInstanceDataType& aData) { (void)aData; }
  virtual void DoCoClick() {}
  // A cyan marker sphere of the host object's radius.
  virtual void DoCoDraw();
  virtual void DoCoResize(double& aValue, TPoint3S& aPosition) { (void)aValue, (void)aPosition; }
  // Tells the object's listeners through the notify manager.
  virtual void DoChange();

 private:
  struct SaveDataType {
    pclCoInstanceDataType CoData;
  };
  void PlacementChanged() { p_csValid = false; }

  SaveDataType FSaveData;
  IZqCustomObjectInstance* p_CoInstance = nullptr;
  Owned<ZqLinearTransformClass> p_CoordinateSystem;
  bool p_csValid = false;
  pclClickEventType FOnInfClick;
  pclResizeEventType FOnInfResize;
};
