// The point-cloud model drawn into the test host's views: the 3D pass with
// culling and distance thinning, recoloured points, hidden clouds, the
// selection pass, and the clouds' outlines in the plan view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "model/PointCloudModel.h"
#include "ZqCore/ZqLinearTransform.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqTerrain.h"
#include "stores/pclOctree.h"
#include "regions/pclSphereRegion.h"
#include "pclViewTest.h"

namespace {

// These tests load flat grids of 400 points into a model, paint it through the test host, and
// count or locate coloured pixels. The points are kept in the cloud's own coordinates and mapped
// into the scene when a test needs to know where one should appear. Point size, lighting and
// thinning distances are fixed beforehand so that a drawn point gives one pixel of its exact
// colour. That is what lets pixel counts stand for point counts, as long as the points don't touch
// on screen.
constexpr int kGrid = 20;  // kGrid x kGrid points
constexpr double kSpacing = 0.5;
constexpr double kLODStart = 5, kLODEnd = 120;  // a stride of a squared, a = (d - 5) / 10

bool IsGreen(const uint8_t* p) { return p[0] < 40 && p[1] > 215 && p[2] < 40; }
bool IsRed(const uint8_t* p) { return p[0] > 215 && p[1] < 40 && p[2] < 40; }
bool IsYellow(const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] < 40; }

class PointCloudModelRender : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    host->NewProject("render");
    model = Create<PointCloudModelClass>(nullptr);
    PointCloudViewSettingClass& setting = model->Settings().View();
    // One pixel per point whatever the distance, colours as given.
    setting.SetPointSize(1);
    setting.SetPointParameterA(1);
    setting.SetPointParameterB(0);
    setting.SetPointParameterC(0);
    setting.SetLighting(false);
    // Nearer than the start distance nothing is thinned, which tests use when they need the full
    // 400 points.
    setting.SetLODStartDistance(kLODStart);
    setting.SetLODEndDistance(kLODEnd);
  }
  // The model is released here, while the base fixture's host still exists, because members are
  // destroyed only after this step.
  void TearDown() override { model.reset(); }

  // A square grid of points in the cloud's own x-z plane (x-y when
  // aLevel), centred on aCentre, which ends up standing upright in the
  // scene (lying flat when aLevel).
  pclPointCloudProxyClass* GridCloud(const TPoint3D& aCentre, const TColor3B& aColor, bool aLevel = false) {
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    std::vector<PCLPointAndColorType> points;
    // Points are stored row by row, so point k is column k % 20 of row k / 20. Thinning goes by
    // this number, and the stride test depends on it.
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        // The offsets run from -4.75 to 4.75, which centres the grid on the cloud's origin.
        const double u = (i - (kGrid - 1) / 2.0) * kSpacing, v = (j - (kGrid - 1) / 2.0) * kSpacing;
        points.push_back({aLevel ? TPoint3D{u, v, 0} : TPoint3D{u, 0, v}, aColor});
      }
    cloud->infLoadPointAndColors(points);
    // The box a reader would have reported.
    const double h = (kGrid - 1) / 2.0 * kSpacing;
    // The values are y, x, z of one corner, then of the other. The flat axis gets zero on both: z
    // for a level grid, y for an upright one.
    cloud->RestoreAttribute("Volume", DoubleVolumeToStr(aLevel ? DoubleVolume(h, -h, 0, -h, h, 0)
                                                               : DoubleVolume(0, -h, h, 0, h, -h)));
    cloud->SetOrigin(aCentre);
    local[cloud] = points;
    return cloud;
  }

  // The cloud must come from GridCloud and k must be below 400; a cloud unknown to the map would
  // get an empty list here.
  TPoint3D Scene(pclPointCloudProxyClass* aCloud, size_t k) { return aCloud->Trunsform(local[aCloud][k].Point); }

  // The eye at aDistance from the nearest point of the leaf's sphere, in
  // front of the upright grid.
  void LookAtGridFrom(pclPointCloudProxyClass* aCloud, double aDistance) {
    const double edge = (kGrid - 1) * kSpacing;
    // The factor is half the square root of 3, which makes this half the diagonal of a cube with
    // the grid's edge: 9.5 gives about 8.23. The leaf's sphere is measured the same way.
    const double radius = edge * 0.866025403;
    const TPoint3D centre = aCloud->Trunsform({0, 0, 0});
    const TPoint3D up = aCloud->Trunsform({0, 1, 0});
    // Subtracting the mapped origin removes the shift and leaves the direction. It isn't brought
    // to length 1, so d is a true distance only if the cloud's transform keeps lengths. For a
    // level grid this direction would lie in its plane.
    const TPoint3D n{up.x - centre.x, up.y - centre.y, up.z - centre.z};  // the grid's normal
    const double d = radius + aDistance;
    LookFrom({centre.x + n.x * d, centre.y + n.y * d, centre.z + n.z * d}, centre);
  }

  TZqGLPixels Render() {
    return Paint([&](TZqOpenGL* v) { model->Render(v); });
  }

  Owned<PointCloudModelClass> model;
  std::map<pclPointCloudProxyClass*, std::vector<PCLPointAndColorType>> local;
};

}  // namespace

TEST_F(PointCloudModelRender, TheViewShowsEveryStrideThPointOfTheDistanceItIsSeenFrom) {
  pclPointCloudProxyClass* cloud = GridCloud({0, 0, 0}, {0, 255, 0});
  // The stride is a squared, cut to a whole number: 2.1 gives 4.41 and so 4, 3.05 gives 9.30 and
  // so 9. At 4.5 the eye is before the start distance and the stride is 1. The last case lies past
  // the end distance and gives 128 rather than 144.
  struct Case {
    double distance;  // from the eye to the leaf's sphere
    int stride;
  } cases[] = {{4.5, 1}, {kLODStart + 10 * 2.1, 4}, {kLODStart + 10 * 3.05, 9}, {kLODStart + 10 * 12, 128}};
  for (const Case& c : cases) {
    LookAtGridFrom(cloud, c.distance);
    const TZqGLPixels pixels = Render();
    // The division is cut too: 400 / 9 gives 44 points, numbers 0 to 387. Point 396 is a multiple
    // of 9 but would be the 45th, so it is not drawn, and the check below leaves it out.
    const int n = kGrid * kGrid / c.stride;
    EXPECT_EQ(Count(pixels, IsGreen), n) << c.distance;
    if (c.stride > 9) continue;  // far away the grid's pixels touch
    for (size_t k = 0; k < local[cloud].size(); ++k)
      EXPECT_EQ(Shows(pixels, Scene(cloud, k), IsGreen), k % c.stride == 0 && k / c.stride < size_t(n))
          << c.distance << " point " << k;
  }
  // Culling marked the one leaf with that distance.
  auto* octree = dynamic_cast<pclPointCloudClass*>(cloud->GetInstance());
  // The leaves are reached through the octree behind the proxy, so the test stops here if the
  // instance is of another type.
  ASSERT_NE(octree, nullptr);
  auto leaves = octree->GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *leaves) {
    EXPECT_TRUE(leaf->Visible());
    // The marks are those of the last case, seen from 5 + 120 = 125.
    EXPECT_NEAR(leaf->DistanceToEye(), kLODStart + 120, 1e-3);
  }
  // The scene volume went to the render option.
  EXPECT_EQ(model->RenderOption().Volume(), model->CalculateVolume());
}

TEST_F(PointCloudModelRender, RecolouredPointsShowAtTheNextRender) {
  pclPointCloudProxyClass* cloud = GridCloud({0, 0, 0}, {0, 255, 0});
  LookAtGridFrom(cloud, 4.5);
  // This first render matters: drawing data kept from it would still be green after the change.
  EXPECT_EQ(Count(Render(), IsGreen), kGrid * kGrid);
  // Red is in the low byte, so 0x0000FF is pure red.
  for (int i = 0; i < cloud->GetNumberOfPoints(); ++i) cloud->SetPixel(i, 0x0000FF);
  const TZqGLPixels pixels = Render();
  EXPECT_EQ(Count(pixels, IsRed), kGrid * kGrid);
  EXPECT_EQ(Count(pixels, IsGreen), 0);
}

TEST_F(PointCloudModelRender, AHiddenCloudIsLeftOutAndTheOthersStillDraw) {
  pclPointCloudProxyClass* green = GridCloud({0, 0, 0}, {0, 255, 0});
  pclPointCloudProxyClass* red = GridCloud({0, 0, 0}, {255, 0, 0});
  // Its centre lies on the green grid's first corner, so about a quarter of the two grids overlaps
  // and both colours have room to show.
  red->SetOrigin(Scene(green, 0));  // beside the green one, in the same plane
  // At 20 the grid is already thinned, 1.5 squared being cut to 2, so the checks ask for some
  // pixels and not for an exact number.
  LookAtGridFrom(green, 20);
  TZqGLPixels pixels = Render();
  EXPECT_GT(Count(pixels, IsRed), 0);
  EXPECT_GT(Count(pixels, IsGreen), 0);

  red->SetViewing(false);
  pixels = Render();
  EXPECT_EQ(Count(pixels, IsRed), 0);
  EXPECT_GT(Count(pixels, IsGreen), 0);
}

TEST_F(PointCloudModelRender, ASelectionPassDrawsNothingAndLeavesTheCullingMarks) {
  pclPointCloudProxyClass* cloud = GridCloud({0, 0, 0}, {0, 255, 0});
  LookAtGridFrom(cloud, 4.5);
  // This render sets the marks that the selection pass must leave alone.
  Render();
  auto* octree = dynamic_cast<pclPointCloudClass*>(cloud->GetInstance());
  pclOctreeCustomLeafClass* leaf = *octree->GetOctreeLeafIterator()->begin();
  const double distance = leaf->DistanceToEye();

  model->RenderOption().SetRenderMode(GL_SELECT);
  // The eye moves far away first. If the selection pass culled again, the leaf's distance would
  // grow.
  LookAtGridFrom(cloud, 300);
  EXPECT_EQ(Count(Render(), IsGreen), 0);
  EXPECT_TRUE(leaf->Visible());
  EXPECT_EQ(leaf->DistanceToEye(), distance);

  model->RenderOption().SetRenderMode(GL_RENDER);
  Render();
  // With the eye still at 300, a normal render does update the distance, so the equality above was
  // not due to an unmoved eye.
  EXPECT_GT(leaf->DistanceToEye(), distance);
}

TEST_F(PointCloudModelRender, AModelWithoutCloudsDrawsItsRegionsWhenTheSettingShowsThem) {
  auto* sphere = model->Regions().AddNew<pclSphereRegionClass>();
  sphere->_infSetR(2);
  sphere->SetColor({255, 255, 0});
  LookFrom({0, 0, 15}, {0, 0, 0});
  model->Settings().View().SetRegions(false);
  // The sphere is in view both times and the setting alone differs, so the yellow pixels can come
  // from nothing else.
  EXPECT_EQ(Count(Render(), IsYellow), 0);
  model->Settings().View().SetRegions(true);
  EXPECT_GT(Count(Render(), IsYellow), 0);
}

// ---------------------------------------------------------------- plan view

TEST_F(PointCloudModelRender, ThePlanViewShowsTheCloudWithinItsOutline) {
  pclPointCloudProxyClass* cloud = GridCloud({30, 2, -40}, {0, 255, 0}, true);
  TZqOpenGL* plan = host->PlanView().GetOpenGL();
  plan->SetPlanScale(0.05);
  GLCameraClass* camera = plan->GetCamera();
  camera->GetViewPoint()->Set(30, 2, -40);
  // The eye is one unit above the point it looks at, well under the start distance of 5, so the
  // stride is 1.
  camera->GetEyePoint()->Set(30, 3, -40);  // near: every point drawn
  // The handler uses this fixture's model, so it is removed right after the paint, before the
  // model is released.
  HookEvent<ZqEvent::PlanViewGLPaint>(&host.Host(), this, [&](TZqOpenGL* v) { model->Render(v); });
  host->PlanView().Paint();
  UnhookEvent(&host.Host(), ZqEvent::PlanViewGLPaint, this);
  const TZqGLPixels pixels = host->PlanView().ReadPixels();

  // Every point where it lies, and nothing outside the outline's box.
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (size_t k = 0; k < local[cloud].size(); ++k) {
    const TPoint3D p = Scene(cloud, k);
    double wx = 0, wy = 0, depth = 0;
    ASSERT_TRUE(plan->ProjectToWindow(p.x, p.y, p.z, wx, wy, depth));
    left = std::min(left, wx), right = std::max(right, wx), top = std::min(top, wy), bottom = std::max(bottom, wy);
    // A projected position can fall on either side of a pixel edge, so the neighbours around the
    // computed pixel are accepted as well.
    const int px = static_cast<int>(std::floor(wx)), py = static_cast<int>(std::floor(wy));
    bool shown = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) shown = shown || IsGreen(pixels.At(px + dx, py + dy));
    EXPECT_TRUE(shown) << k;
  }
  // This is the reverse check: a green pixel may lie at most one and a half pixels outside the box
  // around the projected points.
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      if (IsGreen(pixels.At(x, y))) {
        EXPECT_GE(x, left - 1.5);
        EXPECT_LE(x, right + 1.5);
        EXPECT_GE(y, top - 1.5);
        EXPECT_LE(y, bottom + 1.5);
      }
  // Exactly 400 pixels also means that no two points share one and none is drawn larger.
  EXPECT_EQ(Count(pixels, IsGreen), kGrid * kGrid);
}

TEST_F(PointCloudModelRender, ThePlanPaintBoxShowsTheOutlineOfEveryViewedCloud) {
  pclPointCloudProxyClass* shown = GridCloud({30, 0, -40}, {0, 255, 0}, true);
  // It lies 30 units away in x and z, far more than the grid's 9.5, so the two outlines can't
  // cover each other.
  pclPointCloudProxyClass* hidden = GridCloud({60, 0, -70}, {0, 255, 0}, true);
  hidden->SetViewing(false);
  IZqCoordinateSystemOption* option = host->GetProject()->GetCoordinateSystemOption();
  Owned<TZqPaintBox> box = Create<TZqPaintBox>(nullptr);
  box->SetBounds(0, 0, 401, 401);
  box->Clear();

  // Plan coordinates as the host's terrain frame gives them.
  auto terrain = Create<ZqLinearTransformClass>();
  // Plan x runs along scene x and plan y against scene z. The world offsets put into the origin
  // here are taken off again below, so x comes out as the scene's x.
  terrain->SetTransformationWith(
      {-option->GetWorldOffsetX(), 0, host->GetProject()->GetTerrain()->GetDistanceOfNorthEast() + option->GetWorldOffsetZ()},
      {1, 0, 0}, {0, 0, -1});
  auto corners = [&](pclPointCloudProxyClass* aCloud) {
    const TDoubleVolume v = aCloud->GetVolume();
    std::vector<TDoublePoint> result;
    // The corners go round the box at one z, which is enough for a level cloud. Neighbours in this
    // list share an edge, and the midpoint checks depend on that.
    for (const TPoint3D& c : {TPoint3D{v.x1, v.y1, v.z1}, TPoint3D{v.x1, v.y2, v.z1}, TPoint3D{v.x2, v.y2, v.z1},
                              TPoint3D{v.x2, v.y1, v.z1}}) {
      const TPoint3D q = terrain->UnTransform(aCloud->Trunsform(c));
      result.push_back({q.x - option->GetWorldOffsetX(), q.y - option->GetWorldOffsetZ()});
    }
    return result;
  };
  const std::vector<TDoublePoint> a = corners(shown), b = corners(hidden);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const auto& list : {a, b})
    for (const TDoublePoint& p : list)
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  // The view covers both clouds with 5 units to spare. Without the hidden one in view, its missing
  // outline would prove nothing.
  box->SetWorldRect({maxY + 5, minX - 5, minY - 5, maxX + 5});

  model->DrawPlan2D(box.get(), nullptr);  // no option: nothing
  const TZqCanvas& canvas = *box->GetCanvas();
  const TPoint first = box->WorldToCanvas(a[0]);
  // This must come before the real drawing, as the box is not cleared between the two calls.
  EXPECT_NE(canvas.GetPixel(first.X, first.Y), clFuchsia);

  model->DrawPlan2D(box.get(), option);
  for (size_t k = 0; k < 4; ++k) {
    const TDoublePoint& p = a[k];
    // The remainder joins the last corner to the first, so the closing edge is checked too.
    const TDoublePoint& q = a[(k + 1) % 4];
    const TPoint corner = box->WorldToCanvas(p), middle = box->WorldToCanvas((p.x + q.x) / 2, (p.y + q.y) / 2);
    EXPECT_EQ(canvas.GetPixel(corner.X, corner.Y), clFuchsia) << k;
    EXPECT_EQ(canvas.GetPixel(middle.X, middle.Y), clFuchsia) << k;
    const TPoint gone = box->WorldToCanvas(b[k]);
    EXPECT_NE(canvas.GetPixel(gone.X, gone.Y), clFuchsia) << k;
  }
  // Halfway between opposite corners is the centre, which stays free because the outline is not
  // filled.
  const TPoint inside = box->WorldToCanvas((a[0].x + a[2].x) / 2, (a[0].y + a[2].y) / 2);
  EXPECT_NE(canvas.GetPixel(inside.X, inside.Y), clFuchsia);
}
