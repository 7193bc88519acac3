// Builds a new terrain patch of the host project from the points of one
// point cloud: a ring of the existing terrain's nodes around the area ties
// the patch in, and the cloud points inside the ring give the new ground,
// either every one of them or, with point reduction, one per cell of a
// reduction grid.
//
// Scene x is the easting, y the height and z runs from north to south; a
// northing n of the range lies at scene z = D - n, D being the terrain's
// north-south extent (step z times the number of nodes along z).
#pragma once

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class pclCloudViewClass;
class TZqProgressDlg;
struct IZqProjectForRoad;
struct IZqDelaunay;
struct IZqTerrain;

class pclTerrainPatchBuilderClass : public TObject {
 public:
  // Keeps the project current at that moment (none without one).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool GetReduction() const { return p_Reduction; }
  void SetReduction(bool aValue);
  // The reduction grid's cell size in metres; must be above 0.0001 for a
  // run with reduction.
  float GetAccurate() const { return p_Accurate; }
  void SetAccurate(float aValue);
  TZqProgressDlg* GetProgress() const { return p_Progress; }
  // Not owned; nullptr for none.
  void SetProgress(TZqProgressDlg* aValue);
  IZqProjectForRoad* GetProject() const { return p_Project; }

  // Fills a new patch of the project from the cloud's points and applies
  // it to the terrain. aRange: the largest northing (Top), the smallest
  // easting (Left), the smallest northing (Bottom) and the largest easting
  // (Right) of the area, in metres of the terrain's local system; without
  // aCheckRange the area is the cloud's extent (with reduction: the
  // reduction grid's). Answers the filled patch, which the project owns,
  // or nullptr when reduction found no point.
  IZqDelaunay* Execute(pclCloudViewClass* aPCL, const TDoubleRect& aRange, bool aCheckRange);

 private:
  IZqDelaunay* ConvertToPatch(const TDoubleRect& aRange, bool aCheckRange);
  IZqDelaunay* ConvertToPatchWithReduction(const TDoubleRect& aRange, bool aCheckRange);
  IZqTerrain* Terrain() const;
  IZqDelaunay* NewPatch() const;
  // The scene position of the cloud's point k (from 0).
  TPoint3D ScenePoint(int k);
  void ReportProgress(int k, int aCount);
  // The terrain takes the patch in.
  void ApplyPatches();

  IZqProjectForRoad* p_Project = nullptr;
  pclCloudViewClass* p_PCL = nullptr;
  bool p_Reduction = false;
  float p_Accurate = 0;
  TZqProgressDlg* p_Progress = nullptr;
};
