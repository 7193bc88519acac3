// Frustum culling of octree leaves, once per render pass: each leaf of the
// viewed octree clouds is marked visible or not and given its distance to
// the eye, which the octree's drawing reads to skip leaves and to thin the
// far ones; the visible leaves are collected as voxels.
#pragma once

#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqBase.h"

class PointCloudViewSettingClass;
class pclOctreeCustomLeafClass;
class pclCloudViewClass;

struct VoxelType {
  pclCloudViewClass* PointCloudNode;  // not owned
  pclOctreeCustomLeafClass* OctreeNode;     // not owned
  double Distance;                          // to the eye, 0 when the eye is inside
};

class pclCullingClass : public TObject {
 public:
  pclCullingClass();
  ~pclCullingClass() override;

  // The radius of the sphere around a cube, per unit of edge.
  static constexpr double CubeSphereRadius = 0.866025403;

  void Clear() { p_Voxels.clear(); }
  // The view's current frustum and the camera's eye point.
  void UpdateFrustom(TZqOpenGL* aOpenGL);

  // Marks every leaf of each viewed, loaded octree cloud in aNodes (any
  // range of clouds or owning pointers to them, in order) and appends the
  // visible ones. Hidden clouds, clouds without points and flat stores are
  // left alone: their leaves keep the marks of an earlier pass.
  template <class Clouds>
  void BuildVoxels(const Clouds& aNodes) {
    for (const auto& cloud : aNodes) BuildVoxelsOf(*cloud);
  }
  void BuildVoxelsOf(pclCloudViewClass& aCloud);

  int GetNumberOfVoxels() const { return static_cast<int>(p_Voxels.size()); }
  int numberOfVoxels() const { return GetNumberOfVoxels(); }
  // i from 1.
  pclOctreeCustomLeafClass* GetVoxel(int i) const;
  const std::vector<VoxelType>& Voxels() const { return p_Voxels; }
  const TPoint3D& Eye() const { return FParam.Eye; }

  // Where a leaf's points are drawn: the centre of its cube and the radius
  // of the sphere around it, in the scene. The placement's scale and the
  // draw-only point offset and scale are taken in, so the sphere holds what
  // the cloud draws.
  static void LeafSphere(pclCloudViewClass& aCloud, const pclOctreeCustomLeafClass& aLeaf,
                         TPoint3D& aCentre, double& aRadius);

  // Draws the voxels' points, each in its cloud's frame, then their cubes
  // when the view setting shows voxels.
  void Render(TZqOpenGL* aOpenGL, const PointCloudViewSettingClass& aViewSetting);

 private:
  std::vector<VoxelType> p_Voxels;
  Owned<TZqFrustum> p_Frustum;
  struct {
    TPoint3D Eye;
  } FParam;
};
