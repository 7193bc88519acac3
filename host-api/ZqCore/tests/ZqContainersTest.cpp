#include <gtest/gtest.h>

#include <limits>

#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqHashTable.h"

namespace {

TEST(ZqBoundingVolume, EmptyGivesZeroAtTheOrigin) {
  ZqBoundingVolumeCalculatorClass c;
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(TDoubleVolume{}, c.GetVolume());
  EXPECT_EQ(TPoint3D{}, c.GetLower());
  EXPECT_EQ(TPoint3D{}, c.GetUpper());
  EXPECT_EQ(TPoint3D{}, c.GetCentroid());
  c.AddPoint(TPoint3D{5, 5, 5});
  c.Reset();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(TDoubleVolume{}, c.GetVolume());
}

TEST(ZqBoundingVolume, PointsAndVolumes) {
  ZqBoundingVolumeCalculatorClass c;
  c.AddPoint(TPoint3D{1, -2, 3});
  EXPECT_FALSE(c.IsEmpty());
  EXPECT_EQ(DoubleVolume(-2, 1, 3, -2, 1, 3), c.GetVolume());
  c.AddPoint(TPoint3D{-4, 6, 0});
  c.AddPoint(TPoint3D{0, 0, 10});
  // Upper y, lower x, upper z, lower y, upper x, lower z.
  EXPECT_EQ(DoubleVolume(6, -4, 10, -2, 1, 0), c.GetVolume());
  EXPECT_EQ((TPoint3D{-4, -2, 0}), c.GetLower());
  EXPECT_EQ((TPoint3D{1, 6, 10}), c.GetUpper());
  EXPECT_EQ((TPoint3D{-1.5, 2, 5}), c.GetCentroid());

  // A point with a NaN would spoil every bound; it is left out.
  c.AddPoint(TPoint3D{std::numeric_limits<double>::quiet_NaN(), 100, 100});
  EXPECT_EQ(DoubleVolume(6, -4, 10, -2, 1, 0), c.GetVolume());

  // A volume adds both of its corners, whatever the order of its bounds.
  c.AddPoint(DoubleVolume(-10, 0, 0, 0, 20, 0));
  EXPECT_EQ(DoubleVolume(6, -4, 10, -10, 20, 0), c.GetVolume());

  c.Reset(DoubleVolume(-1, 5, -2, 1, 3, 2));
  EXPECT_EQ(DoubleVolume(1, 3, 2, -1, 5, -2), c.GetVolume());
  EXPECT_EQ((TPoint3D{4, 0, 0}), c.GetCentroid());
}

TEST(ZqHashTable, AddFindReplaceAndClear) {
  ZqHashTableClass table(7);
  EXPECT_EQ(7, table.GetBucketCount());
  const int64_t keys[] = {0, 7, 14, -7, 123456789012345, -1, std::numeric_limits<int64_t>::min()};
  int64_t value = 0;
  for (int64_t k : keys) EXPECT_FALSE(table.Find(k, value));
  for (size_t i = 0; i < std::size(keys); ++i) table.Add(keys[i], static_cast<int64_t>(i) + 1);
  EXPECT_EQ(static_cast<int>(std::size(keys)), table.GetCount());
  for (size_t i = 0; i < std::size(keys); ++i) {
    ASSERT_TRUE(table.Find(keys[i], value)) << keys[i];
    EXPECT_EQ(static_cast<int64_t>(i) + 1, value);
  }
  // A key added again takes the new value and is counted once.
  table.Add(14, 99);
  EXPECT_EQ(static_cast<int>(std::size(keys)), table.GetCount());
  ASSERT_TRUE(table.Find(14, value));
  EXPECT_EQ(99, value);
  // A missing key leaves the value alone.
  value = -5;
  EXPECT_FALSE(table.Find(21, value));
  EXPECT_EQ(-5, value);

  table.ClearValues();
  EXPECT_EQ(0, table.GetCount());
  EXPECT_FALSE(table.Find(7, value));
  EXPECT_EQ(7, table.GetBucketCount());
}

TEST(ZqHashTable, ObjectKeysAndOneBucket) {
  ZqHashTableClass table(0);  // taken as one bucket: everything collides
  EXPECT_EQ(1, table.GetBucketCount());
  int objects[100];
  for (int i = 0; i < 100; ++i) table.Add(&objects[i], i);
  EXPECT_EQ(100, table.GetCount());
  int64_t value = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(table.Find(&objects[i], value));
    EXPECT_EQ(i, value);
  }
}

}  // namespace
