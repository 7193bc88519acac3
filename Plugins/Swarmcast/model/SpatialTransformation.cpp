#include "model/SpatialTransformation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginCore/ZqCoordinates.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimUtils.h"

SpatialTransformationClass::SpatialTransformationClass() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  p_center = GLPointType{nan, nan, nan, 0};
  SetScale(1);
}

void SpatialTransformationClass::SetScale(double x) {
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
