// A growable list of plain records kept in one contiguous array, so that the
// array can be handed to OpenGL as it is. Indexes are 0-based.
#pragma once

#include <algorithm>
#include <compare>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <span>
#include <type_traits>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// Thrown for an index, count or capacity outside its range; the flat point store uses it as well.
class EArgumentOutOfRangeException : public EZqError {
 public:
  EArgumentOutOfRangeException() : EZqError("Argument out of range") {}
};

// Thrown when a count does not fit an int or the capacity cannot be doubled again.
class EOutOfMemory : public EZqError {
 public:
  EOutOfMemory() : EZqError("Out of memory") {}
};

// cnExtracted marks an item handed back by Extract, so a listener can tell it from one that was
// deleted or overwritten.
enum class TCollectionNotification { cnAdded, cnRemoved, cnExtracted };

// Storage for plain records that a resize leaves unset: the list itself
// zeroes what it must, so room that is written next is not written twice.
template <class T>
struct pclListAllocator : std::allocator<T> {
  // Keeps a container that rebinds the allocator on this template, and so on the construct that
  // writes nothing.
  template <class U>
  struct rebind {
    using other = pclListAllocator<U>;
  };
  pclListAllocator() = default;
  template <class U>
  explicit pclListAllocator(const pclListAllocator<U>&) noexcept {}
  // Chosen when the vector grows without a value, as resize does: the new records hold whatever
  // the memory held until someone writes them.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* aAt, Args&&... aArgs) {
    ::new (static_cast<void*>(aAt)) U(std::forward<Args>(aArgs)...);
  }
};

template <class T>
class pclListClass {
  // Items are shifted with memmove, copied with memcpy and perhaps compared with memcmp, which is
  // valid only for trivially copyable types.
  static_assert(std::is_trivially_copyable_v<T>, "records only");

 public:
  // Answers <0, 0 or >0 as a is below, equal to or above b.
  using TComparer = std::function<int(const T&, const T&)>;
  using TNotifyEvent =
      std::function<void(pclListClass& sender, const T& item, TCollectionNotification action)>;

  // Starts before the first item, so MoveNext must succeed once before Current may be read; until
  // then Current throws.
  class TEnumerator {
   public:
    explicit TEnumerator(const pclListClass* aList) : FList(aList) {}
    bool MoveNext() { return ++FIndex < FList->FCount; }
    const T& Current() const { return FList->GetItem(FIndex); }

   private:
    const pclListClass* FList;
    int FIndex = -1;
  };

  pclListClass() : FComparer(DefaultComparer()) {}
  // An empty function is replaced by the default, so FComparer can be called without a check.
  explicit pclListClass(TComparer aComparer)
      : FComparer(aComparer ? std::move(aComparer) : DefaultComparer()) {}
  explicit pclListClass(std::span<const T> aCollection) : pclListClass() { AddRange(aCollection); }
  virtual ~pclListClass() = default;

  pclListClass(const pclListClass&) = delete;
  pclListClass& operator=(const pclListClass&) = delete;

  // Capacity for an insertion that needs aNeeded items: 0 becomes exactly the
  // need, anything else doubles until it covers it; a capacity with bit 30
  // set is not doubled.
  static int GrowCapacity(int aCapacity, int aNeeded) {
    // A negative need is how Sum reports that the count overflowed.
    if (aNeeded < 0) throw EOutOfMemory();
    if (aNeeded <= aCapacity) return aCapacity;
    if (aCapacity == 0) return aNeeded;
    int cap = aCapacity;
    // With capacity 4 and 9 items needed this goes 4, 8, 16 and returns 16.
    while (cap < aNeeded) {
      // Doubling a value with bit 30 set would overflow int.
      if (cap & 0x40000000) throw EOutOfMemory();
      cap *= 2;
    }
    return cap;
  }

  int Add(const T& aValue) {
    T copy = aValue;  // aValue may live in the storage that grows
    Grow(Sum(FCount, 1));
    FItems[static_cast<size_t>(FCount)] = copy;
    ++FCount;
    Notify(copy, TCollectionNotification::cnAdded);
    return FCount - 1;
  }
  void AddRange(std::span<const T> aValues) { InsertRange(FCount, aValues); }
  void AddRange(std::initializer_list<T> aValues) {
    InsertRange(FCount, std::span<const T>(aValues.begin(), aValues.size()));
  }

  void Insert(int aIndex, const T& aValue) {
    T copy = aValue;
    InsertRange(aIndex, std::span<const T>(&copy, 1));
  }

  // Copies the values, makes room, shifts the tail up and only then notifies, so a listener sees
  // the list with all new items in place. An index equal to the count appends.
  void InsertRange(int aIndex, std::span<const T> aValues) {
    if (aIndex < 0 || aIndex > FCount) throw EArgumentOutOfRangeException();
    if (aValues.size() > static_cast<size_t>(0x7FFFFFFF)) throw EOutOfMemory();
    int n = static_cast<int>(aValues.size());
    if (n == 0) return;
    std::vector<T> values(aValues.begin(), aValues.end());  // may alias the storage
    Grow(Sum(FCount, n));
    T* data = FItems.data();
    // Inserting 2 items at index 1 of 5 moves the 4 items from 1 on to index 3. The ranges
    // overlap, hence memmove.
    std::memmove(data + aIndex + n, data + aIndex, sizeof(T) * static_cast<size_t>(FCount - aIndex));
    std::memcpy(data + aIndex, values.data(), sizeof(T) * static_cast<size_t>(n));
    FCount += n;
    for (const T& v : values) Notify(v, TCollectionNotification::cnAdded);
  }

  const T& GetItem(int aIndex) const {
    CheckIndex(aIndex);
    return FItems[static_cast<size_t>(aIndex)];
  }
  // Reported as a removal of the old item followed by an addition of the new one, both after the
  // slot has changed.
  void SetItem(int aIndex, const T& aValue) {
    CheckIndex(aIndex);
    T old = FItems[static_cast<size_t>(aIndex)];
    FItems[static_cast<size_t>(aIndex)] = aValue;
    Notify(old, TCollectionNotification::cnRemoved);
    Notify(aValue, TCollectionNotification::cnAdded);
  }
  const T& operator[](int aIndex) const { return GetItem(aIndex); }

  void Delete(int aIndex) { DeleteRange(aIndex, 1); }
  void DeleteRange(int aIndex, int aCount) {
    DoDelete(aIndex, aCount, TCollectionNotification::cnRemoved);
  }

  // Deletes only the first equal item and returns the index it had, or -1 when there is none.
  int Remove(const T& aValue) {
    int index = IndexOf(aValue);
    if (index >= 0) Delete(index);
    return index;
  }
  // The item taken out, or an all-zero record when absent.
  T Extract(const T& aValue) {
    int index = IndexOf(aValue);
    if (index < 0) return T{};
    T item = FItems[static_cast<size_t>(index)];
    DoDelete(index, 1, TCollectionNotification::cnExtracted);
    return item;
  }

  // Exchange, Move, Reverse and Sort only change the order, so they send no notification.
  void Exchange(int aIndex1, int aIndex2) {
    CheckIndex(aIndex1);
    CheckIndex(aIndex2);
    std::swap(FItems[static_cast<size_t>(aIndex1)], FItems[static_cast<size_t>(aIndex2)]);
  }
  // aNewIndex is the item's final position: Move(1, 3) on a b c d e gives a c d b e.
  void Move(int aCurIndex, int aNewIndex) {
    CheckIndex(aCurIndex);
    CheckIndex(aNewIndex);
    if (aCurIndex == aNewIndex) return;
    T* data = FItems.data();
    T item = data[aCurIndex];
    if (aCurIndex < aNewIndex)
      std::memmove(data + aCurIndex, data + aCurIndex + 1,
                   sizeof(T) * static_cast<size_t>(aNewIndex - aCurIndex));
    else
      std::memmove(data + aNewIndex + 1, data + aNewIndex,
                   sizeof(T) * static_cast<size_t>(aCurIndex - aNewIndex));
    data[aNewIndex] = item;
  }
  void Reverse() { std::reverse(FItems.begin(), FItems.begin() + FCount); }

  const T& First() const { return GetItem(0); }
  const T& Last() const { return GetItem(FCount - 1); }

  // Count and capacity 0: the storage is released.
  void Clear() {
    // Goes through DeleteRange, so each item is reported as removed before the storage goes.
    SetCount(0);
    decltype(FItems)().swap(FItems);
  }

  bool Contains(const T& aValue) const { return IndexOf(aValue) >= 0; }
  int IndexOf(const T& aValue) const {
    for (int i = 0; i < FCount; ++i)
      if (FComparer(FItems[static_cast<size_t>(i)], aValue) == 0) return i;
    return -1;
  }
  int LastIndexOf(const T& aValue) const {
    for (int i = FCount - 1; i >= 0; --i)
      if (FComparer(FItems[static_cast<size_t>(i)], aValue) == 0) return i;
    return -1;
  }

  // The order of items that compare equal is not kept. Only the counted items take part; sorting
  // the zeroed room too would mix it with them.
  void Sort(const TComparer& aComparer = {}) {
    const TComparer& cmp = aComparer ? aComparer : FComparer;
    std::sort(FItems.begin(), FItems.begin() + FCount,
              [&](const T& a, const T& b) { return cmp(a, b) < 0; });
  }
  // True and the first equal item's index, or false and the insertion point.
  bool BinarySearch(const T& aValue, int& aIndex, const TComparer& aComparer = {}) const {
    // The list must already be sorted by this same comparer, otherwise the search may miss items
    // that are there.
    const TComparer& cmp = aComparer ? aComparer : FComparer;
    auto it = std::lower_bound(FItems.begin(), FItems.begin() + FCount, aValue,
                               [&](const T& a, const T& b) { return cmp(a, b) < 0; });
    aIndex = static_cast<int>(it - FItems.begin());
    return aIndex < FCount && cmp(FItems[static_cast<size_t>(aIndex)], aValue) == 0;
  }

  void TrimExcess() { SetCapacity(FCount); }
  // Copies the counted items only, without the spare capacity.
  virtual std::vector<T> ToArray() const {
    return std::vector<T>(FItems.begin(), FItems.begin() + FCount);
  }

  int GetCapacity() const { return static_cast<int>(FItems.size()); }
  // A capacity below the count first deletes the surplus items at the end, with their
  // notifications.
  void SetCapacity(int aValue) {
    if (aValue < 0) throw EArgumentOutOfRangeException();
    if (aValue < FCount) SetCount(aValue);
    Resize(aValue);
  }
  int GetCount() const { return FCount; }
  // Shrinking deletes from the end and notifies; growing exposes zeroed records and notifies
  // nobody. That relies on the room beyond the count being zero, which Resize and DoDelete see to.
  void SetCount(int aValue) {
    if (aValue < 0) throw EArgumentOutOfRangeException();
    if (aValue < FCount) {
      DeleteRange(aValue, FCount - aValue);
    } else if (aValue > FCount) {
      if (aValue > GetCapacity()) Resize(aValue);
      FCount = aValue;
    }
  }
  // Count aCount on an empty list whose items the caller writes next, all
  // of them, before any other use: they are not zeroed first.
  T* SetCountUnset(int aCount) {
    if (aCount < 0 || FCount != 0) throw EArgumentOutOfRangeException();
    // Dropping the old storage first makes the capacity equal to the count, so no unset room is
    // left beyond the count that a later SetCount could expose.
    decltype(FItems)().swap(FItems);
    FItems.resize(static_cast<size_t>(aCount));
    FCount = aCount;
    return FItems.data();
  }

  // Items 0..Count-1 lie here, sizeof(T) apart; nullptr when the list is empty.
  T* GetDataPointer() { return FCount > 0 ? FItems.data() : nullptr; }
  const T* GetDataPointer() const { return FCount > 0 ? FItems.data() : nullptr; }

  TEnumerator GetEnumerator() const { return DoGetEnumerator(); }
  // May be non-null on an empty list that has capacity; the end is taken from the count, not from
  // the vector's size.
  const T* begin() const { return FItems.data(); }
  const T* end() const { return FItems.data() + FCount; }

  TNotifyEvent OnNotify;

 protected:
  virtual TEnumerator DoGetEnumerator() const { return TEnumerator(this); }
  // Called after the list has changed. An override that does not call this one silences OnNotify.
  virtual void Notify(const T& aItem, TCollectionNotification aAction) {
    if (OnNotify) OnNotify(*this, aItem, aAction);
  }

 private:
  static TComparer DefaultComparer() {
    if constexpr (std::three_way_comparable<T>) {
      return [](const T& a, const T& b) {
        auto c = a <=> b;
        return c < 0 ? -1 : c > 0 ? 1 : 0;
      };
    } else {
      // Compares raw bytes, so padding counts towards equality and the order need not be a numeric
      // one.
      return [](const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)); };
    }
  }

  // a + b, negative when it overflows.
  static int Sum(int a, int b) {
    // Added as unsigned because signed overflow is undefined: 0x7FFFFFFF + 1 comes out negative
    // and GrowCapacity rejects it.
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
  }

  // Checked against the count, not the capacity, so spare room cannot be reached by index.
  void CheckIndex(int aIndex) const {
    if (aIndex < 0 || aIndex >= FCount) throw EArgumentOutOfRangeException();
  }

  void Grow(int aNeeded) {
    int cap = GrowCapacity(GetCapacity(), aNeeded);
    if (cap != GetCapacity()) Resize(cap);
  }

  // The items are copied out first, because the listeners are told only after the gap is closed
  // and the count lowered.
  void DoDelete(int aIndex, int aCount, TCollectionNotification aAction) {
    // Written as a subtraction, since aIndex + aCount could overflow.
    if (aIndex < 0 || aCount < 0 || aIndex > FCount - aCount) throw EArgumentOutOfRangeException();
    if (aCount == 0) return;
    T* data = FItems.data();
    std::vector<T> deleted(data + aIndex, data + aIndex + aCount);
    std::memmove(data + aIndex, data + aIndex + aCount,
                 sizeof(T) * static_cast<size_t>(FCount - aIndex - aCount));
    // The vacated slots are zeroed to keep the room beyond the count zero for a later SetCount.
    std::fill(data + (FCount - aCount), data + FCount, T{});
    FCount -= aCount;
    for (const T& v : deleted) Notify(v, aAction);
  }

  // Room beyond the count is zero.
  void Resize(int aCapacity) {
    const size_t old = FItems.size();
    FItems.resize(static_cast<size_t>(aCapacity));
    // The allocator leaves new records unset, so the added room is cleared here.
    if (FItems.size() > old) std::fill(FItems.begin() + static_cast<std::ptrdiff_t>(old), FItems.end(), T{});
  }

  // GetCapacity reads this size, so what std::vector itself reserves beyond it does not count.
  std::vector<T, pclListAllocator<T>> FItems;  // its size is the capacity
  int FCount = 0;
  TComparer FComparer;
};
