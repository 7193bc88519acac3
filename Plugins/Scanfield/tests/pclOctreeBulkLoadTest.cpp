/*
 * Holds the threaded bulk load of the octree store to the tree that inserting the same records one
 * at a time builds. A table of clouds, each with a header volume and a generator, feeds both
 * routes, and ExpectSameStore compares the results. Records reach the bulk load either through a
 * copying callback (AddRecords) or from a source that is read twice (AddRecordsFrom). The second
 * route may decline, and must then leave the store empty so that the first can still be used on
 * it. Random clouds have constant seeds, so repeated calls of a generator give the same records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pclOctreeCompare.h"
#include "stores/pclOctree.h"
#include "TestHost.h"

namespace {

// Most cloud sizes are given in terms of the leaf limit, so that leaves overflow and split
// whatever its value is.
constexpr int kLimit = pclOctreeLeafClass::MaxPoints;

// Spreads the record's number over the four colour bytes, lowest first: 300 becomes 44, 1, 0, 0.
// Records at the same position thus stay distinct, and a changed order shows.
pclPointDataType Record(float x, float y, float z, uint32_t n) {
  return pclPointDataType{{x, y, z}, {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                      static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)}};
}

struct CloudCase {
  std::string Name;
  TDoubleVolume Volume;  // the store is made for it, as from a header
  std::function<std::vector<pclPointDataType>()> Make;
};

std::vector<pclPointDataType> Uniform(int aCount, float aHalf, uint32_t aSeed) {
  std::mt19937 random(aSeed);
  std::uniform_real_distribution<float> along(-aHalf, aHalf);
  std::vector<pclPointDataType> records;
  for (int n = 0; n < aCount; ++n) records.push_back(Record(along(random), along(random), along(random), n));
  return records;
}

const std::vector<CloudCase>& Cases() {
  static const std::vector<CloudCase> cases{
      {"Empty", DoubleVolume(1, -1, 1, -1, 1, -1), [] { return std::vector<pclPointDataType>{}; }},
      {"Uniform", DoubleVolume(10, -10, 10, -10, 10, -10), [] { return Uniform(3 * kLimit + 17, 10, 1); }},
      {"Clustered", DoubleVolume(100, -100, 100, -100, 100, -100),
       [] {
         std::mt19937 random(2);
         std::normal_distribution<float> spread(0, 0.3f);
         std::vector<pclPointDataType> records;
         const float centres[3][3] = {{50, 50, 50}, {-20, 3, 7}, {0.5f, -80, 0}};
         for (int n = 0; n < 3 * kLimit; ++n) {
           // In 21 records in a row, 7 go to the first centre, 2 to the third and 12 to the
           // second. Neighbours in the input thus often belong to different clusters.
           const float* c = centres[n % 3 == 0 ? 0 : (n % 7 == 0 ? 2 : 1)];
           records.push_back(Record(c[0] + spread(random), c[1] + spread(random), c[2] + spread(random), n));
         }
         return records;
       }},
      {"OnePointRepeated", DoubleVolume(1, -1, 1, -1, 1, -1),
       [] {
         std::vector<pclPointDataType> records;
         // Equal positions fall into the same child at every split, so splitting alone can never
         // bring this leaf under its limit.
         for (int n = 0; n < kLimit + 5; ++n) records.push_back(Record(0.25f, -0.5f, 0.125f, n));
         return records;
       }},
      {"OnSplitPlanes", DoubleVolume(8, -8, 8, -8, 8, -8),
       [] {
         // Coordinates on the planes of the first levels, and between them.
         std::vector<pclPointDataType> records;
         const float planes[] = {-8, -4, -2, -1, 0, 1, 2, 4, 8, 3, -3, 6};
         for (int n = 0; n < 2 * kLimit + 3; ++n)
           records.push_back(Record(planes[n % 12], planes[(n / 12) % 12], planes[(n / 144) % 12], n));
         return records;
       }},
      {"OnPlanesOffTheEvenGrid", DoubleVolume(0.35, -0.35, 0.35, -0.35, 0.35, -0.35),
       [] {
         // On and a few units in the last place beside split planes down to
         // the tenth level, where (v - low) x cells / edge rounds to the
         // cell below the plane's for this edge.
         std::mt19937 random(8);
         // Plane positions in 1024ths of the edge, 1024 being ten halvings: 512 is the plane of
         // the first split, 640 (five eighths) one of the third, and 507, being odd, appears only
         // at the tenth.
         const int cells[] = {192, 352, 432, 472, 492, 502, 507, 512, 640};
         std::uniform_int_distribution<int> pick(0, 8), nudge(-3, 3);
         // The edge is the header's 0.7 made larger by one part in 2^21, so low lies just under
         // -0.35.
         const double edge = 0.7 * (1 + 0x1p-21), low = -edge / 2;
         auto near = [&] {
           float v = static_cast<float>(low + edge * cells[pick(random)] / 1024);
           // Steps to the neighbouring float |k| times, upwards for a positive k: -2 ends two
           // floats below the plane and 0 stays on it.
           for (int k = nudge(random); k != 0; k += k > 0 ? -1 : 1)
             v = std::nextafter(v, k > 0 ? INFINITY : -INFINITY);
           return v;
         };
         std::vector<pclPointDataType> records;
         for (int n = 0; n < 2 * kLimit + 11; ++n) {
           // Drawn into variables first, which fixes the order x, y, z; C++ leaves the order in
           // which arguments are evaluated open.
           const float x = near(), y = near(), z = near();
           records.push_back(Record(x, y, z, n));
         }
         return records;
       }},
      {"AroundZero", DoubleVolume(500, 500, 40, -500, -500, -40),
       [] {
         // Floats crowd around zero, where the central planes lie, more
         // densely than an even grid parts them.
         std::mt19937 random(10);
         // Includes both signed zeros, which compare equal but differ in their bits, and 1e-40,
         // which is below the smallest normal float.
         const float near[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e-30f, -1e-30f, 1e-7f, -1e-7f, 9.5367e-4f, -9.5367e-4f,
                               9.5368e-4f, -9.5368e-4f, 0.0625f, -0.0625f};
         std::uniform_int_distribution<int> pick(0, 8 * 14 - 1);
         std::uniform_real_distribution<float> along(-500, 500);
         auto coordinate = [&] {
           // The pick runs from 0 to 111 and 14 of these values choose a special number, so one
           // coordinate in eight lies near zero.
           const int k = pick(random);
           return k < 14 ? near[k] : along(random);
         };
         std::vector<pclPointDataType> records;
         for (int n = 0; n < 3 * kLimit + 7; ++n) {
           // Dividing by 12.5 brings the range of 500 down to 40, the header's extent in z.
           const float x = coordinate(), y = coordinate(), z = coordinate() / 12.5f;
           records.push_back(Record(x, y, z, n));
         }
         return records;
       }},
      {"FarFromZero", DoubleVolume(0.5, 1e6 - 0.5, 0.5, -0.5, 1e6 + 0.5, -0.5),
       [] {
         // Floats there lie farther apart than the tenth level's planes.
         std::vector<pclPointDataType> records = Uniform(2 * kLimit + 3, 0.5f, 11);
         // Near a million floats are 1/16 apart, so x can take no more than 17 values across the
         // cube's width of 1. The sum is made in double and rounded once.
         for (pclPointDataType& r : records) r.Pos.x = static_cast<float>(1e6 + static_cast<double>(r.Pos.x));
         return records;
       }},
      {"OverTheLimitInTheDeepestCell", DoubleVolume(0.5, -0.5, 0.5, -0.5, 0.5, -0.5),
       [] {
         // Merged into averaged points below the smallest leaf edge, in order.
         std::vector<pclPointDataType> records = Uniform(kLimit / 2, 0.5f, 3);
         // More records than a leaf may hold, on only 15 positions (5 in x, 3 in z) that span
         // 0.0004 by 0.0002, much less than the cube's edge divided by 1024.
         for (int n = 0; n < kLimit + 10; ++n)
           records.push_back(Record(0.1f + (n % 5) * 1e-4f, 0.2f, 0.3f - (n % 3) * 1e-4f, n));
         return records;
       }},
      {"BeyondTheHeader", DoubleVolume(1, -1, 1, -1, 1, -1),
       [] {
         // The root grows towards records outside it, over records already held.
         std::vector<pclPointDataType> records = Uniform(kLimit / 3, 1, 4);
         records.push_back(Record(30, -2, 0.5f, 1));
         for (const pclPointDataType& r : Uniform(kLimit, 40, 5)) records.push_back(r);
         records.push_back(Record(-1e6f, 1e6f, 3, 2));
         // A NaN compares false with every bound, so no growth of the root can take it in. With
         // the record at 3e38 it makes up the two dropped points expected below.
         records.push_back(Record(std::numeric_limits<float>::quiet_NaN(), 0, 0, 3));
         records.push_back(Record(3e38f, 0, 0, 4));  // beyond the largest root: dropped
         for (const pclPointDataType& r : Uniform(kLimit / 2, 2, 6)) records.push_back(r);
         return records;
       }},
      {"BeyondAnEmptyRoot", DoubleVolume(1, -1, 1, -1, 1, -1),
       [] {
         // The first record already lies outside, so the root has to grow while it holds nothing;
         // the rest then crowd into the small header volume.
         std::vector<pclPointDataType> records{Record(500, 500, 500, 0)};
         for (const pclPointDataType& r : Uniform(kLimit + 1, 1, 7)) records.push_back(r);
         return records;
       }},
  };
  return cases;
}

TEST(pclOctreeBulkLoad, BuildsTheTreeOneByOneInsertionBuilds) {
  for (const CloudCase& cloud : Cases()) {
    const std::vector<pclPointDataType> records = cloud.Make();
    auto oneByOne = Create<pclPointCloudClass>(cloud.Volume);
    // The loop variable is a copy, so the records given to the bulk load below are as they were
    // made, whatever the insertion does to its argument.
    for (pclPointDataType r : records) oneByOne->AddData(r);
    // The cases reach what they are named for.
    const std::string shape = Describe(oneByOne->GetRoot());
    // Guards against a case that passes without testing its subject, for instance after the leaf
    // limit or the smallest edge is changed.
    if (cloud.Name == "OverTheLimitInTheDeepestCell") {
      EXPECT_NE(shape.find(" min"), std::string::npos);
    }
    if (cloud.Name == "BeyondTheHeader") {
      EXPECT_EQ(oneByOne->NumberOfDroppedPoints(), 2);
    }
    if (cloud.Name != "Empty") {
      EXPECT_NE(shape.find("branch"), std::string::npos);
    }
    // The tree must not depend on how the work is divided, so one reference is compared with three
    // thread counts.
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(cloud.Name + " with " + std::to_string(threads) + " threads");
      auto bulk = Create<pclPointCloudClass>(cloud.Volume);
      // Fills out with the records from first up to but not including end, out[0] being record
      // first. It only reads the shared vector, so calls for separate ranges do not disturb each
      // other.
      bulk->AddRecords(records.size(), [&](uint64_t first, uint64_t end, pclPointDataType* out) {
        std::memcpy(out, records.data() + first, (end - first) * sizeof(pclPointDataType));
      }, threads);
      ExpectSameStore(*oneByOne, *bulk);
    }
  }
}

// Records read twice from where they lie, the first reading with colours
// left unset; either reading may end the load.
class VectorSourceClass final : public pclRecordSourceClass {
 public:
  explicit VectorSourceClass(const std::vector<pclPointDataType>& aRecords) : p_Records(aRecords) {}
  bool Scan(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
    // Colours are left zero here, so a load that kept them from this reading instead of taking
    // them from Fill would fail the comparison.
    for (uint64_t i = aFirst; i < aEnd; ++i) aOut[i - aFirst] = {p_Records[i].Pos, {}};
    // Fails only the call whose range contains the chosen record. The default of UINT64_MAX lies
    // in no range, as aEnd cannot be greater than it.
    return !(FailScanAt >= aFirst && FailScanAt < aEnd);
  }
  bool Scanned() override { return !FailScanned; }
  bool Fill(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
    std::memcpy(aOut, p_Records.data() + aFirst, (aEnd - aFirst) * sizeof(pclPointDataType));
    return !(FailFillAt >= aFirst && FailFillAt < aEnd);
  }
  uint64_t FailScanAt = UINT64_MAX, FailFillAt = UINT64_MAX;
  bool FailScanned = false;

 private:
  // Held by reference, so the vector must outlive the source.
  const std::vector<pclPointDataType>& p_Records;
};

TEST(pclOctreeBulkLoad, FromASourceBuildsTheSameTreeOrLeavesTheStoreAlone) {
  for (const CloudCase& cloud : Cases()) {
    const std::vector<pclPointDataType> records = cloud.Make();
    auto oneByOne = Create<pclPointCloudClass>(cloud.Volume);
    for (pclPointDataType r : records) oneByOne->AddData(r);
    for (int threads : {1, 3}) {
      SCOPED_TRACE(cloud.Name + " with " + std::to_string(threads) + " threads");
      auto bulk = Create<pclPointCloudClass>(cloud.Volume);
      VectorSourceClass source(records);
      const bool taken = bulk->AddRecordsFrom(records.size(), source, threads);
      // Growth, dropped records, cubes too full for the keys and averaged
      // points need the records staged.
      if (cloud.Name == "Uniform" || cloud.Name == "OnSplitPlanes" || cloud.Name == "Clustered" ||
          cloud.Name == "OnPlanesOffTheEvenGrid" || cloud.Name == "AroundZero" || cloud.Name == "FarFromZero") {
        EXPECT_TRUE(taken);
      }
      // The two name lists together cover the whole table, and rfind with position 0 tests for a
      // prefix. A new case should be added to one of them, or whether it is taken goes unchecked.
      if (cloud.Name == "Empty" || cloud.Name.rfind("Beyond", 0) == 0 || cloud.Name == "OnePointRepeated" ||
          cloud.Name == "OverTheLimitInTheDeepestCell") {
        EXPECT_FALSE(taken);
      }
      if (taken) {
        ExpectSameStore(*oneByOne, *bulk);
      } else {
        EXPECT_EQ(bulk->GetNumberOfPoints(), 0);
        // The same store is used again after declining, so anything left over from the attempt
        // would show up in the comparison.
        bulk->AddRecords(records.size(), [&](uint64_t first, uint64_t end, pclPointDataType* out) {
          std::memcpy(out, records.data() + first, (end - first) * sizeof(pclPointDataType));
        }, threads);
        ExpectSameStore(*oneByOne, *bulk);
      }
    }
  }
  // A source that ends the load in either reading or between them leaves
  // the store empty and ready for the records staged.
  const std::vector<pclPointDataType> records = Uniform(3 * kLimit, 10, 1);
  for (int failure = 0; failure < 3; ++failure) {
    SCOPED_TRACE(failure);
    auto store = Create<pclPointCloudClass>(DoubleVolume(10, -10, 10, -10, 10, -10));
    VectorSourceClass source(records);
    // The three failures strike during the first reading, between the readings and during the
    // second, when the load has got furthest. The records are the Uniform kind that is otherwise
    // taken, so the refusal comes from the source.
    if (failure == 0) source.FailScanAt = 2 * kLimit;
    if (failure == 1) source.FailScanned = true;
    if (failure == 2) source.FailFillAt = kLimit;
    EXPECT_FALSE(store->AddRecordsFrom(records.size(), source, 4));
    EXPECT_EQ(store->GetNumberOfPoints(), 0);
  }
}

TEST(pclOctreeBulkLoad, AddsOntoRecordsAlreadyHeldOneByOne) {
  const std::vector<pclPointDataType> records = Uniform(kLimit + 50, 1, 9);
  auto oneByOne = Create<pclPointCloudClass>(DoubleVolume(1, -1, 1, -1, 1, -1));
  auto bulk = Create<pclPointCloudClass>(DoubleVolume(1, -1, 1, -1, 1, -1));
  for (pclPointDataType r : records) oneByOne->AddData(r);
  pclPointDataType first = records[0];
  bulk->AddData(first);
  // Record 0 is already in the store, so the callback's index 0 stands for records[1] and the
  // count is one less.
  bulk->AddRecords(records.size() - 1, [&](uint64_t a, uint64_t b, pclPointDataType* out) {
    std::memcpy(out, records.data() + 1 + a, (b - a) * sizeof(pclPointDataType));
  }, 4);
  ExpectSameStore(*oneByOne, *bulk);
}

}  // namespace
