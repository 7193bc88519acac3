// The forecast of where and when a moving element will be: ribbons of
// square cells along its path, and the collision an element yields to.
#pragma once

#include <vector>

#include "ZqCore/ZqTypes.h"

class DeterminedStateClass;
class MovingElementClass;
struct IZqModelInstance;

// Size of a host model: its resource's bounding box, else the instance's
// height for all three; nothing without a model.
struct ModelSize {
  bool model = false, resource = false;
  double width = 0, height = 0, length = 0, minZ = 0;
};
ModelSize SizeOf(IZqModelInstance* aModel);

// Catch up with the recording, brake, or keep the time speed. Scoped, as
// the VCL layer has a TAction of its own.
namespace Element {
enum TAction { _Acc = 0, _Slow = 1, _Nothing = 2 };
}
using Element::_Acc;
using Element::_Nothing;
using Element::_Slow;

// A collision the element yields for: the partner, the element's own time
// at the conflicting cell and the partner's at its cell.
struct Tcoll {
  MovingElementClass* car = nullptr;
  double tself = -1;
  double tother = -1;
  bool carBody = false;
};

// One square cell in the plan, corners (smallest x, largest z), (largest x,
// largest z), (smallest x, smallest z), (largest x, smallest z).
struct TRibonElem {
  GLPointType ribPt1, ribPt2, ribPt3, ribPt4;
  double time = 0;
  DeterminedStateClass* State = nullptr;
  bool col = false;
  Element::TAction action = _Nothing;
  int line = 0, collumn = 0;

  GLPointType Centre() const {
    return GLPointType{(ribPt1.x + ribPt4.x) / 2, ribPt1.y, (ribPt1.z + ribPt4.z) / 2, 1};
  }
  // Strictly inside, in the plan.
  bool HoldsStrictly(const GLPointType& aPoint) const {
    return ribPt1.x < aPoint.x && aPoint.x < ribPt4.x && ribPt4.z < aPoint.z && aPoint.z < ribPt1.z;
  }
  // Lower edges in, upper edges out.
  bool Holds(const GLPointType& aPoint) const {
    return ribPt1.x <= aPoint.x && aPoint.x < ribPt4.x && ribPt4.z <= aPoint.z && aPoint.z < ribPt1.z;
  }
};

// The cell of side aSide around aCentre.
TRibonElem RibbonCell(const GLPointType& aCentre, double aSide);

using TRibon = std::vector<TRibonElem>;
using TMovingElemList = std::vector<MovingElementClass*>;
