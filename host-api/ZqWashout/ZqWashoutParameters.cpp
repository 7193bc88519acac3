/*
 * Supplies the washout filter's built-in settings and moves the custom ones to and from an INI
 * file. FileKeyOf is the single mapping from a value's index to its place in the file, used by
 * both import and export, so an exported file can be imported again. A flag chooses whether the
 * default or the custom set is current. Import works on copies and takes them over only at the
 * end, so a file that is refused changes nothing.
 */
#include "ZqWashout/ZqWashoutParameters.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "Vcl/IniFiles.h"
#include "ZqCore/ZqGeometry.h"

namespace {

// Looked up by index, so the order must follow the axis numbering. The names are also section
// names and key prefixes in the file; renaming one orphans the values in existing files.
constexpr const char* kAxisNames[] = {"Surge", "Sway", "Heave", "Yaw", "Pitch", "Roll"};
constexpr const char* kKindNames[] = {"Position", "Speed", "Acceleration"};
// Same order as TWashoutChannelValue. The third, "Acceleration", is the return acceleration, not
// the limit, which lives in the Limits section.
constexpr const char* kChannelValueNames[WASHOUT_CHANNEL_VALUES] = {
    "JerkThreshold",           "AccelerationTime",       "Acceleration",
    "PositionThreshold",       "StoppingAcceleration",   "MaxJerk",
    "WishedAccelerationFactor", "TiltCompensationFactor", "InputAccelerationSmoothing",
    "AngleSmoothingFactor"};

// Where each value lives in the file.
struct TFileKey {
  std::string section, key;
};
// Limits come in threes per axis: index 4 is axis 1, kind 1, so Limits/SwaySpeed. Channel values
// come in tens from index 18: index 31 has offset 13, so Sway/PositionThreshold.
TFileKey FileKeyOf(int index) {
  if (index < WASHOUT_CHANNEL_BASE)
    return {"Limits", std::string(kAxisNames[index / 3]) + kKindNames[index % 3]};
  // The two tilt factors must be picked out before the channel rule, which would put offset 40
  // under Pitch/JerkThreshold.
  if (index == WASHOUT_PITCH_WISHED_ANGLE_FACTOR) return {"Tilt", "PitchWishedAngleFactor"};
  if (index == WASHOUT_ROLL_WISHED_ANGLE_FACTOR) return {"Tilt", "RollWishedAngleFactor"};
  int offset = index - WASHOUT_CHANNEL_BASE;
  return {kAxisNames[offset / WASHOUT_CHANNEL_VALUES], kChannelValueNames[offset % WASHOUT_CHANNEL_VALUES]};
}

void SetLimits(WashoutSettingsType& s, TWashoutAxis axis, double position, double speed, double acceleration) {
  s[static_cast<size_t>(WashoutLimitIndex(axis, wlPosition))] = position;
  s[static_cast<size_t>(WashoutLimitIndex(axis, wlSpeed))] = speed;
  s[static_cast<size_t>(WashoutLimitIndex(axis, wlAcceleration))] = acceleration;
}

// The list must follow the order of TWashoutChannelValue; a list that is too short compiles and
// leaves the rest at 0.
void SetChannel(WashoutSettingsType& s, TWashoutAxis channel, const std::array<double, WASHOUT_CHANNEL_VALUES>& v) {
  for (int i = 0; i < WASHOUT_CHANNEL_VALUES; ++i)
    s[static_cast<size_t>(WashoutChannelIndex(channel, static_cast<TWashoutChannelValue>(i)))] =
        v[static_cast<size_t>(i)];
}

}  // namespace

WashoutSettingsType DefaultWashoutSettings() {
  // The platform's own ranges (heave in its unit, angles within a few
  // degrees); onsets fade within a second, a slow critically damped return.
  WashoutSettingsType s{};
  SetLimits(s, waSurge, 30, 200, 4900);
  SetLimits(s, waSway, 30, 200, 4900);
  SetLimits(s, waHeave, 30, 200, 4900);
  // Angles are written here in degrees and stored in radians, the unit the filter works in.
  SetLimits(s, waYaw, DegToRad(10), DegToRad(60), DegToRad(300));
  SetLimits(s, waPitch, DegToRad(3), DegToRad(3), DegToRad(300));
  SetLimits(s, waRoll, DegToRad(7), DegToRad(3), DegToRad(300));
  // jerk threshold, acceleration time, return acceleration, position threshold,
  // stopping acceleration, max jerk, wished factor, tilt, smoothing, angle smoothing
  SetChannel(s, waSurge, {0, 1, 0.5, 0.01, 50, 0, 10, 1, 100, 500});
  // The max jerk of 0 switches the jerk limit off, and the smoothing times of 100 and 500 are
  // milliseconds.
  SetChannel(s, waSway, {0, 1, 0.5, 0.01, 50, 0, 10, 1, 100, 500});
  SetChannel(s, waHeave, {0, 0.5, 0.5, 0.01, 50, 0, 10, 0, 100, 0});
  SetChannel(s, waYaw, {0, 1, DegToRad(1), DegToRad(0.5), DegToRad(30), 0, 1, 0, 100, 0});
  s[WASHOUT_PITCH_WISHED_ANGLE_FACTOR] = 1;
  s[WASHOUT_ROLL_WISHED_ANGLE_FACTOR] = 1;
  return s;
}

void TWashoutParameters::Initiate() { ResetToDefaultValues(); }

// Custom values are overwritten too, so imported ones are lost unless they were exported.
void TWashoutParameters::ResetToDefaultValues() {
  defaultSettings = DefaultWashoutSettings();
  customSettings = defaultSettings;
  useDefault = true;
}

// The reference points into this object, so a later import or reset changes what the caller sees.
const WashoutSettingsType& TWashoutParameters::GetCurrentSettings() const {
  return useDefault ? defaultSettings : customSettings;
}

void TWashoutParameters::ImportINIFile(const std::string& fileName) {
  std::error_code error;
  // With the error code argument a failing lookup gives false instead of a filesystem exception,
  // so a missing file or a folder ends in the same EZqError.
  if (!std::filesystem::is_regular_file(fileName, error))
    throw EZqError("The washout parameter file " + fileName + " cannot be read");
  // The pointer lets the file be opened inside the try block and still be used after it.
  std::unique_ptr<TMemIniFile> file;
  try {
    file = std::make_unique<TMemIniFile>(fileName);
  } catch (const std::exception& e) {
    throw EZqError("The washout parameter file " + fileName + " cannot be read: " + e.what());
  }
  const TMemIniFile& ini = *file;
  // Starts from the present custom values, so a key absent from the file keeps its value and a
  // partial file is enough.
  WashoutSettingsType custom = customSettings;
  for (int i = 0; i < WASHOUT_VALUE_COUNT; ++i) {
    TFileKey at = FileKeyOf(i);
    if (!ini.ValueExists(at.section, at.key)) continue;
    std::string text = ini.ReadString(at.section, at.key, "");
    double value = 0;
    // One value that is not a finite number refuses the whole file, and the message names section,
    // key and text.
    if (!TryStrToFloatAnyMark(text, value) || !std::isfinite(value))
      throw EZqError("The washout parameter file " + fileName + " has no number for " + at.section + "/" + at.key +
                     ": \"" + text + "\"");
    custom[static_cast<size_t>(i)] = value;
  }
  bool flag = useDefault;
  // Without this entry the flag stays as it is. With it set to 1, the imported values are stored
  // but the defaults remain current.
  if (ini.ValueExists("Washout", "UseDefault")) {
    std::string text = ini.ReadString("Washout", "UseDefault", "");
    if (text != "0" && text != "1")
      throw EZqError("The washout parameter file " + fileName + " has no flag (0 or 1) for Washout/UseDefault: \"" +
                     text + "\"");
    flag = text == "1";
  }
  // Nothing after this point can refuse the file, so values and flag change together.
  customSettings = custom;
  useDefault = flag;
}

// Writes the custom values even while the defaults are in use; the flag records which set was
// current.
void TWashoutParameters::ExportTo(const std::string& fileName) const {
  try {
    TMemIniFile ini(fileName, ieAnsi);
    // Drops the entries of a file that already exists, so that no old keys remain beside the new
    // ones.
    ini.Clear();
    ini.WriteBool("Washout", "UseDefault", useDefault);
    for (int i = 0; i < WASHOUT_VALUE_COUNT; ++i) {
      TFileKey at = FileKeyOf(i);
      ini.WriteFloat(at.section, at.key, customSettings[static_cast<size_t>(i)]);
    }
    // The entries are held in memory until this call writes them to disk.
    ini.UpdateFile();
  } catch (const std::exception& e) {
    throw EZqError("The washout parameter file " + fileName + " cannot be written: " + e.what());
  }
}
