// Cross-sections: one scan plane shown behind a host section in the host's
// section editor, placed about an origin that the offset mode chooses: the
// plane's own origin, the bound host road's point on the plane, or the
// centre line's chain point there.
#pragma once

#include <vector>

#include "ZqCore/ZqLinearTransform.h"
#include "ZqCore/ZqTypes.h"
#include "core/pclDBObject.h"
#include "core/PointCloudUtils.h"

class PointsPlaneClass;
class PCLRoadClass;
class pclRoadModelClass;
class pclRoadThingClass;
class IZqPlanCanvas;
struct IZqSection;

class pclSectionClass : public pclDBObjectClass {
  PCL_DB_CLASS(pclSectionClass)
 public:
  // The parent is the model.
  using pclDBObjectClass::pclDBObjectClass;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;

  // The model of its parent; none outside a model.
  pclRoadModelClass* GetModel() const;

  // The host section's name; empty without one (and setting does nothing).
  std::string GetName() const;
  void SetName(const std::string& aName);
  pclSectionOffsetModeType OffsetMode() const { return p_OffsetMode; }
  void SetOffsetMode(pclSectionOffsetModeType aMode);
  PointsPlaneClass* Plane() const { return p_Plane; }
  void SetPlane(PointsPlaneClass* aPlane);
  pclRoadThingClass* Thing() const { return p_Thing; }
  void SetThing(pclRoadThingClass* aThing);
  IZqSection* SectionInstance() const { return p_SectionInstance; }
  void SetSectionInstance(IZqSection* aSection);
  void ClearOrigin();
  // Cloud coordinates.
  TPoint3D GetOrigin();
  TPoint3D Origin() { return GetOrigin(); }
  // Section coordinates of a cloud point: across the plane from the origin
  // (x) and down the cloud's z (y).
  TPoint3D ToSection(const TPoint3D& aPoint);
  // Removes its own host section from the project.
  void DeleteSectionInstance();
  // The plane's points in the section editor: a dark shadow, then their
  // colours, both blended towards the background by SectionTransparent.
  void DrawSection2D(IZqPlanCanvas* aPaintBox, IZqSection* aSection);

 private:
  void CheckOrigin();
  void CheckCoordinateSystem();
  // The first centre line of the model with a road thing carrying this.
  PCLRoadClass* CarryingRoad() const;

  PointsPlaneClass* p_Plane = nullptr;
  pclRoadThingClass* p_Thing = nullptr;
  pclSectionOffsetModeType p_OffsetMode = pclSectionOffsetModeType::_pcl_somPlateOrigin;
  IZqSection* p_SectionInstance = nullptr;
  TPoint3D p_Origin{0, 0, 0};
  bool p_OriginValid = false;
  Owned<ZqLinearTransformClass> p_CoordinateSystem;
  bool p_CoordinateSystemValid = false;
};

class pclSectionListClass : public TObject {
 public:
  int Count() const { return static_cast<int>(p_Items.size()); }
  pclSectionClass* Get(int i) const;  // from 1
  int IndexOf(const pclSectionClass* aSection) const;  // from 1, 0 when absent
  void Insert(int aPosition, Owned<pclSectionClass> aSection);  // 0-based place
  void Add(Owned<pclSectionClass> aSection) { p_Items.push_back(std::move(aSection)); }
  void Delete(int i);
  void Clear() { p_Items.clear(); }
  auto begin() const { return p_Items.begin(); }
  auto end() const { return p_Items.end(); }

 private:
  std::vector<Owned<pclSectionClass>> p_Items;
};
