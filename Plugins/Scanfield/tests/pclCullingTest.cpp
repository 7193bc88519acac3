// Culling of octree leaves against the frustum of the test host's 3D view,
// checked against a plain projection of every leaf's bounding sphere into
// the camera's own frame, for a table of cameras and cloud placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/PointCloudSettings.h"
#include "pclPlainViewSetting.h"
#include "stores/pclCulling.h"
#include "stores/pclOctree.h"
#include "model/pclPointCloudProxy.h"
#include "pclViewTest.h"

namespace {

// 101^3 records on a 1 m lattice filling [-50, 50]^3: the root splits twice,
// giving 64 leaves of 25 m.
constexpr int kHalf = 50;
// The arguments run y max, x min, z max, y min, x max, z min; the cube is symmetric, so only the
// signs matter here.
const TDoubleVolume kCube = DoubleVolume(kHalf, -kHalf, kHalf, -kHalf, kHalf, -kHalf);

// Builds the cloud by hand, without a file. CreateInstance makes the store for the given cube, and
// the points, 1030301 of them, are added after that. Whole numbers up to 50 are exact in single
// precision.
Owned<pclPointCloudProxyClass> LatticeCloud() {
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->RestoreAttribute("Volume", DoubleVolumeToStr(kCube));
  cloud->CreateInstance(kCube);
  for (int x = -kHalf; x <= kHalf; ++x)
    for (int y = -kHalf; y <= kHalf; ++y)
      for (int z = -kHalf; z <= kHalf; ++z)
        cloud->AddPoint(pclPointDataType{{float(x), float(y), float(z)}, {0, 255, 0, 255}});
  return cloud;
}

// Collects the leaves in iterator order, which is also the order the voxel list is compared in.
// The pointers belong to the cloud and are valid only while its octree exists.
std::vector<pclOctreeCustomLeafClass*> LeavesOf(const pclPointCloudProxyClass& aCloud) {
  std::vector<pclOctreeCustomLeafClass*> leaves;
  auto iterator = aCloud.GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *iterator) leaves.push_back(leaf);
  return leaves;
}

TPoint3D Minus(const TPoint3D& a, const TPoint3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const TPoint3D& a, const TPoint3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const TPoint3D& a) { return std::sqrt(Dot(a, a)); }
// The vector must not have length zero, since its components are divided by the length.
TPoint3D Unit(const TPoint3D& a) {
  const double l = Length(a);
  return {a.x / l, a.y / l, a.z / l};
}
TPoint3D Cross(const TPoint3D& a, const TPoint3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Where the cloud draws a leaf's cube, as a sphere: its eight corners are
// carried through the placement and the draw-only offset and scale.
struct Sphere {
  TPoint3D centre;
  double radius;
};

// Calculates the sphere from the corners instead of asking the culling code, so the two can be
// compared. For a 25 m leaf at scale 1 the radius is 12.5 * sqrt(3), about 21.65.
Sphere DrawnSphere(pclPointCloudProxyClass& aCloud, const pclOctreeCustomLeafClass& aLeaf) {
  const TPoint3D c = aLeaf.Centroid(), o = aCloud.GetPointOffset(), s = aCloud.GetPointScale();
  const double h = aLeaf.CubeSize() / 2;
  std::vector<TPoint3D> corners;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the sign on x, y and z, which gives the eight corners.
    const TPoint3D local{c.x + (i & 1 ? h : -h), c.y + (i & 2 ? h : -h), c.z + (i & 4 ? h : -h)};
    // The offset is added before the scale is applied, and the placement comes last. With offset
    // 30 and scale 0.5, a local x of 10 is drawn at 20 before placing.
    corners.push_back(aCloud.Trunsform({(local.x + o.x) * s.x, (local.y + o.y) * s.y, (local.z + o.z) * s.z}));
  }
  TPoint3D centre;
  for (const TPoint3D& p : corners) centre = {centre.x + p.x / 8, centre.y + p.y / 8, centre.z + p.z / 8};
  double radius = 0;
  for (const TPoint3D& p : corners) radius = std::max(radius, Length(Minus(p, centre)));
  return {centre, radius};
}

// The field of view is the full vertical angle in degrees. The expectation in sees holds only for
// the first placement, because the camera follows the cloud's centre but not its rotation or
// scale.
struct Camera {
  const char* name;
  TPoint3D eye, target;  // relative to the drawn centre of the cloud
  double fieldOfView, nearPlane, farPlane;
  enum { All, None, Some } sees;
};

// The cutting rows place a plane inside the cube: from z 120 looking down, a near distance of 130
// puts it at z -10 and a far distance of 100 at z 20.
const Camera kCameras[] = {
    {"from afar", {0, 300, 800}, {0, 0, 0}, 45, 1, 2000, Camera::All},
    {"looking away", {0, 0, 200}, {0, 0, 400}, 45, 1, 2000, Camera::None},
    {"from inside along x", {0, 0, 0}, {100, 0, 0}, 60, 0.1, 1000, Camera::Some},
    {"narrow at a corner", {200, 200, 200}, {40, 40, 40}, 5, 1, 1000, Camera::Some},
    {"near plane cutting", {0, 0, 120}, {0, 0, 0}, 45, 130, 1000, Camera::Some},
    {"far plane cutting", {0, 0, 120}, {0, 0, 0}, 45, 1, 100, Camera::Some},
    {"wide, low, looking out", {-40, -40, -40}, {-100, -40, -40}, 100, 0.5, 500, Camera::Some},
    {"grazing along the top", {-300, 60, 0}, {0, 60, 0}, 20, 1, 1000, Camera::Some},
};

// The point scale and offset affect only how points are drawn, while origin, angles and scale
// place the cloud itself. The rows vary these groups separately.
struct Placement {
  const char* name;
  TPoint3D origin;
  double yaw, pitch, roll;
  double scale, pointScale;
  TPoint3D pointOffset;
};

const Placement kPlacements[] = {
    {"at the origin", {0, 0, 0}, 0, 0, 0, 1, 1, {0, 0, 0}},
    {"moved and turned", {2500, 40, -1800}, 0.7, 0.2, -0.1, 1, 1, {0, 0, 0}},
    {"scaled up", {-300, 0, 100}, 0.3, 0, 0, 2, 1, {0, 0, 0}},
    {"drawn shifted and shrunk", {0, 0, 0}, 0, 0, 0, 1, 0.5, {30, 0, -20}},
};

class pclCulling : public pclViewTest {
 protected:
  // The cloud holds over a million points, so it is built once and shared by all tests of the
  // suite. Ownership passes to the raw static pointer until the suite ends.
  static void SetUpTestSuite() { cloud = LatticeCloud().release(); }
  static void TearDownTestSuite() {
    // Takes ownership back, so the cloud is freed when this function returns.
    Owned<pclPointCloudProxyClass> free(cloud);
    cloud = nullptr;
  }

  // Since the cloud is shared, each test begins by undoing what an earlier one may have left: a
  // different placement, or viewing switched off.
  void SetUp() override {
    pclViewTest::SetUp();
    Place(kPlacements[0]);
    cloud->SetViewing(true);
  }

  // Sets every value of the placement, so nothing of the previous one remains.
  static void Place(const Placement& p) {
    cloud->SetOrigin(p.origin);
    cloud->SetAngle(p.yaw);
    cloud->SetPitchAngle(p.pitch);
    cloud->SetRollAngle(p.roll);
    cloud->SetScale({p.scale, p.scale, p.scale});
    cloud->SetPointScale({p.pointScale, p.pointScale, p.pointScale});
    cloud->SetPointOffset(p.pointOffset);
  }

  // The lattice is centred on its local origin, so only the offset and scale move its middle
  // before placing: offset (30, 0, -20) at scale 0.5 gives (15, 0, -10). Reading the scale from x
  // alone relies on Place using one value for all axes.
  TPoint3D DrawnCentre() {
    const TPoint3D o = cloud->GetPointOffset();
    const double s = cloud->GetPointScale().x;
    return cloud->Trunsform({o.x * s, o.y * s, o.z * s});
  }

  void Aim(const Camera& c, const TPoint3D& aAround) {
    LookFrom({aAround.x + c.eye.x, aAround.y + c.eye.y, aAround.z + c.eye.z},
             {aAround.x + c.target.x, aAround.y + c.target.y, aAround.z + c.target.z});
    view->SetFieldOfView(c.fieldOfView);
    view->GetCamera()->SetNearDistance(c.nearPlane);
    view->GetCamera()->SetFarDistance(c.farPlane);
  }

  // The order matters: the old list is dropped, the frustum is taken from the view as it now
  // stands, and the leaves are tested against it. A camera moved afterwards has no effect until
  // the next call.
  void Cull(pclCullingClass& aCulling) {
    aCulling.Clear();
    aCulling.UpdateFrustom(view);
    aCulling.BuildVoxels(std::vector<pclPointCloudProxyClass*>{cloud});
  }

  static inline pclPointCloudProxyClass* cloud = nullptr;
};

// The camera's frame built from eye, target and the y axis, and the six
// planes of its view: the smallest margin by which the sphere reaches into
// the frustum on every plane's inner side (negative: wholly outside).
double FrustumMargin(const Camera& c, const TPoint3D& aEye, const TPoint3D& aTarget, double aAspect,
                     const Sphere& aSphere) {
  const TPoint3D forward = Unit(Minus(aTarget, aEye));
  // The cross product is zero when the camera looks straight along the y axis, so cameras in these
  // tests must not do that.
  const TPoint3D right = Unit(Cross(forward, {0, 1, 0}));
  const TPoint3D up = Cross(right, forward);
  const TPoint3D v = Minus(aSphere.centre, aEye);
  const double x = Dot(v, right), y = Dot(v, up), depth = Dot(v, forward);
  // Dividing by 360 instead of 180 converts to radians and halves the angle in one step. For 45
  // degrees t is about 0.414; the aspect ratio widens it for the left and right planes.
  const double t = std::tan(c.fieldOfView * M_PI / 360), a = t * aAspect;
  // Signed distances from the sphere's centre to the six planes, positive inside. The side planes
  // are sloped, so the root turns the difference into a true distance: with a = 1, depth 10 and x
  // 0 it is 10 / 1.414, about 7.07.
  const double margins[] = {
      depth - c.nearPlane,
      c.farPlane - depth,
      (a * depth + x) / std::sqrt(1 + a * a),
      (a * depth - x) / std::sqrt(1 + a * a),
      (t * depth + y) / std::sqrt(1 + t * t),
      (t * depth - y) / std::sqrt(1 + t * t),
  };
  // A centre 5 m outside a plane with radius 21.65 gives 16.65, so the leaf counts as visible.
  // Each plane is tested by itself, so a sphere near an edge of the frustum can pass without
  // touching the frustum.
  return *std::min_element(std::begin(margins), std::end(margins)) + aSphere.radius;
}

}  // namespace

// Runs all 32 pairs of placement and camera through one culling object, which also shows that a
// pass leaves nothing over for the next.
TEST_F(pclCulling, AgreesWithAProjectionOfEveryLeafsSphere) {
  const std::vector<pclOctreeCustomLeafClass*> leaves = LeavesOf(*cloud);
  ASSERT_EQ(leaves.size(), 64u);
  const double aspect = double(view->GetWidth()) / view->GetHeight();
  auto culling = Create<pclCullingClass>();
  for (const Placement& placement : kPlacements) {
    Place(placement);
    // Taken after Place, so the camera stays at the same distance from the cloud wherever it has
    // been moved.
    const TPoint3D around = DrawnCentre();
    for (const Camera& camera : kCameras) {
      SCOPED_TRACE(std::string(placement.name) + ", " + camera.name);
      Aim(camera, around);
      Cull(*culling);
      // Reads eye and target back from the camera, so the projection uses the values the culling
      // worked with.
      const GLPointClass& e = view->GetCamera()->EyePoint();
      const GLPointClass& t = view->GetCamera()->ViewPoint();
      const TPoint3D eye{e.X(), e.Y(), e.Z()}, target{t.X(), t.Y(), t.Z()};

      std::vector<VoxelType> expected;
      int visible = 0;
      for (pclOctreeCustomLeafClass* leaf : leaves) {
        const Sphere sphere = DrawnSphere(*cloud, *leaf);
        const double margin = FrustumMargin(camera, eye, target, aspect, sphere);
        // Singles in the frustum test: a sphere touching a plane may go either way.
        if (std::fabs(margin) > 1e-3 * (1 + Length(Minus(sphere.centre, eye)))) {
          EXPECT_EQ(leaf->Visible(), margin > 0) << "leaf at " << Point3DToStr(leaf->Centroid()) << ", margin " << margin;
        }
        // The distance runs to the surface of the sphere, not its centre, and is 0 when the eye is
        // inside.
        const double distance = std::max(Length(Minus(sphere.centre, eye)) - sphere.radius, 0.0);
        EXPECT_NEAR(leaf->DistanceToEye(), distance, 1e-6 * (1 + distance));
        if (leaf->Visible()) {
          ++visible;
          // Follows the leaf's own mark and not the margin, so the list has to match the marks
          // even for borderline leaves left out of the comparison above.
          expected.push_back({cloud, leaf, leaf->DistanceToEye()});
        }
      }
      ASSERT_EQ(culling->GetNumberOfVoxels(), static_cast<int>(expected.size()));
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(culling->Voxels()[i].PointCloudNode, cloud);
        // GetVoxel counts from 1, the Voxels array from 0.
        EXPECT_EQ(culling->GetVoxel(static_cast<int>(i) + 1), expected[i].OctreeNode);
        EXPECT_EQ(culling->Voxels()[i].Distance, expected[i].Distance);
      }
      // What the table means the camera to see, for the cloud as built.
      if (&placement == &kPlacements[0]) {
        switch (camera.sees) {
          case Camera::All: EXPECT_EQ(visible, 64); break;
          case Camera::None: EXPECT_EQ(visible, 0); break;
          case Camera::Some:
            EXPECT_GT(visible, 0);
            EXPECT_LT(visible, 64);
            break;
        }
      }
    }
  }
}

TEST_F(pclCulling, LeavesAroundTheEyeAreAtDistanceZeroAndTheVoxelListIsOneBased) {
  auto culling = Create<pclCullingClass>();
  Place(kPlacements[1]);
  // The eye is about 3.7 m from the middle of the cloud, where eight leaves meet, so it lies
  // inside at least one leaf's sphere.
  Aim({"", {3, 2, 1}, {100, 2, 1}, 60, 0.1, 1000, Camera::Some}, DrawnCentre());
  Cull(*culling);
  const GLPointClass& e = view->GetCamera()->EyePoint();
  const TPoint3D eye{e.X(), e.Y(), e.Z()};
  int around = 0;
  for (pclOctreeCustomLeafClass* leaf : LeavesOf(*cloud)) {
    const Sphere sphere = DrawnSphere(*cloud, *leaf);
    if (Length(Minus(sphere.centre, eye)) < sphere.radius - 1e-3) {
      ++around;
      EXPECT_EQ(leaf->DistanceToEye(), 0.0);
      // The eye itself is behind the near plane, but a sphere around it reaches past all six
      // planes, so its leaf must stay visible.
      EXPECT_TRUE(leaf->Visible()) << "a leaf whose sphere holds the eye is partly in view";
    } else {
      EXPECT_GT(leaf->DistanceToEye(), 0.0);
    }
  }
  EXPECT_GE(around, 1);
  EXPECT_EQ(ErrorOf([&] { culling->GetVoxel(0); }), "List index error");
  EXPECT_EQ(ErrorOf([&] { culling->GetVoxel(culling->GetNumberOfVoxels() + 1); }), "List index error");
  culling->Clear();
  EXPECT_EQ(culling->numberOfVoxels(), 0);
}

TEST_F(pclCulling, OnlyViewedLoadedOctreeCloudsAreVisited) {
  auto culling = Create<pclCullingClass>();
  Aim(kCameras[0], DrawnCentre());
  Cull(*culling);
  ASSERT_EQ(culling->GetNumberOfVoxels(), 64);

  // Hidden: nothing is collected and the leaves keep the marks of the
  // pass that last saw them.
  cloud->SetViewing(false);
  // This camera would see no leaf. If the hidden cloud were visited after all, its leaves would
  // lose their marks and the loop below would fail.
  Aim(kCameras[1], DrawnCentre());
  Cull(*culling);
  EXPECT_EQ(culling->GetNumberOfVoxels(), 0);
  for (pclOctreeCustomLeafClass* leaf : LeavesOf(*cloud)) EXPECT_TRUE(leaf->Visible());

  // A cloud without points and one in the flat store add nothing either.
  auto unloaded = Create<pclPointCloudProxyClass>(nullptr);
  auto flat = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = flat->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  // The format is set before CreateInstance, because the scanning method decides which store is
  // made.
  flat->SetFileFormat(format);
  flat->CreateInstance(kCube);
  flat->AddPoint(pclPointDataType{{0, 0, 0}, {255, 255, 255, 255}});
  ASSERT_NE(flat->GetInstance(), nullptr);
  culling->Clear();
  culling->UpdateFrustom(view);
  // The lattice cloud is still hidden here, so each of the three has its own reason to add
  // nothing.
  culling->BuildVoxels(std::vector<pclPointCloudProxyClass*>{unloaded.get(), flat.get(), cloud});
  EXPECT_EQ(culling->GetNumberOfVoxels(), 0);
}

namespace {

// Limits instead of exact values leave room for slight colour differences in the rendered pixels.
bool IsGreen(const uint8_t* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }
bool IsMagenta(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }

}  // namespace

TEST_F(pclCulling, DrawingShowsTheVisibleLeavesOnly) {
  auto setting = PlainViewSetting();
  // The far face of the cloud is about 210 m from the eye, so no leaf gets near the distance where
  // the level of detail begins to drop.
  setting->SetLODStartDistance(1000);
  setting->SetLODEndDistance(2000);
  view->SetLighting(false);
  auto culling = Create<pclCullingClass>();
  // Looking across the middle of the cloud with the near plane past its
  // centre: only the far half is drawn.
  Aim({"", {0, 0, 160}, {0, 0, 0}, 45, 175, 1000, Camera::Some}, DrawnCentre());
  // Culls inside the paint callback, so the marks and the voxel list belong to the camera that is
  // drawing. It then draws either from the cloud, which relies on the marks, or from the voxel
  // list.
  auto paint = [&](bool aVoxels, bool aByCloud) {
    setting->SetVoxels(aVoxels);
    return Paint([&](TZqOpenGL* aView) {
      Cull(*culling);
      if (aByCloud)
        cloud->Draw(aView, *setting);
      else
        culling->Render(aView, *setting);
    });
  };
  const TZqGLPixels byCloud = paint(false, true);
  EXPECT_GT(Count(byCloud, IsGreen), 1000);
  EXPECT_TRUE(Shows(byCloud, {-10, -10, -40}, IsGreen)) << "a point of the far half";
  const int visible = culling->GetNumberOfVoxels();
  EXPECT_GT(visible, 0);
  EXPECT_LT(visible, 64);
  // The near plane lies at z 160 - 175 = -15. Leaves centred at z -12.5 are 2.5 m in front of it,
  // less than their radius of 21.65, so they stay. Those at 12.5 are 27.5 m in front and drop out.
  // The split therefore falls exactly at z 0.
  for (pclOctreeCustomLeafClass* leaf : LeavesOf(*cloud))
    EXPECT_EQ(leaf->Visible(), cloud->Trunsform(leaf->Centroid()).z < 0) << Point3DToStr(leaf->Centroid());

  const TZqGLPixels byVoxels = paint(false, false);
  EXPECT_EQ(Count(byVoxels, IsGreen), Count(byCloud, IsGreen)) << "the voxel pass draws what the cloud draws";
  // Magenta belongs to the voxel cubes, so it must be absent until SetVoxels(true) asks for them.
  EXPECT_EQ(Count(byVoxels, IsMagenta), 0);
  EXPECT_GT(Count(paint(true, false), IsMagenta), 0) << "the cubes, when voxels are shown";
}
