// One cross-section profile of a road stretch: its points are projected
// onto the profile's plane, laid into a grid of 30 columns by 15 lines in
// the plane's 2D frame, and the road surface is followed from the densest
// box to the right and to the left with a line fitted in each box.
//
// The 2D frame: the y axis is the scene's up (0, 1, 0) made perpendicular
// to the plane's normal; the x axis is perpendicular to both, pointing to
// +z (to +x, then +y, when it lies level across z). A profile's u and v are
// those of the plane point seen from the point (plane point minus point).
//
// Profiles the tracing cannot work on give an empty result (no grid, no
// traced boxes): a normal along the vertical or of no length, an extent of
// no width or no height, a densest box in the first or last column, and a
// second CalculateRoadShape on the same profile.
#pragma once

#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqCore/ZqTypes.h"
#include "roads/pclPluginUtils.h"

class pclGridBoxClass : public TObject {
 public:
  double p_minY = 0, p_maxY = 0, p_minX = 0, p_maxX = 0;
  std::vector<GLPoint2D> p_points;
  int p_nbPoints = 0;
  int line = 0;
  int column = 0;
  // The fitted line v = M u + B.
  double M = 0;
  double B = 0;
  bool chosen = false;
  bool outlier = false;
  // The ends of the box's piece of the traced shape.
  GLPoint2D pointStart;
  GLPoint2D pointEnd;
};

class pclProfileClass : public TObject {
 public:
  static constexpr int GridColumns = 30;
  static constexpr int GridLines = 15;

  // aLength: the spacing of profiles in the stretch.
  explicit pclProfileClass(double aLength);

  void SetPlane(const PlaneType& aPlane) { p_plane = aPlane; }
  const PlaneType& GetPlane() const { return p_plane; }
  // Only the first GetNumberOfPoints entries take part in the analysis.
  void SetPoints(std::vector<TPoint3D> aPoints);
  const std::vector<TPoint3D>& GetPoints() const { return p_points; }
  // Held within the number of points set.
  void SetNumberOfPoints(int aCount);
  int GetNumberOfPoints() const { return p_nbPoints; }
  double GetLength() const { return p_length; }
  bool IsProjected() const { return p_projected; }

  // Moves every point along the normal onto the plane.
  void ProjectPoints(const PlaneType& aPlane);
  void CalculateRoadShape();

  const std::vector<GLPoint2D>& GetPointsIn2D() const { return p_pointsIn2D; }
  const GLPointType& GetXAxis() const { return p_xAxis; }
  const GLPointType& GetYAxis() const { return p_yAxis; }
  // nullptr outside the grid or before the grid is made.
  pclGridBoxClass* GetGridBox(int aColumn, int aLine) const;
  int GetGridBoxCount() const { return static_cast<int>(p_GridBoxList.size()); }
  // 0: minX, 1: maxX, 2: minY, 3: maxY; any other value 0.
  double GetProfileLimit(int i) const;
  // The traced boxes, in tracing order; the first on the right is the
  // starting box.
  const std::vector<pclGridBoxClass*>& RightSide() const { return p_shapeGridBoxRightSide; }
  const std::vector<pclGridBoxClass*>& LeftSide() const { return p_shapeGridBoxLeftSide; }

  // The least-squares line v = M u + B through the points and the
  // correlation R; M = B = 0 and R untouched when all u or all v are equal.
  static void LinearLeastSquares(const std::vector<GLPoint2D>& aPoints, double& M, double& B, double& R);
  // One tracing step from box (aColumn, aLine) in direction +1 or -1 with
  // the boxes traced so far; answers the next box as "column,line", which
  // may lie beyond the grid's side.
  std::string GetNextGridBox(int aColumn, int aLine, int aDirection, const std::vector<pclGridBoxClass*>& aShape);

  // Offered beside the tracing: the line through the pair of points with
  // the most other points within 0.0001 of it (the first such pair wins);
  // two zero points when no point lies on any such line.
  static std::vector<GLPoint2D> RANSACAlgorithm(const std::vector<GLPoint2D>& aPoints);
  // The distance of p0 from the line through p1 and p2.
  static double PointLineDistance(const GLPoint2D& p0, const GLPoint2D& p1, const GLPoint2D& p2);

 private:
  PlaneType p_plane;
  std::vector<TPoint3D> p_points;
  std::vector<GLPoint2D> p_pointsIn2D;
  double p_length;
  bool p_projected = false;
  bool p_analysed = false;
  int p_nbPoints = 0;
  GLPointType p_xAxis;
  GLPointType p_yAxis;
  GLPoint2D p_origine;
  int p_nbGridBoxX = GridColumns;
  int p_nbGridBoxY = GridLines;
  double p_minY = 0, p_maxY = 0, p_minX = 0, p_maxX = 0;
  std::vector<double> densityArray;
  std::vector<Owned<pclGridBoxClass>> p_GridBoxList;
  std::vector<pclGridBoxClass*> p_shapeGridBoxRightSide;
  std::vector<pclGridBoxClass*> p_shapeGridBoxLeftSide;

  bool MakeFrame();
  void MakeGrid();
  void TraceShape();
  // A box known to lie in the grid.
  pclGridBoxClass& BoxAt(int aColumn, int aLine) const;
  // The box a "column,line" answer names; nullptr beyond the grid.
  pclGridBoxClass* BoxOf(const std::string& aAnswer, int& aColumn, int& aLine) const;
};
