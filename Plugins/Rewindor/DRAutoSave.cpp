/*
 * Builds and reads the names of recordings. An auto-save name is put together from a formatted
 * date and time and two cleaned texts, joined to its folder, and given the final extension last.
 * Reading goes the other way: the extension and the tail come off first, then the date is parsed
 * from the front and the bracket groups are taken from the back. The formatting functions share
 * Decode, which turns a day number into calendar fields, and the parser applies the same day
 * offset in reverse.
 */
#include "DRAutoSave.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

std::string DRWithRecordingExtension(const std::string& aFileName) {
  const size_t slash = aFileName.find_last_of("/\\");
  const size_t dot = aFileName.rfind('.');
  // A dot before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the slash
  // at 3, so the result is "a.b/c.RR".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension && std::string_view(aFileName).substr(dot) == ".RR") return aFileName;
  return (hasExtension ? aFileName.substr(0, dot) : aFileName) + ".RR";
}

std::string DRFileNamePart(const std::string& aText) {
  constexpr std::string_view forbidden = "/\\<>:\"|?*";
  std::string part;
  part.reserve(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    const auto c = static_cast<unsigned char>(aText[i]);
    // The byte is compared as unsigned, so the bytes of a multi-byte UTF-8 character (0x80 and up)
    // are not taken for control characters and pass unchanged.
    if (c < 0x20 || c == 0x7f || forbidden.find(static_cast<char>(c)) != std::string_view::npos) {
      part += '_';
    } else if (c == '.' && i + 1 < aText.size() && aText[i + 1] == '.') {
      // A run of dots becomes one "_": "a...b" gives "a_b". A single dot stays.
      part += '_';
      while (i + 1 < aText.size() && aText[i + 1] == '.') ++i;
    } else {
      part += static_cast<char>(c);
    }
  }
  return part;
}

namespace {

struct DRCivilTime {
  int year;
  unsigned month, day;
  long long seconds;  // of the day
};

// The 0.0005 seconds added before rounding down keep a time stored a hair below a whole second
// from falling back to the second before.
DRCivilTime Decode(double aDateTime) {
  using namespace std::chrono;
  // Whole seconds; 25569 days lie between 30 December 1899 and 1970-01-01.
  const auto total = static_cast<long long>(std::floor((aDateTime - 25569.0) * 86400.0 + 0.0005));
  // Rounds down for times before 1970 as well, so the seconds of the day stay within 0 to 86399: a
  // total of -1 gives day -1 and second 86399.
  const long long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
          total - days * 86400};
}

}  // namespace

std::string DRFormatFileDate(double aDateTime) {
  const DRCivilTime t = Decode(aDateTime);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", t.year, t.month, t.day);
  return text;
}

std::string DRFormatFileDateTime(double aDateTime) {
  const DRCivilTime t = Decode(aDateTime);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u_%02lld-%02lld-%02lld", t.year, t.month, t.day, t.seconds / 3600,
                t.seconds / 60 % 60, t.seconds % 60);
  return text;
}

DRAutoSaveTarget DRAutoSaveTargetOf(double aDateTime, const std::string& aScenario, const std::string& aProject,
                                    const std::string& aFolder, bool aMakeDateFolder) {
  const std::string name = DRFormatFileDateTime(aDateTime) + "_[" + DRFileNamePart(aScenario) + "]_[" +
                           DRFileNamePart(aProject) + "]_Replay.rr";
  // An empty left part adds no "/", which would turn a relative name into one at the root.
  auto join = [](const std::string& aLeft, const std::string& aRight) {
    if (aLeft.empty()) return aRight;
    return aLeft.back() == '/' ? aLeft + aRight : aLeft + "/" + aRight;
  };
  DRAutoSaveTarget target;
  target.Folder = aMakeDateFolder ? join(aFolder, DRFormatFileDate(aDateTime)) : aFolder;
  target.FileName = DRWithRecordingExtension(join(target.Folder, name));
  return target;
}

std::string DRFormatTimeOfDay(double aDateTime) {
  const DRCivilTime t = Decode(aDateTime);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", t.seconds / 3600, t.seconds / 60 % 60, t.seconds % 60);
  return text;
}

bool DRParseFileDateTime(std::string_view aText, double& aDateTime) {
  constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd";
  // Only a minimum length is asked for. Text after the first 19 characters is ignored, which
  // DRReadAutomaticName relies on when it passes a whole stem.
  if (aText.size() < shape.size()) return false;
  int fields[6] = {};
  int field = 0;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = aText[i];
    if (shape[i] == 'd') {
      if (c < '0' || c > '9') return false;
      fields[field] = fields[field] * 10 + (c - '0');
    } else {
      if (c != shape[i]) return false;
      // A separator closes the current number, so the digits that follow go to the next of the six
      // fields.
      ++field;
    }
  }
  using namespace std::chrono;
  const year_month_day date{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                            day{static_cast<unsigned>(fields[2])}};
  // date.ok() knows the month lengths and leap years, so 2023-02-29 is refused. aDateTime is
  // written only after this check.
  if (!date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return false;
  const double days = static_cast<double>(sys_days{date}.time_since_epoch().count()) + 25569.0;
  aDateTime = days + (fields[3] * 3600 + fields[4] * 60 + fields[5]) / 86400.0;
  return true;
}

bool DRReadAutomaticName(std::string_view aName, DRAutomaticNameType& aResult) {
  aResult = {};
  std::string_view stem = aName;
  if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  constexpr std::string_view tail = "_Replay";
  if (stem.size() < tail.size() || stem.substr(stem.size() - tail.size()) != tail) return false;
  // The tail alone makes the name an automatic one, so the result is true even though HasDateTime
  // stays false.
  if (!DRParseFileDateTime(stem, aResult.DateTime)) return true;
  aResult.HasDateTime = true;
  // The groups lie between the date and "_Replay": "_[scenario]_[project]".
  std::string_view groups = stem.substr(19, stem.size() - tail.size() - 19);
  auto lastGroup = [&groups](std::string& aText) {
    if (groups.empty() || groups.back() != ']') return false;
    const size_t open = groups.rfind("_[");
    if (open == std::string_view::npos) return false;
    // For "_[A]_[B]" the last "_[" is at 4 and the size is 8, so one character from 6 is taken,
    // "B", and "_[A]" is left for the next call.
    aText = std::string(groups.substr(open + 2, groups.size() - open - 3));
    groups = groups.substr(0, open);
    return true;
  };
  aResult.HasProject = lastGroup(aResult.Project);
  if (aResult.HasProject) aResult.HasScenario = lastGroup(aResult.Scenario);
  return true;
}
