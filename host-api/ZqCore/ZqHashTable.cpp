#include "ZqCore/ZqHashTable.h"

#include <algorithm>

ZqHashTableClass::ZqHashTableClass(int aBucketCount)
    : p_Buckets(static_cast<size_t>(std::max(aBucketCount, 1))) {}

size_t ZqHashTableClass::BucketOf(int64_t aKey) const {
  return static_cast<uint64_t>(aKey) % p_Buckets.size();
}

void ZqHashTableClass::Add(int64_t aKey, int64_t aValue) {
  auto& bucket = p_Buckets[BucketOf(aKey)];
  for (auto& entry : bucket)
    if (entry.first == aKey) {
      entry.second = aValue;
      return;
    }
  bucket.emplace_back(aKey, aValue);
  ++p_Count;
}

bool ZqHashTableClass::Find(int64_t aKey, int64_t& aValue) const {
  for (const auto& entry : p_Buckets[BucketOf(aKey)])
    if (entry.first == aKey) {
      aValue = entry.second;
      return true;
    }
  return false;
}

void ZqHashTableClass::ClearValues() {
  for (auto& bucket : p_Buckets) bucket.clear();
  p_Count = 0;
}
