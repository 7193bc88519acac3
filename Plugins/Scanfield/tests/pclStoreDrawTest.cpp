// The two point stores drawn into the test host's 3D view: which records
// reach the pixels, with distance thinning and after recolouring.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/PointCloudSettings.h"
#include "TestHost.h"
#include "stores/pclListPoints.h"
#include "pclPlainViewSetting.h"
#include "pclViewTest.h"
#include "stores/pclOctree.h"

namespace {

constexpr int kGrid = 20;  // kGrid x kGrid records, far enough apart to land on distinct pixels

// Bytes are red, green, blue. The margin of 40 on each channel lets slight rounding by the driver
// pass but keeps green, red and the background apart.
bool IsGreen(const uint8_t* p) { return p[0] < 40 && p[1] > 215 && p[2] < 40; }
bool IsRed(const uint8_t* p) { return p[0] > 215 && p[1] < 40 && p[2] < 40; }

// Looks straight down from a height of 10 on a square grid of green records at z = 0. Distance
// thinning runs from 50 to 500, and the cases set the leaf distances by hand, so the real eye
// distance does not decide the stride.
class StoreDraw : public pclViewTest {
 protected:
  void SetUp() override {
    pclViewTest::SetUp();
    LookFrom({0.05, 0.03, 10}, {0.05, 0.03, 0});
    setting = PlainViewSetting();
    setting->SetLODStartDistance(50);
    setting->SetLODEndDistance(500);
    // Rows run along x, so record k has i = k % 20 and j = k / 20. Both coordinates go from -2.0
    // to 1.8 in steps of 0.2.
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i)
        records.push_back(pclPointDataType{{(i - kGrid / 2) * 0.2f, (j - kGrid / 2) * 0.2f, 0}, {0, 255, 0, 255}});
  }

  using pclViewTest::Shows;
  // Whether the record's pixel (or one next to it) passes aTest.
  bool Shows(const TZqGLPixels& aPixels, const pclPointDataType& aRecord, bool (*aTest)(const uint8_t*)) {
    return Shows(aPixels, TPoint3D{aRecord.Pos.x, aRecord.Pos.y, aRecord.Pos.z}, aTest);
  }

  // Does the part of culling: marks the leaves visible and gives them one distance. It reaches
  // only leaves that exist now, so it is called again after records are added.
  void ShowLeaves(pclPointCloudClass& aStore, double aDistance) {
    auto leaves = aStore.GetOctreeLeafIterator();
    for (pclOctreeCustomLeafClass* leaf : *leaves) {
      leaf->SetVisible(true);
      leaf->SetDistanceToEye(aDistance);
    }
  }

  Owned<PointCloudViewSettingClass> setting;
  std::vector<pclPointDataType> records;
};

}  // namespace

TEST_F(StoreDraw, AnOctreeLeafDrawsEveryStrideThRecordAtItsDistance) {
  auto store = Create<pclPointCloudClass>(DoubleVolume(2, -2, 0.1, -2, 2, -0.1));
  for (pclPointDataType r : records) store->AddData(r);

  // Until culling marks the leaf, nothing is drawn.
  TZqGLPixels pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
  EXPECT_EQ(Count(pixels, IsGreen), 0);

  // The 450 between start and end make 11.5 units of about 39.1. Two whole units past the start
  // give stride 4, three give 9; from the end onwards the stride stays at 128.
  const double unit = 450 / 11.5;  // beyond the start: stride a squared
  struct Case {
    double distance;
    int stride;
  } cases[] = {{10, 1}, {50 + unit * 2.1, 4}, {50 + unit * 3.05, 9}, {500, 128}, {2000, 128}};
  for (const Case& c : cases) {
    ShowLeaves(*store, c.distance);
    pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
    // Only whole strides count. With stride 9, 400 / 9 gives 44 records, numbers 0 to 387; record
    // 396 would be the 45th and is left out, which the second condition below expresses.
    const int n = kGrid * kGrid / c.stride;
    EXPECT_EQ(Count(pixels, IsGreen), n) << c.distance;
    for (size_t k = 0; k < records.size(); ++k)
      EXPECT_EQ(Shows(pixels, records[k], IsGreen), k % c.stride == 0 && k / c.stride < size_t(n))
          << c.distance << " record " << k;
  }
}

TEST_F(StoreDraw, ALeafTooSmallForItsStrideDrawsNothing) {
  auto store = Create<pclPointCloudClass>(DoubleVolume(2, -2, 0.1, -2, 2, -0.1));
  for (int k = 0; k < 3; ++k) store->AddData(records[static_cast<size_t>(k)]);
  // Three records divided by a stride of 4 give zero to draw. At distance 0 the stride is 1 and
  // all three appear.
  ShowLeaves(*store, 50 + 450 / 11.5 * 2.1);  // stride 4
  EXPECT_EQ(Count(Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); }), IsGreen), 0);
  ShowLeaves(*store, 0);
  EXPECT_EQ(Count(Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); }), IsGreen), 3);
}

TEST_F(StoreDraw, ChangedRecordsShowAtTheNextDraw) {
  auto store = Create<pclPointCloudClass>(DoubleVolume(2, -2, 0.1, -2, 2, -0.1));
  for (int k = 0; k < 100; ++k) store->AddData(records[static_cast<size_t>(k)]);
  ShowLeaves(*store, 0);
  // This first draw matters beyond its count: it makes the buffer that the later changes must get
  // past.
  EXPECT_EQ(Count(Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); }), IsGreen), 100);

  // Recoloured after the buffer was made, as colour mapping does.
  store->SetColor(1, TColor4B{255, 0, 0, 255});
  // Records added later, beyond what the buffer first held.
  for (size_t k = 100; k < records.size(); ++k) store->AddData(records[k]);
  // Records added since may have created leaves, and a leaf is not drawn until it has been marked
  // visible.
  ShowLeaves(*store, 0);
  TZqGLPixels pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
  // Point indices of the store count from 1, so SetColor(1) touched records[0]. That leaves one
  // red pixel and 399 green ones.
  EXPECT_EQ(Count(pixels, IsRed), 1);
  EXPECT_TRUE(Shows(pixels, records[0], IsRed));
  EXPECT_EQ(Count(pixels, IsGreen), kGrid * kGrid - 1);
}

TEST_F(StoreDraw, MinLeavesAndVoxelsDrawWhenVisible) {
  auto store = Create<pclPointCloudClass>(DoubleVolume(0.004, -0.004, 0.004, -0.004, 0.004, -0.004));
  // Adds one record more than a leaf's MaxPoints, all at the same place in a volume only 0.008
  // wide. Splitting could not separate them; the store ends up with a single point.
  for (int n = 0; n <= pclOctreeLeafClass::MaxPoints; ++n) {
    pclPointDataType r{{0.003f, 0.003f, 0.003f}, {0, 255, 0, 255}};
    store->AddData(r);
  }
  ASSERT_EQ(store->GetNumberOfPoints(), 1);
  ShowLeaves(*store, 0);
  TZqGLPixels pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
  EXPECT_EQ(Count(pixels, IsGreen), 1);
  EXPECT_TRUE(Shows(pixels, pclPointDataType{{0.003f, 0.003f, 0.003f}, {}}, IsGreen));

  // The voxel pass outlines the visible leaf's cube in magenta.
  auto isMagenta = [](const uint8_t* p) { return p[0] > 215 && p[1] < 40 && p[2] > 215; };
  auto big = Create<pclPointCloudClass>(DoubleVolume(1, -1, 1, -1, 1, -1));
  pclPointDataType r{{0, 0, 0}, {0, 255, 0, 255}};
  big->AddData(r);
  ShowLeaves(*big, 0);
  pixels = Paint([&](TZqOpenGL*) {
    // With lighting on, the outline's colour would be shaded and fail the test for magenta.
    glDisable(GL_LIGHTING);
    big->DrawVoxels();
  });
  // Only a lower bound, since the exact number of pixels in a line depends on how the driver
  // rasterises it.
  EXPECT_GT(Count(pixels, isMagenta), 100);
}

TEST_F(StoreDraw, TheFlatStoreDrawsEveryRecordInEveryChunk) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  // An empty store must draw without trouble. Unlike the octree, this store needs no marking of
  // leaves before it draws.
  EXPECT_EQ(Count(Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); }), IsGreen), 0);
  for (pclPointDataType r : records) store->AddData(r);
  TZqGLPixels pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
  EXPECT_EQ(Count(pixels, IsGreen), kGrid * kGrid);
  for (const pclPointDataType& r : records) EXPECT_TRUE(Shows(pixels, r, IsGreen));

  // The index counts from 1, so 400 is the last record. Its alpha is 0 and it must still appear,
  // as solid red.
  store->SetColor(kGrid * kGrid, TColor4B{255, 0, 0, 0});
  pixels = Paint([&](TZqOpenGL* v) { store->Draw(v, *setting); });
  EXPECT_TRUE(Shows(pixels, records.back(), IsRed));
  EXPECT_EQ(Count(pixels, IsGreen), kGrid * kGrid - 1);
}
