// Small helpers the Tallybook tests share: whole files as bytes, column names.
#pragma once

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TallybookOptions.h"
#include "ZqCore/ZqStreams.h"

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return ZqReadRest(in);
}

// Makes the folder when needed.
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

inline std::vector<std::string> Names(const std::vector<LogItemType>& items) {
  std::vector<std::string> names;
  for (const LogItemType& i : items) names.push_back(i.name);
  return names;
}

// A locale whose decimal mark is ',' for the life of the object, when this
// machine has one.
class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "it_IT.UTF-8"})
      if (std::setlocale(LC_NUMERIC, name)) {
        active_ = std::string(std::localeconv()->decimal_point) == ",";
        if (active_) return;
      }
    std::setlocale(LC_NUMERIC, "C");
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};
