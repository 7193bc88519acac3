/*
 * Builds the nodes of a lot drawing and clones them by their own class. Plan y is stored only as z
 * with its sign reversed, so p_y stays 0, and a clone made from GetY gets its true z only through
 * the Copy call that follows.
 */
#include "ParkingNode.h"

// A node at plan (3, 12) gets p_z = -12 and p_position (3, 0, -12, 1).
ParkingNodeClass::ParkingNodeClass(int32_t aNumber, double aX, double aY)
    : number(aNumber),
      p_x(aX),
      p_z(-aY),
      p_position{static_cast<float>(aX), 0.0f, static_cast<float>(-aY), 1.0f} {}

void ParkingNodeClass::Copy(ParkingNodeClass& aNode) const {
  aNode.p_z = p_z;
  aNode.p_position = p_position;
}

GLPointType ParkingNodeClass::GetPosition() const {
  return {static_cast<float>(GetX()), static_cast<float>(GetY()), static_cast<float>(GetZ()), 1.0f};
}

namespace {

// The constructor takes the plan y, which a clone rebuilds from GetY; Copy
// then restores z from the source.
template <class Node>
Owned<ParkingNodeClass> CloneNode(const ParkingNodeClass& aSource) {
  Owned<ParkingNodeClass> node = Create<Node>(aSource.number, aSource.GetX(), aSource.GetY());
  aSource.Copy(*node);
  return node;
}

}  // namespace

Owned<ParkingNodeClass> ParkingNodeStraightClass::Clone() const { return CloneNode<ParkingNodeStraightClass>(*this); }

Owned<ParkingNodeClass> ParkingNodeEndClass::Clone() const { return CloneNode<ParkingNodeEndClass>(*this); }

ParkingNodeCurveClass::ParkingNodeCurveClass(int32_t aNumber, double aX, double aY, double aCx, double aCy)
    : ParkingNodeClass(aNumber, aX, aY), p_cx(aCx), p_cy(aCy) {}

Owned<ParkingNodeClass> ParkingNodeCurveClass::Clone() const {
  // CloneNode cannot serve here, because this constructor also takes the arc's centre.
  auto node = Create<ParkingNodeCurveClass>(number, GetX(), GetY(), p_cx, p_cy);
  Copy(*node);
  return node;
}
