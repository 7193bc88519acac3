#include <gtest/gtest.h>

#include "stores/pclListPoints.h"

namespace {

pclPointDataType Numbered(int n) {
  return pclPointDataType{{static_cast<float>(n), static_cast<float>(-n), 0.5f},
                          {static_cast<uint8_t>(n % 256), static_cast<uint8_t>(n / 256 % 256), 7, 255}};
}

}  // namespace

TEST(pclListPoints, ChunksBreakAfterEveryHundredThousandRecords) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  EXPECT_EQ(store->GetNumberOfPoints(), 0);
  EXPECT_EQ(store->NumberOfChunks(), 0);
  const int size = pclListPointsClass::ChunkSize;
  for (int n = 1; n <= size; ++n) {
    pclPointDataType r = Numbered(n);
    store->AddData(r);
  }
  ASSERT_EQ(store->NumberOfChunks(), 1);
  EXPECT_EQ(store->GetChunk(1).Count(), size);
  EXPECT_FALSE(store->GetChunk(1).PossibleToAdd());

  for (int n = size + 1; n <= 2 * size + 1; ++n) {
    pclPointDataType r = Numbered(n);
    store->AddData(r);
  }
  ASSERT_EQ(store->NumberOfChunks(), 3);
  EXPECT_EQ(store->GetChunk(2).Count(), size);
  EXPECT_EQ(store->GetChunk(3).Count(), 1);
  EXPECT_EQ(store->GetNumberOfPoints(), 2 * size + 1);
  // Index 100000 is the last record of the first chunk, the next one the
  // first of the second.
  EXPECT_EQ(store->GetChunk(1).GetPoint(size).Pos, Numbered(size).Pos);
  EXPECT_EQ(store->GetChunk(2).GetPoint(1).Pos, Numbered(size + 1).Pos);
  // Records come back in arrival order.
  for (int i : {1, 2, size - 1, size, size + 1, 2 * size, 2 * size + 1}) {
    EXPECT_EQ(store->GetPoint(i), Numbered(i).Pos) << i;
    EXPECT_EQ(store->GetColor(i), Numbered(i).Color) << i;
  }
}

TEST(pclListPoints, SetColorReplacesTheWholeColourOfOneRecord) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  for (int n = 1; n <= 3; ++n) {
    pclPointDataType r = Numbered(n);
    store->AddData(r);
  }
  store->SetColor(2, TColor4B{1, 2, 3, 4});
  EXPECT_EQ(store->GetColor(2), (TColor4B{1, 2, 3, 4}));
  EXPECT_EQ(store->GetPoint(2), Numbered(2).Pos);
  EXPECT_EQ(store->GetColor(1), Numbered(1).Color);
  EXPECT_EQ(store->GetColor(3), Numbered(3).Color);
}

TEST(pclListPoints, IndexesOutsideTheRecordsAreRefused) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  EXPECT_THROW(store->GetPoint(1), EArgumentOutOfRangeException);
  pclPointDataType r = Numbered(1);
  store->AddData(r);
  for (int bad : {0, -1, 2}) {
    EXPECT_THROW(store->GetPoint(bad), EArgumentOutOfRangeException) << bad;
    EXPECT_THROW(store->GetColor(bad), EArgumentOutOfRangeException) << bad;
    EXPECT_THROW(store->SetColor(bad, TColor4B{}), EArgumentOutOfRangeException) << bad;
  }
  EXPECT_EQ(store->GetColor(1), Numbered(1).Color);
}
