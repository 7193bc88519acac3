/*
 * Runs the washout filter step by step, turning car accelerations into platform positions and tilt
 * angles. Each settings change goes through Prepare, which works out the constants that the steps
 * read; the motion state is kept, so settings can change while the platform moves. Process steps
 * the four channels first and the two tilts after them, because a tilt uses what its source
 * channel computed in the same step. Only finite results are kept from one step to the next.
 */
#include "ZqWashout/ZqWashout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGravity = 9.80665;

// A NaN fails the comparison and becomes 0 as well.
double NonNegative(double value) { return value > 0 ? value : 0; }

// The limit must not be negative, or std::clamp is undefined; the limits passed here have gone
// through NonNegative.
double Clamp(double value, double limit) { return std::clamp(value, -limit, limit); }

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// Checks all four values, so a NaN in the unused fourth one also skips the step.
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

ZqWashoutClass::ZqWashoutClass(const WashoutSettingsType& settings) : p_settings(settings) { Prepare(); }

int32_t ZqWashoutClass::QueryInterface(const TGUID& iid, void** out) {
  return AnswerInterface<IWashout, IZqUnknown>(this, iid, out) ? S_OK : E_NOINTERFACE;
}

void ZqWashoutClass::ApplySettings(const WashoutSettingsType& settings) {
  p_settings = settings;
  Prepare();
}

// Replaces only the values from WASHOUT_CHANNEL_BASE on; the axis limits before them stay as they
// are.
void ZqWashoutClass::ApplyChannelSettings(const WashoutChannelPartType& part) {
  std::copy(part.begin(), part.end(), p_settings.begin() + WASHOUT_CHANNEL_BASE);
  Prepare();
}

// The settings and the constants derived from them stay.
void ZqWashoutClass::Reset() {
  p_channels = {};
  p_tilts = {};
  p_output = {};
}

ZqWashoutClass::TChannelState ZqWashoutClass::GetChannelState(TWashoutAxis channel) const {
  // at() throws std::out_of_range for an axis that has no channel, instead of reading past the
  // array.
  const TChannel& c = p_channels.at(static_cast<size_t>(channel));
  return {c.position, c.speed, c.acceleration};
}

// Must run after each change of p_settings, or the steps go on with the old constants.
void ZqWashoutClass::Prepare() {
  const WashoutSettingsType& s = p_settings;
  for (int i = 0; i < WASHOUT_CHANNEL_COUNT; ++i) {
    auto channel = static_cast<TWashoutAxis>(i);
    auto value = [&](TWashoutChannelValue v) { return s[static_cast<size_t>(WashoutChannelIndex(channel, v))]; };
    auto limit = [&](TWashoutLimitKind k) { return NonNegative(s[static_cast<size_t>(WashoutLimitIndex(channel, k))]); };
    TChannelConstants& c = p_channelConstants[static_cast<size_t>(i)];
    c.smoothingSeconds = NonNegative(value(wcInputSmoothing)) / 1000;
    c.factor = value(wcWishedAccelerationFactor);
    c.deadBand = value(wcJerkThreshold);
    c.maxJerk = value(wcMaxJerk);
    c.onsetTime = value(wcAccelerationTime);
    c.range = limit(wlPosition);
    // With a return acceleration of 0.5 and a range of 30, k is 0.0167 and the damping 0.258. The
    // test on range avoids a division by zero.
    c.k = c.range > 0 ? NonNegative(value(wcReturnAcceleration)) / c.range : 0;
    c.damping = 2 * std::sqrt(c.k);
    c.returnThreshold = value(wcPositionThreshold);
    c.accelerationLimit = limit(wlAcceleration);
    c.stopping = value(wcStoppingAcceleration);
    // With a limit of 4900, a value of 50 is kept, while 0 or 6000 becomes 4900.
    if (c.stopping <= 0 || c.stopping > c.accelerationLimit) c.stopping = c.accelerationLimit;
    c.speedLimit = limit(wlSpeed);
  }
  // Factor and smoothing come from the source channel, range and rate from the tilted axis. Entry
  // 0 is pitch and entry 1 roll, as StepTilt's callers count on.
  const TWashoutAxis from[2] = {waSurge, waSway}, axis[2] = {waPitch, waRoll};
  const int carFactor[2] = {WASHOUT_PITCH_WISHED_ANGLE_FACTOR, WASHOUT_ROLL_WISHED_ANGLE_FACTOR};
  for (size_t i = 0; i < 2; ++i) {
    TTiltConstants& t = p_tiltConstants[i];
    t.factor = s[static_cast<size_t>(WashoutChannelIndex(from[i], wcTiltCompensationFactor))];
    t.smoothingSeconds = NonNegative(s[static_cast<size_t>(WashoutChannelIndex(from[i], wcAngleSmoothing))]) / 1000;
    t.range = NonNegative(s[static_cast<size_t>(WashoutLimitIndex(axis[i], wlPosition))]);
    t.rate = NonNegative(s[static_cast<size_t>(WashoutLimitIndex(axis[i], wlSpeed))]);
    t.carFactor = s[static_cast<size_t>(carFactor[i])];
  }
}

void ZqWashoutClass::StepChannel(size_t channel, double input, double dt) {
  const TChannelConstants& k = p_channelConstants[channel];
  TChannel& c = p_channels[channel];

  // With 0.1 s of smoothing and dt 0.01 the weight is 0.01 / 0.11 = 0.09; without smoothing it is
  // 1. As dt is above 0, the division is always defined.
  c.smoothed += dt / (k.smoothingSeconds + dt) * (input - c.smoothed);

  double scaled = k.factor * c.smoothed;
  if (std::fabs(scaled) < k.deadBand) scaled = 0;
  if (k.maxJerk > 0) scaled = std::clamp(scaled, c.scaled - k.maxJerk * dt, c.scaled + k.maxJerk * dt);

  double b = k.onsetTime > 0 ? k.onsetTime / (k.onsetTime + dt) : 0;
  // Needs the previous c.scaled, so that is overwritten only afterwards. With T = 1 s and dt =
  // 0.01, a jump of 10 gives 9.90 in this step and 9.80 in the next.
  c.onset = b * (c.onset + scaled - c.scaled);
  c.scaled = scaled;

  double back = -k.damping * c.speed;
  if (std::fabs(c.position) > k.returnThreshold) back -= k.k * c.position;

  double a = Clamp(c.onset + back, k.accelerationLimit);
  // Brakes when the stopping distance uses up the room left: at speed 40 and D = 50 it is 1600 /
  // 100 = 16, so with a range of 30 braking starts at |p| = 14. At p = 0 either direction counts
  // as moving away.
  if (c.speed != 0 && c.speed * c.position >= 0 && k.stopping > 0 &&
      c.speed * c.speed / (2 * k.stopping) >= k.range - std::fabs(c.position))
    a = -Sign(c.speed) * k.stopping;

  c.acceleration = a;
  c.speed = Clamp(c.speed + a * dt, k.speedLimit);
  // Uses the speed just updated, not the one from before the step.
  c.position += c.speed * dt;
  if (std::fabs(c.position) > k.range) {
    c.position = Sign(c.position) * k.range;
    c.speed = 0;
  }
  // Values beyond a double's range (absurd factors) put the channel back at
  // neutral rather than letting a NaN reach the platform.
  if (!std::isfinite(c.smoothed) || !std::isfinite(c.scaled) || !std::isfinite(c.onset) ||
      !std::isfinite(c.position) || !std::isfinite(c.speed))
    c = TChannel{};
}

double ZqWashoutClass::StepTilt(size_t which, size_t from, double carAngle, double dt) {
  const TTiltConstants& k = p_tiltConstants[which];
  const TChannel& c = p_channels[from];
  TTilt& t = p_tilts[which];
  // For small angles low part / g is the tilt in radians: 0.49 gives about 0.05.
  double target = k.factor * (c.scaled - c.onset) / kGravity;
  t.smoothed += dt / (k.smoothingSeconds + dt) * (target - t.smoothed);
  // At 3 degrees per second and dt 0.01 the angle moves at most 0.03 degrees a step.
  t.angle = Clamp(std::clamp(t.smoothed, t.angle - k.rate * dt, t.angle + k.rate * dt), k.range);
  if (!std::isfinite(t.smoothed) || !std::isfinite(t.angle)) t = TTilt{};
  // The car's own angle is added after the rate limit and not stored in the state, so it acts at
  // once, held only by the range.
  double pose = t.angle + k.carFactor * carAngle;
  return std::isfinite(pose) ? Clamp(pose, k.range) : t.angle;
}

bool ZqWashoutClass::Process(const WashoutInputType& input, WashoutOutputType& output) {
  // Written as !(dt > 0) so that a NaN is refused too. The output argument is not written on this
  // path.
  if (!(input.dt > 0) || !std::isfinite(input.dt) || !Finite(input.linearAcceleration) ||
      !Finite(input.angularAcceleration) || !Finite(input.angularTilt))
    return true;
  double dt = input.dt;
  StepChannel(waSurge, input.linearAcceleration[2], dt);
  StepChannel(waSway, input.linearAcceleration[0], dt);
  StepChannel(waHeave, input.linearAcceleration[1], dt);
  StepChannel(waYaw, input.angularAcceleration[0], dt);
  for (size_t i = 0; i < WASHOUT_CHANNEL_COUNT; ++i) p_output[i] = p_channels[i].position;
  p_output[4] = StepTilt(0, waSurge, input.angularTilt[1], dt);
  p_output[5] = StepTilt(1, waSway, input.angularTilt[2], dt);
  output = p_output;
  return false;
}
