/*
 * Tests a point store that keeps its records in chunks of fixed size and numbers them from 1.
 * Records enter one by one, in bulk from staged records, or from a source that is read twice, and
 * the ways are compared for order, chunk counts and content. Each test record is derived from a
 * number that equals its index in the store, so a lost, doubled or misplaced record shows up as a
 * wrong value. Further tests cover loads that fail midway, colour changes and indexes out of
 * range.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "stores/pclListPoints.h"

namespace {

// Position and colour both encode n, so either one alone exposes a wrong record. 300 gives
// position (300, -300, 0.5) and colour (44, 1, 7, 255), since 300 = 1 * 256 + 44.
pclPointDataType Numbered(int n) {
  return pclPointDataType{{static_cast<float>(n), static_cast<float>(-n), 0.5f},
                          {static_cast<uint8_t>(n % 256), static_cast<uint8_t>(n / 256 % 256), 7, 255}};
}

// Records numbered from aFirstNumber by their index, read twice as a file
// read in place is: positions alone when scanned, whole when filled. It
// notes when a record is filled before every one was scanned.
class NumberedSourceClass final : public pclRecordSourceClass {
 public:
  NumberedSourceClass(uint64_t aCount, int aFirstNumber) : p_Count(aCount), p_FirstNumber(aFirstNumber) {}
  // What Scanned() returns; false calls the load off between the two readings.
  bool ScannedAnswer = true;
  // Counted from 0 within the source, not by store index. The default lies in no range, because a
  // range's end is exclusive.
  uint64_t FailFillAt = UINT64_MAX;  // a record whose bytes are gone when filled
  // Atomic, like the counters below, so that Scan and Fill can run on several threads. Once set it
  // stays set.
  std::atomic<bool> OutOfOrder{false};

  bool Scan(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
    if (p_WasScanned) OutOfOrder = true;
    // The colour is left zero, so a correct colour in the store can only have come from Fill.
    for (uint64_t i = aFirst; i < aEnd; ++i) aOut[i - aFirst] = {Numbered(Number(i)).Pos, {}};
    p_ScannedCount += aEnd - aFirst;
    return true;
  }
  bool Scanned() override {
    p_WasScanned = true;
    // Compares the sum of the run lengths with the total, so a run left out or scanned twice makes
    // the two differ.
    if (p_ScannedCount != p_Count) OutOfOrder = true;
    return ScannedAnswer;
  }
  bool Fill(uint64_t aFirst, uint64_t aEnd, pclPointDataType* aOut) override {
    if (!p_WasScanned) OutOfOrder = true;
    // Fails the whole run that holds the record, before anything is written to aOut.
    if (aFirst <= FailFillAt && FailFillAt < aEnd) return false;
    for (uint64_t i = aFirst; i < aEnd; ++i) aOut[i - aFirst] = Numbered(Number(i));
    return true;
  }

 private:
  // With a first number of 2, index 0 yields record 2, which fits a store that already holds
  // record 1.
  int Number(uint64_t i) const { return p_FirstNumber + static_cast<int>(i); }
  uint64_t p_Count;
  int p_FirstNumber;
  std::atomic<uint64_t> p_ScannedCount{0};
  std::atomic<bool> p_WasScanned{false};
};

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
  // A full chunk doesn't open the next one; that waits for the next record.
  ASSERT_EQ(store->NumberOfChunks(), 1);
  EXPECT_EQ(store->GetChunk(1).Count(), size);
  EXPECT_FALSE(store->GetChunk(1).PossibleToAdd());

  for (int n = size + 1; n <= 2 * size + 1; ++n) {
    pclPointDataType r = Numbered(n);
    store->AddData(r);
  }
  // Two full chunks and one record over, so the third chunk holds just that record.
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
  // Starts at 2 because both stores get record 1 first, which also puts the bulk's runs out of
  // step with the store's chunks.
  int n = 2;
  for (; n <= 70000; ++n) records.Add(Numbered(n));
  for (; n <= 2 * size + 5; ++n) tail.Add(Numbered(n));
  records.Append(std::move(tail));
  // Guards the setup: unless a chunk before the last is part-filled, the test would miss the case
  // it is meant for.
  ASSERT_GT(records.Chunks().size(), 2u);
  ASSERT_LT(records.Chunks()[1].Count, pclPointRecordsClass::ChunkRecords);

  auto bulk = Create<pclListPointsClass>(TDoubleVolume{});
  auto single = Create<pclListPointsClass>(TDoubleVolume{});
  for (pclListPointsClass* store : {bulk.get(), single.get()}) {
    pclPointDataType first = Numbered(1);
    store->AddData(first);
  }
  // Has to come before the bulk load, which moves the records away.
  for (const auto& chunk : records.Chunks())
    for (uint32_t j = 0; j < chunk.Count; ++j) {
      pclPointDataType r = chunk.Data[j];
      single->AddData(r);
    }
  bulk->AddRecords(std::move(records), 1);

  // One record held plus the numbers 2 to 2 * size + 5.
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

// The staged load serves as the reference for chunk counts, while the content is checked against
// the numbers. Starting from an empty store and from one with a record shifts where the source's
// runs meet the chunk borders.
TEST(pclListPoints, RecordsFromASourceFillTheChunksAsStagedRecordsDo) {
  const int size = pclListPointsClass::ChunkSize;
  for (bool held : {false, true})
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << (held ? "onto a record held, " : "") << threads << " threads");
      auto fromSource = Create<pclListPointsClass>(TDoubleVolume{});
      auto staged = Create<pclListPointsClass>(TDoubleVolume{});
      // Keeps number and store index equal in both cases.
      const int first = held ? 2 : 1;
      if (held)
        for (pclListPointsClass* store : {fromSource.get(), staged.get()}) {
          pclPointDataType r = Numbered(1);
          store->AddData(r);
        }
      // Not a multiple of the chunk size: the last chunk ends with 5 records, or 6 when one was
      // held.
      const uint64_t count = 2 * size + 5;
      pclPointRecordsClass records;
      for (uint64_t i = 0; i < count; ++i) records.Add(Numbered(first + static_cast<int>(i)));
      staged->AddRecords(std::move(records), threads);
      NumberedSourceClass source(count, first);
      ASSERT_TRUE(fromSource->AddRecordsFrom(count, source, threads));
      EXPECT_FALSE(source.OutOfOrder);

      ASSERT_EQ(fromSource->GetNumberOfPoints(), staged->GetNumberOfPoints());
      ASSERT_EQ(fromSource->NumberOfChunks(), staged->NumberOfChunks());
      for (int c = 1; c <= staged->NumberOfChunks(); ++c)
        EXPECT_EQ(fromSource->GetChunk(c).Count(), staged->GetChunk(c).Count());
      for (int i = 1; i <= staged->GetNumberOfPoints(); ++i) {
        ASSERT_EQ(fromSource->GetPoint(i), Numbered(i).Pos) << i;
        ASSERT_EQ(fromSource->GetColor(i), Numbered(i).Color) << i;
      }
      // The number that follows the last record: 1 + count for an empty start, 2 + count with one
      // held.
      pclPointDataType next = Numbered(first + static_cast<int>(count));
      fromSource->AddData(next);
      EXPECT_EQ(fromSource->GetPoint(fromSource->GetNumberOfPoints()), next.Pos);
    }
}

// The three cases stop the load at different stages, and each must leave the one held record, its
// chunk and the free space as they were.
TEST(pclListPoints, ASourceThatEndsTheLoadLeavesTheStoreAsItWas) {
  const int size = pclListPointsClass::ChunkSize;
  struct Case {
    const char* Name;
    bool ScannedAnswer;
    // The held record takes one place, so source index 10 lands at store index 12 in the first
    // chunk, and size + 7 at size + 9 in the second.
    uint64_t FailFillAt;
  } cases[] = {{"refused between the readings", false, UINT64_MAX},
               {"bytes gone in the first chunk's rest", true, 10},
               {"bytes gone in a later chunk", true, static_cast<uint64_t>(size) + 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto store = Create<pclListPointsClass>(TDoubleVolume{});
    pclPointDataType r = Numbered(1);
    store->AddData(r);
    NumberedSourceClass source(2 * size, 2);
    source.ScannedAnswer = c.ScannedAnswer;
    source.FailFillAt = c.FailFillAt;
    EXPECT_FALSE(store->AddRecordsFrom(2 * size, source, 3));
    EXPECT_EQ(store->GetNumberOfPoints(), 1);
    // Chunks added for the load must be gone again, not just empty.
    ASSERT_EQ(store->NumberOfChunks(), 1);
    EXPECT_EQ(store->GetChunk(1).Count(), 1);
    // Shows that the room the load took in the first chunk has been given back.
    EXPECT_EQ(store->GetChunk(1).RemainingCount(), size - 1);
    EXPECT_EQ(store->GetPoint(1), Numbered(1).Pos);
  }
}

TEST(pclListPoints, SetColorReplacesTheWholeColourOfOneRecord) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  for (int n = 1; n <= 3; ++n) {
    pclPointDataType r = Numbered(n);
    store->AddData(r);
  }
  // Differs from the old colour (2, 0, 7, 255) in all four components, so one left unchanged would
  // be noticed.
  store->SetColor(2, TColor4B{1, 2, 3, 4});
  EXPECT_EQ(store->GetColor(2), (TColor4B{1, 2, 3, 4}));
  EXPECT_EQ(store->GetPoint(2), Numbered(2).Pos);
  EXPECT_EQ(store->GetColor(1), Numbered(1).Color);
  EXPECT_EQ(store->GetColor(3), Numbered(3).Color);
}

TEST(pclListPoints, IndexesOutsideTheRecordsAreRefused) {
  auto store = Create<pclListPointsClass>(TDoubleVolume{});
  // In an empty store even index 1 is out of range.
  EXPECT_THROW(store->GetPoint(1), EArgumentOutOfRangeException);
  pclPointDataType r = Numbered(1);
  store->AddData(r);
  // With one record held, these are the indexes just below and just above the valid one, and a
  // negative one.
  for (int bad : {0, -1, 2}) {
    EXPECT_THROW(store->GetPoint(bad), EArgumentOutOfRangeException) << bad;
    EXPECT_THROW(store->GetColor(bad), EArgumentOutOfRangeException) << bad;
    EXPECT_THROW(store->SetColor(bad, TColor4B{}), EArgumentOutOfRangeException) << bad;
  }
  // The refused SetColor calls must not have touched the record that exists.
  EXPECT_EQ(store->GetColor(1), Numbered(1).Color);
}
