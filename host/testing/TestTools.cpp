/*
 * Runs outside programs through the shell and turns their exit status into an answer, handing
 * documents over in temporary files.
 */
#include "TestTools.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

bool ZqToolInstalled(const std::string& aName) {
  return std::system(("command -v '" + aName + "' >/dev/null 2>&1").c_str()) == 0;
}

std::optional<bool> ZqXmllintAccepts(const std::string& aDocument) {
  static const bool installed = ZqToolInstalled("xmllint");
  if (!installed) return std::nullopt;
  static std::atomic<int> counter = 0;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("tv-xmllint-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".xml");
  // The unnamed stream closes at the end of this statement, so the whole document is on disk
  // before xmllint reads it.
  std::ofstream(path, std::ios::binary) << aDocument;
  const int rc = std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str());
  std::filesystem::remove(path);
  return rc == 0;
}
