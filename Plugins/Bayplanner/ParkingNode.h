// The nodes of a lot drawing's elements: a position in the drawing's plan
// (metres, x right, y up) held in scene axes (z = -y), and for curve nodes
// the centre of the arc that starts there.
#pragma once

#include <cstdint>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

class ParkingNodeClass : public TObject {
 public:
  ParkingNodeClass(int32_t aNumber, double aX, double aY);

  virtual Owned<ParkingNodeClass> Clone() const = 0;
  // Gives aNode this node's z and unscaled position.
  void Copy(ParkingNodeClass& aNode) const;

  double GetX() const { return scale * p_x; }
  double GetY() const { return p_y; }
  double GetZ() const { return p_z; }
  // The scaled position, single precision, w = 1.
  GLPointType GetPosition() const;
  void SetScale(double aScale) { scale = aScale; }

  int32_t number = 0;
  double scale = 1;
  double p_x = 0, p_y = 0, p_z = 0;
  GLPointType p_position;  // unscaled (p_x, 0, p_z)
};

class ParkingNodeStraightClass final : public ParkingNodeClass {
 public:
  using ParkingNodeClass::ParkingNodeClass;
  Owned<ParkingNodeClass> Clone() const override;
};

class ParkingNodeEndClass final : public ParkingNodeClass {
 public:
  using ParkingNodeClass::ParkingNodeClass;
  Owned<ParkingNodeClass> Clone() const override;
};

class ParkingNodeCurveClass final : public ParkingNodeClass {
 public:
  // aCx, aCy: the arc's centre in the plan, y up.
  ParkingNodeCurveClass(int32_t aNumber, double aX, double aY, double aCx, double aCy);
  Owned<ParkingNodeClass> Clone() const override;

  double GetCxScaled() const { return scale * p_cx; }
  double GetCyScaled() const { return scale * p_cy; }

  double p_cx = 0, p_cy = 0;
};
