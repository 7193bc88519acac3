// A hash table of integer keys and integer values with a fixed number of
// buckets, chosen at creation (a prime spreads keys best). The buckets cost
// one integer each, taken at the first Add.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

class ZQ_API ZqHashTableClass : public TObject {
 public:
  // A count below 1 is taken as 1.
  explicit ZqHashTableClass(int aBucketCount);

  // Stores aValue under aKey; a key already present gets the new value.
  void Add(int64_t aKey, int64_t aValue);
  // True, with the value, when aKey is present; aValue is untouched otherwise.
  bool Find(int64_t aKey, int64_t& aValue) const;

  // Objects are keyed by their address.
  void Add(const void* aKey, int64_t aValue) { Add(KeyOf(aKey), aValue); }
  bool Find(const void* aKey, int64_t& aValue) const { return Find(KeyOf(aKey), aValue); }

  // Number of keys stored.
  int GetCount() const { return static_cast<int>(p_Entries.size()); }
  int GetBucketCount() const { return p_BucketCount; }
  // Removes every key; the bucket count stays.
  void ClearValues();

 private:
  struct EntryType {
    int64_t Key, Value;
    int32_t Next;  // the bucket's next entry, -1 at its end
  };
  static int64_t KeyOf(const void* p) { return reinterpret_cast<intptr_t>(p); }
  size_t BucketOf(int64_t aKey) const;

  int p_BucketCount;
  std::vector<int32_t> p_Heads;  // each bucket's first entry, -1 when empty
  std::vector<EntryType> p_Entries;
};
