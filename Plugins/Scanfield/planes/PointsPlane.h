// Scan planes: one profile of a mobile-mapping scan, a closed run of point
// indexes of one cloud with a frame fitted to its points. The cloud owns its
// planes; every point is read through it, in the cloud's own coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqCore/ZqLinearTransform.h"
#include "ZqCore/ZqTypes.h"
#include "core/pclDBObject.h"

class pclCloudViewClass;
class PointCloudViewSettingClass;
class TZqOpenGL;
class IZqPlanCanvas;

class PointsPlaneClass : public pclDBObjectClass {
  PCL_DB_CLASS(PointsPlaneClass)
 public:
  // The parent is the cloud whose points the plane holds.
  using pclDBObjectClass::pclDBObjectClass;

  // Set once, for every plane.
  static double p_ToleranceForCoLinear;    // |d1 x d2| below it: collinear
  static double p_ToleranceForInPlane;     // distance from the plane of a far point
  static double p_ToleranceForPlateWidth;  // nearer than this to the last point: always in
  static double p_ToleranceForDistance;    // radius of the nearest-point search

  void AfterConstruction() override;
  void BeforeDestruction() override;

  void SaveXMLAttributes(WriteXMLObjectClass& aWriter) override;
  void RestoreAttribute(const std::string& aName, const std::string& aValue) override;

  // The cloud the plane belongs to; nullptr when its parent is none.
  pclCloudViewClass* GetPointCloud() const;

  uint32_t SerialNo() const { return p_SerialNo; }
  void SetSerialNo(uint32_t aValue);
  int32_t StartIndex() const { return p_StartIndex; }
  int32_t EndIndex() const { return p_EndIndex; }

  // Appends the next cloud index (callers append ascending, consecutive
  // indexes); answers the new number of points.
  int AppendPointIndex(int aIndex);
  int GetNumberOfPointIndicies() const;
  int NumberOfPointIndicies() const { return GetNumberOfPointIndicies(); }
  // i from 1; the cloud index of the plane's i-th point, and that point in
  // the cloud's coordinates. "List Index error" outside 1..count.
  int GetPointIndex(int i) const;
  TPoint3D GetPoint(int i) const;

  // Both fit the frame when it is missing and the points allow it.
  bool HasPlane();
  bool HasCoordinateSystem() { return HasPlane(); }
  bool CoordinateSystemValid() const { return p_CoordinateSystemValid; }
  // The frame's origin, normal (its Z axis) and in-plane axes; (0, 0, 0)
  // when no frame can be fitted.
  TPoint3D GetOrigin();
  TPoint3D GetNormal();
  TPoint3D GetUnitXVector();
  TPoint3D GetUnitYVector();
  TPoint3D Origin() { return GetOrigin(); }
  TPoint3D Normal() { return GetNormal(); }
  TPoint3D UnitXVector() { return GetUnitXVector(); }
  TPoint3D UnitYVector() { return GetUnitYVector(); }

  // Whether aPoint continues the plane while a cloud is cut into planes.
  // Raises "Not ready a coordinate system" for a far point when no frame
  // can be fitted.
  bool InPlane(const TPoint3D& aPoint);
  // Plane-local to cloud coordinates and back; "Doesn't have
  // CoordinateSystem" when no frame can be fitted.
  TPoint3D Transform(const TPoint3D& aPoint);
  TPoint3D UnTransform(const TPoint3D& aPoint);

  bool isContainPointIndex(int aIndex) const;
  // The cloud index of the plane point nearest to aPoint, nearer than
  // p_ToleranceForDistance; -1 when there is none.
  int SearchNearestPointIndex(const TPoint3D& aPoint);
  // Carries aPoint of aPrevPlane along that plane's normal onto this plane:
  // aCarried is where the line meets this plane, the result the nearest
  // point there (-1 when there is none, no previous plane or no meeting).
  int CalculateReferencePointIndex(PointsPlaneClass* aPrevPlane, const TPoint3D& aPoint,
                                   TPoint3D& aCarried);

  // Points the view's camera at the plane, from 2 diagonals in front of it.
  void LookAt(TZqOpenGL* aOpenGL);
  // The points as a yellow line strip, then as points in their own colours.
  void Draw(TZqOpenGL* aOpenGL, const PointCloudViewSettingClass& aViewSetting);
  // The plane point nearest to the window pixel (X, Y), with the matrices
  // the cloud recorded at its last draw. aIndex and aDistance hold the best
  // pick so far (-1 and a large distance at the start); a strictly nearer
  // point of this plane, no farther than 30 pixels, replaces them and makes
  // aObject this plane, and the result true.
  bool PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance);
  // Sections are drawn by the section itself.
  void DrawSection2D(IZqPlanCanvas* aPaintBox, const TPoint3D& aSectionOrigin);

  const ZqLinearTransformClass& CoordinateSystem() const { return *p_CoordinateSystem; }

 private:
  // Fits the frame when it is not valid and there are more than two points.
  void CheckCoordinateSystem();
  bool MakeCoordinateSystem();

  uint32_t p_SerialNo = 0;
  int32_t p_StartIndex = -1;
  int32_t p_EndIndex = -1;
  Owned<ZqLinearTransformClass> p_CoordinateSystem;
  bool p_CoordinateSystemValid = false;
};

// The planes of one cloud, owned, in the order they were cut.
class PointsPlaneListClass : public TObject {
 public:
  int Count() const { return static_cast<int>(p_Items.size()); }
  // i from 0.
  PointsPlaneClass* Items(int i) const;
  PointsPlaneClass* Add(Owned<PointsPlaneClass> aPlane);
  void Clear() { p_Items.clear(); }

  auto begin() const { return p_Items.begin(); }
  auto end() const { return p_Items.end(); }

 private:
  std::vector<Owned<PointsPlaneClass>> p_Items;
};

// Cuts the points of aCloud into planes, in index order: the list is
// cleared, then each point continues the current plane unless that plane
// has a frame and the point is not in it, which starts a new plane. The
// cloud's PopulatePlanes runs this.
void PopulatePointsPlanes(pclCloudViewClass& aCloud, PointsPlaneListClass& aList);

// A new plane of aCloud, numbered after those of aList, appended to it.
PointsPlaneClass* AppendNewPointsPlane(pclCloudViewClass& aCloud, PointsPlaneListClass& aList);
