// A file of this fuzzing process in the temporary folder, removed when the
// process ends: for readers that take a file name.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

// The one file of that stem for this process ("<temp>/<stem>-<pid>.ini").
inline const std::string& FuzzTempFileName(const std::string& stem) {
  struct TempFile {
    std::filesystem::path path;
    ~TempFile() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  };
  static const TempFile file{std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid()) + ".ini")};
  static const std::string name = file.path.string();
  return name;
}
