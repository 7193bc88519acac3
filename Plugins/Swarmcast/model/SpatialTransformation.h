// How a simulation's coordinates are placed in the host world: rotation,
// scale about a centre, axis orientation and translation, optionally only
// inside a target zone.
#pragma once

#include <functional>
#include <memory>

#include "ZqCore/ZqTypes.h"
#include "model/MicroSimUtils.h"

class ElementClass;
class SimulationClass;

class SpatialTransformationClass {
 public:
  SpatialTransformationClass();

  GLPointType p_rotation;  // z: angle about the vertical axis, in angularUnit
  double p_scale = 1;
  GLPointType p_center;    // NaN x or y: not set
  bool automaticCenter = false;
  GLPointType translation;  // x to host x, y to host z, z a height offset
  CoordinateSystemType coordSys = _Local;
  OrientationType north = _oY;
  OrientationType east = _oX;
  AngularUnitType angularUnit = _Degree;
  bool active = true;
  TDoubleRect targetZone;

  double GetScale() const { return p_scale; }
  // Only 0 < x < 100 is kept.
  void SetScale(double x);
  double GetAngle(AngularUnitType aUnit) const;
  void SetAngle(AngularUnitType aUnit, double aValue);
  // After north (or east) moved to the other axis, points the other one to
  // the positive direction of the perpendicular axis.
  void UpdateNorthEast(bool isNorthNew);
  // Everything but automaticCenter, targetZone and angularUnit to defaults.
  void Reset();
  bool CenterNotInitialized() const;
  double OrientateYaw(double aYaw) const;
  double GetAngleRadians() const { return GetAngle(_Radian); }
  // The rotation and scaling centre, oriented and moved like the points.
  GLPointType GetCenter() const;
  // A simulation point placed in the host world's plan; the height offset
  // (translation.z) is left to the caller.
  GLPointType GetTranslatedPlanPosition(const GLPointType& aPoint) const;
  std::unique_ptr<SpatialTransformationClass> Clone() const;

 private:
  // With world coordinates, the project's origin taken off the plan point.
  void ToProjectOrigin(GLPointType& aPoint) const;
};

// left <= x <= right and z between top and bottom, in either order; a NaN
// coordinate is outside.
bool IsInTargetZone(const TDoubleRect& aZone, const GLPointType& aPoint);

// Whether the two orientations lie on different axes.
bool ExchangeXY(OrientationType a, OrientationType b);

// The turn (0 to 2 pi, in the sense SetAngle turns) that brings the plan direction from A to D onto the
// one from A to B: A and B are host scene positions (z the depth, H - plan
// y), D a plan position (x, plan y in z). 0 when A meets B or D.
double GetAngleRotation(const TPoint3D& A, const TPoint3D& B, const GLPointType& D, double H);

// aAngle less a half turn when that brings aElement's plan position at
// aTime nearer to aTarget (a plan point), else aAngle. The simulation's
// global rotation is left as it was.
double CheckPIRotation(const GLPointType& aTarget, ElementClass& aElement, double aAngle, double aTime);

// Fits the simulation's global transformation to its fixed elements bound
// to host instances (IsOneElementAssociated) at plan time aTime: the first
// element onto its instance; with two or more, turned so that the second
// lies towards its own; with three, half a turn more when that brings the
// third nearer. aStepped runs after each step of the animated turn and
// after the first placement with three elements (a repaint). False, and
// nothing changed, without a bound element.
bool TranslateWithAssociatedElements(SimulationClass& aSimulation, double aTime, double H,
                                     const std::function<void()>& aStepped);
