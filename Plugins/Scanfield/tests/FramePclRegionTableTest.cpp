// The region table: its commands with and without a model, the shapes'
// size columns and negative flag, regions from clouds, and the extraction
// of the points inside the selected regions into "Extracted PCL".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "TestHost.h"
#include "Vcl/Dialogs.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "Utils/pclPositionConverter.h"
#include "model/pclPointCloudProxy.h"
#include "regions/pclBoxRegion.h"
#include "regions/pclCylinderRegion.h"
#include "regions/pclPlaneRegion.h"
#include "regions/pclRectangleRegion.h"
#include "regions/pclSphereRegion.h"
#include "windows/F_pclRegionTable.h"
#include "pclDialogAnswer.h"

namespace {

using Point = std::tuple<float, float, float>;

// A grid cloud of 40 x 40 x 4 points, 0.5 apart, placed and turned.
std::vector<PCLPointAndColorType> GridPoints() {
  // Red and green hold 100 plus the column indices and blue rises by 50 per layer, so a colour
  // tells roughly which grid point was drawn. For i = 20, j = 20, k = 2 the point is (10, 10, 1)
  // with colour 120, 120, 100; several tests below centre their regions on that point.
  std::vector<PCLPointAndColorType> points;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j)
      for (int k = 0; k < 4; ++k)
        points.push_back({{i * 0.5, j * 0.5, k * 0.5},
                          {static_cast<uint8_t>(100 + i), static_cast<uint8_t>(100 + j), static_cast<uint8_t>(50 * k)}});
  return points;
}

// The frame starts with neither project nor model, and a test calls Attach when it wants them.
// Rows, regions and clouds are counted from 1, the points within a cloud from 0. Pointers and
// references to clouds and regions are valid only while the model lives and the item is not
// deleted.
class FramePclRegionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResourceStr();
    host->NewProject("Site");
    model = Create<PointCloudModelClass>(nullptr);
    frame = Create<TFramePclRegionTable>(nullptr);
    frame->OnChange = [this](TObject*) { ++changes; };
  }
  // The frame was handed a plain pointer to the model, so the frame has to go first.
  void TearDown() override {
    frame.reset();
    model.reset();
  }
  // Clouds added before this call are seen by its Refresh; after a later change a test must call
  // Refresh itself before it looks at the commands.
  void Attach() {
    frame->SetProject(host->GetProject());
    frame->SetModel(model.get());
    Refresh();
  }
  // The actions are updated last, so that their enabled state is worked out from the rows and the
  // model as they are now.
  void Refresh() {
    frame->UpdateEditors(nullptr);
    frame->ActionList->UpdateActions();
  }
  // The yaw is in radians, so 0.3 turns the grid by about 17 degrees. The returned pointer is for
  // use only; the caller does not free it.
  pclPointCloudProxyClass* AddGrid(const TPoint3D& aOrigin, double aYaw) {
    pclPointCloudProxyClass* cloud = model->AppendNewPointCloud();
    cloud->SetName("grid");
    cloud->infLoadPointAndColors(GridPoints());
    cloud->SetOrigin(aOrigin);
    cloud->SetAngle(aYaw);
    return cloud;
  }
  // Counts from 1: Row(1) takes no step and Row(3) takes two. Past the last row the loop stops at
  // null, and ZqMust receives that null.
  PVirtualNode Row(int i) {
    PVirtualNode node = frame->VSTree->GetFirst();
    while (node && i-- > 1) node = frame->VSTree->GetNext(node);
    return ZqMust(node, "row");
  }
  // The old selection is cleared first, so the rows given are the whole selection. The extract and
  // delete commands depend on it, hence the update of the actions at the end.
  void Select(std::initializer_list<int> aRows) {
    frame->VSTree->ClearSelection();
    for (int r : aRows) frame->VSTree->SetSelected(Row(r), true);
    frame->ActionList->UpdateActions();
  }
  // The scene positions of the source points inside every region.
  std::vector<Point> Expected(pclPointCloudProxyClass& aCloud, const std::vector<pclCustomRegionClass*>& aRegions) {
    // An independent check by brute force: each source point is moved into the scene and kept if
    // IsInside holds for every region. An empty list of regions would keep all points, since
    // all_of is true for an empty range. Coordinates are narrowed to float, as in ScenePoints, so
    // both lists compare alike.
    std::vector<Point> points;
    for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) {
      const TPoint3D q = aCloud.Trunsform(ToPoint3D(aCloud.GetPoint(i)));
      if (std::all_of(aRegions.begin(), aRegions.end(), [&](pclCustomRegionClass* r) { return r->IsInside(q, 0); }))
        points.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
    }
    // Tuples sort by x, then y, then z, which makes the comparison independent of the order in
    // which the extraction visits the points.
    std::sort(points.begin(), points.end());
    return points;
  }
  // An extracted cloud has its own origin, so its stored coordinates differ from those of the
  // source. Only after Trunsform, in the scene, can the two be compared.
  static std::vector<Point> ScenePoints(pclPointCloudProxyClass& aCloud) {
    std::vector<Point> points;
    for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) {
      const TPoint3D q = aCloud.Trunsform(ToPoint3D(aCloud.GetPoint(i)));
      points.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
    }
    std::sort(points.begin(), points.end());
    return points;
  }
  // The tolerance of 1e-3 absorbs the rounding of moving points to another origin, yet is far
  // below the grid step of 0.5, so a neighbouring point cannot pass for the right one. Both lists
  // must come in sorted.
  static void ExpectSamePoints(const std::vector<Point>& aActual, const std::vector<Point>& aExpected) {
    // A different count ends the helper here, before the loop could index past the shorter list.
    // It ends only the helper; the calling test goes on.
    ASSERT_EQ(aActual.size(), aExpected.size());
    for (size_t i = 0; i < aActual.size(); ++i) {
      EXPECT_NEAR(std::get<0>(aActual[i]), std::get<0>(aExpected[i]), 1e-3) << i;
      EXPECT_NEAR(std::get<1>(aActual[i]), std::get<1>(aExpected[i]), 1e-3) << i;
      EXPECT_NEAR(std::get<2>(aActual[i]), std::get<2>(aExpected[i]), 1e-3) << i;
    }
  }

  TZqTestHost host;
  Owned<PointCloudModelClass> model;
  Owned<TFramePclRegionTable> frame;
  // Counts the OnChange events. Adding regions raises it too, so tests set it to 0 just before the
  // step they measure.
  int changes = 0;
};

}  // namespace

// Two conditions are told apart: the five shape commands need only a model, while the command that
// makes regions from clouds also needs a cloud in it.
TEST_F(FramePclRegionTable, WithoutAModelEveryAddCommandIsDisabled) {
  Refresh();
  EXPECT_EQ(frame->ImageList->GetCount(), 4);  // the padlocks and the crosses
  for (TAction* a : {frame->ActionAddNewRegion, frame->ActionAddNewBoxRegion, frame->ActionAddNewPlaneRegion,
                     frame->ActionAddNewSphereRegion, frame->ActionAddNewCylinderRegion,
                     frame->ActionAddNewRegionFromPCL, frame->ActionDeleteSelectedRegions, frame->ActionExtractPoints,
                     frame->ActionExtractPointsFromVisibles})
    EXPECT_FALSE(a->GetEnabled()) << a->GetName();
  Attach();
  for (TAction* a : {frame->ActionAddNewRegion, frame->ActionAddNewBoxRegion, frame->ActionAddNewPlaneRegion,
                     frame->ActionAddNewSphereRegion, frame->ActionAddNewCylinderRegion})
    EXPECT_TRUE(a->GetEnabled()) << a->GetName();
  EXPECT_FALSE(frame->ActionAddNewRegionFromPCL->GetEnabled());
  AddGrid({0, 0, 0}, 0);
  Refresh();
  EXPECT_TRUE(frame->ActionAddNewRegionFromPCL->GetEnabled());
}

// The regions are added in the order of the table below, so row n is "Region n". An empty string
// marks a size the shape does not have: a sphere has just its radius, in the X column, and a
// rectangle and a plane have no Y size.
TEST_F(FramePclRegionTable, EachShapeShowsItsSizeColumns) {
  Attach();
  for (TAction* a : {frame->ActionAddNewRegion, frame->ActionAddNewBoxRegion, frame->ActionAddNewPlaneRegion,
                     frame->ActionAddNewSphereRegion, frame->ActionAddNewCylinderRegion})
    a->Execute();
  EXPECT_EQ(changes, 5);
  ASSERT_EQ(frame->VSTree->GetRootNodeCount(), 5u);
  struct TExpectedRow {
    const char* name;
    const char* type;
    const char* x;
    const char* y;
    const char* z;
  } rows[] = {{"Region 1", "Rectangle", "100.000", "", "100.000"},
              {"Region 2", "Box", "5.000", "5.000", "5.000"},
              {"Region 3", "Plane", "15.000", "", "10.000"},
              {"Region 4", "Sphere", "10.000", "", ""},
              {"Region 5", "Cylinder", "2.500", "5.000", "2.500"}};
  // Row counts from 1, so i starts there and runs alongside the table.
  int i = 1;
  for (const auto& r : rows) {
    TVirtualStringTree& t = *frame->VSTree;
    PVirtualNode node = Row(i++);
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colName), r.name);
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colType), r.type);
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colSizeX), r.x) << r.type;
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colSizeY), r.y) << r.type;
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colSizeZ), r.z) << r.type;
    EXPECT_EQ(t.GetText(node, TFramePclRegionTable::colFirst), "0.000");
  }
  // Either radius column of a cylinder sets the radius.
  frame->VSTree->SetText(Row(5), TFramePclRegionTable::colSizeZ, "4");
  // X and Z are two views of one radius: typing 4 into Z must also turn X from 2.500 into 4.000.
  EXPECT_EQ(dynamic_cast<pclCylinderRegionClass&>(*model->GetRegion(5)).R(), 4);
  EXPECT_EQ(frame->VSTree->GetText(Row(5), TFramePclRegionTable::colSizeX), "4.000");
}

// The Y cell of a rectangle accepts an edit although the shape has no such size. The edit still
// counts as a change, but both real sizes stay at 100.
TEST_F(FramePclRegionTable, EditingSizeYOfARectangleChangesNothingButRaisesOnChange) {
  Attach();
  frame->ActionAddNewRegion->Execute();
  auto& rectangle = dynamic_cast<pclRectangleRegionClass&>(*model->GetRegion(1));
  changes = 0;
  // Opening and cancelling the editor must raise nothing, so the single change counted below comes
  // from SetText alone.
  ASSERT_TRUE(frame->VSTree->EditNode(Row(1), TFramePclRegionTable::colSizeY));
  frame->VSTree->CancelEditNode();
  frame->VSTree->SetText(Row(1), TFramePclRegionTable::colSizeY, "42");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rectangle.XSize(), 100);
  EXPECT_EQ(rectangle.ZSize(), 100);
  frame->VSTree->SetText(Row(1), TFramePclRegionTable::colYaw, "90");
  // The yaw cell takes degrees and the region keeps radians, so 90 becomes pi / 2.
  EXPECT_NEAR(rectangle.YawAngle(), M_PI / 2, 1e-12);
  frame->VSTree->SetText(Row(1), TFramePclRegionTable::colDH, "1.25");
  EXPECT_EQ(rectangle.DY(), 1.25);
  // Text that is no number must throw before anything is assigned, so the 1.25 set above is still
  // there afterwards.
  EXPECT_THROW(frame->VSTree->SetText(Row(1), TFramePclRegionTable::colDH, "much"), EZqError);
  EXPECT_EQ(rectangle.DY(), 1.25);
}

// The sphere is row 1 and has no negative flag: a click changes nothing and its cell has no image
// (-1). The box in row 2 does toggle, with one OnChange for the click.
TEST_F(FramePclRegionTable, TheNegativeColumnTogglesBoxesAndPlanesAndNothingElse) {
  Attach();
  frame->ActionAddNewSphereRegion->Execute();
  frame->ActionAddNewBoxRegion->Execute();
  changes = 0;
  frame->VSTree->ClickCell(Row(1), TFramePclRegionTable::colNegative);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(frame->VSTree->GetImageIndex(Row(1), ikNormal, TFramePclRegionTable::colNegative), -1);
  frame->VSTree->ClickCell(Row(2), TFramePclRegionTable::colNegative);
  EXPECT_TRUE(dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(2)).Negative());
  EXPECT_EQ(frame->VSTree->GetImageIndex(Row(2), ikNormal, TFramePclRegionTable::colNegative), 13);
  EXPECT_EQ(changes, 1);
  // A space acts as well.
  frame->VSTree->SetFocusedNode(Row(2));
  frame->VSTree->SetFocusedColumn(TFramePclRegionTable::colNegative);
  frame->VSTree->PressKey(VK_SPACE);
  EXPECT_FALSE(dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(2)).Negative());
  // The delete column frees the region.
  frame->VSTree->ClickCell(Row(1), TFramePclRegionTable::colDelete);
  EXPECT_EQ(model->GetNumberOfRegions(), 1);
  // The row goes away with its region without a call to Refresh.
  EXPECT_EQ(frame->VSTree->GetRootNodeCount(), 1u);
}

// Rows 1 and 3 are chosen with a gap between them, so a deletion by shifting index would remove
// the wrong region. What must remain is the middle one, "Region 2".
TEST_F(FramePclRegionTable, DeleteSelectedRegionsAsksFirst) {
  Attach();
  for (int i = 0; i < 3; ++i) frame->ActionAddNewBoxRegion->Execute();
  Select({1, 3});
  ASSERT_TRUE(frame->ActionDeleteSelectedRegions->GetEnabled());
  {
    // The block ends the scope of the refusing answer before the accepting one is installed.
    TDialogAnswer no(mrNo);
    TDialogResponderScope scope(&no);
    frame->ActionDeleteSelectedRegions->Execute();
    ASSERT_EQ(no.Asked.size(), 1u);
    EXPECT_EQ(no.Asked[0], "Are you sure you want to delete the selected regions?");
  }
  EXPECT_EQ(model->GetNumberOfRegions(), 3);
  TDialogAnswer yes(mrYes);
  TDialogResponderScope scope(&yes);
  // The rows are not selected again: refusing the question must leave the selection as it was.
  frame->ActionDeleteSelectedRegions->Execute();
  ASSERT_EQ(model->GetNumberOfRegions(), 1);
  EXPECT_EQ(model->GetRegion(1)->GetName(), "Region 2");
}

TEST_F(FramePclRegionTable, RegionsFromCloudsTakeTheCentroidAndTheVolumeSizes) {
  pclPointCloudProxyClass* cloud = AddGrid({30, 2, -10}, 0.4);
  Attach();
  frame->ActionAddNewRegionFromPCL->Execute();
  ASSERT_EQ(model->GetNumberOfRegions(), 1);
  auto& region = dynamic_cast<pclRectangleRegionClass&>(*model->GetRegion(1));
  // GetCentroid is in the cloud's own coordinates and the region stands in the scene, so the
  // centroid goes through the cloud's placement first.
  const TPoint3D centre = cloud->Trunsform(cloud->GetCentroid());
  EXPECT_NEAR(region.Position().x, centre.x, 1e-9);
  EXPECT_NEAR(region.Position().y, centre.y, 1e-9);
  EXPECT_NEAR(region.Position().z, centre.z, 1e-9);
  const TDoubleVolume v = cloud->GetVolume();
  // The axes cross over: the region's X size is the volume's y extent, taken as y1 - y2, and its Z
  // size is the x extent, taken as x2 - x1.
  EXPECT_DOUBLE_EQ(region.XSize(), v.y1 - v.y2);
  EXPECT_DOUBLE_EQ(region.ZSize(), v.x2 - v.x1);
}

// Several selected regions act as an intersection, not a union: a point is extracted only if it is
// inside both boxes.
TEST_F(FramePclRegionTable, TwoOverlappingBoxesExtractTheirOverlap) {
  pclPointCloudProxyClass* cloud = AddGrid({50, 3, -20}, 0.3);
  Attach();
  frame->ActionAddNewBoxRegion->Execute();
  frame->ActionAddNewBoxRegion->Execute();
  auto& a = dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(1));
  auto& b = dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(2));
  const TPoint3D middle = cloud->Trunsform({10, 10, 1});
  a.SetPosition(middle);
  a.SetXSize(8);
  a.SetYSize(6);
  a.SetZSize(8);
  // Equal boxes, the second moved by 3 in x and 2 in z. If both stand square to the axes they
  // share 8 - 3 = 5 along x, the full 6 along y and 8 - 2 = 6 along z.
  b.SetPosition(middle + TPoint3D{3, 0, 2});
  b.SetXSize(8);
  b.SetYSize(6);
  b.SetZSize(8);
  const std::vector<Point> overlap = Expected(*cloud, {&a, &b});
  // Guards against an empty proof: the overlap must hold a fair number of points, and fewer than
  // the first box alone, so that the second box really cuts something away.
  ASSERT_GT(overlap.size(), 20u);
  ASSERT_LT(overlap.size(), Expected(*cloud, {&a}).size());
  Select({1, 2});
  ASSERT_TRUE(frame->ActionExtractPoints->GetEnabled());
  changes = 0;
  frame->ActionExtractPoints->Execute();
  EXPECT_EQ(changes, 1);
  // The new cloud is appended behind the source, which makes it number 2.
  ASSERT_EQ(model->GetNumberOfPointClouds(), 2);
  pclPointCloudProxyClass& extracted = *model->GetPointCloud(2);
  EXPECT_EQ(extracted.GetName(), "Extracted PCL");
  EXPECT_TRUE(extracted.GetFilename().empty());
  EXPECT_TRUE(extracted.GetFileFormat().UnderflowProcessing);
  EXPECT_EQ(extracted.GetFileFormat().CoordinateSystem, pclCoordinateSystemType::_PCL_csLeftHandedCoordinateSystem);
  ExpectSamePoints(ScenePoints(extracted), overlap);
  // Its origin is the centre of what was found, its law centroid that
  // centre's plane position and height.
  const TPoint3D c = extracted.GetOrigin();
  const ZqPointType xy = ZqMust(frame->GetConverter())->DPosToXY(c);
  // Compared exactly, because the expected value comes from the frame's own converter and the same
  // origin. The height is the scene's y and becomes the third coordinate.
  EXPECT_EQ(extracted.GetLawCentroid(), (TPoint3D{xy.x, xy.y, c.y}));
}

// Expected has no branch for negative regions; the flag has to work through IsInside, so that the
// same "inside every region" rule yields the positive box less the negative one.
TEST_F(FramePclRegionTable, ANegativeBoxWithAPositiveOneExtractsThePositiveBoxOutsideTheNegative) {
  pclPointCloudProxyClass* cloud = AddGrid({0, 0, 0}, 0);
  Attach();
  frame->ActionAddNewBoxRegion->Execute();
  frame->ActionAddNewBoxRegion->Execute();
  auto& positive = dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(1));
  auto& negative = dynamic_cast<pclBoxRegionClass&>(*model->GetRegion(2));
  positive.SetPosition(cloud->Trunsform({10, 10, 1}));
  positive.SetXSize(10);
  positive.SetYSize(10);
  positive.SetZSize(10);
  negative.SetPosition(cloud->Trunsform({10, 10, 1}));
  // Both boxes share a position and a Y size of 10, so the smaller one cuts a 4 by 4 shaft through
  // the larger along its whole Y size.
  negative.SetXSize(4);
  negative.SetYSize(10);
  negative.SetZSize(4);
  negative.SetNegative(true);
  const std::vector<Point> expected = Expected(*cloud, {&positive, &negative});
  ASSERT_GT(expected.size(), 0u);
  ASSERT_LT(expected.size(), Expected(*cloud, {&positive}).size());
  // Selected in reverse, since the result must not depend on the order of selection.
  Select({2, 1});
  pclPointCloudProxyClass* extracted = ZqMust(frame->ExtractPoints(false));
  ExpectSamePoints(ScenePoints(*extracted), expected);
}

TEST_F(FramePclRegionTable, FromVisiblesWithEveryCloudHiddenAnEmptyCloudAppearsAtTheOrigin) {
  pclPointCloudProxyClass* cloud = AddGrid({5, 1, 5}, 0);
  cloud->SetViewing(false);
  Attach();
  frame->ActionAddNewSphereRegion->Execute();
  // The sphere sits within the grid, so the empty result below is due to the hidden cloud and not
  // to a region that misses it.
  model->GetRegion(1)->SetPosition(cloud->Trunsform({5, 5, 1}));
  Select({1});
  frame->ActionExtractPointsFromVisibles->Execute();
  ASSERT_EQ(model->GetNumberOfPointClouds(), 2);
  pclPointCloudProxyClass& extracted = *model->GetPointCloud(2);
  EXPECT_EQ(extracted.GetName(), "Extracted PCL");
  EXPECT_EQ(extracted.GetNumberOfPoints(), 0);
  EXPECT_EQ(extracted.GetOrigin(), (TPoint3D{0, 0, 0}));
  // The empty cloud counts as loaded, with no points and a zero volume, rather than as one whose
  // points are still to be read.
  EXPECT_TRUE(extracted.GetHasInstance());
  EXPECT_EQ(extracted.GetVolume(), TDoubleVolume{});
  // Shown again, the same region finds the points.
  cloud->SetViewing(true);
  frame->ActionExtractPointsFromVisibles->Execute();
  // The earlier empty cloud stays in the model, so this second extraction is number 3.
  EXPECT_GT(model->GetPointCloud(3)->GetNumberOfPoints(), 0);
}

TEST_F(FramePclRegionTable, TheExtractedCloudDrawnInThe3DViewCoversTheSourcePointsPixels) {
  pclPointCloudProxyClass* cloud = AddGrid({0, 0, 0}, 0.2);
  Attach();
  frame->ActionAddNewSphereRegion->Execute();
  auto& sphere = dynamic_cast<pclSphereRegionClass&>(*model->GetRegion(1));
  sphere.SetPosition(cloud->Trunsform({10, 10, 1}));
  // The centre is itself a grid point, so squared distances to grid points are multiples of 0.25.
  // The squared radius is 9.61, between 9.5 and 9.75, and rounding cannot move a point across the
  // surface.
  sphere.SetR(3.1);  // no grid point on the surface
  Select({1});
  pclPointCloudProxyClass* extracted = ZqMust(frame->ExtractPoints(false));
  ASSERT_GT(extracted->GetNumberOfPoints(), 50);

  TZqOpenGL* view = host->View3D().GetOpenGL();
  // The camera is aimed before anything is painted or projected, as both must use the same view.
  extracted->LookAt(view);
  PointCloudViewSettingClass& setting = model->Settings().View();
  setting.SetPointSize(3);
  // With 1, 0 and 0 the OpenGL attenuation 1 / (a + b d + c d²) is 1, so points keep their size of
  // 3 at any distance. Lighting is off so that the stored colours reach the picture unshaded.
  setting.SetPointParameterA(1);
  setting.SetPointParameterB(0);
  setting.SetPointParameterC(0);
  setting.SetLighting(false);
  // The handler refers to locals of this test, so it is taken off again as soon as the picture is
  // painted.
  auto paint = [&] {
    view->OnPaint = [&](TZqOpenGL* v) { model->Render(v); };
    host->View3D().Paint();
    view->OnPaint = nullptr;
    return host->View3D().ReadPixels();
  };
  // With the source hidden, whatever appears in the picture comes from the extracted cloud.
  cloud->SetViewing(false);
  const TZqGLPixels drawn = paint();
  // Takes the corner pixel as background, which holds as long as no point is drawn there. The
  // pointer leads into the picture, so the picture must outlive it.
  const uint8_t* background = drawn.At(0, 0);
  int inside = 0, covered = 0, sameColour = 0;
  for (int i = 0; i < cloud->GetNumberOfPoints(); ++i) {
    const TPoint3D q = cloud->Trunsform(ToPoint3D(cloud->GetPoint(i)));
    if (!sphere.IsInside(q, 0)) continue;
    ++inside;
    double wx = 0, wy = 0, depth = 0;
    ASSERT_TRUE(view->ProjectToWindow(q.x, q.y, q.z, wx, wy, depth));
    const uint8_t* p = drawn.At(static_cast<int>(wx), static_cast<int>(wy));
    if (p[0] != background[0] || p[1] != background[1] || p[2] != background[2])
      ++covered;
    else
      ADD_FAILURE() << "not drawn: " << q.x << " " << q.y << " " << q.z << " at " << wx << " " << wy << " depth " << depth;
    // Points may lie on one another in the picture; the nearest one shows.
    const TColor3B c = cloud->GetPixel(i);
    // Columns differ by 1 in red or green, so this accepts a covering point up to 7 columns away.
    // The remaining tenth allowed below is for points hidden by ones farther off in the grid.
    if (std::abs(p[0] - c.r) < 8 && std::abs(p[1] - c.g) < 8) ++sameColour;
  }
  EXPECT_GT(sameColour, inside * 9 / 10);
  EXPECT_EQ(extracted->GetNumberOfPoints(), inside);
  EXPECT_EQ(covered, inside);
}
