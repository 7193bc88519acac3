/*
 * Finds, opens and searches device modules through dlopen and dlsym. A library name is reduced to
 * its base name and joined to the device folder, the module is opened by that path, and exports
 * are looked up under their plain alias. Problems go to standard error and to a bounded log, which
 * shares one mutex with the folder setting.
 */
#include "Windows/ZqDeviceLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <utility>

namespace {

// Function statics: other units may set the folder while they start up.
struct TState {
  std::mutex lock;
  std::string deviceFolder;  // empty: not set
  std::deque<std::string> log;
};
TState& State() {
  static TState state;
  return state;
}
constexpr size_t kLogLines = 200;

std::string ExecutableFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the working folder takes the place of the executable's folder.
  if (error) return std::filesystem::current_path().string();
  return exe.parent_path().string();
}

}  // namespace

void SetDeviceFolder(const std::string& folder) {
  std::lock_guard lock(State().lock);
  State().deviceFolder = folder;
}

std::string GetDeviceFolder() {
  {
    // The lock covers only the stored folder and is released before the environment and the file
    // system are asked.
    std::lock_guard lock(State().lock);
    if (!State().deviceFolder.empty()) return State().deviceFolder;
  }
  if (const char* env = std::getenv("TV_DEVICE_DIR"); env && *env) return env;
  return (std::filesystem::path(ExecutableFolder()).parent_path() / "devices").string();
}

std::string DeviceLibraryPath(const std::string& libraryName) {
  std::string base = libraryName;
  // Both slash kinds count as separators, so Windows paths lose their folder here too.
  if (size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
  // Needs at least one character before the extension: ".dll" alone stays as it is and gives
  // ".dll.so".
  if (base.size() > 4) {
    std::string ext = base.substr(base.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") base.resize(base.size() - 4);
  }
  return (std::filesystem::path(GetDeviceFolder()) / (base + ".so")).string();
}

HMODULE LoadDeviceLibrary(const std::string& libraryName) {
  std::string path = DeviceLibraryPath(libraryName);
  if (!std::filesystem::exists(path)) {
    LogDeviceProblem("Device library " + libraryName + " not found (" + path + ")");
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // module's symbols from serving libraries loaded afterwards.
  HMODULE library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Read just once, because dlerror clears its message when it returns it.
    const char* why = dlerror();
    LogDeviceProblem("Device library " + libraryName + " did not load: " + (why ? why : path));
  }
  return library;
}

void FreeDeviceLibrary(HMODULE library) {
  if (library) dlclose(library);
}

std::string DeviceExportAlias(const std::string& exportName) {
  // A decorated C++ name is "?" + the plain name + "@@" + its signature.
  if (exportName.size() > 1 && exportName[0] == '?') {
    size_t end = exportName.find("@@");
    // An empty plain name, as in "?@@X" where end is 1, leaves the export name unchanged.
    if (end != std::string::npos && end > 1) return exportName.substr(1, end - 1);
  }
  return exportName;
}

void* GetDeviceProcAddress(HMODULE library, const std::string& exportName) {
  if (!library) return nullptr;
  std::string symbol = DeviceExportAlias(exportName);
  dlerror();
  void* address = dlsym(library, symbol.c_str());
  if (!address) LogDeviceProblem("Device library export " + exportName + " not found");
  return address;
}

void LogDeviceProblem(const std::string& text) {
  std::cerr << "device library: " << text << '\n';
  // The mutex is not recursive, so no caller may hold it when logging a problem.
  std::lock_guard lock(State().lock);
  State().log.push_back(text);
  // Each call adds one line, so dropping one is enough to hold the limit.
  if (State().log.size() > kLogLines) State().log.pop_front();
}

std::vector<std::string> DeviceLogLines() {
  std::lock_guard lock(State().lock);
  return {State().log.begin(), State().log.end()};
}

void ClearDeviceLog() {
  std::lock_guard lock(State().lock);
  State().log.clear();
}
