/*
 * Places simulation points in the host's plan and fits that placement to elements bound to host
 * instances. A point is oriented, moved to the project origin, scaled, turned and translated, in
 * that order; the centre goes through the first two steps as well, so both lie in one frame. The
 * fitting code has no separate solver: it writes trial translations and angles into the
 * simulation's global transformation, calls Update2DPosition and reads p_Position2D back. Results
 * therefore depend on what that shared object holds at each call.
 */
#include "model/SpatialTransformation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "model/MicroSimUtils.h"

SpatialTransformationClass::SpatialTransformationClass() {
  // NaN marks the centre as not set. Such an object can still place points as long as its scale is
  // 1 and its angle 0, because GetCenter is then not called.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  p_center = GLPointType{nan, nan, nan, 0};
  SetScale(1);
}

void SpatialTransformationClass::SetScale(double x) {
  // A value out of range, or NaN, is ignored without notice and the previous scale stays.
  if (x > 0 && x < 100) p_scale = x;
}

double SpatialTransformationClass::GetAngle(AngularUnitType aUnit) const {
  double angle = p_rotation.z;
  if (aUnit == angularUnit) return angle;
  return aUnit == _Radian ? DegToRad(angle) : RadToDeg(angle);
}

void SpatialTransformationClass::SetAngle(AngularUnitType aUnit, double aValue) {
  if (aUnit != angularUnit)
    aValue = angularUnit == _Radian ? DegToRad(aValue) : RadToDeg(aValue);
  p_rotation.z = static_cast<float>(aValue);
}

void SpatialTransformationClass::UpdateNorthEast(bool isNorthNew) {
  // Both cases read north. When east is the new one, north still holds its old axis, so the target
  // is the axis east has just left: with north _oY and east moved to _oY, north becomes _oX.
  // Calling this after a mere change of sign would move the other direction too.
  OrientationType target = (north == _Xo || north == _oX) ? _oY : _oX;
  if (isNorthNew)
    east = target;
  else
    north = target;
}

void SpatialTransformationClass::Reset() {
  active = true;
  p_rotation = {};
  SetScale(1);
  translation = {};
  p_center = {};
  coordSys = _Local;
  north = _oY;
  east = _oX;
}

bool SpatialTransformationClass::CenterNotInitialized() const {
  return std::isnan(p_center.x) || std::isnan(p_center.y);
}

double SpatialTransformationClass::OrientateYaw(double aYaw) const {
  constexpr double pi = std::numbers::pi;
  // Four of the pairs negate the yaw and three only shift it. The pair _Yo with _oX, and two
  // directions on one axis, fall through to the unchanged yaw. Results are not reduced to one
  // turn: 3 pi / 2 with _oY and _Xo gives 5 pi / 2.
  if (north == _oY && east == _Xo) return aYaw + pi;
  if (north == _oY && east == _oX) return pi - aYaw;
  if (north == _Yo && east == _Xo) return -aYaw;
  if (north == _oX && east == _Yo) return -pi / 2 - aYaw;
  if (north == _oX && east == _oY) return aYaw + pi / 2;
  if (north == _Xo && east == _Yo) return aYaw - pi / 2;
  if (north == _Xo && east == _oY) return pi / 2 - aYaw;
  return aYaw;
}

void SpatialTransformationClass::ToProjectOrigin(GLPointType& aPoint) const {
  if (coordSys != _World) return;
  IZqProjectForRoad* project = ZqOpenProject();
  IZqCoordinateSystemOption* option = project ? project->GetCoordinateSystemOption() : nullptr;
  if (!option) return;
  aPoint.x = static_cast<float>(aPoint.x - option->GetWorldOffsetX());
  aPoint.z = static_cast<float>(aPoint.z - option->GetWorldOffsetZ());
}

GLPointType SpatialTransformationClass::GetCenter() const {
  GLPointType c;
  if (automaticCenter) {
    double h = theApplicationServices ? theApplicationServices->GetHeightReference() : 0;
    // The zone's middle is mirrored at the height reference: Top 20, Bottom 40 and a reference of
    // 100 give z = 70.
    c = GLPointType{static_cast<float>((targetZone.Left + targetZone.Right) / 2), 0,
                    static_cast<float>(h - (targetZone.Top + targetZone.Bottom) / 2), 0};
  } else {
    assert(!CenterNotInitialized() && "transformation centre not set");
    c = p_center;
  }
  c = OrientatePoint(c, north, east);
  ToProjectOrigin(c);
  return c;
}

GLPointType SpatialTransformationClass::GetTranslatedPlanPosition(const GLPointType& aPoint) const {
  GLPointType q = OrientatePoint(aPoint, north, east);
  ToProjectOrigin(q);
  // Scaling keeps the centre fixed and covers the height y too: with the centre at x 10 and a
  // scale of 2, x 14 becomes 18.
  if (p_scale != 1) {
    GLPointType c = GetCenter();
    const float s = static_cast<float>(p_scale);
    q.x = c.x + (q.x - c.x) * s;
    q.y = c.y + (q.y - c.y) * s;
    q.z = c.z + (q.z - c.z) * s;
  }
  double angle = GetAngleRadians();
  if (angle != 0) {
    GLPointType c = GetCenter();
    TGLMatrix4f m = ZqRotateMatrixAboutAxis(RadToDeg(angle), GLPointType{0, 1, 0, 0});
    const float dx = q.x - c.x, dy = q.y - c.y, dz = q.z - c.z;
    q.x = c.x + m.At(0, 0) * dx + m.At(0, 1) * dy + m.At(0, 2) * dz;
    q.y = c.y + m.At(1, 0) * dx + m.At(1, 1) * dy + m.At(1, 2) * dz;
    q.z = c.z + m.At(2, 0) * dx + m.At(2, 1) * dy + m.At(2, 2) * dz;
  }
  // Added last, so the translation is neither scaled nor turned; placeFirst in
  // TranslateWithAssociatedElements relies on this. The y member moves the point along z.
  q.x += translation.x;
  q.z += translation.y;
  return q;
}

bool IsInTargetZone(const TDoubleRect& aZone, const GLPointType& aPoint) {
  const double x = aPoint.x, z = aPoint.z;
  const double low = std::min(aZone.Top, aZone.Bottom), high = std::max(aZone.Top, aZone.Bottom);
  return aZone.Left <= x && x <= aZone.Right && low <= z && z <= high;
}

std::unique_ptr<SpatialTransformationClass> SpatialTransformationClass::Clone() const {
  return std::make_unique<SpatialTransformationClass>(*this);
}

bool ExchangeXY(OrientationType a, OrientationType b) {
  auto value = [](OrientationType o) {
    switch (o) {
      case _Xo: return -1;
      case _oX: return 1;
      case _Yo: return -2;
      case _oY: return 2;
    }
    return 0;
  };
  // X directions have odd values and Y directions even ones, so the sum is odd just when the axes
  // differ. The test is against 0 because a negative odd sum, such as -1 + -2, leaves -1.
  return (value(a) + value(b)) % 2 != 0;
}

double GetAngleRotation(const TPoint3D& A, const TPoint3D& B, const GLPointType& D, double H) {
  const double ax = A.x, ay = H - A.z;
  const double ux = B.x - ax, uy = (H - B.z) - ay;
  const double vx = D.x - ax, vy = D.z - ay;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu == 0 || lv == 0) return 0;
  // Rounding can push the quotient just past 1, where acos would return NaN.
  const double c = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
  const double angle = std::acos(c);
  // The upward component of v x u with plan y as the scene's third axis:
  // positive where the transformation's own turn carries v onto u.
  return vy * ux - vx * uy > 0 ? angle : 2 * std::numbers::pi - angle;
}

double CheckPIRotation(const GLPointType& aTarget, ElementClass& aElement, double aAngle, double aTime) {
  SimulationClass* simulation = aElement.GetParentSimulation();
  if (!simulation) return aAngle;
  SpatialTransformationClass& global = *simulation->GetBasicTransform();
  // Taken as the position for aAngle, so the caller must have run Update2DPosition with that angle
  // and time just before. Afterwards the element keeps the position of the half-turned trial; only
  // the rotation is put back.
  const GLPointType p0 = aElement.p_Position2D;
  const GLPointType rotation = global.p_rotation;
  global.SetAngle(_Radian, aAngle - std::numbers::pi);
  aElement.Update2DPosition(aTime, simulation->GetZone());
  const GLPointType p1 = aElement.p_Position2D;
  global.p_rotation = rotation;
  auto distance = [&](const GLPointType& p) {
    return std::hypot(aTarget.x - p.x, aTarget.y - p.y, aTarget.z - p.z);
  };
  return distance(p0) > distance(p1) ? aAngle - std::numbers::pi : aAngle;
}

bool TranslateWithAssociatedElements(SimulationClass& aSimulation, double aTime, double H,
                                     const std::function<void()>& aStepped) {
  const std::vector<int> bound = aSimulation.IsOneElementAssociated();
  if (bound.empty()) return false;
  ElementsClass& elements = *aSimulation.GetElements();
  std::vector<ElementClass*> e;
  std::vector<IZqModelInstance*> m;
  for (int index : bound) {
    e.push_back(elements.GetElement(index));
    m.push_back(e.back()->GetModel());
  }
  SpatialTransformationClass& global = *aSimulation.GetBasicTransform();
  // Turning needs a centre: the middle of the simulation's states.
  if (!global.automaticCenter && global.CenterNotInitialized()) aSimulation.SetCenter();
  // If SetCenter left the centre unset, the origin serves, since GetCenter asserts on NaN.
  if (!global.automaticCenter && global.CenterNotInitialized()) global.p_center = {0, 0, 0, 0};
  const TDoubleRect& zone = aSimulation.GetZone();
  // A host instance's plan point: its position with the depth as plan y.
  auto planPoint = [H](IZqModelInstance* instance) {
    const TPoint3D p = instance->GetPosition();
    return GLPointType{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(H - p.z), 0};
  };
  // Measures the first element with no translation and takes the remaining gap to its instance as
  // the translation. It has to run again after a change of angle, because turning about the centre
  // moves this element as well.
  auto placeFirst = [&] {
    global.translation.x = 0;
    global.translation.y = 0;
    e[0]->Update2DPosition(aTime, zone);
    const GLPointType target = planPoint(m[0]);
    global.translation.x = target.x - e[0]->p_Position2D.x;
    global.translation.y = target.z - e[0]->p_Position2D.z;
  };
  // A rough translation first, from the element's own state.
  const GLPointType o = OrientatePoint(e[0]->p_Current2DState.GetPointPos(), global.north, global.east);
  const GLPointType target = planPoint(m[0]);
  global.translation.x = target.x - o.x;
  global.translation.y = target.z - o.z;
  if (e.size() >= 2) {
    e[1]->Update2DPosition(aTime, zone);
    const GLPointType d = e[1]->p_Position2D;
    double theta = 0;
    // Two elements on the same instance give no direction to turn to, so the angle becomes 0.
    if (m[0] != m[1]) theta = GetAngleRotation(m[0]->GetLocation(), m[1]->GetLocation(), d, H);
    // The turn is shown in a hundred steps from the angle the simulation had.
    const double step = (theta > std::numbers::pi ? 1 : -1) * theta / 100;
    for (int n = 0; step != 0 && n < 1000 && std::abs(global.GetAngle(_Radian)) < std::abs(theta); ++n) {
      global.SetAngle(_Radian, global.GetAngle(_Radian) + step);
      if (aStepped) aStepped();
    }
    // Sets the exact angle wherever the stepping ended, also when no step ran.
    global.SetAngle(_Radian, theta);
    if (e.size() >= 3) {
      placeFirst();
      if (aStepped) aStepped();
      // The third as the plan view now shows it.
      e[2]->Update2DPosition(aTime, zone);
      global.SetAngle(_Radian, CheckPIRotation(planPoint(m[2]), *e[2], global.GetAngle(_Radian), aTime));
    }
  }
  // Final placement for the angle now chosen; with a single element it is the only exact one.
  placeFirst();
  return true;
}
