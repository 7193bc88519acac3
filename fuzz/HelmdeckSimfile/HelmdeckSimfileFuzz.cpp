#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "CarSim.h"
#include "Windows/ZqDeviceLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const std::string path = TCarSimClass::FindDLLPath(in);
  // A path is one line, its leading blanks gone.
  if (path.find('\n') != std::string::npos) std::abort();
  if (!path.empty() && (path.front() == ' ' || path.front() == '\t')) std::abort();
  // Whatever it names, the library is looked for in the device folder only.
  if (!path.empty() &&
      std::filesystem::path(DeviceLibraryPath(path)).parent_path() != std::filesystem::path(GetDeviceFolder()))
    std::abort();
  return 0;
}
