/*
 * Turns the bytes of a configuration file or photo log into plain values, and the names in them
 * into paths of this system. Bytes are decoded to UTF-8 and cut into lines; a configuration file's
 * lines go through a key table into one structure with angles in radians, while a photo log is
 * parsed line by line with angles left in degrees. A number that does not parse raises EZqError.
 * The functions share no state, but a name must pass the foreign-path test before it is resolved.
 */
#include "pictures/pclConfiguratinFile.h"

#include <cmath>
#include <system_error>
#include <unordered_map>

#include "Vcl/IniFiles.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqBase.h"

namespace fs = std::filesystem;

namespace {

// Pairs the bytes into 16-bit units; an odd last byte is dropped by the halved size. The bytes 41
// 00 give 0x0041 as little-endian and 0x4100 as big-endian. Going through unsigned char keeps a
// byte such as 0xE9 from being sign-extended over the other half.
std::u16string Utf16Units(std::string_view aBytes, bool aBigEndian) {
  std::u16string units(aBytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(aBytes[2 * i]), b = static_cast<unsigned char>(aBytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(aBigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return units;
}

// The mark is cut off before the conversion; left in, it would become part of the first key's name
// and that key would not be found.
std::string DecodeText(std::string_view aBytes) {
  if (aBytes.starts_with("\xEF\xBB\xBF")) return SanitizeUtf8(aBytes.substr(3));
  if (aBytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(Utf16Units(aBytes.substr(2), false));
  if (aBytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(Utf16Units(aBytes.substr(2), true));
  return AnsiToUtf8(aBytes);
}

// Keys of a configuration file: folded name -> value of its first line.
class TKeys {
 public:
  explicit TKeys(const std::vector<std::string>& aLines) {
    for (const std::string& line : aLines) {
      const size_t at = line.find('=');
      if (at == std::string::npos) continue;
      // try_emplace leaves an existing entry alone, which is what makes the first line of a name
      // count. Only the first '=' splits, so "Name=a=b" stores "a=b" under "name".
      p_values.try_emplace(Fold(std::string_view(line).substr(0, at)), line.substr(at + 1));
    }
  }

  // The pointer refers into the table and is good for as long as this object lives, since the
  // entries do not change after construction.
  const std::string* Find(std::string_view aName) const {
    auto it = p_values.find(Fold(aName));
    return it == p_values.end() ? nullptr : &it->second;
  }
  std::string Text(std::string_view aName) const {
    const std::string* value = Find(aName);
    return value ? *value : std::string();
  }
  std::optional<double> Number(std::string_view aName) const {
    const std::string* value = Find(aName);
    if (!value) return std::nullopt;
    double number = 0;
    // Text that parses to infinity or NaN is refused too, so neither can reach the angles and
    // factors.
    if (!pclTryStrToFloat(*value, number) || !std::isfinite(number))
      throw EZqError("'" + *value + "' of the key " + std::string(aName) + " is not a valid floating point value");
    return number;
  }
  // The default stands in for an absent key only; a malformed value still throws.
  double Number(std::string_view aName, double aDefault) const { return Number(aName).value_or(aDefault); }
  double Angle(std::string_view aName) const { return DegToRad(Number(aName, 0)); }
  int32_t Integer(std::string_view aName) const {
    const std::string* value = Find(aName);
    if (!value) return 0;
    int32_t number = 0;
    if (!TryStrToInt(*value, number))
      throw EZqError("'" + *value + "' of the key " + std::string(aName) + " is not a valid integer value");
    return number;
  }

 private:
  // Only A to Z are folded, whatever the locale. Storing and finding both go through here, so a
  // change of the rule reaches both.
  static std::string Fold(std::string_view aName) {
    std::string folded(aName);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  std::unordered_map<std::string, std::string> p_values;
};

}  // namespace

// ---------------------------------------------------------------- text

std::vector<std::string> pclTextFileLines(std::string_view aBytes) {
  // Decoding comes first: in UTF-16 a CR or LF takes two bytes, so breaks can only be found
  // reliably in the decoded text.
  const std::string text = DecodeText(aBytes);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is skipped as one break, so "a", CR LF, CR LF, "b" gives three lines with an empty one
    // in the middle.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::string pclFormatTexts(const std::string& aFormat, const std::vector<std::string>& aArgs) {
  std::string text;
  size_t next = 0, p = 0;
  while (p < aFormat.size()) {
    // Either marker takes the next argument as it is, and inserted text is not scanned again.
    // "%d_%s" with the single argument "7" gives "7_%s".
    if (aFormat[p] == '%' && p + 1 < aFormat.size() && (aFormat[p + 1] == 'd' || aFormat[p + 1] == 's') &&
        next < aArgs.size()) {
      text += aArgs[next++];
      p += 2;
      continue;
    }
    text += aFormat[p++];
  }
  return text;
}

bool pclTryStrToFloat(std::string_view aText, double& aValue) { return TryStrToFloatAnyMark(aText, aValue); }

// ---------------------------------------------------------------- paths

bool pclIsForeignPath(std::string_view aPath) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (aPath.size() >= 2 && separator(aPath[0]) && separator(aPath[1])) return true;
  // A letter and a colon are enough, so "C:photos" counts as well as "C:\photos".
  return aPath.size() >= 2 && aPath[1] == ':' &&
         ((aPath[0] >= 'A' && aPath[0] <= 'Z') || (aPath[0] >= 'a' && aPath[0] <= 'z'));
}

bool pclIsAbsolutePath(std::string_view aPath) {
  return pclIsForeignPath(aPath) || aPath.starts_with('/') || aPath.starts_with('\\');
}

std::string pclNativePath(std::string_view aPath) {
  std::string path(aPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

fs::path pclResolvePath(const fs::path& aBaseFolder, std::string_view aName) {
  // Backslashes are turned first because std::filesystem takes them for ordinary characters here
  // and would see "a\b" as one component.
  const fs::path name(pclNativePath(aName));
  fs::path path = name.is_absolute() ? fs::path("/") : aBaseFolder;
  bool exists = true;  // the path so far exists as found
  for (const fs::path& part : name.relative_path()) {
    if (part.empty()) continue;
    fs::path exact = path / part;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as found. Once a
    // component is missing, the rest are appended as written, since there is no folder left to
    // search.
    if (!exists || part == "." || part == ".." || fs::exists(fs::symlink_status(exact, error))) {
      path = std::move(exact);
      continue;
    }
    exists = false;
    // The first entry that matches ignoring case wins: with "photos" on disk, "Photos" below
    // "/data" becomes "/data/photos". A folder that cannot be listed sets the error and ends the
    // search instead of throwing.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
      if (SameText(it->path().filename().string(), part.string())) {
        path = it->path();
        exists = true;
        break;
      }
    if (!exists) path = std::move(exact);
  }
  return path;
}

// ---------------------------------------------------------------- configuration file

std::optional<pclConfiguratinFileType> pclParseConfiguratinFile(const std::vector<std::string>& aLines) {
  const TKeys keys(aLines);
  // The key's presence alone decides whether this is a configuration file; an empty value is
  // accepted.
  const std::string* photoLog = keys.Find("PhotoLog");
  if (!photoLog) return std::nullopt;
  pclConfiguratinFileType file;
  file.PhotoLog = *photoLog;
  file.Name = keys.Text("Name");
  if (const std::string* cloud = keys.Find("PointsCloud")) file.PointsCloud = *cloud;
  file.YawBase = keys.Angle("PhotoLogYawBase");
  file.YawFactor = keys.Number("PhotoLogYawFactor", 1);
  file.PitchBase = keys.Angle("PhotoLogPitchBase");
  file.PitchFactor = keys.Number("PhotoLogPitchFactor", 1);
  file.RollBase = keys.Angle("PhotoLogRollBase");
  file.RollFactor = keys.Number("PhotoLogRollFactor", 1);
  // Left unset when the key is absent, so that the caller can tell this from a written 0 and use
  // its own default.
  if (auto fov = keys.Number("PhotoFOV")) file.FOV = DegToRad(*fov);
  if (auto fov = keys.Number("PhotovFOV")) file.vFOV = DegToRad(*fov);
  file.BaseIndex = keys.Integer("PhotoBaseIndex");
  const int32_t count = keys.Integer("PhotoStreamCount");
  if (count > pclMaxPhotoStreams)
    throw EZqError("PhotoStreamCount " + std::to_string(count) + " is more than " +
                   std::to_string(pclMaxPhotoStreams) + " streams");
  // Stream keys are numbered from 1: a count of 2 reads "PhotoTag1" and "PhotoTag2". A missing yaw
  // or pitch is 0, and an absent count makes no streams.
  for (int32_t k = 1; k <= count; ++k) {
    const std::string n = std::to_string(k);
    pclConfiguratinFileStreamType stream;
    stream.TagName = keys.Text("PhotoTag" + n);
    stream.Yaw = keys.Angle("PhotoYaw" + n);
    stream.Pitch = keys.Angle("PhotoPitch" + n);
    if (const std::string* folders = keys.Find("PhotoStream" + n)) stream.Folders = *folders;
    file.Streams.push_back(std::move(stream));
  }
  return file;
}

// ---------------------------------------------------------------- photo log

pclPhotoLogLineType pclParsePhotoLogLine(std::string_view aLine) {
  const std::vector<std::string> fields = ZqSplitDelimitedText(aLine, '\t', '"', false);
  if (fields.size() < 10)
    throw EZqError("The photo log line has " + std::to_string(fields.size()) + " fields, not at least 10");
  // Takes field numbers counted from 1, as the messages show them, so number(3) reads fields[2].
  // The size check above keeps every index used here in range.
  auto number = [&](size_t aField) {
    double value = 0;
    if (!pclTryStrToFloat(fields[aField - 1], value) || !std::isfinite(value))
      throw EZqError("Field " + std::to_string(aField) + " of the photo log line, '" + fields[aField - 1] +
                     "', is not a valid floating point value");
    return value;
  };
  pclPhotoLogLineType line;
  if (!TryStrToInt(fields[1], line.Number))
    throw EZqError("Field 2 of the photo log line, '" + fields[1] + "', is not a valid integer value");
  line.Latitude = number(3);
  line.Longitude = number(4);
  line.Height = number(5);
  line.Yaw = number(8);
  line.Pitch = number(9);
  line.Roll = number(10);
  return line;
}
