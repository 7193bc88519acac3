#include "model/SpatialTransformation.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "ZqCore/ZqGeometry.h"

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

std::unique_ptr<SpatialTransformationClass> SpatialTransformationClass::Clone() const {
  return std::make_unique<SpatialTransformationClass>(*this);
}
