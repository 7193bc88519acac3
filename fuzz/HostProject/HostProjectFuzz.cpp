// Any bytes as a project file (either version): opening must end in a
// project or an EZqError naming the line; an opened project saves, and what
// it saved opens again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "TerravoxHost.h"

namespace {

struct TFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("host-project-fuzz-" + std::to_string(getpid()));
  TFolder() { std::filesystem::create_directories(path); }
  ~TFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFolder folder;
  static std::ostringstream log;
  static TTerravoxHost host(log);
  log.str({});
  const auto input = folder.path / "in.tvp", first = folder.path / "a.tvp", second = folder.path / "b.tvp";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    host.OpenProject(input.string());
  } catch (const EZqError& e) {
    if (std::string(e.what()).find("Project file") == std::string::npos) std::abort();
    return 0;
  }
  host.SaveProject(first.string());
  host.OpenProject(first.string());
  host.SaveProject(second.string());
  if (ReadAll(first) != ReadAll(second)) std::abort();
  host.CloseProject();
  return 0;
}
