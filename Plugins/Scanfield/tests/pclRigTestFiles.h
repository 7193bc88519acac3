// Fixtures of camera rigs: files written whole, small photographs, and
// scene positions of geodetic points as PROJ's own cs2cs gives them.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "ZqCore/ZqTypes.h"

inline void WriteTextFile(const std::filesystem::path& aFile, const std::string& aText) {
  std::filesystem::create_directories(aFile.parent_path());
  std::ofstream(aFile, std::ios::binary) << aText;
}

// The plane-rectangular (northing X, easting Y) of a JGD2011 latitude and
// longitude in zone IX (EPSG:6677), from cs2cs; nullopt when it fails.
inline std::optional<ZqPointType> Cs2csZoneIX(double aLatitude, double aLongitude) {
  std::ostringstream command;
  command.precision(17);
  command << "echo " << aLatitude << ' ' << aLongitude << " | cs2cs --no-ballpark -f %.6f EPSG:6668 EPSG:6677";
  FILE* pipe = popen(command.str().c_str(), "r");
  if (!pipe) return std::nullopt;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (!read) return std::nullopt;
  std::istringstream fields(line);
  ZqPointType plane;
  if (!(fields >> plane.x >> plane.y)) return std::nullopt;
  return plane;
}

// Sets LC_NUMERIC while it lives, when the machine has the locale.
class NumericLocale {
 public:
  explicit NumericLocale(const char* aName) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    p_old = old ? old : "C";
    p_active = std::setlocale(LC_NUMERIC, aName) != nullptr;
  }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, p_old.c_str()); }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;
  bool Active() const { return p_active; }

 private:
  std::string p_old;
  bool p_active = false;
};
