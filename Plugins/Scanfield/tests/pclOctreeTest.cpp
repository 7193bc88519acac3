/*
 * Feeds small, computed records to the octree store and to single nodes, then checks the shape,
 * the counts and the indexes that result. Records enter by AddData: a leaf keeps them until it is
 * full and then hands back a branch, which takes the leaf's place in the store. Reading goes the
 * other way, from a global number counted from 1 to a leaf in depth-first order and a place within
 * it. A root pointer taken before a split is stale after it, so the tests ask for the root again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <limits>
#include <string>
#include <vector>

#include "core/PointCloudSettings.h"
#include "stores/pclOctree.h"
#include "TestHost.h"

namespace {

pclPointDataType Record(float x, float y, float z, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) {
  return pclPointDataType{{x, y, z}, {r, g, b, 255}};
}

// A cube of edge 2 about the origin.
const TDoubleVolume kUnitVolume = DoubleVolume(1, -1, 1, -1, 1, -1);

// Adds through the store, as readers do.
void Add(pclPointCloudClass& store, pclPointDataType record) { store.AddData(record); }

// The iterator sits in a local so that it lives as long as the loop over it.
std::vector<pclOctreeCustomLeafClass*> Leaves(const pclPointCloudClass& store) {
  std::vector<pclOctreeCustomLeafClass*> leaves;
  auto iterator = store.GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *iterator) leaves.push_back(leaf);
  return leaves;
}

// Faces count as inside, so a point on a shared face lies in both cubes. No tolerance is added,
// which makes this stricter than a leaf's own test.
bool InsideCube(const pclOctreeNodeClass& node, const TPoint3S& p) {
  const double h = node.CubeSize() * 0.5;
  const TPoint3D& c = node.Centroid();
  return std::fabs(p.x - c.x) <= h && std::fabs(p.y - c.y) <= h && std::fabs(p.z - c.z) <= h;
}

// A record a little different for each n, all inside the unit volume and
// spread over every octant.
pclPointDataType Spread(int n) {
  // v % 1999 runs from 0 to 1998, so coordinates run from -0.999 to 0.999; n = 0 gives (-0.999,
  // -0.996, -0.994). Positions repeat after 1999 records, and red then tells them apart: 0 for n =
  // 0, 242 for n = 1999.
  auto coord = [](int v) { return static_cast<float>((v % 1999) / 1000.0 - 0.999); };
  return Record(coord(n), coord(n * 7 + 3), coord(n * 13 + 5), static_cast<uint8_t>(n % 251));
}

}  // namespace

TEST(pclOctree, TheRootIsALeafHoldingTheVolume) {
  // The volume lists y, x, z of one corner, then of the other. Here y spans 2 to 12, x 1 to 5 and
  // z -2 to 6, which puts the centre at (3, 7, 2).
  auto store = Create<pclPointCloudClass>(DoubleVolume(12, 1, 6, 2, 5, -2));
  auto* root = dynamic_cast<pclOctreeLeafClass*>(store->GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Centroid(), (TPoint3D{3, 7, 2}));
  EXPECT_NEAR(root->CubeSize(), 10, 1e-4);  // the widest axis, y
  // Half the edge with one percent added: about 5.05 for an edge of 10.
  EXPECT_NEAR(root->Tolerance(), root->CubeSize() * 0.505, 1e-12);
  EXPECT_FALSE(root->Visible());
  EXPECT_EQ(store->GetNumberOfPoints(), 0);
}

TEST(pclOctree, ALeafSplitsOnTheRecordThatOverflowsIt) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  for (int n = 0; n < pclOctreeLeafClass::MaxPoints; ++n) Add(*store, Spread(n));
  ASSERT_NE(dynamic_cast<pclOctreeLeafClass*>(store->GetRoot()), nullptr);
  EXPECT_EQ(store->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints);

  Add(*store, Record(0.5f, 0.5f, 0.5f, 1, 2, 3));
  auto* branch = dynamic_cast<pclOctreeBranchClass*>(store->GetRoot());
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->CubeSize(), store->GetRoot()->CubeSize());
  EXPECT_EQ(store->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints + 1);
  int total = 0;
  for (int i = 1; i <= 8; ++i) {
    auto* leaf = dynamic_cast<pclOctreeLeafClass*>(branch->GetNode(i));
    ASSERT_NE(leaf, nullptr) << i;
    EXPECT_DOUBLE_EQ(leaf->CubeSize(), branch->CubeSize() / 2);
    for (const pclPointDataType& p : leaf->Points()) EXPECT_TRUE(InsideCube(*leaf, p.Pos));
    total += leaf->GetNumberOfPoints();
  }
  EXPECT_EQ(total, pclOctreeLeafClass::MaxPoints + 1);
}

TEST(pclOctree, AFullLeafAnswersTheBranchThatReplacesIt) {
  auto leaf = Create<pclOctreeLeafClass>(TPoint3D{0, 0, 0}, 2);
  // Null means the record was taken and the leaf stays; a branch instead is owned by the caller
  // and replaces the leaf.
  for (int n = 0; n < pclOctreeLeafClass::MaxPoints; ++n) EXPECT_EQ(leaf->AddData(Spread(n)), nullptr);
  Owned<pclOctreeNodeClass> replacement = leaf->AddData(Record(0, 0, 0));
  ASSERT_NE(dynamic_cast<pclOctreeBranchClass*>(replacement.get()), nullptr);
  EXPECT_EQ(replacement->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints + 1);
  // The leaf itself keeps its records: its owner frees it.
  EXPECT_EQ(leaf->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints);
}

TEST(pclOctree, ARecordOutsideALeafIsRefusedWithHowFarOut) {
  auto leaf = Create<pclOctreeLeafClass>(TPoint3D{0, 0, 0}, 2);
  EXPECT_EQ(leaf->AddData(Record(1.01f, 0, 0)), nullptr);  // within the 0.505 tolerance
  try {
    (void)leaf->AddData(Record(0, -3.5f, 0));
    FAIL() << "no error";
  } catch (const pclOctreeAddPointError& e) {
    // L is measured from the cube's face and not from the tolerance: 3.5 - 1 = 2.50, where the
    // tolerance would give 2.49.
    EXPECT_EQ(std::string(e.what()), "Not suitable in adding point. L=2.50");
  }
  EXPECT_EQ(leaf->GetNumberOfPoints(), 1);
}

TEST(pclOctree, OctantsFollowTheBitsOfTheChildIndex) {
  auto branch = Create<pclOctreeBranchClass>(TPoint3D{10, 20, 30}, 4);
  // The index is 1, plus 1 for the upper x side, 2 for upper y and 4 for upper z: (9, 19, 31) is 1
  // + 4 = 5 and (11, 21, 29) is 1 + 1 + 2 = 4.
  struct Case {
    TPoint3S pos;
    int index;
  } cases[] = {
      {{9, 19, 29}, 1},   {{11, 19, 29}, 2}, {{9, 21, 29}, 3}, {{11, 21, 29}, 4},
      {{9, 19, 31}, 5},   {{11, 21, 31}, 8},
      {{10, 20, 30}, 8},  // on every centre plane: the upper side
      {{10, 19, 29}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(branch->IndexOfNode(c.pos), c.index) << c.pos.x << c.pos.y << c.pos.z;
  // A child's centre lies a quarter of the edge away on each axis, here 4 / 4 = 1. Index 6 is 1 +
  // 1 + 4, so x and z go up and y goes down.
  EXPECT_EQ(branch->GetNodeOffset(1), (TPoint3D{-1, -1, -1}));
  EXPECT_EQ(branch->GetNodeOffset(6), (TPoint3D{1, -1, 1}));
  EXPECT_EQ(branch->GetNodeOffset(8), (TPoint3D{1, 1, 1}));
  for (int bad : {0, 9}) {
    EXPECT_THROW(branch->GetNode(bad), pclListIndexError);
    EXPECT_THROW(branch->SetNode(bad, nullptr), pclListIndexError);
  }
  try {
    branch->GetNode(9);
  } catch (const pclListIndexError& e) {
    EXPECT_EQ(std::string(e.what()), "ListIndexError");
  }
}

TEST(pclOctree, BranchesBelowTheMinimumEdgeAverageTheirRecords) {
  auto branch = Create<pclOctreeBranchClass>(TPoint3D{0, 0, 0}, 0.008);
  (void)branch->AddData(Record(0.001f, 0.001f, 0.001f, 10, 20, 31));
  (void)branch->AddData(Record(0.003f, 0.003f, 0.002f, 21, 40, 60));
  // An edge of 0.008 is below the limit of 0.01, so the child is a min leaf, which merges its
  // records into one point. The coordinates are all above the centre, hence octant 8.
  auto* min = dynamic_cast<pclOctreeMinLeafClass*>(branch->GetNode(8));
  ASSERT_NE(min, nullptr);
  EXPECT_EQ(min->Count(), 2);
  EXPECT_EQ(min->GetNumberOfPoints(), 1);
  EXPECT_FLOAT_EQ(min->GetPoint(1).x, 0.002f);
  EXPECT_FLOAT_EQ(min->GetPoint(1).z, 0.0015f);
  // The halves are cut off: (10 + 21) / 2 = 15.5 gives 15, (31 + 60) / 2 = 45.5 gives 45.
  EXPECT_EQ(min->GetColor(1), (TColor4B{15, 30, 45, 255}));
  // A third record moves the point halfway towards it.
  (void)branch->AddData(Record(0.004f, 0.002f, 0.0015f, 15, 30, 45));
  // (0.002 + 0.004) / 2 = 0.003; a mean over all three would be 0.00267. Index 7 is answered too,
  // with the one point there is.
  EXPECT_FLOAT_EQ(min->GetPoint(7).x, 0.003f);
  EXPECT_EQ(min->GetColor(1), (TColor4B{15, 30, 45, 255}));
  EXPECT_EQ(min->Count(), 3);

  // A branch of 0.01 or more still gets ordinary leaves.
  auto wide = Create<pclOctreeBranchClass>(TPoint3D{0, 0, 0}, 0.01);
  (void)wide->AddData(Record(0.001f, 0.001f, 0.001f));
  // The branch's own edge decides, not the child's, which is 0.005 here.
  EXPECT_NE(dynamic_cast<pclOctreeLeafClass*>(wide->GetNode(8)), nullptr);

  // Clearing puts the point back to the centre; the colour stays.
  min->ClearPoints();
  EXPECT_EQ(min->GetNumberOfPoints(), 0);
  EXPECT_EQ(min->GetPoint(1), ToPoint3S(min->Centroid()));
  EXPECT_EQ(min->GetColor(1), (TColor4B{15, 30, 45, 255}));
}

TEST(pclOctree, ManyRecordsInATinyCubeCollapseIntoAtMostEightPoints) {
  auto store = Create<pclPointCloudClass>(DoubleVolume(0.0025, -0.0025, 0.0025, -0.0025, 0.0025, -0.0025));
  // One record more than a leaf holds. The root starts as an ordinary leaf, and this overflow
  // turns it into a branch of edge 0.005, whose children are min leaves.
  for (int n = 0; n <= pclOctreeLeafClass::MaxPoints; ++n) {
    const float d = static_cast<float>((n % 41) - 20) * 0.0001f;
    Add(*store, Record(d, -d, d * 0.5f));
  }
  EXPECT_LE(store->GetNumberOfPoints(), 8);
  // Negative d falls in octant 3 and positive d in octant 6, so one merged point cannot be the
  // whole result.
  EXPECT_GE(store->GetNumberOfPoints(), 2);
  for (pclOctreeCustomLeafClass* leaf : Leaves(*store))
    EXPECT_NE(dynamic_cast<pclOctreeMinLeafClass*>(leaf), nullptr);
}

TEST(pclOctree, GlobalIndexesFollowDepthFirstLeafOrder) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  // The first records all land in octant 8, the one that splits the root
  // in octant 1: it comes first in leaf order though it came last.
  for (int n = 0; n < pclOctreeLeafClass::MaxPoints; ++n)
    Add(*store, Record(0.5f + n * 1e-6f, 0.5f, 0.5f, static_cast<uint8_t>(n % 256)));
  Add(*store, Record(-0.5f, -0.5f, -0.5f, 200, 100, 50));
  ASSERT_EQ(store->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints + 1);
  EXPECT_EQ(store->GetPoint(1), (TPoint3S{-0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(store->GetColor(1), (TColor4B{200, 100, 50, 255}));
  EXPECT_EQ(store->GetPoint(2).x, 0.5f);
  // The second leaf starts at 2, so global 1002 is its record 1001, added with n = 1000 and red
  // 1000 % 256 = 232.
  EXPECT_EQ(store->GetPoint(1002).x, 0.5f + 1000 * 1e-6f);
  EXPECT_EQ(store->GetColor(1002).r, 1000 % 256);
  EXPECT_EQ(store->GetPoint(pclOctreeLeafClass::MaxPoints + 1).x,
            0.5f + (pclOctreeLeafClass::MaxPoints - 1) * 1e-6f);

  std::vector<pclOctreeCustomLeafClass*> leaves = Leaves(*store);
  // Octant 8 takes exactly MaxPoints records and so does not split again; the six octants without
  // records have no leaf.
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0]->BaseIndex(), 1);
  EXPECT_EQ(leaves[1]->BaseIndex(), 2);

  // Recolouring goes through the same index.
  store->SetColor(1002, TColor4B{9, 8, 7, 6});
  EXPECT_EQ(leaves[1]->GetColor(1001), (TColor4B{9, 8, 7, 6}));

  EXPECT_THROW(store->GetPoint(0), EArgumentOutOfRangeException);
  EXPECT_THROW(store->GetPoint(pclOctreeLeafClass::MaxPoints + 2), pclListIndexError);
}

TEST(pclOctree, TheIndexNeverOutlivesASplit) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  std::vector<pclPointDataType> added;
  for (int n = 0; n < pclOctreeLeafClass::MaxPoints; ++n) {
    added.push_back(Spread(n));
    Add(*store, added.back());
  }
  // Built now, over the one root leaf ...
  ASSERT_EQ(store->GetPoint(7), Spread(6).Pos);
  // ... which this record frees.
  added.push_back(Record(0.25f, 0.25f, 0.25f));
  Add(*store, added.back());
  ASSERT_EQ(store->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints + 1);
  // The indexes answer every record once.
  auto key = [](const pclPointDataType& p) { return std::tuple(p.Pos.x, p.Pos.y, p.Pos.z, p.Color.r); };
  // Leaf order differs from the order of adding, so both lists are sorted before they are
  // compared. Red is part of the key because Spread can repeat positions.
  std::vector<std::tuple<float, float, float, uint8_t>> expected, got;
  for (const pclPointDataType& p : added) expected.push_back(key(p));
  for (int i = 1; i <= store->GetNumberOfPoints(); ++i)
    got.push_back(key(pclPointDataType{store->GetPoint(i), store->GetColor(i)}));
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

TEST(pclOctree, EmptyLeavesDoNotHideTheLeafAfterThem) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  for (int n = 0; n <= pclOctreeLeafClass::MaxPoints; ++n) Add(*store, Spread(n));
  store->GetRoot()->ClearPoints();
  EXPECT_EQ(store->GetNumberOfPoints(), 0);
  // Refilled in the last octant only: octants 1 to 7 stay, empty, before it.
  Add(*store, Record(0.5f, 0.5f, 0.5f, 1));
  Add(*store, Record(0.6f, 0.5f, 0.5f, 2));
  ASSERT_EQ(store->GetNumberOfPoints(), 2);
  // Global 1 has to pass seven leaves of zero points and land in the eighth.
  EXPECT_EQ(store->GetColor(1).r, 1);
  EXPECT_EQ(store->GetColor(2).r, 2);
}

TEST(pclOctree, AStoreNeverFedAnswersNoPoints) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  EXPECT_EQ(store->GetNumberOfPoints(), 0);
  EXPECT_THROW(store->GetPoint(1), pclListIndexError);
  EXPECT_THROW(store->GetPoint(2), pclListIndexError);
  EXPECT_THROW(store->GetPoint(-1), EArgumentOutOfRangeException);
  EXPECT_EQ(Leaves(*store).size(), 1u);
}

TEST(pclOctree, RecordsOutsideTheVolumeGrowTheTreeAndAreKept) {
  // A volume that misses most of the records, as a reader's can when a
  // shift was left out of it.
  auto store = Create<pclPointCloudClass>(DoubleVolume(1, 0, 1, 0, 1, 0));
  // x runs from -50 to 61.6, y from 0 to 9 and z from 0.5 to 480.5, against a cube from 0 to 1.
  // The first record, (-50, 0, 0.5), is already outside.
  std::vector<pclPointDataType> records;
  for (int n = 0; n < 3000; ++n)
    records.push_back(Record(static_cast<float>(n % 37) * 3.1f - 50, static_cast<float>(n % 11) * 0.9f,
                             static_cast<float>(n % 5) * 120.0f + 0.5f, static_cast<uint8_t>(n % 256)));
  for (pclPointDataType r : records) Add(*store, r);
  EXPECT_EQ(store->NumberOfDroppedPoints(), 0);
  ASSERT_EQ(store->GetNumberOfPoints(), 3000);
  for (const pclPointDataType& r : records) EXPECT_TRUE(InsideCube(*store->GetRoot(), r.Pos));
  // Each record is somewhere under its index.
  int found = 0;
  for (int i = 1; i <= 3000; ++i) {
    const TPoint3S p = store->GetPoint(i);
    for (pclOctreeCustomLeafClass* leaf : Leaves(*store))
      if (InsideCube(*leaf, p)) {
        ++found;
        // A point on a shared face lies in two leaves; it counts once.
        break;
      }
  }
  EXPECT_EQ(found, 3000);
}

TEST(pclOctree, RecordsThatCannotBePlacedAreDroppedAndCounted) {
  auto store = Create<pclPointCloudClass>(kUnitVolume);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Add(*store, Record(0.5f, 0.5f, 0.5f));
  Add(*store, Record(nan, 0, 0));
  Add(*store, Record(0, inf, 0));
  // Finite, but farther out than the root may grow.
  Add(*store, Record(0, 0, 3e30f));
  Add(*store, Record(-0.5f, 0.5f, 0.5f));
  EXPECT_EQ(store->NumberOfDroppedPoints(), 3);
  EXPECT_EQ(store->GetNumberOfPoints(), 2);
}

TEST(pclOctree, TheLeafWalkIsDepthFirstAndRefusesStrangeNodes) {
  // Branch -> {octant 2: branch -> {octant 1, octant 8}, octant 7: leaf}.
  auto root = Create<pclOctreeBranchClass>(TPoint3D{0, 0, 0}, 8);
  auto inner = Create<pclOctreeBranchClass>(TPoint3D{2, -2, -2}, 4);
  inner->SetNode(1, Create<pclOctreeLeafClass>(TPoint3D{1, -3, -3}, 2));
  inner->SetNode(8, Create<pclOctreeMinLeafClass>(TPoint3D{3, -1, -1}, 2));
  root->SetNode(2, std::move(inner));
  root->SetNode(7, Create<pclOctreeLeafClass>(TPoint3D{-2, 2, 2}, 4));
  auto walk = root->GetEnumerator();
  std::vector<TPoint3D> order;
  while (walk->MoveNext()) order.push_back(walk->Current()->Centroid());
  EXPECT_EQ(order, (std::vector<TPoint3D>{{1, -3, -3}, {3, -1, -1}, {-2, 2, 2}}));
  EXPECT_EQ(walk->Current(), nullptr);

  class StrangeNode : public pclOctreeNodeClass {
   public:
    using pclOctreeNodeClass::pclOctreeNodeClass;
    int GetNumberOfPoints() const override { return 0; }

   protected:
    void DoClearPoints() override {}
    Owned<pclOctreeNodeClass> DoAddData(const pclPointDataType&) override { return nullptr; }
    void DoRenderOpenGL(const PointCloudViewSettingClass&) override {}
    void DoRenderVoxel() override {}
  };
  // In slot 1 the node is met first, so the first MoveNext must raise. The old walk has run out,
  // hence a new one.
  root->SetNode(1, Create<StrangeNode>(TPoint3D{-2, -2, -2}, 4));
  walk = root->GetEnumerator();
  try {
    walk->MoveNext();
    FAIL() << "no error";
  } catch (const EZqError& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid node in octree");
  }
}

TEST(pclOctree, ThinningStridesAtTheDistancesOfTheViewSetting) {
  auto view = Create<PointCloudViewSettingClass>();
  view->SetLODStartDistance(50);
  view->SetLODEndDistance(500);
  // a is the distance past the start divided by this unit, about 39.1. The stride is a squared,
  // cut to a whole number and held between 1 and 128: 2.1 gives 4.41, so 4; 11.5, at the end
  // distance, gives 132.25, so 128.
  const double unit = 450 / 11.5;  // distance beyond the start that makes a = 1
  struct Case {
    double distance;
    int stride;
  } cases[] = {
      {0, 1},     {50, 1},     {50 + unit * 0.9, 1}, {50 + unit, 1}, {50 + unit * 2.1, 4},
      {50 + unit * 3.5, 12}, {50 + unit * 11.3, 127}, {500, 128}, {5000, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(pclOctreeLeafClass::DrawStride(c.distance, *view), c.stride) << c.distance;

  // A thinning range that is empty or reversed divides by 1.
  view->SetLODEndDistance(40);
  // 0.5 past the start, times 11.5 over 1, is 5.75; its square, 33.06, is cut to 33.
  EXPECT_EQ(pclOctreeLeafClass::DrawStride(50.5, *view), 33);  // 5.75 squared
  EXPECT_EQ(pclOctreeLeafClass::DrawStride(50, *view), 1);
}

TEST(pclOctree, AnAbsurdVolumeStartsWithARootNoLargerThanItMayGrow) {
  // One box around the origin, and one far from it that is flat in z.
  for (const TDoubleVolume& v : {DoubleVolume(1e300, -1e300, 1e300, -1e300, 1e300, -1e300),
                                 DoubleVolume(1e299, 1e298, 5, 1e298, 1e299, -5)}) {
    Owned<pclPointCloudClass> store = Create<pclPointCloudClass>(v);
    EXPECT_LE(ZqMust(store->GetRoot())->CubeSize(), pclPointCloudClass::MaxRootEdge);
  }
}
