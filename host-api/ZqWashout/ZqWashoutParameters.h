// The washout parameters: 60 numbers (WashoutSettingsType) in a default set
// and a custom set, and the flag that puts the defaults in force; with their
// parameter file.
//
// The 60 values, indices from 0:
//   0..17   limits, index 3 * axis + kind: axes surge, sway, heave, yaw,
//           pitch, roll; kinds position, speed, acceleration. Surge, sway
//           and heave in the platform's length unit (per s, per s²), the
//           angular ones in radians (per s, per s²).
//   18..57  four channels of ten values, index 18 + 10 * channel + value:
//           channels surge, sway, heave, yaw; values in TWashoutChannelValue
//           order. Yaw's jerk threshold, return acceleration, position
//           threshold, stopping acceleration and maximum jerk are radians.
//   58, 59  the wished angle factor of pitch and of roll.
// How each one enters the filter is stated in ZqWashout.h.
//
// The parameter file is an ini file of our own layout, numbers with '.':
//   [Washout]   UseDefault=0|1
//   [Limits]    SurgePosition, SurgeSpeed, SurgeAcceleration, SwayPosition,
//               ... RollAcceleration (the 18 limits in index order)
//   [Surge] [Sway] [Heave] [Yaw]
//               JerkThreshold, AccelerationTime, Acceleration,
//               PositionThreshold, StoppingAcceleration, MaxJerk,
//               WishedAccelerationFactor, TiltCompensationFactor,
//               InputAccelerationSmoothing, AngleSmoothingFactor
//   [Tilt]      PitchWishedAngleFactor, RollWishedAngleFactor
// It holds the custom set and the flag; the default set is the built-in one.
#pragma once

#include <array>
#include <string>

#include "ZqPluginCore/ZqBase.h"

inline constexpr int WASHOUT_VALUE_COUNT = 60;
using WashoutSettingsType = std::array<double, WASHOUT_VALUE_COUNT>;

enum TWashoutAxis { waSurge, waSway, waHeave, waYaw, waPitch, waRoll };
enum TWashoutLimitKind { wlPosition, wlSpeed, wlAcceleration };
// The channel parameters, by their offset within a channel.
enum TWashoutChannelValue {
  wcJerkThreshold,
  wcAccelerationTime,
  wcReturnAcceleration,  // "Acceleration"
  wcPositionThreshold,
  wcStoppingAcceleration,
  wcMaxJerk,
  wcWishedAccelerationFactor,
  wcTiltCompensationFactor,
  wcInputSmoothing,
  wcAngleSmoothing
};
inline constexpr int WASHOUT_CHANNEL_BASE = 18;    // the 19th value
inline constexpr int WASHOUT_CHANNEL_COUNT = 4;    // surge, sway, heave, yaw
inline constexpr int WASHOUT_CHANNEL_VALUES = 10;
inline constexpr int WASHOUT_PITCH_WISHED_ANGLE_FACTOR = 58;
inline constexpr int WASHOUT_ROLL_WISHED_ANGLE_FACTOR = 59;

constexpr int WashoutLimitIndex(TWashoutAxis axis, TWashoutLimitKind kind) { return 3 * axis + kind; }
// channel: waSurge .. waYaw.
constexpr int WashoutChannelIndex(TWashoutAxis channel, TWashoutChannelValue value) {
  return WASHOUT_CHANNEL_BASE + WASHOUT_CHANNEL_VALUES * channel + value;
}

// The built-in defaults.
ZQ_API WashoutSettingsType DefaultWashoutSettings();

// A plain record, all zero until Initiate: the default set, the custom set
// and the use-default flag, in that order.
struct ZQ_API TWashoutParameters {
  WashoutSettingsType defaultSettings{};
  WashoutSettingsType customSettings{};
  bool useDefault = false;

  // Both sets to the built-in defaults, the flag set.
  void Initiate();
  void ResetToDefaultValues();
  // The default set while the flag is set, else the custom set.
  const WashoutSettingsType& GetCurrentSettings() const;

  // Reads the custom set and the flag from a parameter file; a key the
  // file lacks keeps its value. Raises EZqError naming the file (and the
  // key) when the file cannot be read or a value is not a finite number;
  // the parameters are then unchanged.
  void ImportINIFile(const std::string& fileName);
  // Writes the custom set and the flag (EZqError naming the file when it
  // cannot be written; an old file stays whole).
  void ExportTo(const std::string& fileName) const;

  bool operator==(const TWashoutParameters&) const = default;
};
