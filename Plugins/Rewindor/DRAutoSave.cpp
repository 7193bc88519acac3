#include "DRAutoSave.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

std::string DRWithRecordingExtension(const std::string& aFileName) {
  const size_t slash = aFileName.find_last_of("/\\");
  const size_t dot = aFileName.rfind('.');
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
    if (c < 0x20 || c == 0x7f || forbidden.find(static_cast<char>(c)) != std::string_view::npos) {
      part += '_';
    } else if (c == '.' && i + 1 < aText.size() && aText[i + 1] == '.') {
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

DRCivilTime Decode(double aDateTime) {
  using namespace std::chrono;
  // Whole seconds; 25569 days lie between 30 December 1899 and 1970-01-01.
  const auto total = static_cast<long long>(std::floor((aDateTime - 25569.0) * 86400.0 + 0.0005));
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
  auto join = [](const std::string& aLeft, const std::string& aRight) {
    if (aLeft.empty()) return aRight;
    return aLeft.back() == '/' ? aLeft + aRight : aLeft + "/" + aRight;
  };
  DRAutoSaveTarget target;
  target.Folder = aMakeDateFolder ? join(aFolder, DRFormatFileDate(aDateTime)) : aFolder;
  target.FileName = DRWithRecordingExtension(join(target.Folder, name));
  return target;
}
