/*
 * Turns a path written in a simulation file into one to open, working on the text alone without
 * touching the disk. Separators are unified first, since the later checks look for "/" only.
 */
#include "model/MicroSimPaths.h"

#include <algorithm>
#include <filesystem>

#include "model/MicroSimHost.h"

namespace fs = std::filesystem;

namespace {

std::string Slashed(std::string aPath) {
  std::replace(aPath.begin(), aPath.end(), '\\', '/');
  return aPath;
}

bool IsAbsolute(const std::string& aSlashed) {
  // Drive letters are tested by hand because std::filesystem knows them on Windows only;
  // "C:pic.png" counts as absolute too.
  bool drive = aSlashed.size() >= 2 && aSlashed[1] == ':' &&
               ((aSlashed[0] >= 'A' && aSlashed[0] <= 'Z') || (aSlashed[0] >= 'a' && aSlashed[0] <= 'z'));
  return drive || (!aSlashed.empty() && aSlashed[0] == '/');
}

}  // namespace

bool ResolveSimulationPath(const std::string& aSimulationFile, const std::string& aPath,
                           std::string& aResult) {
  aResult.clear();
  std::string path = Slashed(aPath);
  if (path.empty()) return false;
  if (aSimulationFile.empty()) {
    if (!IsAbsolute(path)) return false;
    aResult = path;
    return true;
  }
  // Normalizing first exposes hidden climbs: "a/../../b.png" becomes "../b.png" and is refused,
  // while "a/../b.png" becomes "b.png" and passes.
  fs::path relative = fs::path(path).lexically_normal();
  bool climbs = !relative.empty() && *relative.begin() == "..";
  if (IsAbsolute(path) || climbs) {
    HostLogMessage(1, 0, "Path outside the simulation folder not opened : " + aPath);
    return false;
  }
  aResult = (fs::path(aSimulationFile).parent_path() / relative).string();
  return true;
}

std::string SimulationPathFileName(const std::string& aPath) {
  std::string path = Slashed(aPath);
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
