/*
 * Gives each test its own host, working in a temporary folder and printing to a log kept in
 * memory. The folder and log are built before the host and outlive it, since the host writes to
 * both. Plug-in modules come from one shared folder, which the environment can redirect.
 */
#include "TestHost.h"

#include "Tour.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <random>

#include <unistd.h>

TZqTempFolder::TZqTempFolder() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // Process id, counter and random number together keep parallel programs, and several folders
  // within one, apart.
  p_path = std::filesystem::temp_directory_path() /
           ("tvtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(p_path);
}

TZqTempFolder::~TZqTempFolder() {
  // The error code keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(p_path, ec);
}

std::string ZqTourRefusal(TZqTour& tour, const std::string& line) {
  try {
    tour.Execute(line);
  } catch (const EZqError& e) {
    // Only EZqError counts as a refusal; other exceptions pass through to the test.
    return e.what();
  }
  return "accepted";
}

std::string ZqPluginModuleFolder() {
  if (const char* dir = std::getenv("TV_PLUGIN_DIR")) return dir;
  return TV_PLUGIN_DIR;
}

TZqTestHost::TZqTestHost() {
  std::filesystem::create_directories(p_folder.Path() / "data");
  p_host = std::make_unique<TTerravoxHost>(p_log);
  p_host->UseOutputFolder(p_folder.Path().string());
}

TZqTestHost::~TZqTestHost() { p_host.reset(); }

bool TZqTestHost::LoadPlugin(const std::string& name) {
  return p_host->LoadPluginModule(ZqPluginModuleFolder() + "/" + name + ".so");
}

std::string ZqReadFileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
