/*
 * Exercises the list through its public calls: capacity growth, range errors, change
 * notifications, reordering, searching and the byte layout of point records. The tests share no
 * state. Where notifications matter, a NotifyLog attached to the list gathers them into one
 * string, so a single comparison checks their kind, value and order. Items put in before the log
 * is attached do not appear in it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/PointCloudUtils.h"
#include "stores/pclList.h"

namespace {

using List = pclListClass<int32_t>;

std::vector<int32_t> Items(const List& l) { return l.ToArray(); }

// Logs notifications as "+v", "-v" and "^v".
struct NotifyLog {
  std::string text;
  void Attach(List& l) {
    l.OnNotify = [this](List&, const int32_t& v, TCollectionNotification a) {
      text += (a == TCollectionNotification::cnAdded     ? "+"
               : a == TCollectionNotification::cnRemoved ? "-"
                                                         : "^") +
              std::to_string(v) + " ";
    };
  }
};

void Fill(List& l, std::initializer_list<int32_t> values) { l.AddRange(values); }

}  // namespace

TEST(pclListClass, CapacityGrowsByDoublingFromTheFirstNeed) {
  List l;
  std::vector<int> caps;
  for (int i = 0; i < 9; ++i) {
    l.Add(i);
    caps.push_back(l.GetCapacity());
  }
  // Capacity moves only when the next item would not fit: the third item turns 2 into 4, the fifth
  // 4 into 8, the ninth 8 into 16.
  EXPECT_EQ(caps, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));

  List r;
  r.AddRange({1, 2, 3});  // an empty list takes exactly what is needed
  EXPECT_EQ(r.GetCapacity(), 3);
  // Ten items are needed in all; 6 is still too few, so the doubling goes on to 12.
  r.AddRange({4, 5, 6, 7, 8, 9, 10});  // 3 -> 6 -> 12
  EXPECT_EQ(r.GetCapacity(), 12);
}

TEST(pclListClass, GrowthLimit) {
  EXPECT_EQ(List::GrowCapacity(0, 5), 5);
  EXPECT_EQ(List::GrowCapacity(4, 4), 4);
  // Doubles until the need is met: 3, 6, 12, 24, the first value not below 13.
  EXPECT_EQ(List::GrowCapacity(3, 13), 24);
  EXPECT_EQ(List::GrowCapacity(0x20000000, 0x20000001), 0x40000000);
  // Doubling 0x40000000 would give 0x80000000, which a signed 32-bit int cannot hold, so the
  // request throws.
  EXPECT_THROW(List::GrowCapacity(0x40000000, 0x40000001), EOutOfMemory);
  EXPECT_THROW(List::GrowCapacity(5, -1), EOutOfMemory);
}

TEST(pclListClass, ClearReleasesStorage) {
  List l;
  Fill(l, {1, 2, 3, 4, 5});
  l.Clear();
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetCapacity(), 0);
  EXPECT_EQ(l.GetDataPointer(), nullptr);
  l.Add(7);
  EXPECT_EQ(l.GetCapacity(), 1);
}

TEST(pclListClass, RangeErrorsLeaveTheListUnchanged) {
  List l;
  Fill(l, {10, 20, 30});
  NotifyLog log;
  log.Attach(l);
  int capacity = l.GetCapacity();
  List empty;
  // Insert may append at index 3, the count, so 4 is its first bad index. DeleteRange(2, 2) would
  // end at 4, one past the three items held.
  std::vector<std::function<void()>> bad = {
      [&] { l.GetItem(-1); },       [&] { l.GetItem(3); },
      [&] { l.SetItem(3, 1); },     [&] { l.Insert(4, 1); },
      [&] { l.Insert(-1, 1); },     [&] { l.InsertRange(5, std::vector<int32_t>{1, 2}); },
      [&] { l.Delete(3); },         [&] { l.Delete(-1); },
      [&] { l.DeleteRange(2, 2); }, [&] { l.DeleteRange(0, -1); },
      [&] { l.Move(0, 3); },        [&] { l.Move(5, 0); },
      [&] { l.Exchange(0, 3); },    [&] { l.SetCount(-1); },
      [&] { l.SetCapacity(-1); },   [&] { empty.First(); },
      [&] { empty.Last(); },
  };
  // Contents and capacity are compared after each call, so a call that changes something before it
  // throws is reported under its own case number.
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_THROW(bad[i](), EArgumentOutOfRangeException) << "case " << i;
    EXPECT_EQ(Items(l), (std::vector<int32_t>{10, 20, 30})) << "case " << i;
    EXPECT_EQ(l.GetCapacity(), capacity) << "case " << i;
  }
  EXPECT_EQ(log.text, "");
}

TEST(pclListClass, InsertDeleteAndNotifications) {
  List l;
  NotifyLog log;
  log.Attach(l);
  l.Add(1);
  l.Add(4);
  l.Insert(1, 2);
  l.InsertRange(2, std::vector<int32_t>{3, 5});
  EXPECT_EQ(Items(l), (std::vector<int32_t>{1, 2, 3, 5, 4}));
  l.SetItem(3, 9);
  l.DeleteRange(0, 2);
  EXPECT_EQ(Items(l), (std::vector<int32_t>{3, 9, 4}));
  EXPECT_EQ(l.Remove(9), 1);
  EXPECT_EQ(l.Remove(42), -1);
  // Remove answers the index the item had, or -1; Extract answers the item itself, or 0 when there
  // is none. A miss in either logs nothing.
  EXPECT_EQ(l.Extract(4), 4);
  EXPECT_EQ(l.Extract(42), 0);
  EXPECT_EQ(Items(l), (std::vector<int32_t>{3}));
  // Replacing an item logs the old value leaving before the new one arrives, "-5 +9", and an
  // extracted item is logged with "^" instead of "-".
  EXPECT_EQ(log.text, "+1 +4 +2 +3 +5 -5 +9 -1 -2 -9 ^4 ");
}

TEST(pclListClass, DeleteClearsTheFreedSlots) {
  List l;
  Fill(l, {1, 2, 3, 4});
  l.DeleteRange(1, 2);
  // The 4 moved down to index 1, leaving slots 2 and 3 free. Without clearing they would come back
  // as 3 and 4.
  l.SetCount(4);  // the slots come back as they were left
  EXPECT_EQ(Items(l), (std::vector<int32_t>{1, 4, 0, 0}));
}

TEST(pclListClass, InsertingAnItemOfTheListItself) {
  List l;
  Fill(l, {5});
  // Fill leaves a capacity of 1, so this Add must reallocate, and the Insert after it finds 2 of 2
  // slots used and reallocates again.
  l.Add(l.GetItem(0));  // the reference points into storage that grows
  l.Insert(0, l.GetItem(1));
  EXPECT_EQ(Items(l), (std::vector<int32_t>{5, 5, 5}));
}

TEST(pclListClass, CountAndCapacitySetters) {
  List l;
  Fill(l, {1, 2, 3, 4, 5});
  NotifyLog log;
  log.Attach(l);
  l.SetCapacity(3);  // lowers the count first
  EXPECT_EQ(Items(l), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(l.GetCapacity(), 3);
  l.SetCount(6);
  EXPECT_EQ(l.GetCount(), 6);
  EXPECT_GE(l.GetCapacity(), 6);
  l.SetCount(2);
  l.TrimExcess();
  EXPECT_EQ(l.GetCapacity(), 2);
  // SetCapacity(3) drops 4 and 5 in index order. Growing to 6 adds three zeros without a
  // notification, but they are logged when SetCount(2) removes them behind the 3.
  EXPECT_EQ(log.text, "-4 -5 -3 -0 -0 -0 ");
}

TEST(pclListClass, ReorderSearchAndEnumerate) {
  List l;
  Fill(l, {4, 1, 3, 1, 2});
  EXPECT_EQ(l.IndexOf(1), 1);
  EXPECT_EQ(l.LastIndexOf(1), 3);
  EXPECT_TRUE(l.Contains(3));
  EXPECT_FALSE(l.Contains(7));
  l.Move(0, 4);
  EXPECT_EQ(Items(l), (std::vector<int32_t>{1, 3, 1, 2, 4}));
  l.Move(3, 0);
  EXPECT_EQ(Items(l), (std::vector<int32_t>{2, 1, 3, 1, 4}));
  l.Exchange(0, 4);
  l.Reverse();
  // The exchange gives 4 1 3 1 2 and the reversal turns that back into 2 1 3 1 4, so the expected
  // items equal those before both calls.
  EXPECT_EQ(Items(l), (std::vector<int32_t>{2, 1, 3, 1, 4}));
  l.Sort();
  EXPECT_EQ(Items(l), (std::vector<int32_t>{1, 1, 2, 3, 4}));
  int at = -1;
  // With 1 stored twice the search gives the first of them. On a miss it gives the index where the
  // value would have to be inserted, 5 being past the end.
  EXPECT_TRUE(l.BinarySearch(1, at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(l.BinarySearch(0, at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(l.BinarySearch(5, at));
  EXPECT_EQ(at, 5);
  l.Sort([](const int32_t& a, const int32_t& b) { return b - a; });
  EXPECT_EQ(l.First(), 4);
  EXPECT_EQ(l.Last(), 1);

  std::vector<int32_t> seen;
  auto e = l.GetEnumerator();
  while (e.MoveNext()) seen.push_back(e.Current());
  EXPECT_EQ(seen, Items(l));
  seen.clear();
  for (int32_t v : l) seen.push_back(v);
  EXPECT_EQ(seen, Items(l));
}

TEST(pclListClass, ComparerGivenAtCreationDecidesEquality) {
  // Only the last digit counts, so a search for 2 finds 22 and removing 3 takes out 33.
  List l([](const int32_t& a, const int32_t& b) { return (a % 10) - (b % 10); });
  l.AddRange({11, 22, 33});
  EXPECT_EQ(l.IndexOf(2), 1);
  EXPECT_EQ(l.Remove(3), 2);
  List copy(std::span<const int32_t>(l.begin(), l.end()));
  EXPECT_EQ(copy.ToArray(), (std::vector<int32_t>{11, 22}));
}

TEST(pclListClass, PointRecordsLieContiguously) {
  pclListClass<pclPointDataType> l;
  EXPECT_EQ(l.GetDataPointer(), nullptr);
  for (int i = 0; i < 100; ++i) {
    pclPointDataType p{};
    p.Pos = TPoint3S{static_cast<float>(i), 2.0f * static_cast<float>(i), -1.0f};
    p.Color = TColor4B{static_cast<uint8_t>(i), 1, 2, 255};
    l.Add(p);
  }
  // Reads the storage as raw bytes, 16 per record: x at 0, y at 4, the colour at 12 to 15. Padding
  // or a reordered field would shift these offsets.
  const auto* bytes = reinterpret_cast<const uint8_t*>(l.GetDataPointer());
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) {
    float x, y;
    std::memcpy(&x, bytes + 16 * i, 4);
    std::memcpy(&y, bytes + 16 * i + 4, 4);
    EXPECT_EQ(x, static_cast<float>(i));
    EXPECT_EQ(y, 2.0f * static_cast<float>(i));
    EXPECT_EQ(bytes[16 * i + 12], static_cast<uint8_t>(i));
    EXPECT_EQ(bytes[16 * i + 15], 255);
  }
  pclPointDataType probe = l.GetItem(42);
  EXPECT_EQ(l.IndexOf(probe), 42);
}
