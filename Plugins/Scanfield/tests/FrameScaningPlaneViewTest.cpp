// The scan-plane view (a plane drawn flat in its own coordinates, kept in a
// view cache) and the reference-point list of a centre line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestHost.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqPanel.h"
#include "core/PointCloudSettings.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"
#include "roads/PCLRoad.h"
#include "windows/F_PCLReferencePointListEditor.h"
#include "windows/F_ScaningPlaneView.h"

namespace {

// A mobile-mapping cloud of the points given.
Owned<pclPointCloudProxyClass> MakeCloud(const std::vector<PCLPointAndColorType>& aPoints) {
  // The format is edited in a local variable, so the new scanning method reaches the cloud only
  // through SetFileFormat, which runs before the points are loaded.
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = cloud->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  cloud->SetFileFormat(format);
  cloud->infLoadPointAndColors(aPoints);
  return cloud;
}

// Both ends are included and count from 0 as the cloud does, so 0 to 6 takes seven points. The
// plane then numbers the same points from 1: its GetPoint(1) is cloud index 0 here. The plane is
// built on a pointer to the cloud, which has to outlive it.
Owned<PointsPlaneClass> PlaneOver(pclPointCloudProxyClass& aCloud, int aFirst, int aLast, uint32_t aSerial = 0) {
  auto plane = Create<PointsPlaneClass>(&aCloud);
  for (int i = aFirst; i <= aLast; ++i) plane->AppendPointIndex(i);
  plane->SetSerialNo(aSerial);
  return plane;
}

// A profile across a road: seven points of an arc in the plane x = 4, in
// colours of their own, then two points of another plane.
std::vector<PCLPointAndColorType> ProfilePoints() {
  std::vector<PCLPointAndColorType> points;
  for (int j = 0; j < 7; ++j) {
    // The angles run from 200 to 320 degrees, the lower part of a circle of radius 5 around y = 0,
    // z = 3. The first point lies near y = -4.70, z = 1.29 and the last near y = 3.83, z = -0.21,
    // so the profile is lopsided and a mirrored drawing would not pass for a correct one.
    const double a = DegToRad(200 + 20.0 * j);
    points.push_back({{4, 5 * std::cos(a), 3 + 5 * std::sin(a)},
                      {static_cast<uint8_t>(30 * j), static_cast<uint8_t>(200 - 20 * j), 90}});
  }
  // Two points leave the direction of a plane open, which gives the tests a plane object for which
  // HasPlane is false.
  points.push_back({{9, 0, 0}, {1, 1, 1}});
  points.push_back({{9, 1, 0}, {1, 1, 1}});
  return points;
}

// Shows the view in a 400 by 300 form over the nine-point cloud. The plane `plane` takes the arc
// and `flat` the two leftover points; neither is handed to the frame here, so each test picks what
// is shown. The cloud is declared before the planes and the form after them, so the form goes
// first and the cloud outlives both planes.
class FrameScaningPlaneViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud = MakeCloud(ProfilePoints());
    plane = PlaneOver(*cloud, 0, 6);
    flat = PlaneOver(*cloud, 7, 8);
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    frame = CreateComponent<TFrameScaningPlaneView>(form.get());
    frame->SetParent(form.get());
    frame->SetAlign(alClient);
    form->Show();
  }

  // Compares exact colours over the whole bitmap, so blended edge pixels would count for neither
  // colour. It reads what was painted last; a test calls UpdateEditors first to get the current
  // plane.
  int CountPixels(TColor aColour) const {
    const TBitmap& bitmap = frame->PaintBox->GetBitmap();
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x)
        if (bitmap.GetPixelColor(x, y) == aColour) ++count;
    return count;
  }

  TZqTempFolder folder;
  Owned<pclPointCloudProxyClass> cloud;
  Owned<PointsPlaneClass> plane;
  Owned<PointsPlaneClass> flat;
  Owned<TForm> form;
  // A plain pointer, because the form is given as the frame's owner.
  TFrameScaningPlaneView* frame = nullptr;
};

TEST_F(FrameScaningPlaneViewTest, TheViewFillsTheFrameOnALoweredPanel) {
  EXPECT_EQ(frame->Panel->GetAlign(), alClient);
  EXPECT_EQ(frame->Panel->GetBevelOuter(), bvLowered);
  EXPECT_EQ(frame->Panel->GetColor(), clNone);
  EXPECT_EQ(frame->PaintBox->GetAlign(), alClient);
  EXPECT_TRUE(frame->PaintBox->GetDoubleBuffer());
  EXPECT_EQ(frame->PaintBox->GetWidth(), 400);
  EXPECT_EQ(frame->PaintBox->GetHeight(), 300);
  // Building the cache on a plain form instead of the view fails an assertion.
  EXPECT_THROW(TFrameScaningPlaneView::ViewDataCacheClass(form.get()), EZqAssertionFailed);
}

TEST_F(FrameScaningPlaneViewTest, WithoutAPlaneOrWithoutAFrameOnlySkyBlueShows) {
  // No plane has been set yet, so all 120,000 pixels have to be background.
  frame->UpdateEditors();
  EXPECT_EQ(CountPixels(clSkyBlue), 400 * 300);
  // Guards the premise: if two points ever gave a plane, the checks below would be testing another
  // case.
  ASSERT_FALSE(flat->HasPlane());
  frame->SetPointsPlane(flat.get());
  frame->UpdateEditors();
  // The image goes through a file to check what is saved as well as what is on screen. PNG loses
  // nothing, so colours can be compared exactly.
  frame->PaintBox->SaveToFile(folder.File("flat.png"));
  TBitmap saved;
  saved.LoadFromFile(folder.File("flat.png"));
  int sky = 0;
  for (int y = 0; y < saved.GetHeight(); ++y)
    for (int x = 0; x < saved.GetWidth(); ++x) sky += saved.GetPixelColor(x, y) == clSkyBlue;
  EXPECT_EQ(sky, 400 * 300);
  EXPECT_EQ(frame->ViewDataCache().GetNumberOfPoints(), 0);
  // The values are top, left, bottom, right: an empty cache falls back to a square from -1 to 1 on
  // both axes, which keeps the world rectangle from having no size.
  EXPECT_EQ(frame->ViewDataCache().GetWorldRect(), (TDoubleRect{1, -1, -1, 1}));
}

TEST_F(FrameScaningPlaneViewTest, TheWorldRectangleIsThePointsExtentWidenedByFivePercent) {
  frame->SetPointsPlane(plane.get());
  // Nothing is painted in this test, so asking the cache for its data has to be enough to fill it.
  TFrameScaningPlaneView::ViewDataCacheClass& cache = frame->ViewDataCache();
  ASSERT_EQ(cache.GetNumberOfPoints(), 7);
  double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
  for (int i = 1; i <= 7; ++i) {
    // UnTransform turns a cloud point into the plane's own coordinates, where z is the distance
    // from the plane. It must be near 0, since the view keeps x and y alone.
    const TPoint3D local = plane->UnTransform(plane->GetPoint(i));
    EXPECT_NEAR(local.z, 0, 1e-6);
    // Compared exactly, not within a tolerance: the cache has to hold the very x and y that
    // UnTransform gives, in the plane's order.
    EXPECT_EQ(cache.GetPoint(i), (TDoublePoint{local.x, local.y})) << i;
    left = std::min(left, local.x);
    right = std::max(right, local.x);
    bottom = std::min(bottom, local.y);
    top = std::max(top, local.y);
  }
  // The margin is 5 % of the extent on each side, taken for width and height separately: an extent
  // of 10 becomes 11.
  const double w = right - left, h = top - bottom;
  // A width or height near zero would make the margin checks pass without proving anything.
  ASSERT_GT(w, 1);
  ASSERT_GT(h, 0.1);
  const TDoubleRect world = cache.GetWorldRect();
  EXPECT_DOUBLE_EQ(world.Left, left - 0.05 * w);
  EXPECT_DOUBLE_EQ(world.Right, right + 0.05 * w);
  EXPECT_DOUBLE_EQ(world.Bottom, bottom - 0.05 * h);
  EXPECT_DOUBLE_EQ(world.Top, top + 0.05 * h);
  // Cache point 3 is j = 2 in ProfilePoints: red 30 * 2 = 60, green 200 - 20 * 2 = 160, blue 90.
  EXPECT_EQ(cache.GetColor(3), ColorFromRGB(60, 160, 90));
  // Valid numbers are 1 to 7; one past the end and 0 both raise an error instead of giving a
  // default.
  EXPECT_THROW(cache.GetColor(8), EZqError);
  EXPECT_THROW(cache.GetPoint(0), EZqError);
}

TEST_F(FrameScaningPlaneViewTest, PointsLandOnTheirPixelsFramedInBlack) {
  frame->SetPointsPlane(plane.get());
  frame->UpdateEditors();
  frame->PaintBox->SaveToFile(folder.File("plane.png"));
  TBitmap saved;
  saved.LoadFromFile(folder.File("plane.png"));
  TZqPaintBox& box = *frame->PaintBox;
  EXPECT_EQ(box.GetWorldRect(), frame->ViewDataCache().GetWorldRect());
  // Setting the plane, updating and saving add up to a single screen update, so neither the setter
  // nor the export repaints the screen by itself.
  EXPECT_EQ(box.GetScreenUpdateCount(), 1);
  for (int i = 1; i <= 7; ++i) {
    // Each point is a 5 by 5 square around its canvas pixel: offsets -1 to 1 have the point's own
    // colour, offset 2 is the black frame and offset 3 is background again.
    const TPoint c = box.WorldToCanvas(frame->ViewDataCache().GetPoint(i));
    const TColor own = frame->ViewDataCache().GetColor(i);
    EXPECT_EQ(saved.GetPixelColor(c.X, c.Y), own) << i;
    EXPECT_EQ(saved.GetPixelColor(c.X + 1, c.Y + 1), own) << i;
    EXPECT_EQ(saved.GetPixelColor(c.X - 1, c.Y - 1), own) << i;
    EXPECT_EQ(saved.GetPixelColor(c.X - 2, c.Y), clBlack) << i;
    EXPECT_EQ(saved.GetPixelColor(c.X + 2, c.Y + 2), clBlack) << i;
    EXPECT_EQ(saved.GetPixelColor(c.X, c.Y + 3), clSkyBlue) << i;
  }
  // The extreme points lie 5 % inside the box's edges.
  EXPECT_EQ(CountPixels(clBlack), 7 * 16);
  // A marker has 25 pixels, 9 inside and 16 in the frame, so seven markers leave 120,000 - 175 =
  // 119,825 pixels of sky. The totals hold only if no two markers overlap and none is cut off at
  // an edge.
  EXPECT_EQ(CountPixels(clSkyBlue), 400 * 300 - 7 * 25);
}

TEST_F(FrameScaningPlaneViewTest, TheSamePlaneKeepsTheCacheAndAnotherRebuildsItOnTheNextPaint) {
  frame->SetPointsPlane(plane.get());
  frame->UpdateEditors();
  ASSERT_TRUE(frame->ViewDataCache().IsValid());
  // Setting the plane already shown must not throw the cache away, which would mean transforming
  // its points again for nothing.
  frame->SetPointsPlane(plane.get());
  EXPECT_TRUE(frame->ViewDataCache().IsValid());
  EXPECT_EQ(frame->GetPointsPlane(), plane.get());
  frame->SetPointsPlane(flat.get());
  // A new plane only marks the cache invalid; the rebuilding waits for the paint that
  // UpdateEditors brings about.
  EXPECT_FALSE(frame->ViewDataCache().IsValid());
  frame->UpdateEditors();
  // A cache without points still counts as valid, so a plane that cannot be drawn is not tried
  // again on every paint.
  EXPECT_TRUE(frame->ViewDataCache().IsValid());
  EXPECT_EQ(frame->ViewDataCache().GetNumberOfPoints(), 0);
  EXPECT_EQ(CountPixels(clSkyBlue), 400 * 300);
}

// ---------------------------------------------------------------- reference points

class FramePCLReferencePointListEditorTest : public FrameScaningPlaneViewTest {
 protected:
  void SetUp() override {
    FrameScaningPlaneViewTest::SetUp();
    // The serial numbers 12, 5, 40 are out of order on purpose, so a list in order of adding
    // differs from one in order of number.
    planes.push_back(PlaneOver(*cloud, 0, 2, 12));
    planes.push_back(PlaneOver(*cloud, 3, 4, 5));
    planes.push_back(PlaneOver(*cloud, 5, 6, 40));
    road = Create<PCLRoadClass>(nullptr);
    list = CreateComponent<TFramePCLReferencePointListEditor>(form.get());
    list->SetParent(form.get());
    list->SetAlign(alLeft);
  }
  // Walks the top-level rows from first to last and returns their texts for one column.
  std::vector<std::string> Column(int aColumn) const {
    std::vector<std::string> texts;
    for (PVirtualNode n = list->VSTree->GetFirst(); n; n = list->VSTree->GetNextSibling(n))
      texts.push_back(list->VSTree->GetText(n, aColumn));
    return texts;
  }

  // Declared before the road, so the road, whose points refer to these planes, is destroyed first.
  std::vector<Owned<PointsPlaneClass>> planes;
  Owned<PCLRoadClass> road;
  TFramePCLReferencePointListEditor* list = nullptr;
};

TEST_F(FramePCLReferencePointListEditorTest, RowsShowThePlaneNumbersInListOrder) {
  EXPECT_EQ(list->VSTree->GetHeader().GetColumns()[1]->GetText(), "Plane No");
  EXPECT_EQ(list->VSTree->GetHeader().GetColumns()[0]->GetWidth(), 20);
  EXPECT_EQ(list->VSTree->GetHeader().GetHeight(), 21);
  for (auto& p : planes) road->AddNewURPoint(p.get());
  list->SetRoad(road.get());
  // Added as 12, 5, 40 but listed as 5, 12, 40: the road keeps its reference points sorted by
  // plane number.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"5", "12", "40"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "", ""}));
  // Fewer points: the surplus rows go; from the tree itself nothing changes.
  road->DeleteURPoint(road->GetURPoint(3));
  list->UpdateEditors(list->VSTree);
  EXPECT_EQ(list->VSTree->GetRootNodeCount(), 3u);
  // Without a sender the rows are matched to the road again, and the row of plane 40, the third
  // point, disappears.
  list->UpdateEditors();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"5", "12"}));
}

TEST_F(FramePCLReferencePointListEditorTest, ADoubleClickReportsTheFocusedPoint) {
  for (auto& p : planes) road->AddNewURPoint(p.get());
  list->SetRoad(road.get());
  int reported = 0;
  list->FOnChangeFocus = [&](TObject* sender) {
    EXPECT_EQ(sender, list);
    ++reported;
  };
  EXPECT_EQ(list->GetFocusedReferencePoint(), nullptr);
  // Row 2 is the plane numbered 12, which was added first; the sorting is why planes[0] is
  // expected below.
  PVirtualNode second = ZqMust(list->VSTree->GetNextSibling(list->VSTree->GetFirst()));
  list->VSTree->DoubleClickCell(second, 1);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(list->GetFocusedReferencePoint(), road->GetURPoint(2));
  EXPECT_EQ(ZqMust(list->GetFocusedReferencePoint())->Plane(), planes[0].get());
}

TEST_F(FramePCLReferencePointListEditorTest, WithoutACentreLineTheListIsEmpty) {
  for (auto& p : planes) road->AddNewURPoint(p.get());
  list->SetRoad(road.get());
  list->VSTree->ClickCell(list->VSTree->GetFirst(), 1);
  // Taking the road away empties the rows and the focus at once, with no UpdateEditors call. A row
  // was clicked before, so a focus left on a point of the old road would show here.
  list->SetRoad(nullptr);
  EXPECT_EQ(list->VSTree->GetRootNodeCount(), 0u);
  EXPECT_EQ(list->GetFocusedReferencePoint(), nullptr);
  int reported = 0;
  list->FOnChangeFocus = [&](TObject*) { ++reported; };
  // A double click on the empty tree has no point to report, so the handler must stay silent.
  list->VSTree->DoubleClick();
  EXPECT_EQ(reported, 0);
}

}  // namespace
