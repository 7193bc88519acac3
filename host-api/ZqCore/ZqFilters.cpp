#include "ZqCore/ZqFilters.h"

#include <algorithm>
#include <cmath>
#include <limits>

TAverageFilterClass::TAverageFilterClass(int aWindow)
    : p_Values(static_cast<size_t>(std::max(aWindow, 1)), 0.0) {}

void TAverageFilterClass::Push(double aValue) {
  if (p_Count == p_Values.size()) {
    p_Sum -= p_Values[p_Next];
  } else {
    ++p_Count;
  }
  p_Values[p_Next] = aValue;
  p_Sum += aValue;
  p_Next = (p_Next + 1) % p_Values.size();
  // Recompute now and then so that rounding does not pile up in the sum.
  if (p_Next == 0) {
    p_Sum = 0;
    for (size_t i = 0; i < p_Count; ++i) p_Sum += p_Values[i];
  }
}

double TAverageFilterClass::FGetAveVal() const {
  return p_Count ? p_Sum / static_cast<double>(p_Count) : 0.0;
}

void TAverageFilterClass::Clear() {
  p_Next = p_Count = 0;
  p_Sum = 0;
}

AccelerationFilterClass::AccelerationFilterClass(double aMaxAcceleration, double aMaxVelocity,
                                                 double aMinimum, double aMaximum)
    : p_MaxAcceleration(aMaxAcceleration),
      p_MaxVelocity(aMaxVelocity),
      p_Minimum(aMinimum),
      p_Maximum(aMaximum) {}

void AccelerationFilterClass::ResetValues(double aPosition, double aDefaultStep) {
  p_Position = aPosition;
  p_Speed = 0;
  p_DefaultStep = aDefaultStep;
}

double AccelerationFilterClass::FilterOrderInput(double aDt, double aInput) {
  constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  double dt = (aDt > 0 && std::isfinite(aDt)) ? aDt : p_DefaultStep;
  if (!(dt > 0) || std::isnan(aInput)) return p_Position;
  double acceleration = p_MaxAcceleration > 0 ? p_MaxAcceleration : kNoLimit;
  double velocity = p_MaxVelocity > 0 ? p_MaxVelocity : kNoLimit;
  double target = std::max(p_Minimum, std::min(p_Maximum, aInput));

  // The speed wanted now: towards the target, no faster than allowed, than
  // reaches it within this step, or than still stops at it in time when it
  // slows by acceleration * dt a step from the next step on.
  double error = target - p_Position;
  double distance = std::fabs(error);
  double braking = kNoLimit;
  if (std::isfinite(acceleration)) {
    double unit = acceleration * dt * dt;
    braking = acceleration * dt * (std::sqrt(0.25 + 2.0 * distance / unit) - 0.5);
  }
  double wanted = std::min({velocity, distance / dt, braking});
  wanted = std::copysign(wanted, error);
  double change = std::max(-acceleration * dt, std::min(acceleration * dt, wanted - p_Speed));
  p_Speed += change;
  p_Position += p_Speed * dt;

  // Arriving (or having been there) ends the motion at the target.
  if ((error >= 0 && p_Position > target) || (error <= 0 && p_Position < target)) {
    p_Position = target;
    p_Speed = 0;
  }
  if (p_Position < p_Minimum || p_Position > p_Maximum) {
    p_Position = std::max(p_Minimum, std::min(p_Maximum, p_Position));
    p_Speed = 0;
  }
  return p_Position;
}
