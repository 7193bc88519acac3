/*
 * Chains entries through indices into one growing vector instead of pointers, so links survive
 * when that vector reallocates. Add and Find walk the chain that BucketOf picks, and ClearValues
 * must reset heads and entries together or heads would point at missing entries.
 */
#include "ZqCore/ZqHashTable.h"

#include <algorithm>

ZqHashTableClass::ZqHashTableClass(int aBucketCount) : p_BucketCount(std::max(aBucketCount, 1)) {}

size_t ZqHashTableClass::BucketOf(int64_t aKey) const {
  // Unsigned arithmetic keeps negative keys from giving a negative bucket.
  return static_cast<uint64_t>(aKey) % static_cast<uint64_t>(p_BucketCount);
}

void ZqHashTableClass::Add(int64_t aKey, int64_t aValue) {
  if (p_Heads.empty()) p_Heads.assign(static_cast<size_t>(p_BucketCount), -1);
  int32_t& head = p_Heads[BucketOf(aKey)];
  for (int32_t at = head; at >= 0; at = p_Entries[static_cast<size_t>(at)].Next)
    if (p_Entries[static_cast<size_t>(at)].Key == aKey) {
      p_Entries[static_cast<size_t>(at)].Value = aValue;
      return;
    }
  // New keys go first in their bucket: lookups of recent keys end soonest.
  p_Entries.push_back({aKey, aValue, head});
  head = static_cast<int32_t>(p_Entries.size() - 1);
}

bool ZqHashTableClass::Find(int64_t aKey, int64_t& aValue) const {
  // Before the first Add there are no buckets to index.
  if (p_Heads.empty()) return false;
  for (int32_t at = p_Heads[BucketOf(aKey)]; at >= 0; at = p_Entries[static_cast<size_t>(at)].Next)
    if (p_Entries[static_cast<size_t>(at)].Key == aKey) {
      aValue = p_Entries[static_cast<size_t>(at)].Value;
      return true;
    }
  return false;
}

void ZqHashTableClass::ClearValues() {
  std::fill(p_Heads.begin(), p_Heads.end(), -1);
  p_Entries.clear();
}
