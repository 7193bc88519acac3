// What a fuzz input left in an octree store, told on standard error when
// TV_FUZZ_SHOW_STORE is set, so that tools/run-fuzz.sh can check that a
// seed input still splits a leaf: a leaf smaller than the store's first
// root can only come from a split (growth makes cubes larger).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "pclTestReaderTarget.h"

inline void pclFuzzShowStore(const pclTestReaderTargetClass& aTarget) {
  static const bool show = std::getenv("TV_FUZZ_SHOW_STORE") != nullptr;
  if (!show) return;
  auto* cloud = dynamic_cast<pclPointCloudClass*>(aTarget.Store.get());
  if (!cloud || !cloud->GetRoot()) return;
  const double firstRoot = Create<pclPointCloudClass>(aTarget.CreatedWith)->GetRoot()->CubeSize();
  int leaves = 0, split = 0;
  Owned<pclOctreeLeafIteratorClass> all = cloud->GetOctreeLeafIterator();
  for (pclOctreeCustomLeafClass* leaf : *all) {
    ++leaves;
    if (leaf->CubeSize() < firstRoot * 0.75) ++split;
  }
  std::fprintf(stderr, "store: %d records in %d leaves (at most %d a leaf), %d of them split off\n",
               cloud->GetNumberOfPoints(), leaves, pclOctreeLeafClass::MaxPoints, split);
}
