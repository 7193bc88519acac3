// Compares two octree stores: the shape, every leaf's records and their
// global numbers, and each point and colour by its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "stores/pclOctree.h"
#include "TestHost.h"

// The shape, every leaf's records and their global numbers.
inline std::string Describe(pclOctreeNodeClass* aNode) {
  std::string text;
  // A std::function, so that the lambda can call itself by name for each child.
  std::function<void(pclOctreeNodeClass*, int)> walk = [&](pclOctreeNodeClass* node, int depth) {
    text += std::to_string(depth) + ":" + std::to_string(node->Centroid().x) + "," +
            std::to_string(node->Centroid().y) + "," + std::to_string(node->Centroid().z) + "/" +
            std::to_string(node->CubeSize());
    if (auto* branch = dynamic_cast<pclOctreeBranchClass*>(node)) {
      text += " branch\n";
      for (int i = 1; i <= 8; ++i)
        if (pclOctreeNodeClass* child = branch->GetNode(i)) {
          // Slots count from 1 and null ones print nothing, so a missing octant shows as a gap in
          // the numbers that begin the lines.
          text += std::to_string(i) + ">";
          walk(child, depth + 1);
        }
      return;
    }
    // What is no branch has to be a leaf of either kind; both share this base.
    auto* leaf = ZqMust(dynamic_cast<pclOctreeCustomLeafClass*>(node));
    text += dynamic_cast<pclOctreeMinLeafClass*>(node) ? " min" : " leaf";
    text += " base " + std::to_string(leaf->BaseIndex()) + " n " + std::to_string(leaf->GetNumberOfPoints()) + "\n";
  };
  if (aNode) walk(aNode, 0);
  return text;
}

inline void ExpectSameStore(pclPointCloudClass& aOneByOne, pclPointCloudClass& aBulk) {
  // Fatal, since the loop below asks aBulk for indexes counted from aOneByOne.
  ASSERT_EQ(aBulk.GetNumberOfPoints(), aOneByOne.GetNumberOfPoints());
  EXPECT_EQ(aBulk.NumberOfDroppedPoints(), aOneByOne.NumberOfDroppedPoints());
  EXPECT_EQ(Describe(aBulk.GetRoot()), Describe(aOneByOne.GetRoot()));
  for (int i = 1; i <= aOneByOne.GetNumberOfPoints(); ++i) {
    const GLPointType3 a = aOneByOne.GetPoint(i), b = aBulk.GetPoint(i);
    const TColor4B ca = aOneByOne.GetColor(i), cb = aBulk.GetColor(i);
    // Bytes and not ==, so equal NaN patterns match while 0.0 and -0.0 differ.
    if (std::memcmp(&a, &b, sizeof a) != 0 || std::memcmp(&ca, &cb, sizeof ca) != 0) {
      ADD_FAILURE() << "point " << i << " differs";
      // One shifted record would make the later ones differ too; the first is enough.
      return;
    }
  }
}

