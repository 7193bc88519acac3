// Centre lines: a chain traced through one point cloud's scan planes from
// the user's reference points, optionally bound to a host road. Binding
// maps chain positions to host road distances (an offset and a reverse
// flag) and mirrors each cross-section placed on the chain as a section
// change of the host road, tagged so that re-applying replaces it.
#pragma once

#include <string>
#include <vector>

#include "core/pclDBObject.h"
#include "roads/PCLUserReferencePoint.h"
#include "roads/PointsLine.h"
#include "roads/pclRoadThing.h"

class pclPointCloudProxyClass;
class pclSectionClass;
class pclSectionRoadThingClass;
class pclRoadModelClass;
class PointCloudViewSettingClass;
class TZqOpenGL;
class IZqPlanCanvas;
struct IZqRoad;
struct IZqSection;
struct IZqCoordinateSystemOption;

// The keys of the plug-in data (id 38) that mark a host road thing as a
// centre line's: the road thing's 1-based position, and the GUID of the
// centre line it belongs to (so that centre lines sharing a host road keep
// apart; a thing tagged before the owner was written has the index only).
inline constexpr const char* pclRoadThingIndexKey = "RoadThingIndex";
inline constexpr const char* pclRoadThingOwnerKey = "RoadThingOwner";

class PCLRoadClass : public pclDBObjectClass {
  PCL_DB_CLASS(PCLRoadClass)
 public:
  // The parent is the model.
  using pclDBObjectClass::pclDBObjectClass;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;
  void FixupProperties() override;

  // The model of its parent; none outside a model.
  pclRoadModelClass* GetModel() const;

  const std::string& Name() const { return p_Name; }
  void SetName(const std::string& aName);
  pclPointCloudProxyClass* PointCloud() const { return p_PointCloud; }
  void SetPointCloud(pclPointCloudProxyClass* aCloud);
  IZqRoad* RoadInstance() const { return p_RoadInstance; }
  // Unbinds the old road's section changes and re-creates them on the new
  // one.
  void SetRoadInstance(IZqRoad* aRoad);
  double Offset() const { return p_Offset; }
  void SetOffset(double aOffset);
  bool Reverse() const { return p_Reverse; }
  void SetReverse(bool aReverse);
  uint32_t Colour() const { return p_Colour; }
  void SetColour(uint32_t aColour);
  PointsLineClass* GetCenterLine() const { return p_CenterLine.get(); }
  PointsLineClass* CenterLine() const { return GetCenterLine(); }
  // The bound road's name; text 1130 "<Undefined>" when unbound.
  std::string GetRoadName() const;
  // Host road distance of a chain position.
  double GetRoadPosition(double aPosition) const;

  // ---- reference points
  PCLUserReferencePointListClass& URPoints() { return *p_URPointList; }
  PCLUserReferencePointClass* AddNewURPoint(PointsPlaneClass* aPlane);
  PCLUserReferencePointClass* FindURPoint(const PointsPlaneClass* aPlane) { return p_URPointList->FindBy(aPlane); }
  bool FindNearURPoints(const PointsPlaneClass* aPlane, PCLUserReferencePointClass*& aCurrent,
                        PCLUserReferencePointClass*& aPrevious, PCLUserReferencePointClass*& aNext) const {
    return p_URPointList->FindNearURPoints(aPlane, aCurrent, aPrevious, aNext);
  }
  int IndexOfURPoint(const PCLUserReferencePointClass* aPoint) { return p_URPointList->IndexOf(aPoint); }
  void DeleteURPoint(const PCLUserReferencePointClass* aPoint);
  int GetNumberOfURPoints() const { return p_URPointList->GetNumberOfURPoints(); }
  int NumberOfURPoints() const { return GetNumberOfURPoints(); }
  PCLUserReferencePointClass* GetURPoint(int i) const { return p_URPointList->GetURPoint(i); }
  void ClearURPoints() { p_URPointList->Clear(); }

  // ---- tracing
  void MakeCenterLine();
  bool FindLineItemOn(const PointsPlaneClass* aPlane, AbstractLineItemClass*& aItem) const {
    return p_CenterLine->FindLineItemOn(aPlane, aItem);
  }
  bool FindLineItemOn(double aX, AbstractLineItemClass*& aItem) { return p_CenterLine->FindLineItemOn(aX, aItem); }

  // ---- road things
  pclSectionRoadThingClass* AddNewThing(double aPosition, pclSectionClass* aSection);
  int IndexOfThing(const pclRoadThingClass* aThing) const { return p_ThingList->IndexOf(aThing); }
  void DeleteThing(pclRoadThingClass* aThing);
  pclSectionRoadThingClass* FindThing(const pclSectionClass* aSection) const;
  int GetNumberOfThings() const { return p_ThingList->Count(); }
  int NumberOfThings() const { return GetNumberOfThings(); }
  pclRoadThingClass* GetThing(int i) const { return p_ThingList->Get(i); }
  // Sections carried lose their thing.
  void ClearThings();
  // Undoes AddNewThing of the last thing: its host section change goes and
  // the bound road's base section is set back to the one it had before.
  void WithdrawNewThing(pclRoadThingClass* aThing, IZqSection* aBaseSectionBefore);
  bool isUsesSection(IZqSection* aSection) const;
  void ApplyThingsToRoadInstance();
  // Removes from the bound road the section changes that are this centre
  // line's, then adds one per section road thing again.
  void ClearRoadThingSections();
  void UpdateRoadThingSections();

  // ---- host road
  void ClearRoad();
  void BuildRoad();

  // ---- views
  void Draw(TZqOpenGL* aOpenGL, const PointCloudViewSettingClass& aViewSetting);
  // A reference point: the object is the point, the index its cloud index.
  bool PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance);
  void DrawPlan2D(IZqPlanCanvas* aPaintBox, IZqCoordinateSystemOption* aCSOption);
  void DrawVirtual2D(IZqPlanCanvas* aPaintBox, IZqRoad* aRoad);

 private:
  void PopulateLineItem_ForwardSearch(PCLUserReferencePointClass* aPoint, int aLimit, PointsLineClass* aLine);
  void PopulateLineItem_BackSearch(PCLUserReferencePointClass* aPoint, int aLimit, PointsLineClass* aLine);
  void PopulateLineItem_TwoWaySearch(PCLUserReferencePointClass* aFrom, PCLUserReferencePointClass* aTo);
  // One walk of both searches: planes from R's towards aLast, by aStep.
  void PopulateLineItem_Search(PCLUserReferencePointClass* aPoint, int aLast, int aStep, PointsLineClass* aLine);
  // Adds a host section change for the thing at position aIndex (from 1),
  // tagged with that position.
  void AddHostThing(pclSectionRoadThingClass& aThing, int aIndex);
  // The position (from 1) of the road thing a host thing of the bound road
  // is tagged for, 0 when it is none of this centre line's.
  int OwnPosition(IZqRoadThing& aHostThing) const;
  void ModifiedWithRoad();

  std::string p_Name;
  Owned<PCLUserReferencePointListClass> p_URPointList;
  Owned<pclRoadThingListClass> p_ThingList;
  pclPointCloudProxyClass* p_PointCloud = nullptr;
  Owned<PointsLineClass> p_CenterLine;
  uint32_t p_Colour = 65280;
  IZqRoad* p_RoadInstance = nullptr;
  double p_Offset = 0;
  bool p_Reverse = false;
};

class PCLRoadListClass : public TObject {
 public:
  int Count() const { return static_cast<int>(p_Items.size()); }
  PCLRoadClass* Get(int i) const;  // from 1
  int IndexOf(const PCLRoadClass* aRoad) const;  // from 1, 0 when absent
  void Add(Owned<PCLRoadClass> aRoad) { p_Items.push_back(std::move(aRoad)); }
  void Delete(int i);
  void Clear() { p_Items.clear(); }
  // "Center Line" and the count + 1; not compared with the names there.
  std::string GetUniqueName() const { return "Center Line " + std::to_string(Count() + 1); }
  auto begin() const { return p_Items.begin(); }
  auto end() const { return p_Items.end(); }

 private:
  std::vector<Owned<PCLRoadClass>> p_Items;
};
