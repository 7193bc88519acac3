// The model's clouds: an owning list (removing or clearing frees them)
// with searches over all its clouds.
#pragma once

#include <vector>

#include "model/pclPointCloudProxy.h"

class pclPointCloudProxyListClass : public TObject {
 public:
  void BeforeDestruction() override;

  int Count() const { return static_cast<int>(p_Items.size()); }
  // Indexes from 0; "Argument out of range" outside the list.
  pclPointCloudProxyClass* Items(int i) const;
  pclPointCloudProxyClass* operator[](int i) const { return Items(i); }
  pclPointCloudProxyClass* Add(Owned<pclPointCloudProxyClass> aCloud);
  // 0 <= i <= Count.
  pclPointCloudProxyClass* Insert(int i, Owned<pclPointCloudProxyClass> aCloud);
  // -1 when absent.
  int IndexOf(const pclPointCloudProxyClass* aCloud) const;
  // Frees cloud i.
  void Delete(int i);
  // Frees the cloud when it is in the list; answers its former index, -1
  // when absent.
  int Remove(const pclPointCloudProxyClass* aCloud);
  // Takes the cloud out without freeing it; nullptr when absent.
  Owned<pclPointCloudProxyClass> Extract(const pclPointCloudProxyClass* aCloud);
  void Clear();

  auto begin() const { return p_Items.begin(); }
  auto end() const { return p_Items.end(); }

  // Each cloud's search in list order, up to the first cloud that answers
  // false; the answer is the last cloud's, true for an empty list.
  bool SearchPointsBy(pclCustomRegionClass* aRegion, pclHitPointCallbackProc aHitPointCallbackProc, void* aData);
  bool SearchPointsEx(const std::vector<pclCustomRegionClass*>& aRegions, int aHighestIndex,
                      pclHitPointCallbackProc aHitPointCallbackProc, void* aData);

 private:
  void CheckIndex(int i, int aLast) const;
  std::vector<Owned<pclPointCloudProxyClass>> p_Items;
};
