// Searching a cloud's points inside selection regions, and the owning list
// of clouds with its searches over all of them: the hits against a point by
// point check, the callback's answer ending the search, clouds that find
// nothing, and the host's region interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ZqCore/ZqGeometry.h"
#include "regions/pclBoxRegion.h"
#include "model/pclPointCloudProxyList.h"
#include "regions/pclPointCloudSearch.h"
#include "regions/pclSphereRegion.h"

namespace {

using Hit = std::tuple<double, double, double, int, int, int>;

// Tuples bring ordering and exact equality, so two sets of hits can be sorted and compared
// whatever order they were found in.
Hit HitOf(const PCLPointAndColorType& p) { return {p.Point.x, p.Point.y, p.Point.z, p.Color.r, p.Color.g, p.Color.b}; }

// A placed octree cloud of a grid of points, more than one leaf holds.
Owned<pclPointCloudProxyClass> GridCloud(const TPoint3D& aOrigin, int aSide) {
  // The grid has steps of 0.5, 0.5 and 0.25 and 8 layers, so a side of 120 gives 115200 points.
  // The colour holds the grid indices, which fit a byte for sides up to 256, so a hit paired with
  // another point's colour is noticed.
  std::vector<PCLPointAndColorType> points;
  for (int i = 0; i < aSide; ++i)
    for (int j = 0; j < aSide; ++j)
      for (int k = 0; k < 8; ++k)
        points.push_back({{i * 0.5, j * 0.5, k * 0.25},
                          {static_cast<uint8_t>(i), static_cast<uint8_t>(j), static_cast<uint8_t>(k)}});
  auto cloud = Create<pclPointCloudProxyClass>(nullptr);
  cloud->infLoadPointAndColors(points);
  cloud->SetOrigin(aOrigin);
  cloud->SetAngle(0.3);
  return cloud;
}

// What a search must find: every point of the cloud, carried into the
// scene, that aInside accepts with no tolerance.
template <class Inside>
std::vector<Hit> PointByPoint(pclPointCloudProxyClass& aCloud, Inside aInside) {
  // No octree shortcut is used here: each index is tested in turn, which makes the result a
  // reference for the searches that may skip leaves.
  std::vector<Hit> hits;
  for (int i = 0; i < aCloud.GetNumberOfPoints(); ++i) {
    const TPoint3D q = aCloud.Trunsform(ToPoint3D(aCloud.GetPoint(i)));
    if (aInside(q)) hits.push_back(HitOf({q, aCloud.GetPixel(i)}));
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

// Collects the hits and answers false at the hit numbered StopAt (from 1).
struct Collector {
  std::vector<Hit> Hits;
  std::vector<TObject*> Senders;
  // Hits are counted before the comparison, so the count is at least 1 and the default 0 never
  // stops a search.
  int StopAt = 0;
  // Only its address matters: it is passed as the search's data pointer, and the callback checks
  // that it arrives unchanged.
  int Marker = 0;

  // The callback holds a pointer to this collector, so the collector must stay alive and in place
  // until the search has returned.
  pclHitPointCallbackProc Callback() {
    return [this](TObject* aSender, const PCLPointAndColorType& aPoint, void* aData) {
      EXPECT_EQ(aData, &Marker);
      Hits.push_back(HitOf(aPoint));
      Senders.push_back(aSender);
      return static_cast<int>(Hits.size()) != StopAt;
    };
  }
  std::vector<Hit> Sorted() const {
    std::vector<Hit> hits = Hits;
    std::sort(hits.begin(), hits.end());
    return hits;
  }
};

// Gives each test a large placed cloud and two regions that partly overlap in it. The collection
// owns the regions; box and sphere are plain pointers, valid as long as it lives.
class RegionSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud = GridCloud({100, 5, -40}, 120);
    box = regions->AddNew<pclBoxRegionClass>();
    box->SetXSize(12);
    box->SetYSize(3);
    box->SetZSize(9);
    box->SetYawAngle(0.5);
    sphere = regions->AddNew<pclSphereRegionClass>();
    sphere->SetR(6);
    // Both about the middle of the grid, where its leaves meet, overlapping
    // in part.
    const TPoint3D centre = cloud->Trunsform({29.75, 29.75, 0.875});
    // The centres end up 5 apart in x and 1 in z. With a box 12 by 9 and a radius of 6 the regions
    // share some points while each keeps some of its own.
    box->SetPosition(centre + TPoint3D{3, 0, 1});
    sphere->SetPosition(centre + TPoint3D{-2, 0, 2});
  }

  Owned<pclRegionCollectionClass> regions = Create<pclRegionCollectionClass>(nullptr);
  Owned<pclPointCloudProxyClass> cloud;
  pclBoxRegionClass* box = nullptr;
  pclSphereRegionClass* sphere = nullptr;
};

}  // namespace

TEST_F(RegionSearch, OneRegionFindsExactlyThePointsInsideIt) {
  // With more points than one leaf may hold, the octree must have split, so the search really has
  // to choose among leaves.
  ASSERT_GT(cloud->GetNumberOfPoints(), pclOctreeLeafClass::MaxPoints);
  // The tolerance is 0 here as well, since the lists are compared exactly and a point near the
  // surface must be judged the same way by both.
  const std::vector<Hit> expected = PointByPoint(*cloud, [&](const TPoint3D& q) { return box->IsInside(q, 0); });
  ASSERT_GT(expected.size(), 100u);
  Collector found;
  // True means that the search ran to its end without the callback refusing a hit.
  EXPECT_TRUE(cloud->SearchPointsBy(box, found.Callback(), &found.Marker));
  EXPECT_EQ(found.Sorted(), expected);
  EXPECT_TRUE(std::all_of(found.Senders.begin(), found.Senders.end(),
                          [&](TObject* s) { return s == static_cast<TObject*>(cloud.get()); }));

  // The same through the host's interfaces.
  Collector viaHost;
  EXPECT_TRUE(cloud->infSearchPointsBy(box, viaHost.Callback(), &viaHost.Marker));
  EXPECT_EQ(viaHost.Sorted(), expected);
}

TEST_F(RegionSearch, SeveralRegionsFindThePointsInsideEveryOne) {
  const std::vector<Hit> both =
      PointByPoint(*cloud, [&](const TPoint3D& q) { return box->IsInside(q, 0) && sphere->IsInside(q, 0); });
  const std::vector<Hit> boxOnly = PointByPoint(*cloud, [&](const TPoint3D& q) { return box->IsInside(q, 0); });
  // These bounds keep the cases below apart: the common points are neither almost none nor the
  // same as the box's own.
  ASSERT_GT(both.size(), 10u);
  ASSERT_LT(both.size(), boxOnly.size());

  // The highest index is inclusive: with 0 only the first region is tested, with 1 the first two.
  // A point must lie inside every region taken.
  struct Case {
    std::string what;
    std::vector<pclCustomRegionClass*> regions;
    int highestIndex;
    std::vector<Hit> expected;
  };
  const std::vector<Case> cases = {
      {"both", {box, sphere}, 1, both},
      {"the highest index leaves the sphere out", {box, sphere}, 0, boxOnly},
      {"an index past the end takes them all", {sphere, box}, 7, both},
      {"an empty entry is dropped", {box, nullptr, sphere}, 2, both},
  };
  for (const Case& c : cases) {
    Collector found;
    EXPECT_TRUE(cloud->SearchPointsEx(c.regions, c.highestIndex, found.Callback(), &found.Marker)) << c.what;
    EXPECT_EQ(found.Sorted(), c.expected) << c.what;
  }

  // A region in the corner of a leaf's cube, far from the leaf's centre.
  auto* corner = regions->AddNew<pclSphereRegionClass>();
  // At a radius of 0.6 about the grid's first point, 7 points are inside: three upwards at 0, 0.25
  // and 0.5, and two at each of the two side neighbours, at 0.5 and about 0.56. The diagonal
  // neighbour at about 0.71 is outside.
  corner->SetR(0.6);
  corner->SetPosition(cloud->Trunsform({0, 0, 0}));
  const std::vector<Hit> inCorner = PointByPoint(*cloud, [&](const TPoint3D& q) { return corner->IsInside(q, 0); });
  ASSERT_FALSE(inCorner.empty());
  Collector cornerFound;
  EXPECT_TRUE(cloud->SearchPointsEx({corner}, 0, cornerFound.Callback(), &cornerFound.Marker));
  EXPECT_EQ(cornerFound.Sorted(), inCorner);

  // No region at all: every point.
  Collector all;
  // An empty list puts no condition on a point, and -1 is the highest index of such a list.
  EXPECT_TRUE(cloud->SearchPointsEx({}, -1, all.Callback(), &all.Marker));
  EXPECT_EQ(all.Hits.size(), static_cast<size_t>(cloud->GetNumberOfPoints()));

  // Host interfaces: entries that are none are dropped.
  Collector viaHost;
  // Index 3 is the last entry here, so both real regions are taken even with the empty entries
  // between them.
  EXPECT_TRUE(cloud->infSearchPointsEx({nullptr, box, nullptr, sphere}, 3, viaHost.Callback(), &viaHost.Marker));
  EXPECT_EQ(viaHost.Sorted(), both);
}

// The refused hit is still counted, and no call may follow it. Stopping at 57 therefore leaves
// exactly 57 hits and a result of false, with one region as with two.
TEST_F(RegionSearch, AFalseAnswerEndsTheSearch) {
  for (int stopAt : {1, 2, 57}) {
    Collector found;
    found.StopAt = stopAt;
    EXPECT_FALSE(cloud->SearchPointsBy(box, found.Callback(), &found.Marker)) << stopAt;
    EXPECT_EQ(found.Hits.size(), static_cast<size_t>(stopAt));
    Collector foundEx;
    foundEx.StopAt = stopAt;
    EXPECT_FALSE(cloud->SearchPointsEx({box, sphere}, 1, foundEx.Callback(), &foundEx.Marker)) << stopAt;
    EXPECT_EQ(foundEx.Hits.size(), static_cast<size_t>(stopAt));
  }
}

TEST_F(RegionSearch, CloudsWithoutAnOctreeFindNothing) {
  auto unloaded = Create<pclPointCloudProxyClass>(nullptr);
  auto flat = Create<pclPointCloudProxyClass>(nullptr);
  pclFileFormatDataType format = flat->GetFileFormat();
  format.ScaningMethod = pclScaningMethodType::_scMMS;
  flat->SetFileFormat(format);
  // This cloud does hold points, but in a flat store without an octree, so it finds nothing just
  // as the unloaded one does.
  flat->infLoadPoints({box->Position(), sphere->Position()});
  for (pclPointCloudProxyClass* c : {unloaded.get(), flat.get()}) {
    Collector found;
    // Finding nothing still answers true, because no callback has refused a hit. A list of clouds
    // relies on this to go on to the next one.
    EXPECT_TRUE(c->SearchPointsBy(box, found.Callback(), &found.Marker));
    EXPECT_TRUE(c->SearchPointsEx({box}, 0, found.Callback(), &found.Marker));
    EXPECT_TRUE(found.Hits.empty());
  }
  // A region the search cannot test is refused at the host's boundary.
  EXPECT_THROW(cloud->infSearchPointsBy(nullptr, Collector().Callback(), nullptr), EZqError);
}

// ---------------------------------------------------------------- the list

TEST(pclPointCloudProxyList, SearchesRunOverEveryCloudInTurnUntilOneAnswersFalse) {
  auto regions = Create<pclRegionCollectionClass>(nullptr);
  auto* sphere = regions->AddNew<pclSphereRegionClass>();
  sphere->SetR(3);
  auto list = Create<pclPointCloudProxyListClass>();
  // Between the first and the last cloud below.
  sphere->SetPosition(GridCloud({-3, 0, -2}, 12)->Trunsform({2.75, 2.75, 0.875}));

  // An empty list also answers true and never calls back.
  Collector none;
  EXPECT_TRUE(list->SearchPointsBy(sphere, none.Callback(), &none.Marker));
  EXPECT_TRUE(list->SearchPointsEx({sphere}, 0, none.Callback(), &none.Marker));
  EXPECT_TRUE(none.Hits.empty());

  // Three clouds under the sphere, the middle one not loaded.
  std::vector<pclPointCloudProxyClass*> clouds;
  for (int n = 0; n < 3; ++n) {
    // The origins are -2 for the first cloud and -4 for the last, on either side of the -3 used to
    // place the sphere, so both have points inside it.
    auto cloud = n == 1 ? Create<pclPointCloudProxyClass>(nullptr) : GridCloud({-2.0 - n, 0, -2}, 12);
    // The list takes ownership; the pointer it returns serves for comparisons while the list
    // lives.
    clouds.push_back(list->Add(std::move(cloud)));
  }
  // The cloud that is not loaded gets no entry, so comparing the maps also shows that it never
  // appears as a sender.
  std::map<TObject*, int> expected;
  for (pclPointCloudProxyClass* c : clouds)
    if (c->GetHasInstance())
      expected[c] = static_cast<int>(PointByPoint(*c, [&](const TPoint3D& q) { return sphere->IsInside(q, 0); }).size());
  ASSERT_GT(expected[clouds[0]], 0);
  ASSERT_GT(expected[clouds[2]], 0);

  for (bool ex : {false, true}) {
    Collector found;
    const bool result = ex ? list->SearchPointsEx({sphere}, 0, found.Callback(), &found.Marker)
                           : list->SearchPointsBy(sphere, found.Callback(), &found.Marker);
    EXPECT_TRUE(result);
    std::map<TObject*, int> perCloud;
    // Hits are counted for each sender, so a hit reported under the wrong cloud changes two counts
    // even when the total is right.
    for (TObject* s : found.Senders) ++perCloud[s];
    EXPECT_EQ(perCloud, expected) << ex;
    // In list order.
    EXPECT_TRUE(std::is_sorted(found.Senders.begin(), found.Senders.end(), [&](TObject* a, TObject* b) {
      // The senders' positions in the list may never fall, so one cloud's hits are finished before
      // the next cloud's begin.
      return list->IndexOf(static_cast<pclPointCloudProxyClass*>(a)) <
             list->IndexOf(static_cast<pclPointCloudProxyClass*>(b));
    }));

    // Stopping at the first cloud's first hit leaves the others unsearched.
    Collector stopped;
    stopped.StopAt = 1;
    EXPECT_FALSE(ex ? list->SearchPointsEx({sphere}, 0, stopped.Callback(), &stopped.Marker)
                    : list->SearchPointsBy(sphere, stopped.Callback(), &stopped.Marker));
    // A single sender shows that the false answer ended the run over the list and not just the
    // search in the first cloud.
    EXPECT_EQ(stopped.Senders, (std::vector<TObject*>{clouds[0]}));
  }
}

// Follows three clouds through adding, inserting, taking out and deleting, with the positions the
// others move to.
TEST(pclPointCloudProxyList, TheListOwnsItsClouds) {
  auto list = Create<pclPointCloudProxyListClass>();
  pclPointCloudProxyClass* a = list->Add(Create<pclPointCloudProxyClass>(nullptr));
  pclPointCloudProxyClass* c = list->Add(Create<pclPointCloudProxyClass>(nullptr));
  // Inserting at 1 moves c from position 1 to 2, so the order becomes a, b, c.
  pclPointCloudProxyClass* b = list->Insert(1, Create<pclPointCloudProxyClass>(nullptr));
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(0), a);
  EXPECT_EQ((*list)[1], b);
  EXPECT_EQ(list->Items(2), c);
  EXPECT_EQ(list->IndexOf(c), 2);
  // With three clouds the valid positions are 0 to 2, so -1 and 3 lie just outside at either end.
  for (int bad : {-1, 3}) EXPECT_THROW(list->Items(bad), EArgumentOutOfRangeException) << bad;
  EXPECT_THROW(list->Insert(4, Create<pclPointCloudProxyClass>(nullptr)), EArgumentOutOfRangeException);

  // Taken out, a cloud is the caller's.
  Owned<pclPointCloudProxyClass> taken = list->Extract(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(list->IndexOf(b), -1);
  // A cloud that is no longer in the list is not an error: Extract answers null and Remove answers
  // -1. The pointer itself is still good, as taken owns the cloud.
  EXPECT_EQ(list->Extract(b), nullptr);
  EXPECT_EQ(list->Remove(b), -1);

  // Remove answers the position the cloud had. After this, c moves down from 1 to 0.
  EXPECT_EQ(list->Remove(a), 0);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0), c);
  list->Delete(0);
  EXPECT_EQ(list->Count(), 0);
  // The list is empty by now, so even position 0 is out of range.
  EXPECT_THROW(list->Delete(0), EArgumentOutOfRangeException);

  // An extracted cloud can be handed back, and the list owns it again until Clear.
  list->Add(std::move(taken));
  list->Add(Create<pclPointCloudProxyClass>(nullptr));
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}
