/*
 * Finds the octree leaves in view and draws only those. UpdateFrustom must run first, since
 * BuildVoxelsOf tests against its frustum and measures from its eye point; BuildVoxelsOf then
 * appends one cloud's visible leaves to p_Voxels, which Render walks. The entries refer to clouds
 * and leaves they do not own, so both must still exist when Render runs.
 */
#include "stores/pclCulling.h"

#include <algorithm>
#include <cmath>

#include "ZqGL/ZqGLHelpers.h"
#include "core/PointCloudSettings.h"
#include "ZqGL/ZqGLEntry.h"
#include "stores/pclOctree.h"
#include "stores/pclCloudView.h"

namespace {

double LargestOf(const TPoint3D& p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

// The GL frame the cloud draws its points in (as its own Draw sets it up).
void ApplyDrawFrame(pclCloudViewClass& aCloud) {
  // GL applies the last call first: offset, scale, then placement. LeafSphere must follow the same
  // order or leaves are tested where they are not drawn.
  aCloud.TransformOpenGL();
  const TPoint3D scale = aCloud.GetPointScale(), offset = aCloud.GetPointOffset();
  glScaled(scale.x, scale.y, scale.z);
  glTranslated(offset.x, offset.y, offset.z);
}

}  // namespace

pclCullingClass::pclCullingClass() : p_Frustum(Create<TZqFrustum>()) {}

pclCullingClass::~pclCullingClass() = default;

void pclCullingClass::UpdateFrustom(TZqOpenGL* aOpenGL) {
  p_Frustum->SetVisibleMatricies(aOpenGL);
  const GLPointClass& eye = aOpenGL->GetCamera()->EyePoint();
  FParam.Eye = {eye.X(), eye.Y(), eye.Z()};
}

void pclCullingClass::LeafSphere(pclCloudViewClass& aCloud, const pclOctreeCustomLeafClass& aLeaf,
                                 TPoint3D& aCentre, double& aRadius) {
  const TPoint3D c = aLeaf.Centroid();
  const TPoint3D scale = aCloud.GetPointScale(), offset = aCloud.GetPointOffset();
  aCentre = aCloud.Trunsform({(c.x + offset.x) * scale.x, (c.y + offset.y) * scale.y, (c.z + offset.z) * scale.z});
  // A sphere cannot follow uneven scaling, so the largest factor is used: scale (1, 1, 3) triples
  // the radius. A leaf may pass needlessly but is not cut off.
  aRadius = aLeaf.CubeSize() * CubeSphereRadius * LargestOf(scale) * LargestOf(aCloud.GetScale());
}

void pclCullingClass::BuildVoxelsOf(pclCloudViewClass& aCloud) {
  if (!aCloud.GetViewing()) return;
  // A flat store or an unloaded cloud gives null here and adds no voxels.
  auto* octree = dynamic_cast<pclPointCloudClass*>(aCloud.GetInstance());
  if (!octree) return;
  Owned<pclOctreeLeafIteratorClass> leaves = octree->GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *leaves) {
    TPoint3D c;
    double r = 0;
    LeafSphere(aCloud, *leaf, c, r);
    const bool visible = p_Frustum->SphereInFrustum(static_cast<float>(c.x), static_cast<float>(c.y),
                                                    static_cast<float>(c.z), 0, static_cast<float>(r)) != -1;
    // Set on hidden leaves too, so no earlier result lingers.
    leaf->SetVisible(visible);
    const TPoint3D d{c.x - FParam.Eye.x, c.y - FParam.Eye.y, c.z - FParam.Eye.z};
    // Distance to the sphere's near side: centre 10 away with radius 3 gives 7; an eye inside
    // gives 0.
    const double distance = std::max(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - r, 0.0);
    leaf->SetDistanceToEye(distance);
    if (visible) p_Voxels.push_back({&aCloud, leaf, distance});
  }
}

pclOctreeCustomLeafClass* pclCullingClass::GetVoxel(int i) const {
  // Voxels count from 1, so 1 is the first element and 0 throws.
  if (i < 1 || i > GetNumberOfVoxels()) throw EZqError("List index error");
  return p_Voxels[static_cast<size_t>(i - 1)].OctreeNode;
}

void pclCullingClass::Render(TZqOpenGL*, const PointCloudViewSettingClass& aViewSetting) {
  auto eachVoxel = [&](auto&& aDraw) {
    for (const VoxelType& voxel : p_Voxels) {
      // Each voxel needs its own scope, because ApplyDrawFrame multiplies the current matrix and
      // placements would otherwise pile up.
      TZqGLMatrixScope matrix;
      ApplyDrawFrame(*voxel.PointCloudNode);
      aDraw(*voxel.OctreeNode);
    }
  };
  {
    TZqGLMatrixScope matrix;
    eachVoxel([&](pclOctreeCustomLeafClass& aLeaf) { aLeaf.RenderOpenGL(aViewSetting); });
    if (aViewSetting.Voxels()) eachVoxel([](pclOctreeCustomLeafClass& aLeaf) { aLeaf.RenderVoxel(); });
  }
}
