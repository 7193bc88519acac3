// What a camera rig's configuration file (".cfg") and its photo log say,
// read from their text without touching the model, and the paths they name.
//
// Both files come from Windows survey software: their paths may use either
// separator, and a drive-letter or network-share path cannot be reached from
// here. Every relative path is taken relative to the configuration file's
// folder, never the process's current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- text

// The lines of a text file read whole: a byte-order mark selects UTF-8 or
// UTF-16 (either byte order), anything else is the ANSI code page. Lines end
// at CR LF, LF or CR; a final line break makes no empty line.
std::vector<std::string> pclTextFileLines(std::string_view aBytes);

// aFormat with its "%d" and "%s" markers filled by aArgs in order; markers
// without an argument are kept as they stand.
std::string pclFormatTexts(const std::string& aFormat, const std::vector<std::string>& aArgs);

// A number as the files hold it: '.' as decimal mark, or the locale's own
// mark where the text cannot mean anything else. Blanks around are allowed.
bool pclTryStrToFloat(std::string_view aText, double& aValue);

// ---------------------------------------------------------------- paths

// A drive-letter ("C:...") or network-share ("\\server...", "//server...")
// path: absolute on the machine that wrote the file, out of reach here.
bool pclIsForeignPath(std::string_view aPath);
// Absolute here: a foreign path, or one starting with a separator.
bool pclIsAbsolutePath(std::string_view aPath);
// The path with every backslash turned into '/'.
std::string pclNativePath(std::string_view aPath);
// The file or folder a name of the files means: an absolute name as it
// stands, a relative one below aBaseFolder. A component that does not exist
// as written is looked up ignoring letter case, as on the system that wrote
// the name. Not for foreign paths.
std::filesystem::path pclResolvePath(const std::filesystem::path& aBaseFolder, std::string_view aName);

// ---------------------------------------------------------------- configuration file

// Angles in radians, as the file's degrees were converted.
struct pclConfiguratinFileStreamType {
  std::string TagName;
  double Yaw = 0;
  double Pitch = 0;
  // The "PhotoStream%d" comma text; none when the key is absent.
  std::optional<std::string> Folders;
};

struct pclConfiguratinFileType {
  std::string PhotoLog;  // as written; empty: no log to import
  std::string Name;
  std::optional<std::string> PointsCloud;  // as written
  double YawBase = 0, YawFactor = 1;
  double PitchBase = 0, PitchFactor = 1;
  double RollBase = 0, RollFactor = 1;
  // None when the file leaves them to the default settings.
  std::optional<double> FOV, vFOV;
  int32_t BaseIndex = 0;
  std::vector<pclConfiguratinFileStreamType> Streams;
};

// More streams than any rig has cameras; a larger count is refused before
// anything is made.
inline constexpr int32_t pclMaxPhotoStreams = 1000;

// The keys of a configuration file's lines: name=value, the name before the
// first '=' compared ignoring case and not trimmed, the first line of a
// name counting. None when no line names a "PhotoLog": the file is no
// configuration file. EZqError naming the key when a number is not one or
// the stream count is out of range.
std::optional<pclConfiguratinFileType> pclParseConfiguratinFile(const std::vector<std::string>& aLines);

// ---------------------------------------------------------------- photo log

// One stop of the rig; angles in degrees as logged.
struct pclPhotoLogLineType {
  int32_t Number = 0;  // without the base index
  double Latitude = 0, Longitude = 0, Height = 0;
  double Yaw = 0, Pitch = 0, Roll = 0;
};

// Fields separated by any run of tabs and blanks, a field in double quotes
// may hold them: 1 ignored, 2 the photo number, 3 and 4 latitude and
// longitude in decimal degrees, 5 the height, 6 and 7 ignored, 8 to 10 yaw,
// pitch and roll in degrees. EZqError naming the field when the line has
// fewer than ten fields or a field is not a number.
pclPhotoLogLineType pclParsePhotoLogLine(std::string_view aLine);
