#include "ZqWashout/ZqWashout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGravity = 9.80665;

double NonNegative(double value) { return value > 0 ? value : 0; }

double Clamp(double value, double limit) { return std::clamp(value, -limit, limit); }

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// The weight of a first-order low pass whose time constant is given in ms.
double LowPassWeight(double timeConstantMs, double dt) {
  double tau = NonNegative(timeConstantMs) / 1000;
  return dt / (tau + dt);
}

bool Finite(const TWashoutVector& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace

WashoutInputType MakeWashoutInput(double dt, const TWashoutVector& linearAcceleration,
                                  const TWashoutVector& angularAcceleration, const TWashoutVector& angularTilt) {
  return WashoutInputType{dt, linearAcceleration, angularAcceleration, angularTilt};
}

WashoutChannelPartType WashoutChannelPart(const WashoutSettingsType& settings) {
  WashoutChannelPartType part;
  std::copy(settings.begin() + WASHOUT_CHANNEL_BASE, settings.end(), part.begin());
  return part;
}

ZqWashoutClass::ZqWashoutClass(const WashoutSettingsType& settings) : p_settings(settings) {}

int32_t ZqWashoutClass::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IWashout, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

void ZqWashoutClass::ApplySettings(const WashoutSettingsType& settings) { p_settings = settings; }

void ZqWashoutClass::ApplyChannelSettings(const WashoutChannelPartType& part) {
  std::copy(part.begin(), part.end(), p_settings.begin() + WASHOUT_CHANNEL_BASE);
}

void ZqWashoutClass::Reset() {
  p_channels = {};
  p_tilts = {};
  p_output = {};
}

ZqWashoutClass::TChannelState ZqWashoutClass::GetChannelState(TWashoutAxis channel) const {
  const TChannel& c = p_channels.at(static_cast<size_t>(channel));
  return {c.position, c.speed, c.acceleration};
}

void ZqWashoutClass::StepChannel(TWashoutAxis channel, double input, double dt) {
  const WashoutSettingsType& s = p_settings;
  auto value = [&](TWashoutChannelValue v) { return s[static_cast<size_t>(WashoutChannelIndex(channel, v))]; };
  auto limit = [&](TWashoutLimitKind k) { return NonNegative(s[static_cast<size_t>(WashoutLimitIndex(channel, k))]); };
  TChannel& c = p_channels[static_cast<size_t>(channel)];

  c.smoothed += LowPassWeight(value(wcInputSmoothing), dt) * (input - c.smoothed);

  double scaled = value(wcWishedAccelerationFactor) * c.smoothed;
  if (std::fabs(scaled) < value(wcJerkThreshold)) scaled = 0;
  if (double jerk = value(wcMaxJerk); jerk > 0) scaled = std::clamp(scaled, c.scaled - jerk * dt, c.scaled + jerk * dt);

  double onsetTime = value(wcAccelerationTime);
  double b = onsetTime > 0 ? onsetTime / (onsetTime + dt) : 0;
  c.onset = b * (c.onset + scaled - c.scaled);
  c.scaled = scaled;

  double range = limit(wlPosition);
  double k = range > 0 ? NonNegative(value(wcReturnAcceleration)) / range : 0;
  double back = -2 * std::sqrt(k) * c.speed;
  if (std::fabs(c.position) > value(wcPositionThreshold)) back -= k * c.position;

  double accelerationLimit = limit(wlAcceleration);
  double a = Clamp(c.onset + back, accelerationLimit);
  double stopping = value(wcStoppingAcceleration);
  if (stopping <= 0 || stopping > accelerationLimit) stopping = accelerationLimit;
  if (c.speed != 0 && c.speed * c.position >= 0 && stopping > 0 &&
      c.speed * c.speed / (2 * stopping) >= range - std::fabs(c.position))
    a = -Sign(c.speed) * stopping;

  c.acceleration = a;
  c.speed = Clamp(c.speed + a * dt, limit(wlSpeed));
  c.position += c.speed * dt;
  if (std::fabs(c.position) > range) {
    c.position = Sign(c.position) * range;
    c.speed = 0;
  }
  // Values beyond a double's range (absurd factors) put the channel back at
  // neutral rather than letting a NaN reach the platform.
  if (!std::isfinite(c.smoothed) || !std::isfinite(c.scaled) || !std::isfinite(c.onset) ||
      !std::isfinite(c.position) || !std::isfinite(c.speed))
    c = TChannel{};
}

double ZqWashoutClass::StepTilt(int which, TWashoutAxis from, TWashoutAxis axis, double carAngle, double factor,
                                double dt) {
  const WashoutSettingsType& s = p_settings;
  const TChannel& c = p_channels[static_cast<size_t>(from)];
  TTilt& t = p_tilts[static_cast<size_t>(which)];
  double range = NonNegative(s[static_cast<size_t>(WashoutLimitIndex(axis, wlPosition))]);
  double rate = NonNegative(s[static_cast<size_t>(WashoutLimitIndex(axis, wlSpeed))]);

  double target = s[static_cast<size_t>(WashoutChannelIndex(from, wcTiltCompensationFactor))] *
                  (c.scaled - c.onset) / kGravity;
  t.smoothed += LowPassWeight(s[static_cast<size_t>(WashoutChannelIndex(from, wcAngleSmoothing))], dt) *
                (target - t.smoothed);
  t.angle = Clamp(std::clamp(t.smoothed, t.angle - rate * dt, t.angle + rate * dt), range);
  if (!std::isfinite(t.smoothed) || !std::isfinite(t.angle)) t = TTilt{};
  double pose = t.angle + factor * carAngle;
  return std::isfinite(pose) ? Clamp(pose, range) : t.angle;
}

bool ZqWashoutClass::Process(const WashoutInputType& input, WashoutOutputType& output) {
  if (!(input.dt > 0) || !std::isfinite(input.dt) || !Finite(input.linearAcceleration) ||
      !Finite(input.angularAcceleration) || !Finite(input.angularTilt))
    return true;
  double dt = input.dt;
  StepChannel(waSurge, input.linearAcceleration[2], dt);
  StepChannel(waSway, input.linearAcceleration[0], dt);
  StepChannel(waHeave, input.linearAcceleration[1], dt);
  StepChannel(waYaw, input.angularAcceleration[0], dt);
  for (size_t i = 0; i < WASHOUT_CHANNEL_COUNT; ++i) p_output[i] = p_channels[i].position;
  p_output[4] = StepTilt(0, waSurge, waPitch, input.angularTilt[1], p_settings[WASHOUT_PITCH_WISHED_ANGLE_FACTOR], dt);
  p_output[5] = StepTilt(1, waSway, waRoll, input.angularTilt[2], p_settings[WASHOUT_ROLL_WISHED_ANGLE_FACTOR], dt);
  output = p_output;
  return false;
}
