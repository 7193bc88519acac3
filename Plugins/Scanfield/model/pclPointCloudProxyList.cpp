/*
 * Keeps point clouds in order and owns them, so a cloud lives until it is deleted, removed,
 * cleared or extracted. Adding goes through the one insert path, and removing by pointer looks up
 * the index first, so range checks stay in one place. Pointers handed out are borrowed and end
 * with the cloud. The two searches share one loop and pass their arguments unchanged to the clouds
 * in turn.
 */
#include "model/pclPointCloudProxyList.h"

#include <algorithm>

#include "stores/pclList.h"

void pclPointCloudProxyListClass::BeforeDestruction() {
  Clear();
  TObject::BeforeDestruction();
}

void pclPointCloudProxyListClass::CheckIndex(int i, int aLast) const {
  // aLast is inclusive: Insert passes Count() to allow the end, the others Count() - 1, which is
  // -1 for an empty list and so refuses every index.
  if (i < 0 || i > aLast) throw EArgumentOutOfRangeException();
}

pclPointCloudProxyClass* pclPointCloudProxyListClass::Items(int i) const {
  CheckIndex(i, Count() - 1);
  return p_Items[static_cast<size_t>(i)].get();
}

pclPointCloudProxyClass* pclPointCloudProxyListClass::Add(Owned<pclPointCloudProxyClass> aCloud) {
  return Insert(Count(), std::move(aCloud));
}

pclPointCloudProxyClass* pclPointCloudProxyListClass::Insert(int i, Owned<pclPointCloudProxyClass> aCloud) {
  CheckIndex(i, Count());
  ZQ_ASSERT(aCloud != nullptr);
  return p_Items.insert(p_Items.begin() + i, std::move(aCloud))->get();
}

int pclPointCloudProxyListClass::IndexOf(const pclPointCloudProxyClass* aCloud) const {
  auto it = std::find_if(p_Items.begin(), p_Items.end(), [&](const auto& item) { return item.get() == aCloud; });
  return it == p_Items.end() ? -1 : static_cast<int>(it - p_Items.begin());
}

void pclPointCloudProxyListClass::Delete(int i) {
  CheckIndex(i, Count() - 1);
  // Out of the list before it is freed, so that nothing met while freeing
  // finds it there.
  Owned<pclPointCloudProxyClass> cloud = std::move(p_Items[static_cast<size_t>(i)]);
  // The slot holds an empty pointer until this erase; the cloud itself is freed on return, when
  // the local goes.
  p_Items.erase(p_Items.begin() + i);
}

int pclPointCloudProxyListClass::Remove(const pclPointCloudProxyClass* aCloud) {
  const int i = IndexOf(aCloud);
  if (i >= 0) Delete(i);
  return i;
}

Owned<pclPointCloudProxyClass> pclPointCloudProxyListClass::Extract(const pclPointCloudProxyClass* aCloud) {
  const int i = IndexOf(aCloud);
  if (i < 0) return nullptr;
  Owned<pclPointCloudProxyClass> cloud = std::move(p_Items[static_cast<size_t>(i)]);
  p_Items.erase(p_Items.begin() + i);
  return cloud;
}

void pclPointCloudProxyListClass::Clear() {
  // The local takes all the clouds, so Count() is already 0 when they are freed on return.
  std::vector<Owned<pclPointCloudProxyClass>> items = std::move(p_Items);
  p_Items.clear();
}

namespace {

template <class Items, class Search>
bool SearchEachCloud(const Items& aItems, Search aSearch) {
  bool result = true;
  // A search must not add or remove clouds, as that would invalidate the iterators of this loop.
  for (const auto& cloud : aItems) {
    result = aSearch(*cloud);
    if (!result) break;
  }
  return result;
}

}  // namespace

bool pclPointCloudProxyListClass::SearchPointsBy(pclCustomRegionClass* aRegion,
                                                 pclHitPointCallbackProc aHitPointCallbackProc, void* aData) {
  return SearchEachCloud(p_Items, [&](pclPointCloudProxyClass& aCloud) {
    return aCloud.SearchPointsBy(aRegion, aHitPointCallbackProc, aData);
  });
}

bool pclPointCloudProxyListClass::SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions,
                                                 int aHighestIndex, pclHitPointCallbackProc aHitPointCallbackProc,
                                                 void* aData) {
  return SearchEachCloud(p_Items, [&](pclPointCloudProxyClass& aCloud) {
    return aCloud.SearchPointsEx(aRegions, aHighestIndex, aHitPointCallbackProc, aData);
  });
}
