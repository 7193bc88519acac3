// The host's washout filter: a classical washout per channel that turns the
// car's accelerations into platform poses kept within the platform's
// limits, with tilt coordination for pitch and roll.
//
// One step of Process, with dt > 0 seconds and S the settings in use
// (indices as ZqWashoutParameters.h lists them; V(c, x) is the channel
// value x of channel c, L(axis, kind) the limit, negative limits taken as 0).
//
// Inputs: surge takes the linear acceleration's z (forward), sway its x,
// heave its y, yaw the angular acceleration's first value (the vectors are
// (x, y, z, unused) and (yaw, pitch, roll, unused)); the tilt vector gives
// the car's own pitch (second value) and roll (third), in radians.
//
// Each channel c (surge, sway, heave, yaw), state s, w, h, p, v (all 0 at
// Reset):
//   1. smoothing   tau = V(c, InputSmoothing) / 1000 s;
//                  s += dt / (tau + dt) * (input - s)
//   2. scaling     x = V(c, WishedAccelerationFactor) * s; x = 0 when
//                  |x| < V(c, JerkThreshold) (a dead band against noise)
//   3. jerk limit  J = V(c, MaxJerk); when J > 0 the scaled acceleration
//                  moves at most J * dt from w, else it is x: w_new
//   4. onset       T = V(c, AccelerationTime); b = T / (T + dt) (0 when
//                  T <= 0); h = b * (h + w_new - w); w = w_new
//                  (a first-order high pass: the onset passes, a sustained
//                  acceleration fades with time constant T)
//   5. return      P = L(c, Position); k = V(c, ReturnAcceleration) / P
//                  (the return acceleration at the position limit; 0 when
//                  P is 0 or the value negative);
//                  r = -k * p - 2 * sqrt(k) * v, and without the -k * p
//                  term while |p| <= V(c, PositionThreshold)
//                  (critically damped: the position comes back to neutral)
//   6. limit       a = clamp(h + r, -L(c, Acceleration), +L(c, Acceleration))
//   7. stopping    D = V(c, StoppingAcceleration), or L(c, Acceleration)
//                  when D <= 0 or above it; when v != 0 moves away from
//                  neutral (v * p >= 0) and v * v / (2 * D) >= P - |p|:
//                  a = -sign(v) * D
//   8. integrate   v = clamp(v + a * dt, -L(c, Speed), +L(c, Speed));
//                  p += v * dt; beyond +-P: p = +-P and v = 0
// Output: p of surge, sway, heave and yaw.
//
// Tilt coordination, pitch from surge and roll from sway, state q, t:
//   low part       l = w - h (the low frequencies the onset filter took out)
//   target         g = 9.80665; u = V(c, TiltCompensationFactor) * l / g
//   smoothing      tau = V(c, AngleSmoothing) / 1000 s;
//                  q += dt / (tau + dt) * (u - q)
//   rate limit     R = L(axis, Speed); t moves at most R * dt towards q,
//                  and stays within +-L(axis, Position)
//   pose           pitch = clamp(t + S[58] * tilt pitch, +-L(pitch, Position));
//                  roll  = clamp(t + S[59] * tilt roll,  +-L(roll, Position))
// A forward acceleration pitches the platform up, so gravity holds the
// driver back as the acceleration did; the tilt holds while the
// acceleration lasts.
//
// A channel or tilt whose state leaves a double's range (absurd factors)
// goes back to neutral (all 0) rather than pass a NaN on.
//
// Values that take no part: the heave and yaw tilt compensation and angle
// smoothing (45, 55 and 47, 57), the yaw, pitch and roll speed and
// acceleration limits other than as stated, the angular pitch and roll
// accelerations of the input.
#pragma once

#include <array>
#include <cstdint>

#include "ZqPluginCore/ZqBase.h"
#include "ZqWashout/ZqWashoutParameters.h"

using TWashoutVector = std::array<float, 4>;

struct ZQ_API WashoutInputType {
  double dt = 0;  // seconds
  TWashoutVector linearAcceleration{};
  TWashoutVector angularAcceleration{};
  TWashoutVector angularTilt{};
};
ZQ_API WashoutInputType MakeWashoutInput(double dt, const TWashoutVector& linearAcceleration,
                                         const TWashoutVector& angularAcceleration,
                                         const TWashoutVector& angularTilt);

// Surge, sway, heave, yaw, pitch (radians), roll (radians).
using WashoutOutputType = std::array<double, 6>;

// The channel values, from the 19th on.
inline constexpr int WASHOUT_CHANNEL_PART_COUNT = WASHOUT_VALUE_COUNT - WASHOUT_CHANNEL_BASE;
using WashoutChannelPartType = std::array<double, WASHOUT_CHANNEL_PART_COUNT>;
ZQ_API WashoutChannelPartType WashoutChannelPart(const WashoutSettingsType& settings);

struct ZQ_API IWashout : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{8D3A6C1E-52B4-4F0A-9E71-3B6D2C8F4A15}");
  virtual void ApplySettings(const WashoutSettingsType& settings) = 0;
  virtual WashoutSettingsType GetSettings() = 0;
  virtual void ApplyChannelSettings(const WashoutChannelPartType& part) = 0;
  virtual WashoutOutputType GetLastOutput() = 0;
  // Every state back to 0: the platform at neutral.
  virtual void Reset() = 0;
  // One step. True when there is no pose this step (dt not above 0, or an
  // input that is not finite): the state and the last output then stay.
  virtual bool Process(const WashoutInputType& input, WashoutOutputType& output) = 0;
};

class ZQ_API ZqWashoutClass : public TObject, public IWashout {
 public:
  explicit ZqWashoutClass(const WashoutSettingsType& settings);

  int32_t QueryInterface(const TGUID& iid, void** out) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  void ApplySettings(const WashoutSettingsType& settings) override;
  WashoutSettingsType GetSettings() override { return p_settings; }
  void ApplyChannelSettings(const WashoutChannelPartType& part) override;
  WashoutOutputType GetLastOutput() override { return p_output; }
  void Reset() override;
  bool Process(const WashoutInputType& input, WashoutOutputType& output) override;

  struct TChannelState {
    double position = 0, speed = 0, acceleration = 0;
  };
  // Surge to yaw; the acceleration is the one of the last step.
  TChannelState GetChannelState(TWashoutAxis channel) const;

 private:
  struct TChannel {
    double smoothed = 0, scaled = 0, onset = 0, position = 0, speed = 0, acceleration = 0;
  };
  struct TTilt {
    double smoothed = 0, angle = 0;
  };
  // What a step needs of the settings, worked out when they change.
  struct TChannelConstants {
    double smoothingSeconds, factor, deadBand, maxJerk, onsetTime, range, k, damping, returnThreshold,
        accelerationLimit, stopping, speedLimit;
  };
  struct TTiltConstants {
    double factor, smoothingSeconds, range, rate, carFactor;
  };
  WashoutSettingsType p_settings;
  std::array<TChannelConstants, WASHOUT_CHANNEL_COUNT> p_channelConstants{};
  std::array<TTiltConstants, 2> p_tiltConstants{};
  std::array<TChannel, WASHOUT_CHANNEL_COUNT> p_channels{};
  std::array<TTilt, 2> p_tilts{};  // pitch, roll
  WashoutOutputType p_output{};

  void Prepare();
  void StepChannel(size_t channel, double input, double dt);
  double StepTilt(size_t which, size_t from, double carAngle, double dt);
};
