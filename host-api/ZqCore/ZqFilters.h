// Signal filters of the host's core: a moving average and a rate limiter.
#pragma once

#include <vector>

#include "ZqPluginCore/ZqBase.h"

// The mean of the last aWindow values pushed (of all pushed so far while
// fewer have come; 0 before the first).
class ZQ_API TAverageFilterClass : public TObject {
 public:
  explicit TAverageFilterClass(int aWindow);  // a window below 1 is taken as 1
  void Push(double aValue);
  double FGetAveVal() const;
  void Clear();

 private:
  std::vector<double> p_Values;  // ring buffer
  size_t p_Next = 0;
  size_t p_Count = 0;
  double p_Sum = 0;
};

// Follows an input with a position held within [minimum, maximum], a speed
// of at most the maximum velocity and a change of speed of at most the
// maximum acceleration per second; it brakes in time so as not to overshoot
// a steady input. A non-positive limit means no limit.
class ZQ_API AccelerationFilterClass : public TObject {
 public:
  AccelerationFilterClass(double aMaxAcceleration, double aMaxVelocity, double aMinimum,
                          double aMaximum);

  // Restarts at rest at aPosition; aDefaultStep (seconds) stands in for a
  // step given as zero or less (a first call with no time base yet).
  void ResetValues(double aPosition, double aDefaultStep);
  // One step of aDt seconds towards aInput; the filtered position.
  double FilterOrderInput(double aDt, double aInput);

  void SetAcceleration(double aValue) { p_MaxAcceleration = aValue; }
  void SetVelocity(double aValue) { p_MaxVelocity = aValue; }
  void SetMinimum(double aValue) { p_Minimum = aValue; }
  void SetMaximum(double aValue) { p_Maximum = aValue; }
  double GetAcceleration() const { return p_MaxAcceleration; }
  double GetVelocity() const { return p_MaxVelocity; }
  double GetMinimum() const { return p_Minimum; }
  double GetMaximum() const { return p_Maximum; }
  double GetPosition() const { return p_Position; }
  double GetSpeed() const { return p_Speed; }

 private:
  double p_MaxAcceleration, p_MaxVelocity, p_Minimum, p_Maximum;
  double p_Position = 0, p_Speed = 0, p_DefaultStep = 0.01;
};
