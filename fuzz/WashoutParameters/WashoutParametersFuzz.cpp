// Any bytes as a washout parameter file: ImportINIFile either takes the
// file or raises and leaves the parameters as they were; what it took is
// finite and runs through the filter within its limits.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ZqWashout/ZqWashout.h"

namespace {

struct TempFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("washout-fuzz-" + std::to_string(getpid()));
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& Folder() {
  static const TempFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = (Folder() / "in.ini").string();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TWashoutParameters p;
  p.Initiate();
  TWashoutParameters before = p;
  try {
    p.ImportINIFile(file);
  } catch (const EZqError&) {
    if (!(p == before)) std::abort();
    return 0;
  }
  for (double v : p.customSettings)
    if (!std::isfinite(v)) std::abort();

  // The filter takes whatever was imported without leaving its limits.
  p.useDefault = false;
  ZqWashoutClass washout(p.GetCurrentSettings());
  WashoutInputType in = MakeWashoutInput(0.01, {3, -2, 9, 0}, {1, 0, 0, 0}, {0.1f, 0.05f, -0.05f, 0});
  WashoutOutputType out{};
  for (int i = 0; i < 20; ++i) {
    if (washout.Process(in, out)) std::abort();
    for (int axis = 0; axis < 6; ++axis) {
      double limit = std::fmax(0, p.customSettings[static_cast<size_t>(3 * axis)]);
      if (!(std::fabs(out[static_cast<size_t>(axis)]) <= limit)) std::abort();
    }
  }
  return 0;
}
