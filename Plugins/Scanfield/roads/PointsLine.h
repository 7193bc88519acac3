// Centre-line chains: at most one cloud point per scan plane, sorted by
// cloud index (so also by plane), traced from the user's reference points.
// Items are either traced points (candidates) or the reference points
// themselves (representatives); each knows its distance along the chain.
#pragma once

#include <cstdint>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "core/pclDBObject.h"

class PCLRoadClass;
class PCLUserReferencePointClass;
class PointsLineClass;
class PointsPlaneClass;
class pclPointCloudProxyClass;
class TZqOpenGL;
class IZqPlanCanvas;
struct IZqRoad;

class AbstractLineItemClass : public pclDBObjectClass {
  PCL_DB_CLASS(AbstractLineItemClass)
 public:
  // The parent is the line.
  using pclDBObjectClass::pclDBObjectClass;

  virtual PointsPlaneClass* GetPlane() const = 0;
  virtual int32_t GetPointIndex() const = 0;
  // The item's cloud point, cloud coordinates.
  TPoint3D GetPoint() const;
  // Distance along the chain from its first item; a line read back from the
  // project computes them once its cloud has points.
  double PositionX() const;
  PointsLineClass* GetPointsLine() const;
  // From the previous item's position and the distance to it.
  void CalculatePositionX();
  // Points the 3D view's camera at the item along the road, from 20 m back
  // and 10 degrees up.
  void LookAt(TZqOpenGL* aOpenGL);

 private:
  friend class PointsLineClass;
  double p_PositionX = 0;
};

class CandidateLineItemClass : public AbstractLineItemClass {
  PCL_DB_CLASS(CandidateLineItemClass)
 public:
  using AbstractLineItemClass::AbstractLineItemClass;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;
  PointsPlaneClass* GetPlane() const override { return p_Plane; }
  int32_t GetPointIndex() const override { return p_PointIndex; }
  void Set(PointsPlaneClass* aPlane, int32_t aPointIndex) {
    p_Plane = aPlane;
    p_PointIndex = aPointIndex;
  }

 private:
  PointsPlaneClass* p_Plane = nullptr;
  int32_t p_PointIndex = 0;
};

class RepresentativeLineItemClass : public AbstractLineItemClass {
  PCL_DB_CLASS(RepresentativeLineItemClass)
 public:
  using AbstractLineItemClass::AbstractLineItemClass;
  void SaveXMLReference(WriteXMLObjectClass& aWriter) override;
  void RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) override;
  PointsPlaneClass* GetPlane() const override;
  int32_t GetPointIndex() const override;
  PCLUserReferencePointClass* URPoint() const { return p_URPoint; }
  void SetURPoint(PCLUserReferencePointClass* aPoint) { p_URPoint = aPoint; }

 private:
  PCLUserReferencePointClass* p_URPoint = nullptr;
};

class PointsLineClass : public pclDBObjectClass {
  PCL_DB_CLASS(PointsLineClass)
 public:
  // The parent is always the centre line whose cloud supplies the points.
  using pclDBObjectClass::pclDBObjectClass;

  void RegisterXMLObjects(WriteXMLObjectClass& aWriter) override;
  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void SaveXMLObjects(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;
  void RestoreObject(Owned<pclDBObjectClass>& aChild) override;

  PCLRoadClass* GetRoad() const;
  // The road's cloud, else the cloud of the first item's plane.
  pclPointCloudProxyClass* GetPointCloud() const;

  // Positions from 1. "Already added item." for a point index the line
  // holds; the answer is the new item's position.
  int Add(PointsPlaneClass* aPlane, int32_t aPointIndex);
  int Add(PCLUserReferencePointClass* aPoint);
  // -1 when absent.
  int Find(PointsPlaneClass* aPlane, int32_t aPointIndex) const;
  int Find(const PCLUserReferencePointClass* aPoint) const;
  int Find(const AbstractLineItemClass* aItem) const;
  void Clear();

  int GetNumberOfLineItems() const { return static_cast<int>(p_LineItems.size()); }
  int NumberOfLineItems() const { return GetNumberOfLineItems(); }
  AbstractLineItemClass* GetLineItem(int aPosition) const;
  int32_t GetPointIndex(int aPosition) const { return GetLineItem(aPosition)->GetPointIndex(); }
  TPoint3D GetPoint(int aPosition) const { return GetLineItem(aPosition)->GetPoint(); }
  double GetLength();
  int32_t FirstURPointIndex() const { return p_FirstURPointIndex; }
  int32_t LastURPointIndex() const { return p_LastURPointIndex; }

  void UpdateAllPointX();
  // Computes the positions of a line read back once its cloud has points.
  void CheckPositions();
  // The item nearest to position aX along the line (the later one on a
  // tie); false below 0 or beyond the length.
  bool FindLineItemOn(double aX, AbstractLineItemClass*& aItem);
  // The item on aPlane; false when there is none.
  bool FindLineItemOn(const PointsPlaneClass* aPlane, AbstractLineItemClass*& aItem) const;

  // One point per item; the centre line sets colour, size and placement.
  void Draw(TZqOpenGL* aOpenGL);
  // As the scan plane's pick, over the item points: the object is the item,
  // the index its cloud point index.
  bool PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance);
  void DrawPlan2D(IZqPlanCanvas* aPaintBox, uint32_t aColour);
  void DrawVirtual2D(IZqPlanCanvas* aPaintBox, uint32_t aColour);
  // A new host road in the current project along the chain; nullptr
  // without a project.
  IZqRoad* BuildRoad();

 private:
  int Insert(Owned<AbstractLineItemClass> aItem);
  // The first place whose point index is not below aIndex.
  size_t LowerBound(int32_t aIndex) const;

  bool p_LengthValid = false;
  double p_Length = 0;
  std::vector<Owned<AbstractLineItemClass>> p_LineItems;
  int32_t p_FirstURPointIndex = -1;
  int32_t p_LastURPointIndex = -1;
  bool p_PositionsValid = true;
};
