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

TEST(pclListPoints, RecordsInBulkFillTheChunksAsOneByOneDoes) {
  // Onto a record already held, runs that leave a part-filled chunk of
  // records in the middle.
  const int size = pclListPointsClass::ChunkSize;
  pclPointRecordsClass records, tail;
  int n = 2;
  for (; n <= 70000; ++n) records.Add(Numbered(n));
  for (; n <= 2 * size + 5; ++n) tail.Add(Numbered(n));
  records.Append(std::move(tail));
  ASSERT_GT(records.Chunks().size(), 2u);
  ASSERT_LT(records.Chunks()[1].Count, pclPointRecordsClass::ChunkRecords);

  auto bulk = Create<pclListPointsClass>(TDoubleVolume{});
  auto single = Create<pclListPointsClass>(TDoubleVolume{});
  for (pclListPointsClass* store : {bulk.get(), single.get()}) {
    pclPointDataType first = Numbered(1);
    store->AddData(first);
  }
  for (const auto& chunk : records.Chunks())
    for (uint32_t j = 0; j < chunk.Count; ++j) {
      pclPointDataType r = chunk.Data[j];
      single->AddData(r);
    }
  bulk->AddRecords(std::move(records), 1);

  ASSERT_EQ(bulk->GetNumberOfPoints(), 2 * size + 5);
  ASSERT_EQ(bulk->NumberOfChunks(), single->NumberOfChunks());
  for (int c = 1; c <= bulk->NumberOfChunks(); ++c) EXPECT_EQ(bulk->GetChunk(c).Count(), single->GetChunk(c).Count());
  for (int i = 1; i <= bulk->GetNumberOfPoints(); ++i) {
    ASSERT_EQ(bulk->GetPoint(i), Numbered(i).Pos) << i;
    ASSERT_EQ(bulk->GetColor(i), Numbered(i).Color) << i;
  }
  // The store goes on one by one after a bulk.
  pclPointDataType next = Numbered(2 * size + 6);
  bulk->AddData(next);
  EXPECT_EQ(bulk->GetPoint(2 * size + 6), next.Pos);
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
